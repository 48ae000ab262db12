// Sound: one definition of a named sound, a designer-set record of the sound system's list: the
// identifier callers pass, its clip, volume and loop flag.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/Audio.h"

namespace game {

struct Sound {
  std::string ID;  // compared exactly
  std::shared_ptr<eng::AudioClip> clip;
  float volume = 1;  // 0..1
  bool loop = false;
};

}  // namespace game
