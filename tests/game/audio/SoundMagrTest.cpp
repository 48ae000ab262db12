// The effects by index: PlayerSound starts (or restarts) a source, an index outside the list, an
// empty slot or no instance plays nothing and logs nothing, the latest one made is the instance,
// and the game's boot scene holds one with the hit sound at index 1, kept across level loads.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/audio/SoundMagr.h"
#include "platform/audio/Audio.h"
#include "platform/services/Preferences.h"
#include "support/DiagnosticsRecorder.h"
#include "support/EngineFixture.h"

namespace {

using testing_support::EngineTest;

// Runs on a small written data set: build index 0 is Consent, 1 is Boot and 2 is Level1. The Boot
// list has a source at 0 and 1 and a null at 2, and neither source plays on awake, so the heard
// plays are just those a test asks for.
class SoundMagrTest : public EngineTest {
 protected:
  void SetUp() override {
    data.Write("assets/Hit.json", R"({"type": "AudioClip", "file": "sounds/hit.wav", "length": 0.5})");
    data.Write("assets/Gate.json", R"({"type": "AudioClip", "file": "sounds/gate.wav", "length": 0.5})");
    data.WriteBuildList({"Consent", "Boot", "Level1"});
    data.WriteScene("Consent", R"({"entities": []})");
    data.WriteScene("Boot", R"({"entities": [{"name": "SoundMagr",
        "components": [{"type": "SoundMagr", "sounds": ["/SoundMagr/Gate", "/SoundMagr/Hit", null]}],
        "children": [
          {"name": "Gate", "components": [{"type": "AudioSource", "playOnAwake": false, "clip": "Gate"}]},
          {"name": "Hit", "components": [{"type": "AudioSource", "playOnAwake": false, "clip": "Hit"}]}]}]})");
    data.WriteScene("Level1", R"({"entities": [{"name": "Track"}]})");
    Start();
  }
  void LoadBoot() {
    engine->LoadSceneInPlace(1);
    Frames(2);
  }
  std::vector<std::string> plays;
  // Declared after the list it appends to, so it is destroyed first and its callback cannot reach
  // a dead vector.
  testing_support::DiagnosticsTap playsHeard{"audio", [this](const nlohmann::ordered_json& r) { plays.push_back(r["clip"]); }};
};

TEST_F(SoundMagrTest, PlayerSoundStartsTheSourceAtTheIndexAndRestartsAPlayingOne) {
  LoadBoot();
  game::SoundMagr* sounds = game::SoundMagr::instance.Get();
  ASSERT_NE(sounds, nullptr);
  sounds->PlayerSound(1);
  eng::AudioSource* hit = sounds->sounds[1].Get();
  // The voice is noted before the second play, because a restart shows as a different voice on the
  // same source.
  const eng::VoiceId first = hit->Voice();
  EXPECT_TRUE(hit->IsPlaying());
  // Half of the 0.5 s clip, so the second play meets a source that is still sounding. The next
  // wait runs past the end of the first play but not of the restart, so only a real restart is
  // still playing then.
  Seconds(0.25);
  game::SoundMagr::PlayOnInstance(1);
  EXPECT_NE(hit->Voice(), first);
  Seconds(0.4);  // 0.65 s after the first play, 0.4 s after the restart
  EXPECT_TRUE(hit->IsPlaying());
  sounds->PlayerSound(0);
  EXPECT_EQ(plays, (std::vector<std::string>{"Hit", "Hit", "Gate"}));
}

TEST_F(SoundMagrTest, AnIndexOutsideTheListAnEmptySlotOrNoInstancePlaysNothingAndLogsNothing) {
  game::SoundMagr::PlayOnInstance(1);  // no scene yet: no instance
  LoadBoot();
  // Drops whatever loading logged, so the final check covers only the calls below.
  log.Clear();
  // The list has three entries: 2 is the null slot, 3 is the first index past the end, and the
  // extremes catch a bad conversion or overflow in the range check.
  for (int index : {-1, 2, 3, 100, INT_MIN, INT_MAX}) game::SoundMagr::instance->PlayerSound(index);
  engine->Destroy(&game::SoundMagr::instance->sounds[0]->GetEntity());  // slot 0 reads empty
  Frames(1);
  game::SoundMagr::instance->PlayerSound(0);
  engine->Destroy(&game::SoundMagr::instance->GetEntity());
  Frames(1);
  EXPECT_EQ(game::SoundMagr::instance.Get(), nullptr);
  game::SoundMagr::PlayOnInstance(1);
  EXPECT_TRUE(plays.empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SoundMagrTest, NothingPlaysWhileSoundIsSwitchedOffInTheStoredSettings) {
  LoadBoot();
  // The setting has to be looked up at each play: switching it off and on again takes effect here
  // with no reload.
  engine->Prefs().SetInt("SoundStatus", 0);
  game::SoundMagr::PlayOnInstance(1);
  game::SoundMagr::instance->PlayerSound(0);
  EXPECT_TRUE(plays.empty());
  engine->Prefs().SetInt("SoundStatus", 1);
  game::SoundMagr::PlayOnInstance(1);
  EXPECT_EQ(plays, std::vector<std::string>{"Hit"});
}

TEST_F(SoundMagrTest, ItsEntityStaysAcrossLoadsAndTheLatestOneMadeIsTheInstance) {
  LoadBoot();
  game::SoundMagr* first = game::SoundMagr::instance.Get();
  ASSERT_NE(first, nullptr);
  // Being in the persistent scene is what lets the entity outlive the in-place load that removes
  // Boot. That scene does not appear among the loaded scene names.
  EXPECT_EQ(first->GetEntity().GetScene(), &engine->PersistentScene());
  engine->LoadSceneInPlace(2);
  Frames(3);
  EXPECT_EQ(testing_support::LoadedSceneNames(*engine), std::vector<std::string>{"Level1"});
  ASSERT_EQ(game::SoundMagr::instance.Get(), first);
  game::SoundMagr::PlayOnInstance(1);
  EXPECT_EQ(plays, std::vector<std::string>{"Hit"});

  // The instance must change as soon as the component is added, since no frame is stepped before
  // the check.
  game::SoundMagr* second = engine->CreateEntity("Another")->AddComponent<game::SoundMagr>();
  EXPECT_EQ(game::SoundMagr::instance.Get(), second);
  game::SoundMagr::PlayOnInstance(1);  // the new one has no sources
  EXPECT_EQ(plays.size(), 1u);
}

// The game's own data: the boot scene's effects, each a small WAV file whose clip asset gives its
// real length, with the hit sound at index 1.
TEST(SoundData, TheBootSceneHasTheHitSoundAtIndexOneAndEveryClipIsASmallWavOfItsStatedLength) {
  // Made before the engine, so errors logged while it starts are caught too.
  eng::LogCapture log;
  auto engine = testing_support::MakeEngine(testing_support::GameDataDir());
  engine->LoadSceneInPlace(1);
  testing_support::StepFrames(*engine, 2);
  game::SoundMagr* sounds = game::SoundMagr::instance.Get();
  ASSERT_NE(sounds, nullptr);
  ASSERT_GE(sounds->sounds.size(), 2u);
  const std::vector<std::pair<int, std::string>> cues{
      {game::kGateSound, "Gate"},           {game::kHitSound, "Hit"}, {game::kWallBurstSound, "WallBurst"},
      {game::kBossSmashSound, "BossSmash"}, {game::kWinSound, "Win"}, {game::kLoseSound, "Lose"}};
  // With equal sizes, a sound added to the scene without a row in this table fails the test.
  ASSERT_EQ(sounds->sounds.size(), cues.size());
  for (const auto& [index, clip] : cues) {
    ASSERT_TRUE(sounds->sounds[static_cast<size_t>(index)]);
    EXPECT_EQ(sounds->sounds[static_cast<size_t>(index)]->clip->Name(), clip);
  }
  for (const auto& source : sounds->sounds) {
    ASSERT_TRUE(source && source->clip);
    EXPECT_FALSE(source->playOnAwake);
    const auto file = testing_support::GameDataDir() / source->clip->file;
    SCOPED_TRACE(file.string());
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_LT(std::filesystem::file_size(file), 50u * 1024);
    std::ifstream in(file, std::ios::binary);
    // 44 bytes is the plain PCM WAV header: 12 for RIFF, 24 for the format chunk and 8 for the
    // start of the data chunk. The fixed offsets below hold only for files laid out that way.
    std::string head(44, '\0');
    in.read(head.data(), 44);
    ASSERT_EQ(head.substr(0, 4), "RIFF");
    ASSERT_EQ(head.substr(8, 8), "WAVEfmt ");
    // WAV numbers are little-endian, so the bytes are taken from the highest down: 00 7D 00 00
    // gives 0, 0, 0x7D, then 0x7D00 = 32000. The unsigned cast stops bytes from 0x80 up being
    // sign-extended.
    auto u32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(head[at + static_cast<size_t>(i)]);
      return v;
    };
    // For example, 16000 data bytes at 32000 bytes per second last 0.5 s.
    const double seconds = static_cast<double>(u32(40)) / u32(28);  // data bytes / bytes per second
    EXPECT_NEAR(source->clip->length, seconds, 0.001);
  }
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

}  // namespace
