// The contact relays of the crowd: the one-operation listener interfaces that track encounters
// implement (trigger / collision, enter / stay / exit), and PlayerPhysicsListener, which turns the
// physics module's contact hooks on its own entity into calls of those interfaces on whatever it
// touched, passing its own entity.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/physics/Bodies.h"

namespace eng {
class TypeRegistry;
}

namespace game {

template <class T>
class ITriggerEnter {
 public:
  virtual ~ITriggerEnter() = default;
  virtual void TriggerEnter(T other) = 0;
};
template <class T>
class ITriggerStay {
 public:
  virtual ~ITriggerStay() = default;
  virtual void TriggerStay(T other) = 0;
};
template <class T>
class ITriggerExit {
 public:
  virtual ~ITriggerExit() = default;
  virtual void TriggerExit(T other) = 0;
};
template <class T>
class ICollisionEnter {
 public:
  virtual ~ICollisionEnter() = default;
  virtual void CollisionEnter(T other) = 0;
};
template <class T>
class ICollisionStay {
 public:
  virtual ~ICollisionStay() = default;
  virtual void CollisionStay(T other) = 0;
};
template <class T>
class ICollisionExit {
 public:
  virtual ~ICollisionExit() = default;
  virtual void CollisionExit(T other) = 0;
};

// The first component of `entity` (in component order) that implements interface I, skipping
// components whose destruction is pending; nullptr when there is none.
template <class I>
I* FindListener(const eng::Entity& entity) {
  for (const auto& owned : entity.Components()) {
    if (owned->IsDestroyPending()) continue;
    if (auto* found = dynamic_cast<I*>(owned.get())) return found;
  }
  return nullptr;
}

// On the crowd: a trigger the crowd enters reaches ITriggerEnter on the trigger's own entity (not
// its parents or children); a collision that begins reaches ICollisionEnter on the other body's
// entity (its collider's entity when it has no body). Stay and exit are not relayed.
class PlayerPhysicsListener : public eng::Component, public eng::ContactReceiver {
 public:
  void OnTriggerEnter(eng::Collider& other) override;
  void OnCollisionEnter(const eng::Collision& collision) override;

  static void Register(eng::TypeRegistry& types);
};

}  // namespace game
