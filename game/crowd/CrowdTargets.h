// The things of the track that the crowd calls back into, as small bases the track's
// components derive from: WallTarget (what launched soldiers fly into: its hit points `wallHp` and
// TakeDamage) and WallSequenceFlag (the portal controller's `wallSequence` flag, which the crowd
// clears after it has thrown enough soldiers at a wall), and WalkTarget (what a released character
// walks to: the boss).
#pragma once

#include <cstdint>

#include "platform/core/Component.h"

namespace eng {
class Entity;
class TypeRegistry;
}  // namespace eng

namespace game {

class WallTarget : public eng::Component {
 public:
  int32_t wallHp = 0;
  // One hit by a soldier that reached the wall.
  virtual void TakeDamage() = 0;
  // Whether it still stands in the crowd's way.
  virtual bool Standing() const { return wallHp > 0; }
};

class WallSequenceFlag : public eng::Component {
 public:
  bool wallSequence = false;  // while true, portals do not move the crowd
};

class WalkTarget : public eng::Component {};

// Enables the navigation controller of a character released to walk on its own (the component
// registered as "NavMeshController"), when the entity has one.
void EnableNavigation(eng::Entity& entity);

// Registers both bases (their fields are inherited by the registered track types).
void RegisterCrowdTargets(eng::TypeRegistry& types);

}  // namespace game
