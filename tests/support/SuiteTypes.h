// The types a test binary's engines register beside the modules' own: none for the platform's
// tests (PlatformSuiteTypes.cpp), the game's for the game's tests (GameSuiteTypes.cpp). Each test
// binary links one of the two.
#pragma once

namespace eng {
class TypeRegistry;
}

namespace testing_support {

void RegisterSuiteTypes(eng::TypeRegistry& types);

}  // namespace testing_support
