// The game tests' scene files name the game's types.
#include "support/SuiteTypes.h"

#include "game/GameTypes.h"

namespace testing_support {

void RegisterSuiteTypes(eng::TypeRegistry& types) { game::RegisterGameTypes(types); }

}  // namespace testing_support
