// The audio backend of the window front-end: voices played through SDL2_mixer on the system's
// audio device (or SDL's dummy driver when no device opens). Clip files are loaded once, relative
// to the data folder; a file that cannot be loaded is reported once and its plays are silent.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"

namespace eng {

class MixerAudioBackend : public AudioBackend {
 public:
  // Opens the mixer on the driver SDL picks (SDL_AUDIODRIVER may name one); when that fails,
  // on the dummy driver. nullptr, with the reason in `error`, when not even that opens.
  static std::unique_ptr<MixerAudioBackend> Open(std::filesystem::path dataDir, std::string& error);
  ~MixerAudioBackend() override;
  MixerAudioBackend(const MixerAudioBackend&) = delete;
  MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

  // Plays nothing (returns 0) for a clip whose file is missing, unreadable, not a sound, or
  // outside the data folder; its one error line names the file.
  VoiceId Play(const ClipInfo& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;

  // The SDL audio driver in use ("pulseaudio", "disk", "dummy", ...).
  std::string DriverName() const;
  // The volume (0..1) the mixer applies to a playing voice; -1 for one that is not playing.
  float VolumeOf(VoiceId voice) const;

 private:
  struct State;
  explicit MixerAudioBackend(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace eng
