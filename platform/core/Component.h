// Component: a piece of behaviour or data attached to an entity. The engine calls its lifecycle
// hooks in one fixed order (documented in Engine.h): created, enabled, started, per frame, disabled,
// destroyed, quit. A component also owns its timed sequences and delayed calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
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

 private:
  friend class Engine;
  friend class Entity;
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
  int frameSlot_ = -1;    // index in the engine's per-frame list
  int startSlot_ = -1;    // index in the engine's start-pending list
};

}  // namespace eng
