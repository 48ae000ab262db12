// Component: a piece of behaviour or data attached to an entity. The engine calls its lifecycle
// hooks in one fixed order (documented in Engine.h): created, enabled, started, per frame, disabled,
// destroyed, quit. A component also owns its timed sequences and delayed calls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace eng {

class Entity;
class Engine;
struct LiveType;
class Transform;

// The one optional argument of an operation called by name (from data, controls or delayed calls).
using OpArg = std::variant<std::monostate, int, float, bool, std::string>;

class Component : public Object {
 public:
  ~Component() override = default;

  Entity& GetEntity() const { return *entity_; }
  Transform& GetTransform() const;
  Engine& GetEngine() const;

  // The component's own flag; it runs only while enabled and its entity is active in the hierarchy.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const { return live_; }

  // The registered type name (the class name), used by data files, operations and messages.
  std::string TypeName() const;

  // Timed sequences. Starting runs the sequence at once up to its first wait. Sequences stop when
  // the entity is deactivated or destroyed; a component on an inactive entity cannot start one.
  SequenceRef StartSequence(Sequence sequence);
  void StopSequence(const SequenceRef& sequence);
  void StopAllSequences();

  // Calls a registered operation of this component by name after `delay` seconds.
  void CallLater(std::string_view operation, float delay);
  // Cancels every pending CallLater of `operation` on this component (one due later this frame too).
  void CancelCall(std::string_view operation);
  // Runs an action after `delay` seconds; dropped if the component is destroyed first.
  void RunLater(float delay, std::function<void()> action);
  // Calls a registered operation by name now; false (with an error line) if there is no such one.
  bool CallOperation(std::string_view operation, const OpArg& argument = {});

 protected:
  Component() = default;
  // Copies the designer-set state (the enabled flag here; a subclass's fields by its own copy
  // constructor) into a new, unattached component; nothing of the lifecycle is copied.
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

  virtual void OnCreated() {}
  virtual void OnEnabled() {}
  virtual void OnStarted() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}
  virtual void OnQuit() {}

  // Keeps `op` of this component listening to an event for as long as the component is enabled
  // and active: each time it is enabled (just before OnEnabled) `source` is asked for the event,
  // and the listener is connected to it; each time it is disabled (just after OnDisabled) that
  // same connection is disconnected, without asking `source` again, and harmlessly when the event
  // has been destroyed meanwhile. `source` is an event pointer or a callable returning one; a null
  // event leaves the listener unconnected until the next enable. The event type provides
  // `Connect(owner, op)`, returning a connection that disconnects when it is reset or destroyed.
  // Call it once, in OnCreated (bound now when called while enabled); bindings are not copied.
  template <class Source, class C, class... Args>
  void BindWhileEnabled(Source source, void (C::*op)(Args...)) {
    static_assert(std::is_base_of_v<Component, C>, "the listener is an operation of a component");
    C* self = static_cast<C*>(this);
    AddBinding(std::make_unique<EventBinding<Source, C, Args...>>(std::move(source), self, op));
  }
  // When set, checked once at each enable: while it returns false, no binding connects.
  void SetBindingCondition(bool (*condition)());

 private:
  friend class Engine;
  friend class Entity;

  struct Binding {
    virtual ~Binding() = default;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
  };
  template <class Source, class C, class... Args>
  struct EventBinding final : Binding {
    static auto Resolve(Source& s) {
      if constexpr (std::is_invocable_v<Source&>)
        return s();
      else
        return s;
    }
    using EventPtr = std::invoke_result_t<decltype(&EventBinding::Resolve), Source&>;
    using Op = void (C::*)(Args...);
    using Handle = decltype(std::declval<EventPtr>()->Connect(std::declval<C*>(), std::declval<Op>()));

    EventBinding(Source s, C* o, Op p) : source(std::move(s)), owner(o), op(p) {}
    void Connect() override {
      if (EventPtr event = Resolve(source)) connection = event->Connect(owner, op);
    }
    void Disconnect() override { connection = Handle(); }

    Source source;
    C* owner;
    Op op;
    Handle connection;
  };
  void AddBinding(std::unique_ptr<Binding> binding);
  void ConnectBindings();
  void DisconnectBindings();

  // The per-frame step. Override it (at any access) for a step; it is private here so that no
  // override can call this one: a call that reaches it tells the engine that the component's type
  // has no per-frame step, and components of that type leave the frame list for good.
  virtual void OnFrame();

  Entity* entity_ = nullptr;
  // Its dynamic type's record in the engine's live bookkeeping, once it has first been live.
  LiveType* liveType_ = nullptr;
  std::vector<int> liveSlots_;    // index in each live list it is in, while live
  uint64_t liveSerial_ = 0;       // when it last became live
  bool liveCounted_ = false;      // counted in its type's live count (also while no list wants it)
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool live_ = false;     // OnEnabled has run and OnDisabled has not
  // Made at the first binding, so a component that binds nothing carries one pointer for them.
  struct Bindings {
    std::vector<std::unique_ptr<Binding>> list;  // of BindWhileEnabled, in the order made
    bool (*condition)() = nullptr;
    bool Allowed() const { return !condition || condition(); }
  };
  std::unique_ptr<Bindings> bindings_;
  int frameSlot_ = -1;    // index in the engine's per-frame list
  int startSlot_ = -1;    // index in the engine's start-pending list
};

}  // namespace eng
