#pragma once
// The install step of an update on its own: a downloaded archive whose
// SHA-256 (hex) and version were announced is checked, unpacked whole into
// a staging folder beside the installed bundle and swapped in for it. Any
// failure leaves the installed bundle as it was and says why.
#include <string>

#include "platform/runtime/value.h"

namespace zelto {

// `folder` holds the installed bundle `bundleName`; `cacheFolder` takes the
// archive while it is unpacked and is removed afterwards.
bool installUpdateArchive(const rt::Value::Bytes& archive, const std::string& version, const std::string& sha256,
                          const std::string& folder, const std::string& bundleName, const std::string& cacheFolder,
                          std::string& why);

}  // namespace zelto
