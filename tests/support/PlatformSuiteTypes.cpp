// The platform tests' scene files name only the modules' types (and those a test registers itself).
#include "support/SuiteTypes.h"

namespace testing_support {

void RegisterSuiteTypes(eng::TypeRegistry&) {}

}  // namespace testing_support
