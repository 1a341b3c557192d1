#include "platform/sketch/layer_coding.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/uuid.h"
#include "platform/sketch/layer_style.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/symbol.h"

namespace sketch {

namespace {

constexpr int kMaxDepth = 256;
constexpr std::string_view kObjectIDKey = "objectID";

using Getter = rt::Value (*)(const MSLayer&);
using Setter = void (*)(MSLayer&, const rt::Value&);

struct Field {
  const char* key;
  Getter get;
  Setter set;
  bool afterLayers = false;  // read once the children are in place
};

[[noreturn]] void fail(const MSLayer& layer, const std::string& what) {
  throw DocumentFormatError("layer " + (layer.objectID().empty() ? std::string("?") : layer.objectID()) + ": " + what);
}

const std::string& needString(const MSLayer& l, const rt::Value& v, const char* key) {
  if (!v.isString()) fail(l, std::string("\"") + key + "\" must be a string");
  return v.string();
}
bool needBool(const MSLayer& l, const rt::Value& v, const char* key) {
  if (!v.isBool()) fail(l, std::string("\"") + key + "\" must be a boolean");
  return v.boolValue();
}
std::int64_t needInt(const MSLayer& l, const rt::Value& v, const char* key) {
  if (!v.isInt()) fail(l, std::string("\"") + key + "\" must be an integer");
  return v.intValue();
}

rt::Value encodeRect(const gfx::Rect& r) {
  return rt::Value::dictOf({{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
}
gfx::Rect decodeRect(const MSLayer& l, const rt::Value& v) {
  auto num = [&](const char* k) {
    const rt::Value& n = v[k];
    if (!n.isInt() && !n.isDouble()) fail(l, std::string("\"frame\" needs a number \"") + k + "\"");
    return n.doubleValue();
  };
  if (!v.isDictionary()) fail(l, "\"frame\" must be a dictionary");
  return {num("x"), num("y"), num("width"), num("height")};
}

rt::Value encodeFills(const MSStyle& style) {
  if (style.fills().empty()) return {};
  rt::Value::Array fills;
  for (const auto& fill : style.fills()) {
    const gfx::Color& c = fill->color()->color();
    rt::Value entry = rt::Value::dictOf({{"red", c.red}, {"green", c.green}, {"blue", c.blue}, {"alpha", c.alpha}});
    encodeFillExtras(*fill, entry);  // only what differs from a plain colour fill
    fills.push_back(std::move(entry));
  }
  return fills;
}

void decodeFills(const MSLayer& l, MSStyle& style, const rt::Value& v) {
  if (!v.isArray()) fail(l, "\"fills\" must be an array");
  for (const auto& f : v.array()) {
    auto channel = [&](const char* k) {
      const rt::Value& n = f[k];
      if (!n.isInt() && !n.isDouble()) fail(l, std::string("a fill needs a number \"") + k + "\"");
      return n.doubleValue();
    };
    auto fill = style.addStylePartOfType(0);
    fill->setColor(MSColor::colorWithRed(channel("red"), channel("green"), channel("blue"), channel("alpha")));
    if (!decodeFillExtras(*fill, f)) fail(l, "a fill's gradient or image cannot be read");
  }
}

template <class T>
T& as(MSLayer& layer) {
  return static_cast<T&>(layer);
}
template <class T>
const T& as(const MSLayer& layer) {
  return static_cast<const T&>(layer);
}

}  // namespace

struct LayerCoding::ClassInfo {
  const char* name;
  const char* superclass;  // null for MSLayer
  std::shared_ptr<MSLayer> (*make)();
  std::vector<Field> fields;  // this class's own persisted fields
};

// The persisted fields of every layer class, each listed once. Null values
// are not written; absent keys keep the made layer's defaults.
const std::vector<LayerCoding::ClassInfo>& LayerCoding::classTable() {
  static const std::vector<ClassInfo> table = {
      {"MSLayer", nullptr, [] { return std::make_shared<MSLayer>(); },
       {
           {"objectID", [](const MSLayer& l) { return rt::Value(l.objectID_); },
            [](MSLayer& l, const rt::Value& v) {
              l.objectID_ = needString(l, v, "objectID");
              if (l.objectID_.empty()) fail(l, "\"objectID\" must not be empty");
            }},
           {"name", [](const MSLayer& l) { return rt::Value(l.name_); },
            [](MSLayer& l, const rt::Value& v) { l.name_ = needString(l, v, "name"); }},
           {"frame", [](const MSLayer& l) { return encodeRect(l.frame_); },
            [](MSLayer& l, const rt::Value& v) { l.frame_ = decodeRect(l, v); }},
           {"isVisible", [](const MSLayer& l) { return rt::Value(l.visible_); },
            [](MSLayer& l, const rt::Value& v) { l.visible_ = needBool(l, v, "isVisible"); }},
           {"isLocked", [](const MSLayer& l) { return rt::Value(l.locked_); },
            [](MSLayer& l, const rt::Value& v) { l.locked_ = needBool(l, v, "isLocked"); }},
           {"userInfo", [](const MSLayer& l) { return l.userInfo(); },
            [](MSLayer& l, const rt::Value& v) {
              if (!v.isDictionary() && !v.isNull()) fail(l, "\"userInfo\" must be a dictionary");
              l.storeUserInfo(rt::PackedValue(v));
            }},
           {"hasClippingMask", [](const MSLayer& l) { return l.hasClippingMask_ ? rt::Value(true) : rt::Value(); },
            [](MSLayer& l, const rt::Value& v) { l.hasClippingMask_ = needBool(l, v, "hasClippingMask"); }},
           {"constrainProportions",
            [](const MSLayer& l) { return l.constrainProportions_ ? rt::Value(true) : rt::Value(); },
            [](MSLayer& l, const rt::Value& v) { l.constrainProportions_ = needBool(l, v, "constrainProportions"); }},
           {"resizingPins", [](const MSLayer& l) { return l.pins_ ? rt::Value(std::int64_t(l.pins_)) : rt::Value(); },
            [](MSLayer& l, const rt::Value& v) {
              auto pins = needInt(l, v, "resizingPins");
              if (pins < 0 || pins > 63) fail(l, "\"resizingPins\" must lie in 0...63");
              l.pins_ = static_cast<unsigned>(pins);
            }},
           {"attributes", [](const MSLayer& l) { return l.attributes_; },
            [](MSLayer& l, const rt::Value& v) {
              if (!v.isDictionary() && !v.isNull()) fail(l, "\"attributes\" must be a dictionary");
              l.attributes_ = v;
            }},
           {"fills", [](const MSLayer& l) { return encodeFills(*l.style_); },
            [](MSLayer& l, const rt::Value& v) { decodeFills(l, *l.style_, v); }},
       }},
      {"MSLayerGroup", "MSLayer", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSLayerGroup>(); }, {}},
      {"MSArtboardGroup", "MSLayerGroup", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSArtboardGroup>(); }, {}},
      {"MSShapeGroup", "MSLayerGroup", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSShapeGroup>(); }, {}},
      {"MSRectangleShape", "MSLayer", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSRectangleShape>(); }, {}},
      {"MSOvalShape", "MSLayer", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSOvalShape>(); }, {}},
      {"MSShapePathLayer", "MSLayer", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSShapePathLayer>(); }, {}},
      {"MSBitmapLayer", "MSLayer", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSBitmapLayer>(); },
       {
           {"image", [](const MSLayer& l) { return encodeImage(as<MSBitmapLayer>(l).image()); },
            [](MSLayer& l, const rt::Value& v) {
              auto image = decodeImage(v);
              if (!image) fail(l, "\"image\" must be PNG or JPEG data");
              as<MSBitmapLayer>(l).setImage(image);
            }},
       }},
      {"MSSymbolMaster", "MSArtboardGroup", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSSymbolMaster>(); },
       {
           {"symbolID", [](const MSLayer& l) { return rt::Value(as<MSSymbolMaster>(l).symbolID_); },
            [](MSLayer& l, const rt::Value& v) { as<MSSymbolMaster>(l).symbolID_ = needString(l, v, "symbolID"); }},
       }},
      {"MSSymbolInstance", "MSLayer", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSSymbolInstance>(); },
       {
           {"symbolID", [](const MSLayer& l) { return rt::Value(as<MSSymbolInstance>(l).symbolID_); },
            [](MSLayer& l, const rt::Value& v) { as<MSSymbolInstance>(l).symbolID_ = needString(l, v, "symbolID"); }},
           {"overrides", [](const MSLayer& l) { return as<MSSymbolInstance>(l).overrides_; },
            [](MSLayer& l, const rt::Value& v) {
              if (!v.isDictionary() && !v.isNull()) fail(l, "\"overrides\" must be a dictionary");
              as<MSSymbolInstance>(l).overrides_ = v;
            }},
       }},
      {"MSTextLayer", "MSLayer", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSTextLayer>(); },
       {
           {"stringValue", [](const MSLayer& l) { return rt::Value(as<MSTextLayer>(l).stringValue_); },
            [](MSLayer& l, const rt::Value& v) { as<MSTextLayer>(l).stringValue_ = needString(l, v, "stringValue"); }},
           {"textBehaviour", [](const MSLayer& l) { return rt::Value(as<MSTextLayer>(l).textBehaviour_); },
            [](MSLayer& l, const rt::Value& v) {
              auto b = needInt(l, v, "textBehaviour");
              if (b != 0 && b != 1) fail(l, "\"textBehaviour\" must be 0 or 1");
              as<MSTextLayer>(l).textBehaviour_ = static_cast<int>(b);
            }},
       }},
      {"MSPage", "MSLayerGroup", []() -> std::shared_ptr<MSLayer> { return std::make_shared<MSPage>(); },
       {
           {"currentArtboard",
            [](const MSLayer& l) {
              auto a = as<MSPage>(l).currentArtboard();
              return a ? rt::Value(a->objectID()) : rt::Value();
            },
            [](MSLayer& l, const rt::Value& v) {
              const std::string& id = needString(l, v, "currentArtboard");
              auto& page = as<MSPage>(l);
              for (const auto& a : page.artboards())
                if (a->objectID() == id) {
                  page.currentArtboard_ = a;
                  return;
                }
              fail(l, "\"currentArtboard\" names no artboard of the page: " + id);
            },
            true},
       }},
  };
  return table;
}

namespace {

// What encoding a class writes, worked out once per class: its chain of
// classes (MSLayer first) and its keys in the dictionary's order, so an
// encoding is built by appending.
struct Plan {
  std::vector<const LayerCoding::ClassInfo*> chain;
  // A field, the class name (`field` null, not `layers`) or the children
  // (`layers`), by key; equal keys keep the order they are written in.
  struct Key {
    std::string_view key;
    const Field* field = nullptr;
    bool layers = false;
  };
  std::vector<Key> keys;
  // Whether two entries share a key, so that one value stands for several
  // fields; such a class is copied through its encoding.
  bool sharedKeys = false;
};

struct Plans {
  std::unordered_map<std::string_view, const LayerCoding::ClassInfo*> byName;
  std::unordered_map<const LayerCoding::ClassInfo*, Plan> plans;
};

const Plans& plans() {
  static const Plans all = [] {
    Plans out;
    const auto& table = LayerCoding::classTable();
    for (const auto& c : table) out.byName.try_emplace(c.name, &c);
    for (const auto& c : table) {
      Plan& plan = out.plans[&c];
      for (const LayerCoding::ClassInfo* info = &c; info;) {
        plan.chain.insert(plan.chain.begin(), info);
        auto super = info->superclass ? out.byName.find(info->superclass) : out.byName.end();
        info = super == out.byName.end() ? nullptr : super->second;
      }
      plan.keys.push_back({"class"});
      for (const auto* info : plan.chain)
        for (const Field& f : info->fields) plan.keys.push_back({f.key, &f});
      plan.keys.push_back({"layers", nullptr, true});
      std::stable_sort(plan.keys.begin(), plan.keys.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
      plan.sharedKeys = std::adjacent_find(plan.keys.begin(), plan.keys.end(), [](const auto& a, const auto& b) {
                          return a.key == b.key;
                        }) != plan.keys.end();
    }
    return out;
  }();
  return all;
}

const LayerCoding::ClassInfo* findClass(std::string_view name) {
  const auto& byName = plans().byName;
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

// The class and its superclasses in the table, MSLayer first.
const std::vector<const LayerCoding::ClassInfo*>& chain(const LayerCoding::ClassInfo* info) {
  return plans().plans.at(info).chain;
}

// The nearest class in the table for a layer (a subclass made elsewhere
// is coded as its nearest known superclass).
const LayerCoding::ClassInfo* classOf(const MSLayer& layer) {
  for (const rt::Class* c = &layer.objcClass(); c; c = c->superclass())
    if (auto info = findClass(c->name())) return info;
  return nullptr;
}

}  // namespace

namespace {

// The layer's entries in its encoding's order: `entry` gets each field that
// is not null and the class's name, `children` a group's layers in place of
// its "layers" entry. Of equal keys each comes in turn.
template <class Entry, class Children>
void eachEntry(const MSLayer& layer, const LayerCoding::ClassInfo& info, const Plan& plan, Entry&& entry,
               Children&& children) {
  const auto* group = dynamic_cast<const MSLayerGroup*>(&layer);
  for (const Plan::Key& k : plan.keys) {
    if (k.layers) {
      if (group) children(k.key, group->layers());
    } else if (k.field) {
      if (rt::Value v = k.field->get(layer); !v.isNull()) entry(k.key, std::move(v));
    } else {
      entry(k.key, rt::Value(info.name));
    }
  }
}

}  // namespace

rt::Value LayerCoding::encode(const MSLayer& layer) {
  const ClassInfo* info = classOf(layer);
  const Plan& plan = plans().plans.at(info);
  // Keys come in order, so each entry goes at the end; of equal keys the
  // last value that is not null stays, as when each is set in turn.
  rt::Value::Dictionary out;
  out.reserve(plan.keys.size());
  std::string_view last;
  auto put = [&](std::string_view key, rt::Value v) {
    if (!out.empty() && last == key)
      out[key] = std::move(v);
    else
      out.try_emplace(key, std::move(v));
    last = key;
  };
  eachEntry(layer, *info, plan, put, [&](std::string_view key, const std::vector<std::shared_ptr<MSLayer>>& layers) {
    rt::Value::Array children;
    children.reserve(layers.size());
    for (const auto& child : layers) children.push_back(encode(*child));
    put(key, std::move(children));
  });
  return rt::Value(std::move(out));
}

void LayerCoding::forEachEntry(const MSLayer& layer, const Entry& entry, const Children& children) {
  const ClassInfo* info = classOf(layer);
  const Plan& plan = plans().plans.at(info);
  if (plan.sharedKeys) {
    for (const auto& [key, value] : encode(layer).dict()) entry(key, value);
    return;
  }
  eachEntry(layer, *info, plan, entry, children);
}

namespace {

void checkDepth(int depth) {
  if (depth > kMaxDepth) throw DocumentFormatError("layers are nested deeper than " + std::to_string(kMaxDepth));
}

// A new layer of the class, built as decoding builds it: `setField` gives
// each field its value (or leaves it), `addChildren` fills a group, and the
// fields read once the children are in place come last. With `madeIDs` the
// layer keeps the objectID it was made with.
template <class SetField, class AddChildren>
std::shared_ptr<MSLayer> build(const LayerCoding::ClassInfo& info, bool madeIDs, SetField&& setField,
                               AddChildren&& addChildren) {
  std::shared_ptr<MSLayer> layer = info.make();
  auto setFields = [&](bool afterLayers) {
    for (const LayerCoding::ClassInfo* c : chain(&info))
      for (const Field& f : c->fields)
        if (f.afterLayers == afterLayers && !(madeIDs && f.key == kObjectIDKey)) setField(f, *layer);
  };
  setFields(false);
  if (auto group = std::dynamic_pointer_cast<MSLayerGroup>(layer)) addChildren(*group);
  setFields(true);
  return layer;
}

void addChild(MSLayerGroup& group, const std::shared_ptr<MSLayer>& child) {
  if (child->isKindOfClass(&MSPage::staticClass())) fail(group, "a page cannot be inside a layer");
  group.addLayer(child);
}

// A layer rebuilt from its encoding; with `madeIDs` each keeps the objectID
// it was made with rather than the encoded one.
std::shared_ptr<MSLayer> decodeLayer(const rt::Value& dict, int depth, bool madeIDs) {
  checkDepth(depth);
  if (!dict.isDictionary()) throw DocumentFormatError("a layer must be a dictionary, not " + dict.description());
  const rt::Value& cls = dict["class"];
  const LayerCoding::ClassInfo* info = cls.isString() ? findClass(cls.string()) : nullptr;
  if (!info)
    throw DocumentFormatError("unknown layer class " +
                              (cls.isString() ? "\"" + cls.string() + "\"" : cls.description()));
  return build(
      *info, madeIDs,
      [&](const Field& f, MSLayer& layer) {
        if (const rt::Value* v = dict.find(f.key)) f.set(layer, *v);
      },
      [&](MSLayerGroup& group) {
        const rt::Value* children = dict.find("layers");
        if (!children) return;
        if (!children->isArray()) fail(group, "\"layers\" must be an array");
        for (const auto& c : children->array()) addChild(group, decodeLayer(c, depth + 1, madeIDs));
      });
}

// What decoding the layer's encoding makes, with no encoding between: each
// field is set from the source's value, and a null one (not encoded) is
// skipped.
std::shared_ptr<MSLayer> copyLayer(const MSLayer& source, int depth, bool madeIDs) {
  checkDepth(depth);
  const LayerCoding::ClassInfo* info = classOf(source);
  if (plans().plans.at(info).sharedKeys) return decodeLayer(LayerCoding::encode(source), depth, madeIDs);
  return build(
      *info, madeIDs,
      [&](const Field& f, MSLayer& layer) {
        if (rt::Value v = f.get(source); !v.isNull()) f.set(layer, v);
      },
      [&](MSLayerGroup& group) {
        if (const auto* from = dynamic_cast<const MSLayerGroup*>(&source))
          for (const auto& c : from->layers()) addChild(group, copyLayer(*c, depth + 1, madeIDs));
      });
}

}  // namespace

std::shared_ptr<MSLayer> LayerCoding::decode(const rt::Value& dict, int depth) { return decodeLayer(dict, depth, false); }

std::shared_ptr<MSLayer> LayerCoding::copy(const MSLayer& layer, bool freshIDs) {
  // A layer is made with a new objectID: a fresh copy keeps it.
  return copyLayer(layer, 0, freshIDs);
}

}  // namespace sketch
