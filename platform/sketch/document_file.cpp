/*
 * Converts document data to and from an rt::Value tree and moves it to and from disk. encode walks
 * each page through LayerCoding. decode checks format, version and pages before building an
 * MSDocumentData, then finds the current page by id among the decoded layers. write and read add
 * JSON text and file access around these, turning every failure into a false or null result plus
 * an NSCocoaErrorDomain ns::Error whose message names the file. read catches decode's
 * DocumentFormatError, so a malformed tree comes back as an error rather than an exception.
 */
#include "platform/sketch/document_file.h"

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer_coding.h"

namespace sketch {

namespace {

constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";

// Keeps the text after the last '/'. With no slash, find_last_of gives npos and npos + 1 wraps to
// 0, so "a/b.json" becomes "b.json" and "doc.json" stays whole.
std::string fileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Fills `error` only when the caller passed one, and always answers false so callers can return
// its result directly.
bool failWith(ns::Error* error, long code, const std::string& message) {
  if (error) *error = ns::Error::withDescription(kCocoaErrorDomain, code, message);
  return false;
}

}  // namespace

rt::Value DocumentFile::encode(const MSDocumentData& data) {
  rt::Value::Array pages;
  for (const auto& page : data.pages()) pages.push_back(LayerCoding::encode(*page));
  rt::Value out = rt::Value::dictOf({{"format", kDocumentFormat}, {"version", 1}, {"objectID", data.objectID()}});
  // Left out when there is no current page; decode then keeps whatever current page adding the
  // pages produced.
  if (auto page = data.currentPage()) out.set("currentPage", page->objectID());
  out.set("pages", std::move(pages));
  return out;
}

std::shared_ptr<MSDocumentData> DocumentFile::decode(const rt::Value& value) {
  // Checks run from the outside in, so the first rule that fails supplies the reason; throwing
  // DocumentFormatError is the only way this function reports a problem.
  if (!value.isDictionary()) throw DocumentFormatError("the document is not a JSON object");
  if (value["format"] != rt::Value(kDocumentFormat))
    throw DocumentFormatError(std::string("\"format\" is not \"") + kDocumentFormat + "\"");
  // Only an int equal to 1 passes; a value of another kind, such as the string "1", fails the
  // isInt check.
  if (!value["version"].isInt() || value["version"].intValue() != 1)
    throw DocumentFormatError("unsupported \"version\" " + value["version"].description());
  const rt::Value& pages = value["pages"];
  if (!pages.isArray() || pages.size() == 0) throw DocumentFormatError("\"pages\" must be a non-empty array");

  auto data = std::make_shared<MSDocumentData>();
  // objectID is optional and, when absent, the data keeps the id its constructor gave it; when
  // present it must be a non-empty string.
  if (const rt::Value* id = value.find("objectID")) {
    if (!id->isString() || id->string().empty()) throw DocumentFormatError("\"objectID\" must be a non-empty string");
    data->objectID_ = id->string();
  }
  for (const auto& p : pages.array()) {
    // LayerCoding::decode can build any layer class; the cast rejects an entry that decodes to a
    // layer but not to a page.
    auto page = std::dynamic_pointer_cast<MSPage>(LayerCoding::decode(p));
    if (!page) throw DocumentFormatError("every entry of \"pages\" must be of class \"MSPage\"");
    data->addPage(page);
  }
  // Resolved only after every page is added, because layerWithID searches the data's pages; an id
  // naming a layer that is not a page fails the cast and is reported like an unknown id.
  if (const rt::Value* current = value.find("currentPage")) {
    auto page = current->isString() ? std::dynamic_pointer_cast<MSPage>(data->layerWithID(current->string())) : nullptr;
    if (!page) throw DocumentFormatError("\"currentPage\" names no page: " + current->description());
    data->setCurrentPage(page);
  }
  return data;
}

bool DocumentFile::write(const MSDocumentData& data, const std::string& path, ns::Error* error) {
  ns::JSONError jsonError;
  auto text = ns::toJSON(encode(data), true, &jsonError);
  if (!text)
    return failWith(error, kFileWriteUnknownError,
                    "The document “" + fileName(path) + "” could not be saved: " + jsonError.message);
  if (!ns::writeFileAtomically(path, *text))
    return failWith(error, kFileWriteUnknownError,
                    "The document “" + fileName(path) + "” could not be saved: the file cannot be written.");
  return true;
}

std::shared_ptr<MSDocumentData> DocumentFile::read(const std::string& path, ns::Error* error) {
  std::string name = fileName(path);
  bool isDirectory = false;
  // A missing path gives 260; a directory exists but is never read, so it falls through to the 256
  // unreadable case below.
  if (!ns::fileExists(path, &isDirectory)) {
    failWith(error, kFileReadNoSuchFileError,
             "The file “" + name + "” couldn’t be opened because there is no such file.");
    return nullptr;
  }
  auto text = isDirectory ? std::nullopt : ns::readTextFile(path);
  if (!text) {
    failWith(error, kFileReadUnknownError, "The file “" + name + "” couldn’t be opened.");
    return nullptr;
  }
  // Both JSON syntax errors and tree-shape errors are reported as 259, with the specific reason in
  // parentheses.
  auto corrupt = [&](const std::string& reason) {
    failWith(error, kFileReadCorruptFileError,
             "The file “" + name + "” couldn’t be opened because it isn’t in the correct format. (" + reason + ")");
    return nullptr;
  };
  ns::JSONError jsonError;
  auto value = ns::parseJSON(*text, &jsonError);
  if (!value) return corrupt(jsonError.message);
  // Only DocumentFormatError is caught here, turning decode's throw into read's null-plus-error
  // answer.
  try {
    return decode(*value);
  } catch (const DocumentFormatError& e) {
    return corrupt(e.reason());
  }
}

}  // namespace sketch
