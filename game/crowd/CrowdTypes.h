// Registration of the crowd's types.
#pragma once

namespace eng {
class TypeRegistry;
}

namespace game {

void RegisterCrowdTypes(eng::TypeRegistry& types);

}  // namespace game
