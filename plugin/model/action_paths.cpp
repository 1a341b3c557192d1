/*
 * Pure string helpers: the first rewrites every delimiter, the second swaps a path's prefix.
 */
#include "plugin/model/action_paths.h"

#include <algorithm>

namespace zelto {

std::string pathWithCurrentDelimiter(std::string path) {
  std::replace(path.begin(), path.end(), '.', ';');
  return path;
}

std::optional<std::string> refactoredPath(std::string_view path, std::string_view oldPath, std::string_view newPath) {
  if (!path.starts_with(oldPath)) return std::nullopt;
  std::string_view rest = path.substr(oldPath.size());
  // Example: old this;a and new that;a turn this;a;c into that;a;c.
  if (!rest.empty() && rest.front() != ';') return std::nullopt;
  return std::string(newPath) + std::string(rest);
}

}  // namespace zelto
