#pragma once
// The stand-in's document file: JSON of its own design.
//
//   {"format": "zelto-standin-sketch", "version": 1,
//    "objectID": "...", "currentPage": "<page objectID>",
//    "pages": [<layer>...]}
//   <layer> = {"class": "MSPage" | "MSLayerGroup" | ..., "objectID", "name",
//              "frame": {"x","y","width","height"}, "isVisible", "isLocked",
//              "userInfo" (any JSON, when set), "layers": [<layer>...] (groups),
//              "symbolID" (masters, instances), "stringValue",
//              "textBehaviour" (text), "currentArtboard" (pages, objectID)}
//
// Contract: a round trip keeps every field above, including plug-in values
// in userInfo (JSON kinds; integers stay integers). Reading rejects
// unreadable files, non-JSON, other formats and malformed trees with an
// ns::Error in NSCocoaErrorDomain (260 no such file, 256 unreadable, 259
// corrupt) whose description names the file and the reason. Writing fails
// (512) when userInfo holds something JSON cannot carry, or the file cannot
// be written.
#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace sketch {

class MSDocumentData;

inline constexpr const char* kDocumentFormat = "zelto-standin-sketch";
inline constexpr long kFileReadUnknownError = 256;
inline constexpr long kFileReadNoSuchFileError = 260;
inline constexpr long kFileReadCorruptFileError = 259;
inline constexpr long kFileWriteUnknownError = 512;

class DocumentFile {
 public:
  static rt::Value encode(const MSDocumentData& data);
  // Throws DocumentFormatError (layer_coding.h) for a malformed value.
  static std::shared_ptr<MSDocumentData> decode(const rt::Value& value);

  static bool write(const MSDocumentData& data, const std::string& path, ns::Error* error);
  static std::shared_ptr<MSDocumentData> read(const std::string& path, ns::Error* error);
};

}  // namespace sketch
