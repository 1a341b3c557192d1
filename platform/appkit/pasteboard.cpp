/*
 * Keeps one pasteboard in process memory: clearing or declaring types empties the stored strings
 * and raises the change count, and a string is stored only under a type declared beforehand.
 */
#include "platform/appkit/pasteboard.h"

#include <algorithm>

namespace appkit {

NSPasteboard& NSPasteboard::generalPasteboard() {
  static NSPasteboard* board = new NSPasteboard;
  return *board;
}

long NSPasteboard::clearContents() {
  types_.clear();
  strings_.clear();
  return ++changeCount_;
}

long NSPasteboard::declareTypes(const std::vector<std::string>& types) {
  strings_.clear();
  types_ = types;
  return ++changeCount_;
}

bool NSPasteboard::setString(const std::string& text, const std::string& type) {
  // A type must first be declared by declareTypes or the string is refused; clearContents and
  // reset undeclare every type.
  if (std::find(types_.begin(), types_.end(), type) == types_.end()) return false;
  strings_[type] = text;
  return true;
}

std::optional<std::string> NSPasteboard::stringForType(const std::string& type) const {
  auto it = strings_.find(type);
  if (it == strings_.end()) return std::nullopt;
  return it->second;
}

void NSPasteboard::reset() {
  types_.clear();
  strings_.clear();
  changeCount_ = 0;
}

}  // namespace appkit
