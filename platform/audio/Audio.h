// The audio module: sound clips (assets naming a file and its length), audio sources that play
// them (play when enabled, loop, volume), and the module that owns the output backend and tells an
// observer of every play (the headless trace). Sources play only while active and enabled; a
// source that is disabled or destroyed stops.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"
#include "platform/core/Component.h"
#include "platform/core/Module.h"
#include "platform/data/Asset.h"

namespace eng {

class Engine;
class TypeRegistry;

// A sound clip: data/assets/NAME.json with {"type": "AudioClip", "file": ..., "length": seconds}.
class AudioClip : public Asset {
 public:
  std::string file;  // the sound file, relative to the data folder
  float length = 0;  // seconds; a play that does not loop ends after this long
};

class AudioSource : public Component {
 public:
  bool playOnAwake = true;  // play each time the source becomes enabled
  bool loop = false;
  std::shared_ptr<AudioClip> clip;

  float Volume() const { return volume_; }
  // Clamped to 0..1; a playing voice takes the new volume at once.
  void SetVolume(float volume);

  // Starts the clip from its beginning (again, if it is playing). Nothing plays without a clip
  // or while the source is not active and enabled.
  void Play();
  void Stop();
  bool IsPlaying() const;
  // The backend's voice of the latest play (0 before the first play and after a stop).
  VoiceId Voice() const { return voice_; }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class AudioModule;
  float volume_ = 1;
  VoiceId voice_ = 0;
};

class AudioModule : public EngineModule {
 public:
  // Starts with the headless backend on the engine's simulated clock.
  explicit AudioModule(Engine& engine);

  void RegisterTypes(TypeRegistry& types) override;

  AudioBackend& Backend() { return *backend_; }
  // Replaces the output (the front-end's mixer); call it before anything plays.
  void SetBackend(std::unique_ptr<AudioBackend> backend) { backend_ = std::move(backend); }
  // Every play that started is reported on the diagnostics channel, after it started, as
  // {"audio": "play", "clip": the clip's name}.

 private:
  friend class AudioSource;
  std::unique_ptr<AudioBackend> backend_;
};

}  // namespace eng
