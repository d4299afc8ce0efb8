#pragma once
// A callable passed to a function that calls it before it returns and keeps no copy of it.
// Unlike std::function it owns nothing: no copy of the callable, no heap, no manager function
// per lambda, only one call thunk. The callable must outlive the call it is passed to.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace vantrell {

template <typename Signature>
class FunctionRef;

template <typename Result, typename... Args>
class FunctionRef<Result(Args...)> {
 public:
  // No callable: the receiver tests for it before calling.
  FunctionRef() = default;
  FunctionRef(std::nullptr_t) {}

  // A function by name or pointer (a null pointer is no callable).
  template <typename R, typename... A,
            typename = std::enable_if_t<std::is_invocable_r_v<Result, R (*)(A...), Args...>>>
  FunctionRef(R (*function)(A...)) {
    if (function) {
      target_.function = reinterpret_cast<void (*)()>(function);
      call_ = &CallFunction<R (*)(A...)>;
    }
  }

  // Any other callable: a lambda, a functor, a std::function (an empty one is no callable).
  template <typename Callable, typename Plain = std::remove_cv_t<std::remove_reference_t<Callable>>,
            typename = std::enable_if_t<!std::is_same_v<Plain, FunctionRef> && !std::is_pointer_v<Plain> &&
                                        !std::is_function_v<Plain> &&
                                        std::is_invocable_r_v<Result, Plain&, Args...>>>
  FunctionRef(Callable&& callable) {
    if constexpr (IsStdFunction<Plain>::value) {
      if (!callable) return;
    }
    target_.object = const_cast<void*>(static_cast<const void*>(std::addressof(callable)));
    call_ = &CallObject<Plain>;
  }

  Result operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }
  explicit operator bool() const { return call_ != nullptr; }

 private:
  union Target {
    void* object;
    void (*function)();
  };

  template <typename T>
  struct IsStdFunction : std::false_type {};
  template <typename S>
  struct IsStdFunction<std::function<S>> : std::true_type {};

  template <typename Callable>
  static Result CallObject(Target target, Args... args) {
    return static_cast<Result>((*static_cast<Callable*>(target.object))(std::forward<Args>(args)...));
  }
  template <typename Pointer>
  static Result CallFunction(Target target, Args... args) {
    return static_cast<Result>(reinterpret_cast<Pointer>(target.function)(std::forward<Args>(args)...));
  }

  Target target_{nullptr};
  Result (*call_)(Target, Args...) = nullptr;
};

}  // namespace vantrell
