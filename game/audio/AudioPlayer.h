// AudioPlayer: the player of one named sound, on an entity the sound system makes for it. When it
// is created it adds its own audio source to its entity.
#pragma once

#include "game/audio/Sound.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class AudioPlayer : public eng::Component {
 public:
  Sound sound;  // the definition this player plays (a copy of the sound system's entry)
  eng::Ref<eng::AudioSource> audioSource;

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
};

}  // namespace game
