// The crowd's contact relay.
#include "game/crowd/PhysicsListeners.h"

#include "platform/data/TypeRegistry.h"

namespace game {

// Passes the start of a contact on to the first matching listener on the other entity, giving it
// this component's own entity. Contacts without a listener, and collisions without a collider, are
// dropped.
void PlayerPhysicsListener::OnTriggerEnter(eng::Collider& other) {
  if (auto* listener = FindListener<ITriggerEnter<eng::Entity&>>(other.GetEntity())) listener->TriggerEnter(GetEntity());
}

void PlayerPhysicsListener::OnCollisionEnter(const eng::Collision& collision) {
  if (!collision.collider) return;
  if (auto* listener = FindListener<ICollisionEnter<eng::Entity&>>(collision.OtherEntity()))
    listener->CollisionEnter(GetEntity());
}

void PlayerPhysicsListener::Register(eng::TypeRegistry& types) {
  types.AddComponentType<PlayerPhysicsListener>("PlayerPhysicsListener");
}

}  // namespace game
