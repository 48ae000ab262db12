// Fuzz target: the bytes of a replay file, read into a replay or refused with one error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  app::Replay replay;
  std::string error;
  app::ParseReplay(std::string_view(reinterpret_cast<const char*>(data), size), "replay.json", replay, error);
  return 0;
}
