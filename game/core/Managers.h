// Managers: the manager root, an empty component beside the managers in the scenes that are never
// unloaded. Components that wire themselves to the managers ask for it first (the manager-root
// guard) and stay unwired when it is missing.
#pragma once

#include "game/core/Singleton.h"

namespace game {

class Managers : public Singleton<Managers> {};

// The manager-root guard: true when a Managers instance is loaded.
inline bool ManagerRootPresent() { return Managers::Instance() != nullptr; }

}  // namespace game
