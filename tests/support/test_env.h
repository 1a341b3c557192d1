#pragma once
#include <string>

namespace zelto::test {

// A new empty folder under the system temporary directory.
std::string makeTempDir(const std::string& prefix);

}  // namespace zelto::test
