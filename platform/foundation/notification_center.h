#pragma once
// The default notification centre. Observers are blocks; a post delivers
// synchronously, on the posting thread, to every observer whose name and
// object match (an empty name or a null object matches any), in the order
// they were added. Observers added or removed during a post do not change
// that post.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/object.h"

namespace ns {

struct Notification {
  std::string name;
  rt::ObjectPtr object;
  rt::Value userInfo;
};

class NotificationCenter {
 public:
  using Block = std::function<void(const Notification&)>;
  using Token = std::uint64_t;

  static NotificationCenter& defaultCenter();

  Token addObserver(std::string name, rt::ObjectPtr object, Block block);
  void removeObserver(Token token);
  void post(const std::string& name, rt::ObjectPtr object = nullptr, rt::Value userInfo = {});

  void reset();  // tests

 private:
  struct Entry {
    Token token;
    std::string name;
    std::weak_ptr<rt::Object> object;
    bool anyObject;
    std::shared_ptr<Block> block;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  Token next_ = 1;
};

}  // namespace ns
