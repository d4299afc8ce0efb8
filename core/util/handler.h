#pragma once
// An event handler: owns one callable, as std::function does, but cannot be copied, so that a
// lambda assigned to it brings only its call thunk (and a deleter when it does not fit inside)
// instead of std::function's manager that copies, moves and destroys it.
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace vantrell {

template <typename Signature>
class Handler;

template <typename Result, typename... Args>
class Handler<Result(Args...)> {
 public:
  Handler() = default;
  Handler(std::nullptr_t) {}
  template <typename Callable, typename Plain = std::decay_t<Callable>,
            typename = std::enable_if_t<!std::is_same_v<Plain, Handler> &&
                                        std::is_invocable_r_v<Result, Plain&, Args...>>>
  Handler(Callable&& callable) {
    Assign<Plain>(std::forward<Callable>(callable));
  }
  Handler(Handler&& other) noexcept { Take(other); }
  Handler& operator=(Handler&& other) noexcept {
    if (this != &other) {
      Reset();
      Take(other);
    }
    return *this;
  }
  Handler& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  template <typename Callable, typename Plain = std::decay_t<Callable>,
            typename = std::enable_if_t<!std::is_same_v<Plain, Handler> &&
                                        std::is_invocable_r_v<Result, Plain&, Args...>>>
  Handler& operator=(Callable&& callable) {
    Handler replacement(std::forward<Callable>(callable));
    Reset();
    Take(replacement);
    return *this;
  }
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;
  ~Handler() { Reset(); }

  explicit operator bool() const { return call_ != nullptr; }
  Result operator()(Args... args) const { return call_(storage_, std::forward<Args>(args)...); }

 private:
  // Room for a lambda that captures a pointer or two; such a callable is moved by copying its
  // bytes and needs no destruction.
  struct alignas(void*) Storage {
    unsigned char bytes[2 * sizeof(void*)];
  };
  template <typename T>
  struct IsStdFunction : std::false_type {};
  template <typename S>
  struct IsStdFunction<std::function<S>> : std::true_type {};

  template <typename Callable>
  static constexpr bool kInside = sizeof(Callable) <= sizeof(Storage) && alignof(Callable) <= alignof(Storage) &&
                                  std::is_trivially_copyable_v<Callable> &&
                                  std::is_trivially_destructible_v<Callable>;

  template <typename Plain, typename Callable>
  void Assign(Callable&& callable) {
    // A null function pointer or an empty std::function is no callable.
    if constexpr (std::is_pointer_v<Plain>) {
      const Plain pointer = callable;
      if (pointer == nullptr) return;
    } else if constexpr (IsStdFunction<Plain>::value) {
      if (!callable) return;
    }
    if constexpr (kInside<Plain>) {
      ::new (static_cast<void*>(storage_.bytes)) Plain(std::forward<Callable>(callable));
      call_ = &CallInside<Plain>;
    } else {
      Plain* held = new Plain(std::forward<Callable>(callable));
      std::memcpy(storage_.bytes, &held, sizeof held);
      call_ = &CallHeld<Plain>;
      delete_ = &DeleteHeld<Plain>;
    }
  }
  void Take(Handler& other) {
    storage_ = other.storage_;
    call_ = other.call_;
    delete_ = other.delete_;
    other.call_ = nullptr;
    other.delete_ = nullptr;
  }
  void Reset() {
    if (delete_) delete_(storage_);
    call_ = nullptr;
    delete_ = nullptr;
  }

  template <typename Callable>
  static Result CallInside(const Storage& storage, Args... args) {
    // The storage holds the callable itself; a handler's callable may change its own state.
    auto& callable = *std::launder(reinterpret_cast<Callable*>(const_cast<unsigned char*>(storage.bytes)));
    return static_cast<Result>(callable(std::forward<Args>(args)...));
  }
  template <typename Callable>
  static Callable* Held(const Storage& storage) {
    Callable* held;
    std::memcpy(&held, storage.bytes, sizeof held);
    return held;
  }
  template <typename Callable>
  static Result CallHeld(const Storage& storage, Args... args) {
    return static_cast<Result>((*Held<Callable>(storage))(std::forward<Args>(args)...));
  }
  template <typename Callable>
  static void DeleteHeld(Storage& storage) {
    delete Held<Callable>(storage);
  }

  Storage storage_{};
  Result (*call_)(const Storage&, Args...) = nullptr;
  void (*delete_)(Storage&) = nullptr;
};

}  // namespace vantrell
