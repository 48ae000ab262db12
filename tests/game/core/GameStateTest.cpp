// Game state and input: the start press, the one outcome of a stage, the stage flags that reset
// on every level-scene announcement, and tap events from the pointer.
#include <gtest/gtest.h>

#include "support/GameFixture.h"

using namespace testing_support;

namespace {

// Creates the core managers on a started engine and drives them as a run of the game would:
// announce a level scene, press start, report an outcome. The announcement clears the stage and
// start flags, the start press starts the level, and the first outcome after that raises a success
// or fail event. Tests that skip a step show that the later calls then raise nothing. What was
// raised is read from the recorder, what was logged from the fixture's log.
class GameStateTest : public EngineTest {
 protected:
  void SetUp() override {
    Start();
    m = MakeCoreManagers(*engine);
  }
  // What the scene controller does once a level scene is loaded and active.
  void AnnounceLevel() { m.scenes->OnSceneLoaded.Raise(); }
  CoreManagers m;
  // As a member it exists before SetUp runs, so events raised while the managers are created would
  // be recorded too.
  EventRecorder events;
};

TEST_F(GameStateTest, StartPressesBeforeTheFirstLevelIsAnnouncedAreIgnored) {
  m.input->StartGame();
  EXPECT_FALSE(m.levels->IsLevelStarted());
  EXPECT_EQ(events.Count("LevelManager.OnLevelStart"), 0);
}

TEST_F(GameStateTest, PressingStartTwiceStartsTheGameAndTheLevelOnce) {
  AnnounceLevel();
  m.input->StartGame();
  m.input->StartGame();
  EXPECT_TRUE(m.game->IsGameStarted());
  EXPECT_TRUE(m.levels->IsLevelStarted());
  EXPECT_EQ(events.Count("GameManager.OnGameStart"), 1);
  EXPECT_EQ(events.Count("LevelManager.OnLevelStart"), 1);
}

TEST_F(GameStateTest, TheNextLevelStartsAgainButTheGameStartsOncePerRun) {
  AnnounceLevel();
  m.input->StartGame();
  m.levels->FinishLevel();
  AnnounceLevel();
  m.input->StartGame();
  EXPECT_EQ(events.Count("LevelManager.OnLevelStart"), 2);
  EXPECT_EQ(events.Count("GameManager.OnGameStart"), 1);
}

TEST_F(GameStateTest, OnlyTheFirstOutcomeOfAStartedStageCountsAndEveryCallLogs) {
  AnnounceLevel();
  m.input->StartGame();
  m.game->CompleteStage(true);
  m.game->CompleteStage(false);
  EXPECT_EQ(events.Count("GameManager.OnStageSuccess"), 1);
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 0);
  EXPECT_TRUE(m.game->IsStageCompleted());
  // The ignored second call logs as well, so the count of lines follows the calls and not the
  // outcomes.
  EXPECT_EQ(log.Infos(), (std::vector<std::string>{"结算", "结算"}));
}

TEST_F(GameStateTest, TheStageFlagIsSetOnlyAfterTheOutcomeWasDelivered) {
  AnnounceLevel();
  m.input->StartGame();
  // Starts as true so that the check below fails both when the flag is set too early and when the
  // listener is not called at all.
  bool completedDuringDelivery = true;
  int plain = 0;
  m.game->OnStageFail.AddListener(&plain, "look", [&] { completedDuringDelivery = m.game->IsStageCompleted(); });
  m.game->CompleteStage(false);
  EXPECT_FALSE(completedDuringDelivery);
  EXPECT_TRUE(m.game->IsStageCompleted());
}

TEST_F(GameStateTest, AnOutcomeBeforeTheLevelStartedHasNoEffect) {
  AnnounceLevel();
  m.game->CompleteStage(false);
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 0);
  EXPECT_FALSE(m.game->IsStageCompleted());
  EXPECT_EQ(log.Infos(), (std::vector<std::string>{"结算"}));
}

TEST_F(GameStateTest, ALevelAnnouncementResetsTheStageAndAllowsANewStart) {
  AnnounceLevel();
  m.input->StartGame();
  m.game->CompleteStage(true);
  m.levels->ReloadLevel();  // finishes the level; the scene flow then announces it again
  AnnounceLevel();
  EXPECT_FALSE(m.game->IsStageCompleted());
  EXPECT_FALSE(m.input->isStarted);
  m.input->StartGame();
  m.game->CompleteStage(false);
  // The first stage ended in success, so this one fail event can come only from the second stage.
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 1);
}

TEST_F(GameStateTest, APointerDownAndUpInOneFrameRaisesOnlyTapDown) {
  engine->Pointer().PushDown({10, 10});
  engine->Pointer().PushUp({10, 10});
  Frames(1);
  EXPECT_EQ(events.Names(), (std::vector<std::string>{"InputManager.OnTapDown"}));
  // After this second release the list holds a single OnTapUp, so the release from the first frame
  // was not kept back and delivered in addition.
  engine->Pointer().PushUp({10, 10});
  Frames(2);
  EXPECT_EQ(events.Names(), (std::vector<std::string>{"InputManager.OnTapDown", "InputManager.OnTapUp"}));
}

}  // namespace
