#pragma once
// A call into a library above the caller's: the library that answers it
// registers its handler when the plug-in loads; until then the call does
// nothing. Keep each one as a function-local static of the call's own
// function; every one forgets its handler on the tests' reset.
#include <functional>
#include <utility>

namespace zelto {

namespace detail {
void forgetOnTestReset(std::function<void()> forget);
}

template <class... Args>
class UpwardCall {
 public:
  using Handler = std::function<void(Args...)>;

  UpwardCall() { detail::forgetOnTestReset([this] { handler_ = nullptr; }); }
  UpwardCall(const UpwardCall&) = delete;
  UpwardCall& operator=(const UpwardCall&) = delete;

  void set(Handler handler) { handler_ = std::move(handler); }
  void operator()(Args... args) const {
    if (handler_) handler_(std::forward<Args>(args)...);
  }

 private:
  Handler handler_;
};

}  // namespace zelto
