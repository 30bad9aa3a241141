#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/subscription.h"

namespace vanguard {

// A multicast callback list. Subscribers are called in the order they subscribed.
// Handlers may subscribe, unsubscribe (themselves or others), clear the event or even
// destroy it while it is being invoked: someone unsubscribed mid-invocation is not called
// afterwards, someone subscribed mid-invocation is first called by the next Invoke.
//
// The default constructor allocates nothing, so a static one (a ClassEvent holds one) is
// constant-initialized and safe to use from any other static's initializer. An object's own
// events (a button's onClick) are Events; class-wide ones are ClassEvents, which only their
// owner can raise.
template <typename... Args>
class Event final {
 public:
  using Handler = std::function<void(Args...)>;

  constexpr Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { Clear(); }

  // An empty handler subscribes nothing and yields an empty Subscription.
  [[nodiscard]] Subscription Subscribe(Handler handler) {
    if (!handler) return {};
    if (!state_) state_ = std::make_shared<State>();
    const uint64_t id = state_->nextId++;
    std::unique_ptr<Slot> slot;
    if (state_->spare.empty()) {
      slot = std::make_unique<Slot>();
    } else {
      slot = std::move(state_->spare.back());
      state_->spare.pop_back();
    }
    *slot = Slot{id, std::move(handler), true};
    state_->slots.push_back(std::move(slot));
    return Subscription(std::weak_ptr<SubscriptionTarget>(state_), id);
  }

  void Invoke(Args... args) {
    if (!state_) return;
    // Held locally: a handler may destroy this Event, and `this` must not be touched after.
    const std::shared_ptr<State> state = state_;
    const std::size_t count = state->slots.size();
    InvocationScope scope(*state);
    for (std::size_t i = 0; i < count; ++i) {
      Slot& slot = *state->slots[i];
      if (slot.active) slot.handler(args...);
    }
  }

  // Unsubscribes everyone; their Subscriptions then report not subscribed.
  void Clear() {
    if (!state_) return;
    for (auto& slot : state_->slots) slot->active = false;
    state_->Compact();
  }

  std::size_t SubscriberCount() const {
    if (!state_) return 0;
    return static_cast<std::size_t>(std::count_if(state_->slots.begin(), state_->slots.end(),
                                                  [](const auto& slot) { return slot->active; }));
  }

 private:
  struct Slot {
    uint64_t id;
    Handler handler;
    bool active;
  };

  class State final : public SubscriptionTarget {
   public:
    void Unsubscribe(uint64_t id) override {
      if (Slot* slot = Find(id)) slot->active = false;
      Compact();
    }
    bool IsSubscribed(uint64_t id) const override {
      const Slot* slot = Find(id);
      return slot && slot->active;
    }
    // A handler that is running must stay alive, so removed slots are only dropped
    // once no invocation is in progress. They are kept for the next subscriber: a pooled
    // object subscribes each time it is spawned, and that must not cost an allocation.
    void Compact() {
      if (invoking > 0) return;
      for (std::unique_ptr<Slot>& slot : slots) {
        if (slot->active) continue;
        slot->handler = nullptr;
        spare.push_back(std::move(slot));
      }
      std::erase_if(slots, [](const std::unique_ptr<Slot>& slot) { return slot == nullptr; });
    }
    Slot* Find(uint64_t id) const {
      // Ids grow with each subscription, so the slots are sorted by id.
      auto it =
          std::lower_bound(slots.begin(), slots.end(), id,
                           [](const std::unique_ptr<Slot>& s, uint64_t v) { return s->id < v; });
      return it != slots.end() && (*it)->id == id ? it->get() : nullptr;
    }

    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<std::unique_ptr<Slot>> spare;
    uint64_t nextId = 1;
    int32_t invoking = 0;
  };

  class InvocationScope final {
   public:
    explicit InvocationScope(State& state) : state_(state) { ++state_.invoking; }
    ~InvocationScope() {
      --state_.invoking;
      state_.Compact();
    }
    InvocationScope(const InvocationScope&) = delete;
    InvocationScope& operator=(const InvocationScope&) = delete;

   private:
    State& state_;
  };

  std::shared_ptr<State> state_;
};

}  // namespace vanguard
