// SoundMagr: the effects the game plays by index (the walls and the boss play index 1 for every
// hit), a fixed list of audio sources set in the scene. The latest one created is `instance`; its
// entity is kept across scene loads. Nothing plays while the stored "SoundStatus" is 0 (sound off
// in the settings).
#pragma once

#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace eng {
class Engine;
class TypeRegistry;
}

namespace game {

// The effects by index, as the boot scene lists them.
enum SoundCue : int {
  kGateSound = 0,       // a gate the crowd runs through
  kHitSound = 1,        // every wall hit, failed wall contact and smashed soldier
  kWallBurstSound = 2,  // a wall bursting
  kBossSmashSound = 3,  // a boss blow that smashes soldiers
  kWinSound = 4,        // the win screen
  kLoseSound = 5,       // the lose screen
};

class SoundMagr : public eng::Component {
 public:
  static inline eng::Ref<SoundMagr> instance;  // empty until one is created, and once it is destroyed

  std::vector<eng::Ref<eng::AudioSource>> sounds;  // by index; index 1 is the hit sound

  // Starts sounds[index] from its beginning (again, when it is playing). An index outside the
  // list, a source that is missing, or sound switched off plays nothing and logs nothing.
  void PlayerSound(int index);
  // PlayerSound on `instance`; nothing when there is none.
  static void PlayOnInstance(int index);
  // Whether the player has sound on: the stored "SoundStatus", 1 (on) when never set.
  static bool SoundOn(eng::Engine& engine);

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
};

}  // namespace game
