// The simulated-time audio backend.
#include "platform/audio/HeadlessAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace eng {

bool HeadlessAudioBackend::Playing(const Voice& v) const { return v.loop || now_() - v.start < v.length; }

const HeadlessAudioBackend::Voice* HeadlessAudioBackend::Find(VoiceId id) const {
  for (const Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

VoiceId HeadlessAudioBackend::Play(const ClipInfo& clip, float volume, bool loop) {
  // Voices that have ended are dropped here, so the list holds at most the playing ones and the new one.
  std::erase_if(voices_, [&](const Voice& v) { return !Playing(v); });
  const float length = std::isfinite(clip.length) ? std::max(0.0f, clip.length) : 0.0f;
  voices_.push_back(Voice{next_, now_(), length, loop, volume});
  return next_++;
}

void HeadlessAudioBackend::Stop(VoiceId voice) {
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void HeadlessAudioBackend::SetVolume(VoiceId voice, float volume) {
  for (Voice& v : voices_)
    if (v.id == voice) v.volume = volume;
}

bool HeadlessAudioBackend::IsPlaying(VoiceId voice) const {
  const Voice* v = Find(voice);
  return v && Playing(*v);
}

float HeadlessAudioBackend::VolumeOf(VoiceId voice) const {
  const Voice* v = Find(voice);
  return v && Playing(*v) ? v->volume : -1.0f;
}

}  // namespace eng
