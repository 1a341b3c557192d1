// The support-chat state. What it answers lies in the data folder, where
// tests and the demo put it: "chat/state.json" holds the chat reply
// ("enabled", "unread", "html", "start_chat_js", "time_to_refresh"); none
// means a chat not enabled. The acknowledgement clears its "unread".
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/zelto-cloud/server_impl.h"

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

json readJSON(const fs::path& path) {
  auto text = readFile(path);
  if (!text) return json::object();
  json value = json::parse(*text, nullptr, false);
  return value.is_object() ? value : json::object();
}

}  // namespace

void addChatUpdateRoutes(CloudServer::Impl& s) {
  s.on("GET", "/users/me/chat/?", [&s](Call& c) {
    json state = readJSON(chatState(s));
    const std::string include = c.query("include_html").value_or("0");
    if (include != "1" && include != "true") state.erase("html");
    c.reply(200, state);
  }, CloudServer::Impl::Mode::Read);

  s.on("POST", "/users/me/chat/unread/ack/?", [&s](Call& c) {
    const fs::path path = chatState(s);
    json state = readJSON(path);
    state["unread"] = false;
    fs::create_directories(path.parent_path());
    writeFile(path, state.dump());
    c.reply(200, json::object());
  }, CloudServer::Impl::Mode::Own);
}

}  // namespace zelto::cloud
