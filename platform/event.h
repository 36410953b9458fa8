#pragma once
// One handler per event of one unit: the binding table in app/ sets it, the toolkit raises it.

#include <functional>
#include <type_traits>
#include <utility>

namespace zelmora::platform {

template <typename Signature>
class Event;

template <typename R, typename... Args>
class Event<R(Args...)> {
 public:
  using Handler = std::function<R(Args...)>;

  // Replaces any earlier handler; binding an empty handler unbinds.
  void bind(Handler handler) { handler_ = std::move(handler); }
  bool bound() const { return static_cast<bool>(handler_); }

  // Runs the handler; an unbound event answers R{} (for key-down: "not swallowed",
  // for the close request: "not refused").
  R raise(Args... args) const {
    if (!handler_) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    // A copy, so a handler may destroy the unit that raised it (a dialog closing itself).
    Handler handler = handler_;
    return handler(std::forward<Args>(args)...);
  }

 private:
  Handler handler_;
};

}  // namespace zelmora::platform
