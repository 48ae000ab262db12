// Fuzz target: the build list reader, with the game's fixed scenes.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/data/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::pair<int, std::string>> fixed = {{0, "Consent"}, {1, "Boot"}};
  fuzz::QuietLog();
  eng::ParseBuildList(std::string_view(reinterpret_cast<const char*>(data), size), "build_list.json", fixed);
  return 0;
}
