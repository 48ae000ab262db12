// The named-sound manager on the headless output: a player per identifier made on first play,
// restarts and stops that fade out at 10 volume units per second and restore the volume, one fade
// finished at once when another starts, the first of two same-named definitions, loops, unknown
// identifiers, destroyed players replaced, and a fade that ends with its source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/audio/SoundSystem.h"
#include "platform/audio/Audio.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/tween/Tween.h"
#include "support/DiagnosticsRecorder.h"
#include "support/EngineFixture.h"

namespace {

using testing_support::EngineTest;

class SoundSystemTest : public EngineTest {
 protected:
  void SetUp() override {
    Start();
    system = engine->CreateEntity("SoundSystem")->AddComponent<game::SoundSystem>();
    system->GetTransform().SetPosition({3, 0, 0});
  }
  std::shared_ptr<eng::AudioClip> Clip(const std::string& name, float length = 2) {
    data.Write("assets/" + name + ".json",
               R"({"type": "AudioClip", "file": "sounds/x.wav", "length": )" + std::to_string(length) + "}");
    std::string error;
    auto clip = engine->Assets().Load<eng::AudioClip>(name, error);
    EXPECT_TRUE(clip) << error;
    return clip;
  }
  void Define(const std::string& id, const std::string& clip, float volume = 1, bool loop = false, float length = 2) {
    system->sounds.push_back(game::Sound{id, Clip(clip, length), volume, loop});
  }
  game::AudioPlayer* Player(size_t i) const { return i < system->createdSounds.size() ? system->createdSounds[i].Get() : nullptr; }
  eng::AudioSource& SourceOf(size_t i) const { return *Player(i)->audioSource; }
  float HeardVolume(size_t i) const {
    return dynamic_cast<eng::HeadlessAudioBackend&>(engine->GetModule<eng::AudioModule>().Backend())
        .VolumeOf(SourceOf(i).Voice());
  }

  game::SoundSystem* system = nullptr;
  std::vector<std::string> plays;
  testing_support::DiagnosticsTap playsHeard{"audio", [this](const nlohmann::ordered_json& r) { plays.push_back(r["clip"]); }};
};

TEST_F(SoundSystemTest, TheFirstPlayMakesAPlayerUnderTheManagerWithTheDefinitionsClipVolumeAndLoop) {
  Define("Music", "Theme", 0.4f, true);
  system->SetAudio("Music", true);
  ASSERT_EQ(system->createdSounds.size(), 1u);
  game::AudioPlayer* player = Player(0);
  EXPECT_EQ(player->GetEntity().Name(), "AudioPlayer");
  EXPECT_EQ(player->GetEntity().Parent(), &system->GetEntity());
  EXPECT_EQ(player->GetTransform().Position(), eng::Vec3::Zero());  // made at the origin, kept there
  EXPECT_EQ(player->sound.ID, "Music");
  EXPECT_EQ(player->audioSource.Get(), player->GetEntity().Get<eng::AudioSource>());
  EXPECT_EQ(SourceOf(0).clip->Name(), "Theme");
  EXPECT_FLOAT_EQ(SourceOf(0).Volume(), 0.4f);
  EXPECT_TRUE(SourceOf(0).loop);
  EXPECT_TRUE(SourceOf(0).IsPlaying());
  EXPECT_EQ(plays, std::vector<std::string>{"Theme"});
}

TEST_F(SoundSystemTest, PlayingAgainFadesOutOverATenthOfTheVolumeInSecondsThenStartsOverAtTheOldVolume) {
  Define("Jingle", "Jingle", 0.5f);  // fades out in 0.05 s
  system->SetAudio("Jingle", true);
  Seconds(0.5);
  system->SetAudio("Jingle", true);
  EXPECT_EQ(system->createdSounds.size(), 1u);
  Frames(2);  // the fade moves from the frame after it started
  EXPECT_LT(HeardVolume(0), 0.5f);
  EXPECT_GT(HeardVolume(0), 0.0f);
  EXPECT_EQ(plays.size(), 1u);
  Frames(2);  // 0.05 s of fading have passed
  EXPECT_EQ(plays, (std::vector<std::string>{"Jingle", "Jingle"}));
  EXPECT_TRUE(SourceOf(0).IsPlaying());
  EXPECT_FLOAT_EQ(SourceOf(0).Volume(), 0.5f);
  EXPECT_FLOAT_EQ(HeardVolume(0), 0.5f);
  Seconds(1.9);  // started from the beginning: the whole 2 s clip plays again
  EXPECT_TRUE(SourceOf(0).IsPlaying());
  EXPECT_EQ(system->createdSounds.size(), 1u);
}

TEST_F(SoundSystemTest, StoppingFadesOutThenStopsAndTheNextPlayHasTheVolumeBack) {
  Define("Loop", "Engine", 1.0f, true);  // fades out in 0.1 s
  system->SetAudio("Loop", true);
  Seconds(30);
  EXPECT_TRUE(SourceOf(0).IsPlaying());  // a loop plays until it is stopped
  system->SetAudio("Loop", false);
  Seconds(0.05);
  EXPECT_TRUE(SourceOf(0).IsPlaying());
  EXPECT_LT(HeardVolume(0), 1.0f);
  Seconds(0.1);
  EXPECT_FALSE(SourceOf(0).IsPlaying());
  EXPECT_FLOAT_EQ(SourceOf(0).Volume(), 1.0f);
  system->SetAudio("Loop", true);  // the player exists: a restart (fade, then play)
  Seconds(0.2);
  EXPECT_TRUE(SourceOf(0).IsPlaying());
  EXPECT_FLOAT_EQ(HeardVolume(0), 1.0f);
  EXPECT_EQ(plays.size(), 2u);
}

TEST_F(SoundSystemTest, StoppingOneSoundFinishesAnotherSoundsFadeAtOnce) {
  Define("A", "ClipA", 0.8f, true);
  Define("B", "ClipB", 0.6f, true);
  system->SetAudio("A", true);
  system->SetAudio("B", true);
  system->SetAudio("A", false);
  Frames(2);
  ASSERT_TRUE(SourceOf(0).IsPlaying());  // A is fading
  system->SetAudio("B", false);
  EXPECT_FALSE(SourceOf(0).IsPlaying());  // A's fade finished: stopped, volume back
  EXPECT_FLOAT_EQ(SourceOf(0).Volume(), 0.8f);
  EXPECT_TRUE(SourceOf(1).IsPlaying());  // B's own fade has just begun
  EXPECT_EQ(eng::Tweens(*engine).KillTweensWithId("VolumeDown", true), 1);
  EXPECT_FALSE(SourceOf(1).IsPlaying());
  EXPECT_FLOAT_EQ(SourceOf(1).Volume(), 0.6f);
}

TEST_F(SoundSystemTest, AFinishedRestartPlaysItsSoundAgain) {
  Define("A", "ClipA", 1.0f);
  Define("B", "ClipB", 1.0f);
  system->SetAudio("A", true);
  system->SetAudio("B", true);
  system->SetAudio("A", true);  // restart of A begins its fade
  system->SetAudio("B", false);  // ... which finishes at once, so A starts over now
  EXPECT_EQ(plays, (std::vector<std::string>{"ClipA", "ClipB", "ClipA"}));
  EXPECT_TRUE(SourceOf(0).IsPlaying());
}

TEST_F(SoundSystemTest, OnlyTheFirstOfTwoDefinitionsWithOneIdentifierPlaysAndUnknownIdentifiersDoNothing) {
  Define("Hit", "First");
  Define("Hit", "Second");
  Define("hit", "OtherCase");
  system->SetAudio("Hit", true);
  system->SetAudio("Nope", true);
  system->SetAudio("Nope", false);
  system->SetAudio("hit", false);  // defined, but it has no player: nothing
  Frames(10);
  EXPECT_EQ(plays, std::vector<std::string>{"First"});
  ASSERT_EQ(system->createdSounds.size(), 1u);
  EXPECT_EQ(SourceOf(0).clip->Name(), "First");
  EXPECT_EQ(eng::Tweens(*engine).AliveCount(), 0);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SoundSystemTest, ADestroyedPlayerIsReplacedByTheNextPlay) {
  Define("Hit", "Hit");
  system->SetAudio("Hit", true);
  engine->Destroy(&Player(0)->GetEntity());
  system->SetAudio("Hit", true);  // destroyed this frame already: a new player
  Frames(1);
  ASSERT_EQ(system->createdSounds.size(), 1u);
  ASSERT_NE(Player(0), nullptr);
  EXPECT_TRUE(SourceOf(0).IsPlaying());
  system->SetAudio("Hit", false);
  Frames(1);
  engine->Destroy(&Player(0)->GetEntity());
  Frames(1);
  system->SetAudio("Hit", false);  // no live player: nothing
  system->SetAudio("Hit", true);
  ASSERT_EQ(system->createdSounds.size(), 1u);
  EXPECT_TRUE(SourceOf(0).IsPlaying());
  EXPECT_EQ(plays.size(), 3u);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(SoundSystemTest, AFadeEndsWithItsSource) {
  Define("A", "ClipA", 1.0f, true);
  Define("B", "ClipB", 1.0f, true);
  system->SetAudio("A", true);
  system->SetAudio("B", true);
  system->SetAudio("A", true);  // a restart fade on A
  Frames(2);
  engine->Destroy(&Player(0)->GetEntity());
  Frames(1);
  EXPECT_EQ(eng::Tweens(*engine).AliveCount(), 0);
  system->SetAudio("B", false);  // no fade of A is left to finish
  Seconds(0.2);
  EXPECT_EQ(plays, (std::vector<std::string>{"ClipA", "ClipB"}));
  EXPECT_FALSE(SourceOf(0).IsPlaying());  // B, now first in the list
  EXPECT_EQ(SourceOf(0).clip->Name(), "ClipB");
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
