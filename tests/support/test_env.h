#pragma once
#include <string>

namespace zelto::test {

// A new empty folder in the test program's own temporary folder, which
// is removed when the program ends.
std::string makeTempDir(const std::string& prefix);

}  // namespace zelto::test
