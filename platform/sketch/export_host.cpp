/*
 * Supplies the layer attributes, layer operations and document operations that host calls need,
 * plus a small shared state that callers can switch. Most layer properties live in the layer's
 * attribute store through attributes::get and set, and the setters store a null Value for a
 * default such as zero rotation, full opacity, a false flag or an empty list. Duplicating a
 * document round-trips its data through DocumentFile's encode and decode. The asynchronous entry
 * points post their work to the main run loop, so their callbacks run on a later turn. A static
 * initializer registers the extra selectors on the layer classes, and resetExportHost clears the
 * duplication switch and the list of opened files.
 */
#include "platform/sketch/export_host.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document_file.h"
#include "platform/sketch/layer_attributes.h"
#include "platform/sketch/host_faults.h"
#include "platform/sketch/host_meter.h"
#include "platform/sketch/layer_style.h"
#include "platform/sketch/layer_coding.h"

namespace sketch {

RT_DEFINE_CLASS(MSExportOptions, rt::Object, "exportFormats")
RT_DEFINE_CLASS(MSFlowConnection, rt::Object, "isBackAction", "destinationArtboard")

namespace {

// Shared by this file's functions: whether duplication should fail, and the paths passed to
// openFileInDefaultApplication. resetExportHost replaces it wholesale.
struct HostState {
  bool failsToDuplicate = false;
  std::vector<std::string> openedFiles;
};
// A function-local static, so it is built on first use whatever the order of static
// initialization.
HostState& state() {
  static HostState s;
  return s;
}

// Only its address matters; it is the associated-object key that marks a document as closed.
const char kClosedKey = 0;

// The selectors this file adds to the host's classes, once.
[[maybe_unused]] const bool gSelectorsAdded = [] {
  auto& layer = const_cast<rt::Class&>(MSLayer::staticClass());
  for (auto s : {"exportOptionsGeneric", "exportOptions", "rotation", "setRotation:", "duplicate", "treeAsDictionary",
                 "flow", "setFlow:", "isFixedToViewport", "setIsFixedToViewport:"})
    layer.addInstanceSelector(s);
  auto& instance = const_cast<rt::Class&>(MSSymbolInstance::staticClass());
  instance.addInstanceSelector("detachByReplacingWithGroupRecursively:");
  instance.addInstanceSelector("detachByReplacingWithGroupRecursively:withDocument:visitedSymbols:");
  auto& artboard = const_cast<rt::Class&>(MSArtboardGroup::staticClass());
  for (auto s : {"backgroundColor", "includeBackgroundColorInInstance", "allSymbolInstancesInChildren", "resizesContent"})
    artboard.addInstanceSelector(s);
  // The export classes the plug-in looks up by name.
  for (auto name : {"MSSliceTrimming", "MSImmutableLayerAncestry"})
    rt::Class::define(name, &rt::Object::staticClass());
  return true;
}();

using attributes::flag;
using attributes::number;
rt::Value attribute(const MSLayer& layer, const char* key) { return attributes::get(layer, key); }
void setAttribute(MSLayer& layer, const char* key, rt::Value value) { attributes::set(layer, key, std::move(value)); }

// Wraps `text` in double quotes. '"' and '\\' get a backslash, and any byte below 0x20 or from
// 0x80 up becomes \x plus two lowercase hex digits: a newline gives \x0a and byte 0xC3 gives \xc3,
// so UTF-8 text is escaped byte by byte.
void quoted(std::string_view text, std::string& out) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  // Plain characters go in runs; the rest is escaped one by one.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '"' && c != '\\' && c >= 0x20 && c < 0x80) continue;
    // Flushes the run of plain bytes since the last escape before writing this one; `plain` then
    // points just past the escaped byte.
    out.append(text, plain, i - plain);
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // Flushes the trailing run, which is the whole text when nothing needed escaping.
  out.append(text, plain, text.size() - plain);
  out += '"';
}

// Appends a compact text form of a Value. Booleans print as 1 and 0, arrays go in parentheses and
// dictionaries in braces, and every item is followed by its separator, the last one included:
// [1,"a"] gives (1,"a",) and {"k": true} gives {"k"=1;}.
void describe(const rt::Value& value, std::string& out) {
  if (value.isNull()) {
    out += "null";
  } else if (value.isBool()) {
    out += value.boolValue() ? "1" : "0";
  } else if (value.isInt()) {
    out += std::to_string(value.intValue());
  } else if (value.isDouble()) {
    // As "%.17g" writes it; to_chars is the same text without the locale
    // and format parsing.
    char buffer[40];
    const double d = value.doubleValue();
    // to_chars handles finite values, while infinities and NaN go through snprintf for its own
    // spelling of them. If to_chars reports an error, nothing is appended.
    if (std::isfinite(d)) {
      auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 17);
      out.append(buffer, error == std::errc() ? end : buffer);
    } else {
      std::snprintf(buffer, sizeof buffer, "%.17g", d);
      out += buffer;
    }
  } else if (value.isString()) {
    quoted(value.string(), out);
  } else if (value.isArray()) {
    out += '(';
    for (const auto& item : value.array()) {
      describe(item, out);
      out += ',';
    }
    out += ')';
  } else if (value.isDictionary()) {
    out += '{';
    for (const auto& [key, item] : value.dict()) {  // a map: keys come sorted
      quoted(key, out);
      out += '=';
      describe(item, out);
      out += ';';
    }
    out += '}';
  } else {
    // Any other kind of value, such as an object, gets this fixed text.
    out += "<object>";
  }
}

// What `describe` writes for the layer's encoding, from the layer itself.
void describe(const MSLayer& layer, std::string& out) {
  out += '{';
  // Plain entries go to the first callback; child lists go to the second, which recurses into each
  // child and writes the list the way an array of dictionaries would be written.
  LayerCoding::forEachEntry(
      layer,
      [&out](std::string_view key, const rt::Value& value) {
        quoted(key, out);
        out += '=';
        describe(value, out);
        out += ';';
      },
      [&out](std::string_view key, const std::vector<std::shared_ptr<MSLayer>>& layers) {
        quoted(key, out);
        out += "=(";
        for (const auto& child : layers) {
          describe(*child, out);
          out += ',';
        }
        out += ");";
      });
  out += '}';
}

// The shared body of both detachByReplacingWithGroupRecursively overloads.
rt::Value detachSame(MSSymbolInstance& instance) { return instance.detachByReplacingWithGroup(); }

}  // namespace

// ---- attributes ----

double rotation(const MSLayer& layer) { return number(attribute(layer, "rotation")); }
// Zero degrees is stored as null rather than as 0.
void setRotation(MSLayer& layer, double degrees) { setAttribute(layer, "rotation", degrees == 0 ? rt::Value() : rt::Value(degrees)); }
bool isFlippedHorizontal(const MSLayer& layer) { return flag(attribute(layer, "isFlippedHorizontal")); }
bool isFlippedVertical(const MSLayer& layer) { return flag(attribute(layer, "isFlippedVertical")); }
// Each flag is stored as true or as null, never as false.
void setFlipped(MSLayer& layer, bool horizontal, bool vertical) {
  setAttribute(layer, "isFlippedHorizontal", horizontal ? rt::Value(true) : rt::Value());
  setAttribute(layer, "isFlippedVertical", vertical ? rt::Value(true) : rt::Value());
}

std::vector<Shadow> shadows(const MSLayer& layer) { return shadowsUnder(layer, "shadows"); }
std::vector<Shadow> enabledShadows(const MSLayer& layer) { return enabledOnly(shadows(layer)); }
void addShadow(MSLayer& layer, const Shadow& s) { addShadowUnder(layer, "shadows", s); }

// A non-array attribute gives no borders. Missing fields take defaults: enabled true, thickness 1,
// and the color of a default Border.
std::vector<Border> borders(const MSLayer& layer) {
  std::vector<Border> result;
  const rt::Value list = attribute(layer, "borders");
  if (list.isArray())
    for (const auto& b : list.array())
      result.push_back({flag(b["enabled"], true), number(b["thickness"], 1), int(number(b["position"])),
                        attributes::decodeColor(b["color"], Border{}.color), int(number(b["fillType"]))});
  return result;
}
std::vector<Border> enabledBorders(const MSLayer& layer) {
  auto all = borders(layer);
  std::erase_if(all, [](const Border& b) { return !b.enabled; });
  return all;
}
void addBorder(MSLayer& layer, const Border& b) {
  // position and fillType are stored as int64 so they are kept as integers.
  attributes::append(layer, "borders", rt::Value::dictOf({{"enabled", b.enabled},
                                                {"thickness", b.thickness},
                                                {"position", std::int64_t(b.position)},
                                                {"color", attributes::encodeColor(b.color)},
                                                {"fillType", std::int64_t(b.fillType)}}));
}

double opacity(const MSLayer& layer) { return layer.style()->opacity(); }
// The style holds the opacity that opacity() reads, and the attribute copy is written alongside
// it, as null at full opacity 1.
void setOpacity(MSLayer& layer, double value) {
  layer.style()->setOpacity(value);
  setAttribute(layer, "opacity", value == 1 ? rt::Value() : rt::Value(value));
}

std::vector<ExportFormat> exportFormats(const MSLayer& layer) {
  std::vector<ExportFormat> result;
  const rt::Value list = attribute(layer, "exportFormats");
  if (list.isArray())
    for (const auto& f : list.array()) result.push_back({f["fileFormat"].string(), number(f["scale"], 1)});
  return result;
}
void setExportFormats(MSLayer& layer, const std::vector<ExportFormat>& formats) {
  rt::Value list = rt::Value::Array{};
  for (const auto& f : formats)
    list.mutableArray().push_back(rt::Value::dictOf({{"fileFormat", f.fileFormat}, {"scale", f.scale}}));
  // An empty list is stored as null, not as an empty array.
  setAttribute(layer, "exportFormats", formats.empty() ? rt::Value() : list);
}

std::optional<Flow> flow(const MSLayer& layer) {
  const rt::Value f = attribute(layer, "flow");
  if (!f.isDictionary()) return std::nullopt;
  return Flow{f["destination"].string(), flag(f["isBack"])};
}
void setFlow(MSLayer& layer, const std::optional<Flow>& f) {
  setAttribute(layer, "flow", f ? rt::Value::dictOf({{"destination", f->destination}, {"isBack", f->isBack}}) : rt::Value());
}

MSFlowConnection::MSFlowConnection(std::weak_ptr<MSDocument> document, Flow flow)
    : document_(std::move(document)), flow_(std::move(flow)) {}

// Searches only each page's top-level layers, in page order, for the destination's objectID.
// Answers null when the document is gone, the flow has no destination, or nothing matches.
std::shared_ptr<MSLayer> MSFlowConnection::destinationArtboard() const {
  auto document = document_.lock();
  if (!document || flow_.destination.empty()) return nullptr;
  // Destinations are artboards, which stand at the top of their page.
  for (const auto& page : document->documentData()->pages())
    for (const auto& layer : page->layers())
      if (layer->objectID() == flow_.destination) return layer;
  return nullptr;
}

std::shared_ptr<MSFlowConnection> flowConnection(const MSLayer& layer) {
  raiseIfAsked("flow");
  auto f = flow(layer);
  // The connection holds the layer's document only weakly, so it finds no destination once that
  // document is released.
  return f ? std::make_shared<MSFlowConnection>(layer.document(), std::move(*f)) : nullptr;
}

bool isFixedToViewport(const MSLayer& layer) { return flag(attribute(layer, "isFixedToViewport")); }
void setIsFixedToViewport(MSLayer& layer, bool fixed) {
  setAttribute(layer, "isFixedToViewport", fixed ? rt::Value(true) : rt::Value());
}

std::optional<gfx::Color> backgroundColor(const MSLayer& artboard) {
  const rt::Value c = attribute(artboard, "backgroundColor");
  if (!c.isDictionary()) return std::nullopt;
  // Alpha defaults to 1 when absent; a value that is not a dictionary means no background color.
  return gfx::Color{number(c["red"]), number(c["green"]), number(c["blue"]), number(c["alpha"], 1)};
}
bool includeBackgroundColorInInstance(const MSLayer& artboard) {
  return flag(attribute(artboard, "includeBackgroundColorInInstance"));
}
void setBackgroundColor(MSLayer& artboard, const std::optional<gfx::Color>& color, bool includeInInstance) {
  setAttribute(artboard, "backgroundColor",
               color ? rt::Value::dictOf({{"red", color->red}, {"green", color->green}, {"blue", color->blue},
                                          {"alpha", color->alpha}})
                     : rt::Value());
  setAttribute(artboard, "includeBackgroundColorInInstance", includeInInstance ? rt::Value(true) : rt::Value());
}

bool resizesContent(const MSLayer& artboard) { return flag(attribute(artboard, "resizesContent")); }
void setResizesContent(MSLayer& artboard, bool resizes) {
  setAttribute(artboard, "resizesContent", resizes ? rt::Value(true) : rt::Value());
}

std::shared_ptr<MSExportOptions> exportOptionsGeneric(const MSLayer& layer) {
  // Null only for a layer that answers to neither selector; the formats come from the layer's
  // exportFormats attribute.
  if (!layer.respondsToSelector("exportOptionsGeneric") && !layer.respondsToSelector("exportOptions")) return nullptr;
  return std::make_shared<MSExportOptions>(exportFormats(layer));
}

// ---- layers ----

std::shared_ptr<MSLayer> duplicate(const std::shared_ptr<MSLayer>& layer) {
  // When metering is on, counts the layer plus every descendant of a group; the Scope below covers
  // the copy and the insertion.
  if (hostMeter().on) {
    auto group = std::dynamic_pointer_cast<MSLayerGroup>(layer);
    hostMeter().duplicates.layers += 1 + (group ? group->allDescendants().size() : 0);
  }
  HostMeter::Scope metered(hostMeter().duplicates);
  auto copy = layer->copy();
  // A layer with a parent gets its copy right after it, so an original at index 2 puts the copy at
  // 3. A parentless layer's copy is returned unattached.
  if (auto parent = layer->parentGroup()) {
    long index = parent->indexOfLayer(*layer);
    parent->insertLayer(copy, static_cast<std::size_t>(index + 1));
  }
  return copy;
}

std::string treeAsDictionaryDescription(const MSLayer& layer) {
  std::string out;
  // Reserves 16 KiB (16 << 10 bytes) up front, since a tree description grows through many small
  // appends.
  out.reserve(16 << 10);
  describe(layer, out);
  return out;
}

std::vector<std::shared_ptr<MSSymbolInstance>> allSymbolInstancesInChildren(const MSLayerGroup& group) {
  std::vector<std::shared_ptr<MSSymbolInstance>> result;
  for (const auto& layer : group.allDescendants())
    if (auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(layer)) result.push_back(instance);
  return result;
}

rt::Value detachByReplacingWithGroupRecursively(MSSymbolInstance& instance, bool) { return detachSame(instance); }
rt::Value detachByReplacingWithGroupRecursively(MSSymbolInstance& instance, bool, const std::shared_ptr<MSDocumentData>&) {
  return detachSame(instance);
}

// ---- documents ----

namespace {
std::shared_ptr<MSDocument> copyOf(const std::shared_ptr<MSDocument>& document) {
  // Deep copy through the file encoding, so the copy holds exactly what encode writes and decode
  // accepts.
  auto data = DocumentFile::decode(DocumentFile::encode(*document->documentData()));
  return MSDocument::make(data);
}
}  // namespace

void duplicateDocumentWithDelegate(const std::shared_ptr<MSDocument>& document, DuplicateCallback callback) {
  // The failure switch is read when the call is made, so a later setFailsToDuplicate does not
  // affect this pending request. The copy is made and added with its window key on a later main
  // run-loop turn, and the callback gets null on failure or for a null document.
  bool fails = state().failsToDuplicate;
  ns::RunLoop::main().async([document, callback = std::move(callback), fails] {
    std::shared_ptr<MSDocument> copy;
    if (!fails && document) {
      copy = copyOf(document);
      DocumentController::shared().addDocument(copy, true);
    }
    if (callback) callback(copy);
  });
}

// Synchronous form: it fails with 512 under the same switch or for a null document, and it adds
// the copy without making its window key.
std::shared_ptr<MSDocument> duplicateAndReturnError(const std::shared_ptr<MSDocument>& document, ns::Error* error) {
  if (state().failsToDuplicate || !document) {
    if (error) *error = ns::Error::withDescription("NSCocoaErrorDomain", kFileWriteUnknownError, "The document could not be duplicated.");
    return nullptr;
  }
  auto copy = copyOf(document);
  DocumentController::shared().addDocument(copy, false);
  return copy;
}

void saveToURL(const std::shared_ptr<MSDocument>& document, const std::string& path, SaveOperation operation,
               SaveCompletion completion) {
  // The work runs on a later main run-loop turn, so a document closed before then fails with 512.
  // SaveAs goes through MSDocument::saveToPath; any other operation writes the data to `path` with
  // DocumentFile::write.
  ns::RunLoop::main().async([document, path, operation, completion = std::move(completion)] {
    std::optional<ns::Error> failure;
    ns::Error error;
    if (isClosed(*document)) {
      failure = ns::Error::withDescription("NSCocoaErrorDomain", kFileWriteUnknownError,
                                           "The document was closed before it was saved.");
    } else if (operation == SaveOperation::SaveAs ? !document->saveToPath(path, &error)
                                                  : !DocumentFile::write(*document->documentData(), path, &error)) {
      failure = error;
    }
    // The completion gets an empty optional on success.
    if (completion) completion(failure);
  });
}

// Only close() sets this mark, so a document closed any other way still reads as open.
bool isClosed(const MSDocument& document) { return document.associated<bool>(&kClosedKey, false); }

void close(const std::shared_ptr<MSDocument>& document) {
  if (!document) return;
  // Marked before the controller closes the window, so anything reacting to that close already
  // sees isClosed as true.
  document->setAssociatedObject(&kClosedKey, true);
  DocumentController::shared().closeDocument(document);
}

void setFailsToDuplicate(bool fails) { state().failsToDuplicate = fails; }

// Records the path without opening anything; openedFiles hands back the recorded requests in
// order.
void openFileInDefaultApplication(const std::string& path) { state().openedFiles.push_back(path); }
const std::vector<std::string>& openedFiles() { return state().openedFiles; }

void resetExportHost() { state() = HostState{}; }

}  // namespace sketch
