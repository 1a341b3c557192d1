/*
 * Implements test controls for the server. FailureRules picks the first stored rule whose method,
 * path and, only when asked for, file name match the request, using a glob where `*` is a
 * wildcard, and counts that rule's uses down. RequestLog keeps bounded copies of requests with
 * their credentials removed. A value is replaced by kRedacted when its name contains a secret
 * word; this applies to query fields, headers, form bodies and JSON keys at any depth. Other
 * bodies shrink to their byte count. Each class guards its list with its own mutex.
 */
#include "apps/zelto-cloud/failure_rules.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace zelto::cloud {
namespace {

using json = nlohmann::json;

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Names under which clients send credentials: headers, query parameters
// ("t" carries a token in links) and body fields.
bool secretName(std::string_view name) {
  std::string n = lowered(name);
  // The match is a substring of the lowercased name, so "X-Api-Key" and "access_token" match. "t"
  // is tested as a whole name only.
  for (const char* word : {"password", "token", "secret", "signature", "authorization", "cookie", "api-key"})
    if (n.find(word) != std::string::npos) return true;
  return n == "t";
}

std::string bounded(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

void redactJSON(json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      // The whole value of a secret key is replaced, even an object or array, so nothing nested
      // under it survives.
      if (secretName(it.key())) *it = RequestLog::kRedacted;
      else redactJSON(*it);
    }
  } else if (value.is_array()) {
    for (auto& item : value) redactJSON(item);
  }
}

// "a=1&password=x" keeps its form, each secret value replaced.
std::string redactForm(std::string_view form) {
  std::string out;
  while (!form.empty()) {
    auto amp = form.find('&');
    // substr with npos takes the rest of the text. A pair without '=' is kept as is, so
    // "a=1&token=x&b" becomes "a=1&token=[redacted]&b".
    std::string_view pair = form.substr(0, amp);
    auto eq = pair.find('=');
    if (!out.empty()) out.push_back('&');
    if (eq != std::string_view::npos && secretName(pair.substr(0, eq))) {
      out.append(pair.substr(0, eq)).append("=").append(RequestLog::kRedacted);
    } else {
      out.append(pair);
    }
    if (amp == std::string_view::npos) break;
    form.remove_prefix(amp + 1);
  }
  return out;
}

std::string redactBody(const std::string& body, const std::string& contentType) {
  if (body.empty()) return body;
  std::string type = lowered(contentType);
  if (type.find("application/x-www-form-urlencoded") != std::string::npos) return redactForm(body);
  // With exceptions off, malformed JSON yields a discarded value instead of throwing.
  json value = json::parse(body, nullptr, false);
  if (value.is_discarded()) {
    // Text that is neither JSON nor a form could hold anything.
    return "[" + std::to_string(body.size()) + " bytes not recorded]";
  }
  redactJSON(value);
  // Invalid UTF-8 in strings is replaced rather than thrown on while dumping.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::multimap<std::string, std::string> redactFields(const std::multimap<std::string, std::string>& fields) {
  std::multimap<std::string, std::string> out;
  for (const auto& [name, value] : fields) {
    // The multimap iterates in name order, so the 64 fields kept are the first by name, not by
    // arrival.
    if (out.size() >= RequestLog::kFieldLimit) break;
    // Secrecy is judged on the full name before it is cut, so a long secret name is still caught.
    out.emplace(bounded(name, RequestLog::kValueLimit),
                secretName(name) ? RequestLog::kRedacted : bounded(value, RequestLog::kValueLimit));
  }
  return out;
}

}  // namespace

bool globMatch(std::string_view pattern, std::string_view text) {
  // Greedy match with one backtrack point: enough for "*" alone.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void FailureRules::add(FailureRule rule) {
  if (rule.times == 0) return;  // applies to no request
  // Every negative count becomes -1, which take() never counts down, so the rule stays in force.
  if (rule.times < 0) rule.times = -1;
  std::lock_guard lock(mutex_);
  rules_.push_back(std::move(rule));
}

void FailureRules::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<FailureRule> FailureRules::take(const std::string& method, const std::string& path,
                                              const std::function<std::optional<std::string>()>& filename) {
  // The outer optional records whether the callback was asked; the inner one holds its answer,
  // which may be no file.
  std::optional<std::optional<std::string>> name;  // looked up once, when first needed
  std::lock_guard lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    // An empty or "*" method matches every method, and an empty path is read as "*".
    if (!it->method.empty() && it->method != "*" && it->method != method) continue;
    if (!globMatch(it->path.empty() ? "*" : it->path, path)) continue;
    if (!it->filename.empty()) {
      if (!name) name = filename();
      // A request without a file name never matches a rule that names one.
      if (!*name || !globMatch(it->filename, **name)) continue;
    }
    // The copy is taken before erase invalidates the iterator, and it carries the count before
    // this use. A rule with times 2 returns 2 and then 1, and is erased on the second use.
    FailureRule rule = *it;
    if (it->times > 0 && --it->times == 0) rules_.erase(it);
    return rule;
  }
  return std::nullopt;
}

void RequestLog::add(RecordedRequest request) {
  // The content type is looked up under this exact key only. Without it, the body is never read as
  // a form.
  auto type = request.headers.find("content-type");
  RecordedRequest entry{bounded(request.method, kValueLimit), bounded(request.path, kValueLimit),
                        redactFields(request.query), redactFields(request.headers),
                        bounded(redactBody(request.body, type == request.headers.end() ? "" : type->second),
                                kBodyLimit)};
  std::lock_guard lock(mutex_);
  // Dropping the oldest entry first keeps the count at kLimit at most.
  if (entries_.size() >= kLimit) entries_.pop_front();
  entries_.push_back(std::move(entry));
}

std::vector<RecordedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  // The copy is made under the lock, so the caller reads a consistent snapshot.
  return {entries_.begin(), entries_.end()};
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace zelto::cloud
