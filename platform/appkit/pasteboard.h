#pragma once
// The general pasteboard: declared types, then data written per type. In
// process memory only (no system pasteboard here); main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace appkit {

inline constexpr const char* NSPasteboardTypeString = "public.utf8-plain-text";

class NSPasteboard {
 public:
  static NSPasteboard& generalPasteboard();

  // Empties it; answers the new change count.
  long clearContents();
  // Declares the types it will hold (dropping what it held); the owner is
  // not kept. Answers the new change count.
  long declareTypes(const std::vector<std::string>& types);
  // False for a type not declared.
  bool setString(const std::string& text, const std::string& type);
  std::optional<std::string> stringForType(const std::string& type) const;
  const std::vector<std::string>& types() const { return types_; }
  long changeCount() const { return changeCount_; }

  // Tests: empty, change count 0.
  void reset();

 private:
  std::vector<std::string> types_;
  std::map<std::string, std::string> strings_;
  long changeCount_ = 0;
};

}  // namespace appkit
