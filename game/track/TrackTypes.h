// Registration of the track's types and of the characters' navigation, ragdoll and walk-speed
// components.
#pragma once

namespace eng {
class TypeRegistry;
}

namespace game {

void RegisterTrackTypes(eng::TypeRegistry& types);

}  // namespace game
