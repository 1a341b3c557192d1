#pragma once
// A signed plug-in release for update tests: a fresh update key (its
// public half becomes the plug-in's setting) and the versions file that
// announces an archive under it.
#include <cstdlib>
#include <string>

#include "platform/foundation/digest.h"
#include "platform/foundation/ed25519.h"
#include "platform/foundation/json.h"
#include "plugin/foundation/config.h"

namespace zelto::test {

class UpdateKey {
 public:
  UpdateKey() : pair_(*ns::ed25519Generate()) {
    setenv(config::kUpdatePublicKey.env, ns::base64Encode(pair_.publicKey).c_str(), 1);
    config::reload();
  }
  ~UpdateKey() {
    unsetenv(config::kUpdatePublicKey.env);
    config::reload();
  }
  const rt::Value::Bytes& seed() const { return pair_.privateKey; }

  // The versions file announcing `version` of plug-in `baseName` as `archive`.
  std::string versionsFile(const std::string& baseName, const std::string& version, const std::string& archive,
                           const rt::Value& config = rt::Value::dictOf({{"shouldShowWhatsNew", true}})) const {
    const std::string key = "com.zeltoapp." + baseName;
    const std::string digest = ns::sha256Hex(rt::Value::Bytes(archive.begin(), archive.end()));
    auto signature = ns::ed25519Sign(pair_.privateKey, key + "\n" + version + "\n" + digest);
    rt::Value versions = rt::Value::dictOf({{key, version}});
    versions.slot("config").set(key, config);
    versions.slot("archives").set(key, rt::Value::dictOf({{"sha256", digest},
                                                          {"signature", ns::base64Encode(*signature)}}));
    return *ns::toJSON(versions);
  }

 private:
  ns::Ed25519KeyPair pair_;
};

}  // namespace zelto::test
