#pragma once
// The two rewrites every holder of a relative view path applies: the legacy
// "." delimiter becomes ";", and a renamed path prefix is carried over to
// the paths below it.
#include <optional>
#include <string>
#include <string_view>

namespace zelto {

// `path` with every "." replaced by ";".
std::string pathWithCurrentDelimiter(std::string path);

// When `path` is `oldPath` or lies below it (`oldPath` followed by ";"):
// `newPath` followed by what stands after `oldPath`. Otherwise nothing, so
// a sibling that merely shares the first characters (this;ab for this;a)
// is left alone.
std::optional<std::string> refactoredPath(std::string_view path, std::string_view oldPath, std::string_view newPath);

}  // namespace zelto
