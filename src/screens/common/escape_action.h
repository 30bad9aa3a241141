#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/singleton_component.h"
#include "engine/subscription.h"

namespace vanguard {

// The back-button stack. Every open popup puts its back handler here while it is shown
// and takes it off when it is hidden; the back key runs the handler of the popup opened
// last. The stack never pops by itself: the popup that is asked to go back hides itself,
// and hiding is what takes its entry off, so an entry is there exactly while its popup is.
class EscapeAction final : public SingletonComponent<EscapeAction> {
 public:
  static constexpr std::string_view objectName = "EscapeAction";

  // A back handler: a method of a screen, compared by object and method so that the
  // screen can take off the very entry it put on without keeping a handle.
  //   EscapeAction::Instance().AddEscapeAction({this, &UIShop::BackButtonClicked});
  class Callback final {
   public:
    template <class T>
    Callback(T* object, bool (T::*method)())
        : target_(std::make_shared<const MethodTarget<T>>(object, method)) {}

    bool operator()() const { return target_->Call(); }
    bool operator==(const Callback& other) const { return target_->Equals(*other.target_); }

   private:
    struct Target {
      virtual ~Target() = default;
      virtual bool Call() const = 0;
      virtual bool Equals(const Target& other) const = 0;
    };
    template <class T>
    struct MethodTarget final : Target {
      MethodTarget(T* o, bool (T::*m)()) : object(o), method(m) {}
      bool Call() const override { return (object->*method)(); }
      bool Equals(const Target& other) const override {
        const auto* same = dynamic_cast<const MethodTarget*>(&other);
        return same != nullptr && same->object == object && same->method == method;
      }
      T* object;
      bool (T::*method)();
    };

    std::shared_ptr<const Target> target_;
  };

  void AddEscapeAction(Callback action);
  // Takes off the last entry equal to `action`; nothing happens when there is none.
  void RemoveEscapeAction(const Callback& action);
  // True while fewer than two entries are registered.
  bool IsMainView() const;

  // Runs the top entry, if any; the back key does this on the frame it goes down.
  void OnBackKey();

  // Oldest first; the last entry is the top.
  std::vector<Callback> escapeActionList;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription backKey_;
};

}  // namespace vanguard
