// Fuzz target: sound clip file bytes through the mixer's decoders (on the dummy audio driver).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/SoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<eng::MixerAudioBackend> output = [] {
    fuzz::QuietLog();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto opened = eng::MixerAudioBackend::Open(".", error);
    if (!opened) std::abort();
    return opened;
  }();
  std::string error;
  eng::FreeSound(eng::DecodeSound(std::string_view(reinterpret_cast<const char*>(data), size), error));
  return 0;
}
