// Fuzz target: the bytes of a preference file, read into good values and dropped keys.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/services/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  eng::ReadPreferenceText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
