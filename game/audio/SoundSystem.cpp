// SoundSystem: finding the definition and player of an identifier, making players, and the
// fade-out that ends a stop or a restart.
#include "game/audio/SoundSystem.h"

#include "game/audio/SoundMagr.h"

#include <memory>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {

// Plays and stops named sounds through one player entity per identifier, reused after its first
// play. A play request with no live player copies the matching definition into a new one; a
// request for a sound that already has a player goes through StopAudio, whose completion callback
// starts it again. Both paths first drop the players for which this test is true. The fades share
// one tween id, so beginning one completes any other still running, even that of a different
// sound.
bool Gone(const eng::Ref<AudioPlayer>& player) {
  return !player || player->GetEntity().IsGoingAway() || !player->audioSource;
}

}  // namespace

void SoundSystem::SetAudio(std::string Id, bool play) {
  if (play) PlayAudio(std::move(Id));
  else StopAudio(std::move(Id), false);
}

void SoundSystem::DropDestroyedPlayers() { std::erase_if(createdSounds, Gone); }

AudioPlayer* SoundSystem::PlayerOf(const std::string& Id) const {
  for (const eng::Ref<AudioPlayer>& player : createdSounds)
    if (player && player->sound.ID == Id) return player.Get();
  return nullptr;
}

void SoundSystem::PlayAudio(std::string Id) {
  if (!SoundMagr::SoundOn(GetEngine())) return;  // sound switched off in the settings
  DropDestroyedPlayers();
  if (PlayerOf(Id)) {
    StopAudio(std::move(Id), true);
    return;
  }
  for (const Sound& sound : sounds) {
    if (sound.ID != Id) continue;
    SetAudioPlayer(sound);
    if (AudioPlayer* made = createdSounds.empty() ? nullptr : createdSounds.back().Get())
      if (eng::AudioSource* source = made->audioSource.Get()) source->Play();
    return;
  }
}

void SoundSystem::SetAudioPlayer(const Sound& _sound) {
  eng::Entity* entity = GetEngine().CreateEntity("AudioPlayer");
  entity->GetTransform().SetPosition(eng::Vec3::Zero());
  entity->SetParent(&GetEntity(), true);
  auto* player = entity->AddComponent<AudioPlayer>();
  player->sound = _sound;
  if (eng::AudioSource* source = player->audioSource.Get()) {
    source->clip = _sound.clip;
    source->SetVolume(_sound.volume);
    source->loop = _sound.loop;
  }
  createdSounds.emplace_back(player);
}

// Fades from the current volume to 0 at 10 units per second, so volume 1 takes 0.1 s and 0.5 takes
// 0.05 s; the stop or restart happens only when the fade completes.
void SoundSystem::StopAudio(std::string Id, bool playAgain) {
  DropDestroyedPlayers();
  AudioPlayer* player = PlayerOf(Id);
  if (!player) return;
  eng::TweenModule& tweens = eng::Tweens(GetEngine());
  // A fade still running ends now: its source stops with its volume back, or starts over.
  tweens.CompleteTweensWithId(VOLUME_DOWN_ID);
  eng::AudioSource* source = player->audioSource.Get();
  if (!source) return;

  // Read only after the running fade was completed, which put the volume back; read earlier, a
  // half-faded 0.3 would become the level restored at the end.
  const float firstVolume = source->Volume();
  // Shared by the tween's getter, setter and update callback, which run after this call has
  // returned.
  auto running = std::make_shared<float>(firstVolume);
  const eng::Ref<eng::AudioSource> target(source);
  // The source owns the fade: when it is destroyed the fade ends silently with it.
  tweens
      .Value([running] { return *running; }, [running](float v) { *running = v; }, 0, VOLUME_DOWN_SPEED, source)
      .SetSpeedBased()
      .SetId(VOLUME_DOWN_ID)
      .OnUpdate([running, target] {
        if (eng::AudioSource* s = target.Get()) s->SetVolume(*running);
      })
      .OnComplete([firstVolume, playAgain, target] {
        eng::AudioSource* s = target.Get();
        if (!s) return;
        // The player is reused, so without this its next play would be silent.
        s->SetVolume(firstVolume);
        s->Stop();
        if (playAgain) s->Play();
      });
}

void SoundSystem::Register(eng::TypeRegistry& types) {
  AudioPlayer::Register(types);
  types.AddComponentType<SoundSystem>("SoundSystem")
      .Field("sounds", &SoundSystem::sounds)
      .Operation("Play", &SoundSystem::Play)
      .Operation("Stop", &SoundSystem::Stop);
}

}  // namespace game
