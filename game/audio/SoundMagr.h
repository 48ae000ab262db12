// SoundMagr: the effects the game plays by index (the walls and the boss play index 1 for every
// hit), a fixed list of audio sources set in the scene. The latest one created is `instance`; its
// entity is kept across scene loads.
#pragma once

#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class SoundMagr : public eng::Component {
 public:
  static inline eng::Ref<SoundMagr> instance;  // empty until one is created, and once it is destroyed

  std::vector<eng::Ref<eng::AudioSource>> sounds;  // by index; index 1 is the hit sound

  // Starts sounds[index] from its beginning (again, when it is playing). An index outside the
  // list, or a source that is missing, plays nothing and logs nothing.
  void PlayerSound(int index);
  // PlayerSound on `instance`; nothing when there is none.
  static void PlayOnInstance(int index);

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
};

}  // namespace game
