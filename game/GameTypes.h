// Registration of every game type with the engine's type registry, so that scene and template
// files can name them. Pass RegisterGameTypes as EngineConfig::registerTypes.
#pragma once

namespace eng {
class TypeRegistry;
}

namespace game {

void RegisterGameTypes(eng::TypeRegistry& types);

}  // namespace game
