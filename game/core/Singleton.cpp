// The registered type name a created singleton's entity is named after.
#include "game/core/Singleton.h"

#include "platform/data/TypeRegistry.h"

namespace game {

std::string RegisteredTypeName(eng::Engine& engine, std::type_index type) { return engine.Types().NameOf(type); }

}  // namespace game
