#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace vanguard {

template <typename Signature, std::size_t Capacity>
class InlineFunction;

namespace inline_function_detail {
// What can be empty: a null pointer or an empty std::function holds no callable.
template <typename T>
struct MayBeEmpty : std::bool_constant<std::is_pointer_v<T> || std::is_member_pointer_v<T>> {};
template <typename Signature>
struct MayBeEmpty<std::function<Signature>> : std::true_type {};
}  // namespace inline_function_detail

// A callable held inside the object itself, never on the heap: what tweens and sequences
// keep for their values and completions, made and dropped many times a second while the
// battle runs. A callable too big for the room is a compile error rather than a quiet
// allocation. Move-only: a callback is run from where it lies or moved out first.
template <typename R, typename... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> final {
 public:
  InlineFunction() = default;
  InlineFunction(std::nullptr_t) {}

  template <typename F, typename Stored = std::decay_t<F>,
            typename = std::enable_if_t<!std::is_same_v<Stored, InlineFunction> &&
                                        std::is_invocable_r_v<R, Stored&, Args...>>>
  InlineFunction(F&& callable) {
    static_assert(sizeof(Stored) <= Capacity, "the callable's captures do not fit: capture less");
    static_assert(alignof(Stored) <= alignof(std::max_align_t));
    if constexpr (inline_function_detail::MayBeEmpty<Stored>::value) {
      if (!callable) return;
    }
    ::new (static_cast<void*>(storage_)) Stored(std::forward<F>(callable));
    ops_ = &kOps<Stored>;
  }

  InlineFunction(InlineFunction&& other) noexcept { Take(other); }
  InlineFunction& operator=(InlineFunction&& other) noexcept {
    if (this != &other) {
      Reset();
      Take(other);
    }
    return *this;
  }
  InlineFunction& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  InlineFunction(const InlineFunction&) = delete;
  InlineFunction& operator=(const InlineFunction&) = delete;
  ~InlineFunction() { Reset(); }

  explicit operator bool() const { return ops_ != nullptr; }

  R operator()(Args... args) {
    if (ops_ == nullptr) throw std::bad_function_call();
    return ops_->invoke(storage_, std::forward<Args>(args)...);
  }

 private:
  struct Ops {
    R (*invoke)(void*, Args&&...);
    void (*move)(void* to, void* from);
    void (*destroy)(void*);
  };

  template <typename Stored>
  static constexpr Ops kOps = {[](void* self, Args&&... args) -> R {
                                 return std::invoke(*static_cast<Stored*>(self),
                                                    std::forward<Args>(args)...);
                               },
                               [](void* to, void* from) {
                                 ::new (to) Stored(std::move(*static_cast<Stored*>(from)));
                                 static_cast<Stored*>(from)->~Stored();
                               },
                               [](void* self) { static_cast<Stored*>(self)->~Stored(); }};

  void Take(InlineFunction& other) {
    if (other.ops_ == nullptr) return;
    other.ops_->move(storage_, other.storage_);
    ops_ = std::exchange(other.ops_, nullptr);
  }
  void Reset() {
    if (ops_ != nullptr) std::exchange(ops_, nullptr)->destroy(storage_);
  }

  alignas(std::max_align_t) unsigned char storage_[Capacity];
  const Ops* ops_ = nullptr;
};

}  // namespace vanguard
