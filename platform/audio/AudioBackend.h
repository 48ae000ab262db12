// The output side of the audio module: something that plays clips as voices. The headless
// backend plays in simulated time; the mixer output of the front-end plugs in beside it in its
// own file, behind this same interface.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

// What a backend needs to know of a clip.
struct ClipInfo {
  std::string name;  // the clip asset's name
  std::string file;  // the sound file, relative to the data folder
  float length = 0;  // seconds
};

// A voice: one play of a clip. Ids are never reused, so a stale id just reads as not playing.
using VoiceId = std::uint64_t;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts `clip` from its beginning; returns the new voice (0 when nothing could be played).
  virtual VoiceId Play(const ClipInfo& clip, float volume, bool loop) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  // False for a voice that was stopped, that ended or that never existed.
  virtual bool IsPlaying(VoiceId voice) const = 0;
};

}  // namespace eng
