// The SDL2_mixer output: opening the device (with the dummy-driver fallback), loading clip files
// once, and voices kept on mixer channels. A voice remembers its channel; the channel remembers its
// latest voice, so a voice whose channel has moved on to another play reads as not playing.
#include "platform/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/audio/SoundFile.h"
#include "platform/services/Log.h"

namespace eng {

namespace {

constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 256;  // beyond this the oldest voice gives way
bool mixerOpen = false;              // SDL_mixer has one output per process

// Starts SDL's audio and the mixer on the driver SDL picks; on failure leaves both closed.
bool TryOpen(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

// A clip file names a file inside the data folder: relative, without "..".
bool InsideDataFolder(const std::filesystem::path& file) {
  if (file.empty() || file.is_absolute() || file.has_root_name()) return false;
  return std::none_of(file.begin(), file.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

int MixVolume(float volume) {
  const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

}  // namespace

struct MixerAudioBackend::State {
  std::filesystem::path dataDir;
  std::map<std::string, Mix_Chunk*> chunks;  // by clip file; nullptr for a file that failed
  std::vector<VoiceId> channelVoice;         // the latest voice of each channel
  std::map<VoiceId, int> voiceChannel;       // voices that may still play
  VoiceId next = 1;

  Mix_Chunk* Load(const ClipInfo& clip) {
    if (auto it = chunks.find(clip.file); it != chunks.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    const std::filesystem::path file(clip.file);
    const std::string shown = (dataDir / file).string();
    if (!InsideDataFolder(file)) {
      Log::Error(shown + ": sound clip '" + clip.name + "' must name a file inside the data folder; it plays silently");
    } else if (std::string error; !(chunk = ReadSoundFile(dataDir, dataDir / file, error))) {
      Log::Error(shown + ": cannot load sound clip '" + clip.name + "' (" + error + "); it plays silently");
    }
    chunks.emplace(clip.file, chunk);
    return chunk;
  }

  // A channel with nothing playing, growing the channel count when all are busy.
  int FreeChannel() {
    int channel = Mix_GroupAvailable(-1);
    const int count = static_cast<int>(channelVoice.size());
    if (channel < 0 && count < kMostChannels) {
      channelVoice.resize(static_cast<size_t>(Mix_AllocateChannels(std::min(count * 2, kMostChannels))), 0);
      channel = Mix_GroupAvailable(-1);
    }
    if (channel < 0) {
      channel = Mix_GroupOldest(-1);
      if (channel >= 0) Mix_HaltChannel(channel);
    }
    return channel;
  }

  // The channel of a voice that is still its channel's latest play, or -1.
  int ChannelOf(VoiceId voice) const {
    const auto it = voiceChannel.find(voice);
    if (it == voiceChannel.end() || channelVoice[static_cast<size_t>(it->second)] != voice) return -1;
    return it->second;
  }

  void Forget(int channel) {
    const VoiceId old = channelVoice[static_cast<size_t>(channel)];
    if (old) voiceChannel.erase(old);
    channelVoice[static_cast<size_t>(channel)] = 0;
  }
};

MixerAudioBackend::MixerAudioBackend(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::filesystem::path dataDir, std::string& error) {
  if (mixerOpen) {
    error = "cannot open the audio output: it is open already";
    return nullptr;
  }
  std::string why;
  if (!TryOpen(why)) {
    Log::Info("audio: no output device (" + why + "); using the dummy driver");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string dummyWhy;
    const bool opened = TryOpen(dummyWhy);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!opened) {
      error = "cannot open the audio output: " + why + "; dummy driver: " + dummyWhy;
      return nullptr;
    }
  }
  mixerOpen = true;
  auto state = std::make_unique<State>();
  state->dataDir = std::move(dataDir);
  state->channelVoice.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
  return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend(std::move(state)));
}

MixerAudioBackend::~MixerAudioBackend() {
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : state_->chunks)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mixerOpen = false;
}

VoiceId MixerAudioBackend::Play(const ClipInfo& clip, float volume, bool loop) {
  Mix_Chunk* chunk = state_->Load(clip);
  if (!chunk) return 0;
  const int channel = state_->FreeChannel();
  if (channel < 0) return 0;
  state_->Forget(channel);
  Mix_Volume(channel, MixVolume(volume));  // before the play, so its first samples have it
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
    Log::Error("cannot play sound clip '" + clip.name + "': " + Mix_GetError());
    return 0;
  }
  const VoiceId voice = state_->next++;
  state_->channelVoice[static_cast<size_t>(channel)] = voice;
  state_->voiceChannel[voice] = channel;
  return voice;
}

void MixerAudioBackend::Stop(VoiceId voice) {
  const int channel = state_->ChannelOf(voice);
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  state_->Forget(channel);
}

void MixerAudioBackend::SetVolume(VoiceId voice, float volume) {
  const int channel = state_->ChannelOf(voice);
  if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
}

bool MixerAudioBackend::IsPlaying(VoiceId voice) const {
  const int channel = state_->ChannelOf(voice);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

float MixerAudioBackend::VolumeOf(VoiceId voice) const {
  if (!IsPlaying(voice)) return -1.0f;
  return static_cast<float>(Mix_Volume(state_->ChannelOf(voice), -1)) / MIX_MAX_VOLUME;
}

std::string MixerAudioBackend::DriverName() const {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "";
}

}  // namespace eng
