// AudioPlayer: adds its audio source when it is created.
#include "game/audio/AudioPlayer.h"

#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"

namespace game {

// Gives a new player its audio source and keeps the reference, which SoundSystem::SetAudioPlayer
// then uses to set clip, volume and loop.
void AudioPlayer::OnCreated() { audioSource = GetEntity().AddComponent<eng::AudioSource>(); }

void AudioPlayer::Register(eng::TypeRegistry& types) {
  // The record is registered before the component whose sound field holds one.
  types.AddRecordType<Sound>("Sound")
      .Field("ID", &Sound::ID)
      .Field("clip", &Sound::clip)
      .Field("volume", &Sound::volume)
      .Field("loop", &Sound::loop);
  types.AddComponentType<AudioPlayer>("AudioPlayer").Field("sound", &AudioPlayer::sound).Field("audioSource", &AudioPlayer::audioSource);
}

}  // namespace game
