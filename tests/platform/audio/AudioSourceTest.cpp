// Audio sources on the headless backend: a play lasts the clip's length in simulated time (for
// ever when it loops), playing again restarts it, enabling plays a play-on-awake source and
// disabling stops it, the observer hears each play that started, and sources and clips read from
// data files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/core/Engine.h"
#include "support/DiagnosticsRecorder.h"
#include "support/EngineFixture.h"

namespace {

using testing_support::EngineTest;

// Every test starts with a running engine. Tests build sources through Source(), usually on a
// Clip(), and move simulated time with Seconds() or Frames(). What started is read from plays, and
// what a voice is doing from Backend().
class AudioSourceTest : public EngineTest {
 protected:
  void SetUp() override {
    Start();
  }

  // The name is both the asset's file name and the key it is loaded by, so clips of different
  // lengths in one test need different names. A failed load is reported without ending the test,
  // and the null clip is still returned.
  std::shared_ptr<eng::AudioClip> Clip(float length, const std::string& name = "Hit") {
    data.Write("assets/" + name + ".json",
               R"({"type": "AudioClip", "file": "sounds/)" + name + R"(.wav", "length": )" + std::to_string(length) + "}");
    std::string error;
    auto clip = engine->Assets().Load<eng::AudioClip>(name, error);
    EXPECT_TRUE(clip) << error;
    return clip;
  }
  // A source on a new entity, play-on-awake off unless asked.
  eng::AudioSource* Source(std::shared_ptr<eng::AudioClip> clip, bool loop = false, bool playOnAwake = false) {
    eng::Entity* e = engine->CreateEntity("Speaker");
    // The entity is off while the component is added and filled in, so the activation at the end
    // is the first enabling that sees the clip and flags. Otherwise a play-on-awake source would
    // be enabled before it had a clip.
    e->SetActiveSelf(false);
    auto* s = e->AddComponent<eng::AudioSource>();
    s->clip = std::move(clip);
    s->loop = loop;
    s->playOnAwake = playOnAwake;
    e->SetActiveSelf(true);
    return s;
  }
  // The cast to a reference throws if the module runs on another backend, so a test cannot go on
  // with the wrong one.
  eng::HeadlessAudioBackend& Backend() {
    return dynamic_cast<eng::HeadlessAudioBackend&>(engine->GetModule<eng::AudioModule>().Backend());
  }

  // Declared before the tap that fills it: members are destroyed in reverse order, so the callback
  // never outlives the vector.
  std::vector<std::string> plays;
  testing_support::DiagnosticsTap playsHeard{"audio", [this](const nlohmann::ordered_json& r) { plays.push_back(r["clip"]); }};
};

TEST_F(AudioSourceTest, APlayLastsTheClipsLengthInSimulatedTimeAndALoopUntilStopped) {
  struct Case {
    float length;
    bool loop;
    // A negative stoppedAt marks a play that does not end by itself and has to be stopped.
    double playingAt, stoppedAt;  // seconds after the play
  };
  int n = 0;
  for (const Case& c : {Case{0.5f, false, 0.45, 0.55}, Case{2.0f, false, 1.95, 2.05}, Case{0.5f, true, 30, -1}}) {
    SCOPED_TRACE("length " + std::to_string(c.length) + (c.loop ? " looping" : ""));
    eng::AudioSource* s = Source(Clip(c.length, "Clip" + std::to_string(n++)), c.loop);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    Seconds(c.playingAt);
    EXPECT_TRUE(s->IsPlaying());
    if (c.stoppedAt >= 0) {
      // Seconds() moves on from the current time, so only the difference is passed: 0.55 - 0.45
      // runs the last 0.1 s across the end of a 0.5 s clip.
      Seconds(c.stoppedAt - c.playingAt);
      EXPECT_FALSE(s->IsPlaying());
    } else {
      s->Stop();
      EXPECT_FALSE(s->IsPlaying());
    }
  }
}

TEST_F(AudioSourceTest, PlayingAgainRestartsTheClipAndEachPlayIsReported) {
  eng::AudioSource* s = Source(Clip(1.0f, "Hit"));
  s->Play();
  Seconds(0.8);
  s->Play();
  Seconds(0.8);  // 1.6 s after the first play, 0.8 s after the second
  EXPECT_TRUE(s->IsPlaying());
  // Now 1.1 s after the second play, past the clip's 1 s.
  Seconds(0.3);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(plays, (std::vector<std::string>{"Hit", "Hit"}));
}

TEST_F(AudioSourceTest, EnablingPlaysAPlayOnAwakeSourceAndDisablingOrDestroyingStopsIt) {
  eng::AudioSource* awake = Source(Clip(5.0f, "Music"), false, true);
  eng::AudioSource* quiet = Source(Clip(5.0f, "Quiet"));
  EXPECT_TRUE(awake->IsPlaying());
  EXPECT_FALSE(quiet->IsPlaying());

  awake->GetEntity().SetActiveSelf(false);
  EXPECT_FALSE(awake->IsPlaying());
  awake->GetEntity().SetActiveSelf(true);  // every enabling plays it again
  EXPECT_TRUE(awake->IsPlaying());
  // Here the entity stays active and only the component goes off, which must stop the sound too.
  awake->SetEnabled(false);
  EXPECT_FALSE(awake->IsPlaying());
  EXPECT_EQ(plays, (std::vector<std::string>{"Music", "Music"}));

  quiet->Play();
  // The id is copied because the source cannot be asked once its entity is destroyed. Checking
  // that it plays first gives the final check its meaning.
  const eng::VoiceId voice = quiet->Voice();
  ASSERT_TRUE(Backend().IsPlaying(voice));
  engine->Destroy(&quiet->GetEntity());
  Frames(1);
  EXPECT_FALSE(Backend().IsPlaying(voice));
}

TEST_F(AudioSourceTest, NothingPlaysWithoutAClipOrOnAnInactiveSource) {
  eng::AudioSource* noClip = Source(nullptr, false, true);
  noClip->Play();
  EXPECT_FALSE(noClip->IsPlaying());

  eng::AudioSource* asleep = Source(Clip(1.0f));
  asleep->GetEntity().SetActiveSelf(false);
  asleep->Play();
  EXPECT_FALSE(asleep->IsPlaying());
  // The other way round from above: entity active, component disabled.
  asleep->SetEnabled(false);
  asleep->GetEntity().SetActiveSelf(true);
  asleep->Play();
  EXPECT_FALSE(asleep->IsPlaying());
  EXPECT_TRUE(plays.empty());
}

TEST_F(AudioSourceTest, TheVolumeIsClampedAndReachesAPlayingVoice) {
  eng::AudioSource* s = Source(Clip(3.0f));
  // Set before there is a voice, so Play() has to hand the volume over; the later calls must reach
  // the voice already playing.
  s->SetVolume(0.25f);
  s->Play();
  const eng::VoiceId voice = s->Voice();
  EXPECT_FLOAT_EQ(Backend().VolumeOf(voice), 0.25f);
  s->SetVolume(0.75f);
  EXPECT_FLOAT_EQ(Backend().VolumeOf(voice), 0.75f);
  s->SetVolume(4.0f);
  EXPECT_FLOAT_EQ(s->Volume(), 1.0f);
  EXPECT_FLOAT_EQ(Backend().VolumeOf(voice), 1.0f);
  s->SetVolume(-1.0f);
  EXPECT_FLOAT_EQ(Backend().VolumeOf(voice), 0.0f);
}

TEST_F(AudioSourceTest, SourcesAndClipsReadFromAScene) {
  data.WriteBuildList({"Main"});
  data.Write("assets/Wind.json", R"({"type": "AudioClip", "file": "sounds/wind.ogg", "length": 4})");
  // Wind leaves out playOnAwake and is still expected to play, so the default is on; Off turns it
  // off.
  data.WriteScene("Main", R"({"entities": [
    {"name": "Wind", "components": [{"type": "AudioSource", "clip": "Wind", "loop": true, "volume": 0.5}]},
    {"name": "Off", "components": [{"type": "AudioSource", "clip": "Wind", "playOnAwake": false}]}]})");
  // SetUp() started an engine before these files were written, so a new one is started with them
  // in place.
  engine.reset();
  Start();
  engine->LoadSceneInPlace(0);
  Frames(1);
  auto* wind = Find("/Wind")->Get<eng::AudioSource>();
  ASSERT_TRUE(wind && wind->clip);
  EXPECT_EQ(wind->clip->file, "sounds/wind.ogg");
  EXPECT_FLOAT_EQ(wind->clip->length, 4.0f);
  EXPECT_FLOAT_EQ(wind->Volume(), 0.5f);
  // Ten seconds is beyond two lengths of the 4 s clip, so still playing proves that loop was read.
  Seconds(10);
  EXPECT_TRUE(wind->IsPlaying());
  EXPECT_FALSE(Find("/Off")->Get<eng::AudioSource>()->IsPlaying());
  // One entry: going round the loop is not reported as a new play.
  EXPECT_EQ(plays, (std::vector<std::string>{"Wind"}));
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
