// The level-scene replacement: the order and timing of its events, dropped requests, the "Test"
// redirect, scenes that are neither level nor test, requests that cannot be carried out, and a
// load sequence that is stopped before its end.
#include "game/core/SceneController.h"

#include <gtest/gtest.h>

#include "support/GameFixture.h"

using namespace testing_support;

namespace {

// Exercises the timed replacement of one level scene by another. LoadScene raises
// loadingInProgress at once; the old level is unloaded after 2 seconds, and the new one is made
// active and announced about 0.2 seconds after it has loaded. The flag drops when the sequence
// ends, fails or is stopped, and until then further requests are dropped. Tests therefore let
// about 3 seconds pass after a request before they judge its result, and clear the recorder when
// earlier events would get in the way.
class SceneControllerTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteLevelData(data, {"LevelA", "LevelB", "Test", "Menu"}, {});
    Start();
    m = MakeCoreManagers(*engine);
  }
  game::SceneController& Scenes() { return *m.scenes; }
  // Keeps just the arguments of the info events, as JSON text in the order raised, so tests can
  // compare scene name and loaded state together.
  std::vector<std::string> SceneInfos() const {
    std::vector<std::string> out;
    for (auto& r : events.raised)
      if (r.name == "SceneController.OnSceneInfo") out.push_back(r.args.dump());
    return out;
  }
  CoreManagers m;
  EventRecorder events;
};

TEST_F(SceneControllerTest, ReplacingALevelRaisesItsEventsInOrderAndActivatesTheNewScene) {
  Scenes().LoadScene("LevelA");
  Seconds(3);
  // Drops the events of the LevelA load, so that the exact list below covers the replacement
  // alone.
  events.raised.clear();
  const double requested = engine->Time();
  Scenes().LoadScene("LevelB");
  // Checked with no frame in between: the flag must be up when LoadScene returns, or a second
  // request in the same frame would get through.
  EXPECT_TRUE(Scenes().loadingInProgress);
  Seconds(3);
  EXPECT_EQ(events.Names(), (std::vector<std::string>{"SceneController.OnSceneInfo", "SceneController.OnSceneUnLoaded",
                                                      "SceneController.OnSceneStartedLoading",
                                                      "SceneController.OnSceneLoaded", "SceneController.OnSceneInfo"}));
  EXPECT_EQ(SceneInfos(), (std::vector<std::string>{R"({"scene":"LevelA","loaded":false})",
                                                    R"({"scene":"LevelB","loaded":true})"}));
  // The old scene goes after the 2 s wait; the new one is announced 0.2 s after it has loaded.
  EXPECT_NEAR(events.First("SceneController.OnSceneUnLoaded")->time - requested, 2.0, 0.05);
  EXPECT_NEAR(events.First("SceneController.OnSceneLoaded")->time - requested, 2.2, 0.1);
  EXPECT_EQ(engine->LoadedSceneByName("LevelA"), nullptr);
  EXPECT_EQ(engine->ActiveScene()->Name(), "LevelB");
  EXPECT_FALSE(Scenes().loadingInProgress);
}

TEST_F(SceneControllerTest, ARequestWhileALoadRunsIsDropped) {
  Scenes().LoadScene("LevelA");
  // One second falls inside the 2 second wait, so the first request is still running when the
  // second arrives.
  Seconds(1);
  Scenes().LoadScene("LevelB");
  Seconds(3);
  EXPECT_NE(engine->LoadedSceneByName("LevelA"), nullptr);
  EXPECT_EQ(engine->LoadedSceneByName("LevelB"), nullptr);
  EXPECT_EQ(events.Count("SceneController.OnSceneLoaded"), 1);
}

TEST_F(SceneControllerTest, TheFirstLoadUnloadsNothing) {
  Scenes().LoadScene("LevelA");
  Seconds(3);
  EXPECT_EQ(events.Count("SceneController.OnSceneUnLoaded"), 0);
  EXPECT_EQ(SceneInfos(), (std::vector<std::string>{R"({"scene":"LevelA","loaded":true})"}));
}

TEST_F(SceneControllerTest, WhileATestSceneIsLoadedItTakesThePlaceOfAnyRequestedLevel) {
  engine->LoadSceneAdditive("Test");
  Frames(1);
  Scenes().LoadScene("LevelA");
  Seconds(3);
  EXPECT_EQ(engine->LoadedSceneByName("LevelA"), nullptr);
  int tests = 0;
  // Counts by adding the comparison as 0 or 1, since a lookup by name could not show that two
  // scenes share it.
  for (int i = 0; i < engine->LoadedSceneCount(); ++i) tests += engine->LoadedSceneAt(i)->Name() == "Test";
  EXPECT_EQ(tests, 2);  // the loaded test scene stays, and the redirect loads it again
  EXPECT_EQ(events.Count("SceneController.OnSceneLoaded"), 1);
}

TEST_F(SceneControllerTest, ASceneThatIsNeitherLevelNorTestIsLoadedButNotActivatedOrAnnounced) {
  Scenes().LoadScene("Menu");
  Seconds(3);
  EXPECT_NE(engine->LoadedSceneByName("Menu"), nullptr);
  EXPECT_NE(engine->ActiveScene()->Name(), "Menu");
  EXPECT_EQ(events.Count("SceneController.OnSceneLoaded"), 0);
  EXPECT_EQ(SceneInfos(), (std::vector<std::string>{R"({"scene":"Menu","loaded":true})"}));
  EXPECT_FALSE(Scenes().loadingInProgress);
}

TEST_F(SceneControllerTest, ANameNotOnTheBuildListAnnouncesTheLoadThenEndsItWithTheEnginesOneError) {
  Scenes().LoadScene("Level9");
  Seconds(3);
  // The start of loading is announced before the engine turns the name down, so listeners can see
  // a start that no loaded event follows.
  EXPECT_EQ(events.Names(), (std::vector<std::string>{"SceneController.OnSceneStartedLoading"}));
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"scene load: 'Level9' is not on the build list"}));
  EXPECT_FALSE(Scenes().loadingInProgress);
  Scenes().LoadScene("LevelA");  // the controller is not stuck
  Seconds(3);
  EXPECT_EQ(events.Count("SceneController.OnSceneLoaded"), 1);
}

TEST_F(SceneControllerTest, AFailedLoadOfANameAlreadyLoadedIsAFailureNotTheOldScene) {
  Scenes().LoadScene("Menu");
  Seconds(3);
  // Breaks the file after it has loaded once, so the same name succeeds first and fails on the
  // second request.
  data.WriteScene("Menu", "{not json");
  events.raised.clear();
  Scenes().LoadScene("Menu");
  Seconds(3);
  EXPECT_EQ(log.Errors().size(), 1u);
  // A controller that looked for its result by name could find the earlier Menu and report it as
  // loaded; the empty list rules that out.
  EXPECT_EQ(SceneInfos(), std::vector<std::string>{});
  EXPECT_FALSE(Scenes().loadingInProgress);
}

// A load sequence stopped with its owner (deactivated while it waits) clears loadingInProgress, so
// the next request is carried out.
struct StopCase {
  const char* name;
  double stopAfter;  // seconds after the request: during the first wait, or during the last one
};

// Takes the managers and recorder from the scene fixture and adds the parameter, which TEST_P
// needs.
class StoppedLoadTest : public SceneControllerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedLoadTest, AStoppedLoadClearsTheFlagAndTheNextRequestIsCarriedOut) {
  Scenes().LoadScene("LevelA");
  Seconds(GetParam().stopAfter);
  // Makes sure the sequence is still running; otherwise the stop below would prove nothing.
  ASSERT_TRUE(Scenes().loadingInProgress);
  Scenes().GetEntity().SetActiveSelf(false);
  EXPECT_FALSE(Scenes().loadingInProgress);
  Scenes().GetEntity().SetActiveSelf(true);
  Seconds(3);
  // Three seconds are more than a full sequence takes, so activating the owner again does not
  // resume the stopped load.
  EXPECT_EQ(events.Count("SceneController.OnSceneLoaded"), 0);
  Scenes().LoadScene("LevelB");
  EXPECT_TRUE(Scenes().loadingInProgress);
  Seconds(3);
  EXPECT_EQ(events.Count("SceneController.OnSceneLoaded"), 1);
  EXPECT_EQ(engine->ActiveScene()->Name(), "LevelB");
  EXPECT_FALSE(Scenes().loadingInProgress);
}

// The first case stops at 1.0 seconds, inside the 2 second wait. The second stops at 2.1, after
// that wait but before the announcement at about 2.2.
INSTANTIATE_TEST_SUITE_P(Cases, StoppedLoadTest,
                         ::testing::Values(StopCase{"DuringTheFirstWait", 1.0}, StopCase{"BeforeTheAnnouncement", 2.1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneControllerTest, ASceneFileThatCannotBeBuiltEndsTheLoadWithTheEnginesOneError) {
  // Replaces the file that SetUp wrote. The name stays on the build list, so the load gets as far
  // as building the scene and fails on the unknown component type.
  data.WriteScene("LevelB", R"({"entities": [{"name": "Crowd", "components": [{"type": "Soldierr"}]}]})");
  Scenes().LoadScene("LevelB");
  Seconds(3);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("LevelB.json: /Crowd: unknown component 'Soldierr'"), std::string::npos);
  EXPECT_FALSE(Scenes().loadingInProgress);
  EXPECT_EQ(events.Count("SceneController.OnSceneLoaded"), 0);
}

TEST_F(SceneControllerTest, UnloadSceneAnnouncesItselfAndMakesTheFirstSceneActive) {
  Scenes().LoadScene("LevelA");
  Seconds(3);
  events.raised.clear();
  Scenes().UnloadScene("LevelA");
  // The active scene changes within the call, while the unload itself is given two frames to
  // finish before it is checked.
  EXPECT_EQ(engine->ActiveScene(), engine->LoadedSceneAt(0));
  Frames(2);
  EXPECT_EQ(events.Names(), (std::vector<std::string>{"SceneController.OnSceneUnloading", "SceneController.OnSceneInfo",
                                                      "SceneController.OnSceneUnLoaded"}));
  EXPECT_EQ(engine->LoadedSceneByName("LevelA"), nullptr);
  Scenes().UnloadScene("LevelA");  // no longer loaded: nothing happens
  EXPECT_EQ(events.raised.size(), 3u);
}

// Build indices follow the order given in SetUp, counted from 0: LevelA 0, LevelB 1, Test 2, Menu
// 3. GetScene also accepts a name with the scenes/ folder in front.
TEST_F(SceneControllerTest, LookupsByNameAndBuildIndex) {
  EXPECT_EQ(Scenes().GetScene("LevelB"), 1);
  EXPECT_EQ(Scenes().GetScene("scenes/Menu"), 3);
  EXPECT_EQ(Scenes().GetScene("Nowhere"), -1);  // a value no scene has
  Scenes().LoadScene("LevelB");
  Seconds(3);
  EXPECT_EQ(Scenes().GetCurrentScene("LevelB"), Scenes().GetCurrentScene(1));
  // Needed beside the comparison above, which would also hold if both lookups returned null.
  EXPECT_NE(Scenes().GetCurrentScene(1), nullptr);
  // Index 0 is LevelA, which is on the build list but not loaded, so this lookup covers loaded
  // scenes only.
  EXPECT_EQ(Scenes().GetCurrentScene(0), nullptr);
}

}  // namespace
