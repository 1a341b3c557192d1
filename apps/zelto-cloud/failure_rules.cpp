#include "apps/zelto-cloud/failure_rules.h"

#include <algorithm>

namespace zelto::cloud {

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
  std::optional<std::optional<std::string>> name;  // looked up once, when first needed
  std::lock_guard lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (!it->method.empty() && it->method != "*" && it->method != method) continue;
    if (!globMatch(it->path.empty() ? "*" : it->path, path)) continue;
    if (!it->filename.empty()) {
      if (!name) name = filename();
      if (!*name || !globMatch(it->filename, **name)) continue;
    }
    FailureRule rule = *it;
    if (it->times > 0 && --it->times == 0) rules_.erase(it);
    return rule;
  }
  return std::nullopt;
}

void RequestLog::add(RecordedRequest request) {
  std::lock_guard lock(mutex_);
  if (entries_.size() >= kLimit) entries_.erase(entries_.begin());
  entries_.push_back(std::move(request));
}

std::vector<RecordedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace zelto::cloud
