// Level progression: the stored level index and its fall-backs, which level each load operation
// requests, the finish event, and an empty level list.
#include <gtest/gtest.h>

#include <optional>

#include "game/core/PlayerPrefKeys.h"
#include "platform/services/Preferences.h"
#include "support/GameFixture.h"

using namespace testing_support;

namespace {

// Runs the level operations of LevelManager against a level list on disk and looks at three
// results: the scene that ends up loaded, the index kept in the preferences, and the events
// raised. Boot writes the list, starts the engine, creates the managers and hands the list over,
// so it has to come first in a test. A load takes time, so LoadedLevel lets the scene sequence
// finish before it looks. The parameterized cases each run one operation from a given stored
// index.
class LevelManagerTest : public EngineTest {
 protected:
  // The three scenes are written whatever the list holds, so an empty list still leaves scenes
  // that could be loaded. A failed assertion here returns from Boot alone; the test body goes on.
  void Boot(const std::vector<std::string>& levels = {"Level1", "Level2", "Level3"}) {
    WriteLevelData(data, {"Level1", "Level2", "Level3"}, levels);
    Start();
    m = MakeCoreManagers(*engine);
    std::string error;
    m.levels->LevelData = engine->Assets().Load<game::LevelData>("Levels", error);
    ASSERT_TRUE(m.levels->LevelData) << error;
  }
  // The level scene loaded after the scene flow has run its course.
  std::string LoadedLevel() {
    // Longer than the roughly 2.2 seconds a replacement needs, a 2 second wait and then 0.2
    // seconds before the announcement.
    Seconds(2.5);
    for (int i = 0; i < engine->LoadedSceneCount(); ++i)
      if (engine->LoadedSceneAt(i)->Name().find("Level") != std::string::npos) return engine->LoadedSceneAt(i)->Name();
    return "";
  }
  // Tells a missing key from a stored 0, which GetInt alone would not show.
  std::optional<int> Stored() {
    if (!engine->Prefs().HasKey(game::PlayerPrefKeys::LastLevel)) return std::nullopt;
    return engine->Prefs().GetInt(game::PlayerPrefKeys::LastLevel);
  }
  CoreManagers m;
  EventRecorder events;
};

// One operation with its start and end state. An empty stored value means the key is not written
// beforehand; an empty storedAfter means the operation must not create it.
struct ProgressionCase {
  const char* name;
  std::optional<int> stored;
  void (game::LevelManager::*op)();
  std::string loads;
  std::optional<int> storedAfter;
};

class LevelProgressionTest : public LevelManagerTest, public ::testing::WithParamInterface<ProgressionCase> {};

TEST_P(LevelProgressionTest, LoadsTheExpectedLevelAndStoresTheExpectedIndex) {
  const ProgressionCase& c = GetParam();
  Boot();
  // The preferences are reached through the engine, so the index can be set only after Boot and
  // must be set before the operation reads it.
  if (c.stored) engine->Prefs().SetInt(game::PlayerPrefKeys::LastLevel, *c.stored);
  (m.levels->*c.op)();
  EXPECT_EQ(LoadedLevel(), c.loads);
  EXPECT_EQ(Stored(), c.storedAfter);
  EXPECT_TRUE(log.Errors().empty());
}

// With three levels the valid indices are 0 to 2. Previous from 0 goes to -1, wraps to 2 and loads
// Level3. LoadLastLevel falls back to Level1 for 7 and -4 but leaves those values stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelProgressionTest,
    ::testing::Values(
        ProgressionCase{"FirstStartLoadsTheFirstLevel", std::nullopt, &game::LevelManager::LoadLastLevel, "Level1",
                        std::nullopt},
        ProgressionCase{"StoredIndexLoadsThatLevel", 1, &game::LevelManager::LoadLastLevel, "Level2", 1},
        ProgressionCase{"IndexBeyondTheListFallsBackToTheFirst", 7, &game::LevelManager::LoadLastLevel, "Level1", 7},
        ProgressionCase{"NegativeIndexFallsBackToTheFirst", -4, &game::LevelManager::LoadLastLevel, "Level1", -4},
        ProgressionCase{"NextAdvances", 0, &game::LevelManager::LoadNextLevel, "Level2", 1},
        // 3 is stored; it reads back as 0, which is not above the last index, so 3 stays stored.
        ProgressionCase{"NextAfterTheLastWrapsToTheFirst", 2, &game::LevelManager::LoadNextLevel, "Level1", 3},
        ProgressionCase{"PreviousGoesBack", 2, &game::LevelManager::LoadPreviousLevel, "Level2", 1},
        ProgressionCase{"PreviousBeforeTheFirstWrapsToTheLast", 0, &game::LevelManager::LoadPreviousLevel, "Level3",
                        2},
        ProgressionCase{"ReloadLoadsTheSameLevel", 2, &game::LevelManager::ReloadLevel, "Level3", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelManagerTest, ReloadAfterAStartedLevelFinishesItOnceAndLoadsTheSameSceneAnew) {
  Boot();
  m.levels->LoadLastLevel();
  EXPECT_EQ(LoadedLevel(), "Level1");
  // The reloaded scene has the same name, so a reference to an old entity is what proves the
  // replacement: it turns empty once that entity is destroyed.
  eng::Ref<eng::Entity> before = engine->LoadedSceneByName("Level1")->Roots().front().get();
  // Works because the load above ran to its announcement; without a started level the reload would
  // raise no finish event.
  m.input->StartGame();
  m.levels->ReloadLevel();
  EXPECT_EQ(LoadedLevel(), "Level1");
  EXPECT_FALSE(before);
  EXPECT_EQ(events.Count("LevelManager.OnLevelFinish"), 1);
  EXPECT_FALSE(m.levels->IsLevelStarted());
}

TEST_F(LevelManagerTest, TheBootLoadRaisesNoFinish) {
  Boot();
  m.levels->LoadLastLevel();
  LoadedLevel();
  EXPECT_EQ(events.Count("LevelManager.OnLevelFinish"), 0);
}

// With nothing stored the index counts as 0. The first press stores 1 and requests Level2; the
// second stores 2, but its request for Level3 is dropped because a load is running.
TEST_F(LevelManagerTest, NextPressedTwiceDuringALoadAdvancesTwiceButLoadsOnlyTheFirstRequest) {
  Boot();
  m.levels->LoadNextLevel();
  m.levels->LoadNextLevel();
  EXPECT_EQ(Stored(), 2);
  EXPECT_EQ(LoadedLevel(), "Level2");
  EXPECT_EQ(engine->LoadedSceneByName("Level3"), nullptr);
}

TEST_F(LevelManagerTest, StartAndFinishEachActOnlyOnAChangeOfState) {
  Boot();
  // No level has started yet, so this call leaves no trace in the recorded names. StartLevel,
  // unlike the start press, needs no announcement first.
  m.levels->FinishLevel();
  m.levels->StartLevel();
  m.levels->StartLevel();
  m.levels->FinishLevel();
  m.levels->FinishLevel();
  EXPECT_EQ(events.Names(), (std::vector<std::string>{"LevelManager.OnLevelStart", "LevelManager.OnLevelFinish"}));
}

TEST_F(LevelManagerTest, AnEmptyLevelListMakesEveryLoadLogAnErrorAndLoadNothing) {
  Boot({});
  for (auto op : {&game::LevelManager::LoadLastLevel, &game::LevelManager::ReloadLevel,
                  &game::LevelManager::LoadNextLevel, &game::LevelManager::LoadPreviousLevel})
    (m.levels->*op)();
  EXPECT_EQ(m.levels->CurrentLevel(), nullptr);
  EXPECT_EQ(LoadedLevel(), "");
  EXPECT_FALSE(m.scenes->loadingInProgress);
  // One line for each of the four operations; CurrentLevel returns null without adding another.
  ASSERT_EQ(log.Errors().size(), 4u);
  EXPECT_EQ(log.Errors()[0], "LevelManager: the level list is empty, there is no level to load");
}

TEST_F(LevelManagerTest, EachEntryKnowsTheListThatOwnsIt) {
  Boot();
  for (const game::Level& level : m.levels->LevelData->Levels) EXPECT_EQ(level.levelData, m.levels->LevelData.get());
  game::Level made = m.levels->LevelData->CreateLevel();
  EXPECT_EQ(made.levelData, m.levels->LevelData.get());
  EXPECT_TRUE(made.LevelTypes.empty());
  // CreateLevel sets the link to the list but does not append the new level, so the size stays at
  // three.
  EXPECT_EQ(m.levels->LevelData->Levels.size(), 3u);
}

}  // namespace
