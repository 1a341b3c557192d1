// The support-chat state, the plug-in's versions file and its download.
//
// What they answer lies in the data folder, where tests and the demo put
// it:
// - "chat/state.json": the chat reply ("enabled", "unread", "html",
//   "start_chat_js", "time_to_refresh"); none means a chat not enabled.
//   An account's acknowledgement clears "unread" for that account alone,
//   until the state changes again.
// - "plugin-release/release.json": {"name", "version", "config"} of the
//   plug-in on offer, and "plugin-release/plugin.zip", its archive. The
//   versions file names the version and publishes the archive's SHA-256
//   with an Ed25519 signature made with "plugin-release/signing.key" (a
//   32-byte seed, made at first need; its public key is written beside it
//   as "signing.pub", Base64).
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/zelto-cloud/server_impl.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/ed25519.h"

namespace zelto::cloud {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

fs::path chatState(const CloudServer::Impl& s) { return fs::path(s.options.dataFolder) / "chat" / "state.json"; }
fs::path releaseFolder(const CloudServer::Impl& s) { return fs::path(s.options.dataFolder) / "plugin-release"; }

json readJSON(const fs::path& path) {
  auto text = readFile(path);
  if (!text) return json::object();
  json value = json::parse(*text, nullptr, false);
  return value.is_object() ? value : json::object();
}

rt::Value::Bytes bytesOf(std::string_view text) { return rt::Value::Bytes(text.begin(), text.end()); }

std::string stateDigest(std::string_view text) { return ns::sha256Hex(bytesOf(text)); }

// The signing seed, made once; the public key is kept beside it.
rt::Value::Bytes signingKey(const CloudServer::Impl& s) {
  const fs::path folder = releaseFolder(s);
  if (auto seed = readFile(folder / "signing.key"); seed && seed->size() == 32) return bytesOf(*seed);
  auto pair = ns::ed25519Generate();
  if (!pair) throw std::runtime_error("cannot make a signing key");
  fs::create_directories(folder);
  const std::string seed(pair->privateKey.begin(), pair->privateKey.end());
  writeFile(folder / "signing.key", seed);
  ::chmod((folder / "signing.key").c_str(), 0600);
  writeFile(folder / "signing.pub", ns::base64Encode(pair->publicKey));
  return pair->privateKey;
}

}  // namespace

void addChatUpdateRoutes(CloudServer::Impl& s) {
  // Each account's acknowledgement names the state it saw (by digest), so
  // a new state is unread again for everyone.
  s.on("GET", "/users/me/chat/?", [&s](Call& c) {
    Account account = c.requireAccount();
    const std::string text = readFile(chatState(s)).value_or("");
    json state = json::parse(text, nullptr, false);
    if (!state.is_object()) state = json::object();
    if (state.value("unread", false)) {
      auto seen = c.db.query("SELECT 1 FROM chat_acks WHERE account_id = ? AND state_digest = ?", account.id,
                             stateDigest(text));
      if (seen.step()) state["unread"] = false;
    }
    const std::string include = c.query("include_html").value_or("0");
    if (include != "1" && include != "true") state.erase("html");
    c.reply(200, state);
  }, CloudServer::Impl::Mode::Read);

  s.on("POST", "/users/me/chat/unread/ack/?", [&s](Call& c) {
    Account account = c.requireAccount();
    const std::string digest = stateDigest(readFile(chatState(s)).value_or(""));
    c.db.run("INSERT OR REPLACE INTO chat_acks (account_id, state_digest) VALUES (?, ?)", account.id, digest);
    c.reply(200, json::object());
  });

  s.on("GET", "/sketchplugin/versions/versions.json", [&s](Call& c) {
    const json release = readJSON(releaseFolder(s) / "release.json");
    json versions = json::object();
    if (release.contains("name") && release.contains("version")) {
      const std::string key = "com.zeltoapp." + release["name"].get<std::string>();
      const std::string version = release["version"].get<std::string>();
      versions[key] = version;
      if (release.contains("config")) versions["config"][key] = release["config"];
      if (auto archive = readFile(releaseFolder(s) / "plugin.zip")) {
        const std::string digest = ns::sha256Hex(bytesOf(*archive));
        auto signature = ns::ed25519Sign(signingKey(s), key + "\n" + version + "\n" + digest);
        if (!signature) throw std::runtime_error("cannot sign the versions file");
        versions["archives"][key] = {{"sha256", digest}, {"signature", ns::base64Encode(*signature)}};
      }
    }
    c.reply(200, versions);
  }, CloudServer::Impl::Mode::Own);

  s.on("GET", "/plugins/autolayout/download/?", [&s](Call& c) {
    auto archive = readFile(releaseFolder(s) / "plugin.zip");
    if (!archive) throw HttpError{404, "Not found"};
    c.res.status = 200;
    c.res.set_content(*archive, "application/zip");
  }, CloudServer::Impl::Mode::Read);
}

}  // namespace zelto::cloud
