// SoundSystem: the manager of named sounds. Playing an identifier makes, on first use, a player
// entity for it under the manager; playing it again fades it out quickly and starts it over;
// stopping fades it out. Fades are value tweens of the source's volume with the id "VolumeDown".
#pragma once

#include <string>
#include <vector>

#include "game/audio/AudioPlayer.h"
#include "game/audio/Sound.h"
#include "game/core/Singleton.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class SoundSystem : public Singleton<SoundSystem> {
 public:
  static constexpr const char* VOLUME_DOWN_ID = "VolumeDown";
  static constexpr float VOLUME_DOWN_SPEED = 10;  // volume units per second

  std::vector<Sound> sounds;  // the definitions; the first one with an identifier wins
  // The players made so far, in creation order, at most one per identifier. A player that was
  // destroyed is dropped from the list when its identifier is next played or stopped, and the
  // next play makes a new one.
  std::vector<eng::Ref<AudioPlayer>> createdSounds;

  // Plays (or restarts) the sound `Id` when `play` is set; fades it out and stops it otherwise.
  // An identifier with no definition plays nothing; stopping one with no player does nothing.
  void SetAudio(std::string Id, bool play);

  void PlayAudio(std::string Id);
  void StopAudio(std::string Id, bool playAgain);
  void SetAudioPlayer(const Sound& _sound);

  static void Register(eng::TypeRegistry& types);

 private:
  void DropDestroyedPlayers();
  AudioPlayer* PlayerOf(const std::string& Id) const;
  void Play(std::string Id) { SetAudio(std::move(Id), true); }  // the operations called by name
  void Stop(std::string Id) { SetAudio(std::move(Id), false); }
};

}  // namespace game
