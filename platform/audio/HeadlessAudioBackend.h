// The audio backend of headless runs and tests: nothing is heard; a voice plays from the moment
// it starts for the clip's length on the engine's simulated clock (for ever when it loops).
#pragma once

#include <functional>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace eng {

class HeadlessAudioBackend : public AudioBackend {
 public:
  // `now` reads the simulated time in seconds.
  explicit HeadlessAudioBackend(std::function<double()> now) : now_(std::move(now)) {}

  VoiceId Play(const ClipInfo& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;

  // The volume a playing voice has now; -1 for one that is not playing.
  float VolumeOf(VoiceId voice) const;

 private:
  struct Voice {
    VoiceId id;
    double start;
    float length;
    bool loop;
    float volume;
  };
  bool Playing(const Voice& v) const;
  const Voice* Find(VoiceId id) const;

  std::function<double()> now_;
  std::vector<Voice> voices_;
  VoiceId next_ = 1;
};

}  // namespace eng
