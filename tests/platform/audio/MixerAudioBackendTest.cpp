// The mixer output on SDL's dummy driver: voices play, loop, take their volume and stop; a voice
// whose channel has moved on reads as stopped; more voices than the first channels still play;
// clip files that are missing, not sounds, FIFOs, folders or outside the data folder (links too)
// are one error line each saying which, and play nothing; audio sources play through it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/SoundFile.h"
#include "support/EngineFixture.h"

namespace {

using testing_support::EngineTest;

// A mono 16-bit WAV file of `seconds` of a quiet tone (long, so a voice outlasts the test in real
// time on the dummy driver).
std::string Wav(double seconds) {
  const uint32_t rate = 8000, samples = static_cast<uint32_t>(seconds * rate), bytes = samples * 2;
  std::string out;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff); };
  auto u16 = [&](uint16_t v) { out += static_cast<char>(v & 0xff), out += static_cast<char>(v >> 8); };
  out += "RIFF";
  u32(36 + bytes);
  out += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  out += "data";
  u32(bytes);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 40 < 20) ? 1000 : -1000));
  return out;
}

class MixerAudioBackendTest : public EngineTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    data.Write("sounds/long.wav", Wav(30));
    std::string error;
    mixer = eng::MixerAudioBackend::Open(data.Dir(), error);
    if (!mixer) GTEST_SKIP() << "no audio output can open, not even SDL's dummy driver: " << error;
  }
  eng::ClipInfo Long() const { return {"Long", "sounds/long.wav", 30}; }

  std::unique_ptr<eng::MixerAudioBackend> mixer;
};

TEST_F(MixerAudioBackendTest, VoicesPlayLoopTakeTheirVolumeAndStop) {
  EXPECT_EQ(mixer->DriverName(), "dummy");
  const eng::VoiceId once = mixer->Play(Long(), 0.5f, false);
  const eng::VoiceId looped = mixer->Play(Long(), 1.0f, true);
  ASSERT_NE(once, 0u);
  ASSERT_NE(looped, 0u);
  EXPECT_NE(once, looped);
  EXPECT_TRUE(mixer->IsPlaying(once));
  EXPECT_TRUE(mixer->IsPlaying(looped));
  EXPECT_NEAR(mixer->VolumeOf(once), 0.5f, 1.0f / 128);

  mixer->SetVolume(once, 0.25f);
  EXPECT_NEAR(mixer->VolumeOf(once), 0.25f, 1.0f / 128);
  mixer->SetVolume(once, 7.0f);
  EXPECT_FLOAT_EQ(mixer->VolumeOf(once), 1.0f);

  mixer->Stop(once);
  EXPECT_FALSE(mixer->IsPlaying(once));
  EXPECT_TRUE(mixer->IsPlaying(looped));
  EXPECT_FLOAT_EQ(mixer->VolumeOf(once), -1.0f);
  mixer->Stop(looped);
  EXPECT_FALSE(mixer->IsPlaying(looped));
  EXPECT_FALSE(mixer->IsPlaying(987654));  // never played
  mixer->Stop(987654);
  mixer->SetVolume(987654, 1);
}

TEST_F(MixerAudioBackendTest, AStoppedVoiceStaysStoppedWhenItsChannelPlaysAgainAndManyVoicesAllPlay) {
  const eng::VoiceId first = mixer->Play(Long(), 1, false);
  mixer->Stop(first);
  const eng::VoiceId second = mixer->Play(Long(), 1, false);  // takes the freed channel
  EXPECT_FALSE(mixer->IsPlaying(first));
  EXPECT_TRUE(mixer->IsPlaying(second));
  mixer->Stop(first);  // a stale voice does not stop the channel's new play
  EXPECT_TRUE(mixer->IsPlaying(second));

  std::vector<eng::VoiceId> voices;
  for (int i = 0; i < 100; ++i) voices.push_back(mixer->Play(Long(), 1, false));
  for (eng::VoiceId v : voices) EXPECT_TRUE(mixer->IsPlaying(v)) << v;
}

TEST_F(MixerAudioBackendTest, AClipThatCannotLoadIsOneErrorLineNamingItsFileAndPlaysNothing) {
  data.Write("sounds/noise.wav", "this is not a sound file");
  ASSERT_EQ(::mkfifo((data.Dir() / "sounds/fifo.wav").c_str(), 0600), 0);
  std::filesystem::create_directories(data.Dir() / "sounds/folder.wav");
  std::filesystem::create_symlink(std::filesystem::absolute(__FILE__), data.Dir() / "sounds/linked.wav");
  struct Case {
    const char* file;
    const char* why;
  };
  for (const Case& c : {Case{"sounds/missing.wav", "(no such file)"}, Case{"sounds/noise.wav", "cannot load"},
                        Case{"sounds/fifo.wav", "(is not a regular file (a FIFO"},
                        Case{"sounds/folder.wav", "(is a folder, not a file)"},
                        Case{"sounds/linked.wav", "leads outside the folder"},
                        Case{"../outside.wav", "inside the data folder"}, Case{"/etc/passwd", "inside the data folder"},
                        Case{"", "inside the data folder"}}) {
    SCOPED_TRACE(c.file);
    log.Clear();
    const eng::ClipInfo clip{"Broken", c.file, 1};
    EXPECT_EQ(mixer->Play(clip, 1, false), 0u);
    EXPECT_EQ(mixer->Play(clip, 1, true), 0u);  // loaded once: no second line
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find(c.why), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find("'Broken'"), std::string::npos) << log.Errors()[0];
    if (*c.file) {
      EXPECT_NE(log.Errors()[0].find(c.file), std::string::npos) << log.Errors()[0];
    }
  }
  EXPECT_NE(mixer->Play(Long(), 1, false), 0u);  // the good clip still plays
}

TEST_F(MixerAudioBackendTest, BytesNoDecoderKnowsAreRefusedAndLeaveNothingBehind) {
  // "RRIFI" once leaked the mixer's reader, and "K:R-...M" the tracker-module decoder behind it
  // (seen by the sanitizer build's leak check): only WAV bytes reach a decoder.
  for (const std::string& bytes : {std::string("RRIFI"), std::string(), Wav(0.01).substr(0, 30),
                                   std::string("K:R-\0\0\0\0\0\0\0M", 12), Wav(0.01).substr(8)}) {
    std::string error;
    EXPECT_EQ(eng::DecodeSound(bytes, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  // A 60-byte file whose data chunk declares 4 GB: refused before the decoder sets the memory aside.
  std::string error;
  std::string claims = Wav(0.01).substr(0, 60);
  claims.replace(40, 4, "\xff\xff\xff\x7f");
  EXPECT_EQ(eng::DecodeSound(claims, error), nullptr);
  EXPECT_NE(error.find("'data' chunk declares 2147483647 bytes, more than the 16 left"), std::string::npos) << error;
  Mix_Chunk* chunk = eng::DecodeSound(Wav(0.01), error);
  EXPECT_NE(chunk, nullptr) << error;
  eng::FreeSound(chunk);
}

TEST_F(MixerAudioBackendTest, OnlyOneOutputIsOpenAtATime) {
  std::string error;
  EXPECT_EQ(eng::MixerAudioBackend::Open(data.Dir(), error), nullptr);
  EXPECT_NE(error.find("open already"), std::string::npos) << error;
  mixer.reset();
  EXPECT_NE(eng::MixerAudioBackend::Open(data.Dir(), error), nullptr) << error;
}

TEST_F(MixerAudioBackendTest, AudioSourcesPlayThroughTheMixer) {
  data.Write("assets/Long.json", R"({"type": "AudioClip", "file": "sounds/long.wav", "length": 30})");
  Start();
  eng::MixerAudioBackend& output = *mixer;
  engine->GetModule<eng::AudioModule>().SetBackend(std::move(mixer));
  std::string error;
  eng::Entity* e = engine->CreateEntity("Speaker");
  auto* source = e->AddComponent<eng::AudioSource>();
  source->clip = engine->Assets().Load<eng::AudioClip>("Long", error);
  ASSERT_TRUE(source->clip) << error;
  source->SetVolume(0.5f);
  source->Play();
  const eng::VoiceId voice = source->Voice();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(output.VolumeOf(voice), 0.5f, 1.0f / 128);
  e->SetActiveSelf(false);
  EXPECT_FALSE(output.IsPlaying(voice));
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
