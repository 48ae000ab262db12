// Audio sources, clips and the registration of the audio types.
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Diagnostics.h"

namespace eng {

namespace {
// Non-finite values are tested first because std::clamp would let NaN through: 1.7 gives 1 and
// -0.2 gives 0, but infinity gives 0, not 1.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
}  // namespace

// The clock holds a reference to the engine and reads its time on each call, so the engine must
// outlive this backend.
AudioModule::AudioModule(Engine& engine)
    : backend_(std::make_unique<HeadlessAudioBackend>([&engine] { return engine.Time(); })) {}

void AudioModule::RegisterTypes(TypeRegistry& types) {
  types.AddAssetType<AudioClip>("AudioClip").Field("file", &AudioClip::file).Field("length", &AudioClip::length);
  // The volume field is bound to the member itself, not to SetVolume, so Play clamps it once more.
  types.AddComponentType<AudioSource>("AudioSource")
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("loop", &AudioSource::loop)
      .Field("volume", &AudioSource::volume_)
      .Field("clip", &AudioSource::clip)
      .Operation("Play", &AudioSource::Play)
      .Operation("Stop", &AudioSource::Stop);
}

void AudioSource::SetVolume(float volume) {
  volume_ = Clamp01(volume);
  if (voice_) GetEngine().GetModule<AudioModule>().Backend().SetVolume(voice_, volume_);
}

void AudioSource::Play() {
  if (!clip || !IsActiveAndEnabled()) return;
  AudioModule& audio = GetEngine().GetModule<AudioModule>();
  // The old voice is stopped before its id is overwritten; afterwards nothing here could reach it,
  // and a looping one would sound on.
  if (voice_) audio.Backend().Stop(voice_);
  voice_ = audio.Backend().Play(ClipInfo{clip->Name(), clip->file, clip->length}, Clamp01(volume_), loop);
  if (voice_ && Diagnostics::Listening()) Diagnostics::Report({{"audio", std::string("play")}, {"clip", clip->Name()}});
}

void AudioSource::Stop() {
  if (!voice_) return;
  GetEngine().GetModule<AudioModule>().Backend().Stop(voice_);
  voice_ = 0;
}

// A nonzero voice_ is not enough: a clip that ran out leaves its id behind, so the backend
// decides.
bool AudioSource::IsPlaying() const {
  return voice_ && GetEngine().GetModule<AudioModule>().Backend().IsPlaying(voice_);
}

void AudioSource::OnEnabled() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisabled() { Stop(); }

}  // namespace eng
