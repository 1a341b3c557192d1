#pragma once
// The user's own temporary folder, which holds upload packages, model files
// and the assets libraries of unsaved documents: one shared by every user
// of the machine would let anyone read or replace them.
#include <string>

namespace zelto {

// "com.zeltoapp.zelto-<effective uid>" in the system's temporary folder
// (/tmp without one), worked out once per process. Creates nothing.
const std::string& tempLib();
// The same folder inside `temporaryDirectory` ("" for /tmp).
std::string tempLibIn(const std::string& temporaryDirectory);
// Makes the folder 0700 when missing (ns::ensurePrivateDirectory); answers
// whether it is there, a real folder, this user's and 0700 afterwards. When
// it is not (another user's folder, or a link, in its place), the reason is
// logged and nothing may be written into it.
bool ensureTempLib();

}  // namespace zelto
