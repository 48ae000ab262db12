// The autoplay bot's choice of where to run: blue gates over weapon gates over nothing, red gates
// and walls the crowd cannot break avoided, only the nearest row counted; and the red-gate mode.
// Best play: the planner's path through several rows, against layouts whose best path is known.
// Over the real data: the bot presses only controls that are not covered, and a headless run that
// ends with the stage stops in the frame after the stage's end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/HeadlessRunner.h"
#include "platform/services/ComplianceService.h"
#include "support/GameFixture.h"

namespace {

using app::AutoplayMode;
using app::Encounter;
using Kind = Encounter::Kind;

Encounter Gate(Kind kind, float x, float z, int value = 5) { return {kind, x - 1.2f, x + 1.2f, z, value}; }
Encounter Wall(float xMin, float xMax, float z, int hp) { return {Kind::Wall, xMin, xMax, z, hp}; }

struct Case {
  std::string name;
  AutoplayMode mode;
  float crowdX, laneMin, laneMax;
  int soldiers;
  std::vector<Encounter> ahead;
  float lo, hi;  // the chosen x must lie in [lo, hi]
};

TEST(AutoplayTest, TheBotPicksTheXThatTheEncountersAheadCallFor) {
  const std::vector<Case> cases = {
      {"nothing ahead keeps the crowd's x, inside the lane", AutoplayMode::Win, -5, -3.3f, -0.861f, 5, {}, -3.3f, -3.3f},
      {"a blue gate is run through near its middle", AutoplayMode::Win, -1, -3.3f, -0.861f, 5,
       {Gate(Kind::BlueGate, -2, 10)}, -2.1f, -1.9f},
      {"blue beats red across a double gate", AutoplayMode::Win, -2, -3.3f, 3.3f, 5,
       {Gate(Kind::RedGate, -2, 10), Gate(Kind::BlueGate, 2, 10)}, 1.9f, 2.1f},
      {"blue beats a weapon gate", AutoplayMode::Win, 2, -3.3f, 3.3f, 5,
       {Gate(Kind::WeaponGate, 2, 10), Gate(Kind::BlueGate, -2, 10)}, -2.1f, -1.9f},
      {"a weapon gate beats nothing", AutoplayMode::Win, 0, -3.3f, 3.3f, 5, {Gate(Kind::WeaponGate, 2, 10)}, 1.9f,
       2.1f},
      {"a red gate is passed clear of its edges", AutoplayMode::Win, 0.2f, -3.3f, 3.3f, 5,
       {Gate(Kind::RedGate, 0, 10)}, 1.9f, 3.3f},
      {"a wall with more hit points than soldiers is passed beside", AutoplayMode::Win, -2.6f, -3.3f, -0.861f, 5,
       {Wall(-3.2f, -2.0f, 20, 9)}, -1.3f, -0.861f},
      {"a wall the crowd can break is better than a red gate", AutoplayMode::Win, 2, -3.3f, 3.3f, 10,
       {Wall(-3.3f, -0.7f, 20, 3), Gate(Kind::RedGate, 2, 20)}, -3.3f, 0.1f},
      {"a red gate is better than a wall the crowd cannot break", AutoplayMode::Win, -2, -3.3f, 3.3f, 2,
       {Wall(-3.3f, -0.7f, 20, 3), Gate(Kind::RedGate, 2, 20)}, 0.0f, 3.3f},
      {"only the nearest row counts", AutoplayMode::Win, 0, -3.3f, 3.3f, 5,
       {Gate(Kind::RedGate, 2, 30), Gate(Kind::BlueGate, 2, 10)}, 1.9f, 2.1f},
      {"every encounter of a crowded row counts", AutoplayMode::Win, -2, -3.3f, 3.3f,
       5, [] {
         std::vector<Encounter> row(40, Gate(Kind::RedGate, -2, 10));
         row.push_back(Gate(Kind::BlueGate, 2, 10));
         return row;
       }(), 1.9f, 2.1f},
      {"the red mode runs into the red gate", AutoplayMode::IntoRed, -2, -3.3f, 3.3f, 5,
       {Gate(Kind::RedGate, 2, 10), Gate(Kind::BlueGate, -2, 10)}, 1.9f, 2.1f},
      {"the red mode runs into a wall", AutoplayMode::IntoRed, 0, -3.3f, 3.3f, 5, {Wall(-3.2f, -2.0f, 20, 9)}, -3.2f,
       -2.0f},
  };
  for (const Case& c : cases) {
    const float x = app::ChooseTargetX(c.mode, c.crowdX, c.laneMin, c.laneMax, c.soldiers, c.ahead);
    EXPECT_GE(x, c.lo) << c.name;
    EXPECT_LE(x, c.hi) << c.name;
  }
}

struct PlanCase {
  std::string name;
  float crowdX;
  int soldiers;
  float reach;      // the formation's reach at every count
  float shiftPerZ;  // sideways freedom per unit forward
  std::vector<Encounter> ahead;
  float lo, hi;  // the first x of the path must lie in [lo, hi]
  int soldiersAfter;
  bool survives;
};

TEST(AutoplayTest, BestPlayFindsThePathThatKeepsTheMostSoldiers) {
  const float kLane = 3.3f;
  const std::vector<PlanCase> cases = {
      {"nothing ahead keeps the crowd's x", 1, 5, 0.54f, 0.5f, {}, 1, 1, 5, true},
      {"a red gate of 3 beats a wall of 8 with 5 soldiers", -2, 5, 0.54f, 0.5f,
       {Wall(-3.3f, 0.0f, 20, 8), Gate(Kind::RedGate, 2, 20, 3)}, 0.6f, 3.3f, 2, true},
      {"a wall the crowd can break beats a larger red gate", 2, 12, 0.9f, 0.5f,
       {Wall(-3.3f, 0.0f, 20, 3), Gate(Kind::RedGate, 2, 20, 5)}, -3.3f, -0.1f, 9, true},
      {"a red gate now, then a x3 gate, beats a blue gate now", 0, 10, 0.8f, 0.05f,
       {Gate(Kind::BlueGate, -2, 10, 8), Gate(Kind::RedGate, 2, 10, 2), Gate(Kind::Multiply, 2, 14, 3)}, -0.05f, 0.6f, 24,
       true},
      {"a blue gate that leads into an unbreakable wall is refused", 0, 10, 0.8f, 0.1f,
       {Gate(Kind::BlueGate, -2, 10, 5), Gate(Kind::RedGate, 2, 10, 1), Wall(-3.3f, 0.0f, 20, 20)}, -0.05f, 1.1f, 9,
       true},
      {"a large crowd halves at a divider rather than lose 60", 2, 100, 1.2f, 0.5f,
       {Gate(Kind::Divide, -2, 10, 2), Gate(Kind::RedGate, 2, 10, 60)}, -3.3f, -0.5f, 50, true},
      {"a small crowd loses 5 rather than halve", -2, 40, 1.2f, 0.5f,
       {Gate(Kind::Divide, -2, 10, 2), Gate(Kind::RedGate, 2, 10, 5)}, 0.5f, 3.3f, 35, true},
      {"a narrow crowd slips between two red gates", -2, 5, 0.54f, 0.5f,
       {Gate(Kind::RedGate, -2, 10, 3), Gate(Kind::RedGate, 2, 10, 5)}, -0.3f, 0.3f, 5, true},
      {"a wide crowd cannot, and takes the smaller red gate", 0, 40, 1.69f, 0.5f,
       {Gate(Kind::RedGate, -2, 10, 3), Gate(Kind::RedGate, 2, 10, 5)}, -3.3f, -0.9f, 37, true},
      {"gems are worth a step aside", 0, 5, 0.54f, 0.5f, {{Kind::Gem, 1.5f, 2.5f, 8, 1}}, 1.0f, 3.0f, 5, true},
      {"a wall of the crowd's own size leaves none, who run on to a blue gate", 0, 5, 0.54f, 0.5f,
       {Wall(-3.3f, 3.3f, 10, 5), Gate(Kind::BlueGate, -2, 20, 12), Gate(Kind::RedGate, 2, 20, 1)}, -3.3f, 3.3f, 12,
       true},
      {"the latest loss is chosen when every path is lost", -2, 3, 0.54f, 0.5f,
       {Gate(Kind::RedGate, -2, 10, 3), Wall(-3.3f, 3.3f, 20, 9)}, -0.1f, 3.3f, 0, false},
  };
  for (const PlanCase& c : cases) {
    app::PlanInput in;
    in.crowdX = c.crowdX;
    in.crowdZ = 0;
    in.laneMin = -kLane;
    in.laneMax = kLane;
    in.soldiers = c.soldiers;
    in.reach.assign(1001, c.reach);
    in.shiftPerZ = c.shiftPerZ;
    in.ahead = c.ahead;
    const app::Plan plan = app::PlanBestPath(in);
    EXPECT_GE(plan.targetX, c.lo) << c.name;
    EXPECT_LE(plan.targetX, c.hi) << c.name;
    EXPECT_EQ(plan.survives, c.survives) << c.name;
    if (c.survives) {
      EXPECT_EQ(plan.soldiers, c.soldiersAfter) << c.name;
    }
  }
}

TEST(AutoplayTest, BestPlayCountsOnlyTouchesTheNarrowestCrowdMakesToo) {
  // Between a x2 and a +12 gate the wide formation would take both (52), but the outer soldiers
  // may miss; the x2 alone (40) is sure, and keeps enough for the wall after it.
  app::PlanInput in;
  in.crowdX = -2;
  in.laneMin = -3.3f;
  in.laneMax = 3.3f;
  in.soldiers = 20;
  for (int n = 0; n <= 100; ++n) in.reach.push_back(n == 0 ? 0.6f : 1.3f);
  in.ahead = {{Kind::Multiply, -3.15f, -0.75f, 20, 2}, {Kind::BlueGate, 0.75f, 3.15f, 20, 12}, Wall(-3.3f, 0.0f, 38, 35)};
  const app::Plan plan = app::PlanBestPath(in);
  EXPECT_TRUE(plan.survives);
  EXPECT_LT(plan.targetX, -0.75f);
  EXPECT_EQ(plan.soldiers, 40);
}

TEST(AutoplayTest, BestPlayReadsTheFormationWidthForTheCountItWillHave) {
  // 5 soldiers fit between the red gates; after a blue gate of 35 the crowd of 40 no longer does
  // and must take the smaller one.
  app::PlanInput in;
  in.crowdX = 0;
  in.laneMin = -3.3f;
  in.laneMax = 3.3f;
  in.soldiers = 5;
  for (int n = 0; n <= 100; ++n) in.reach.push_back(n < 20 ? 0.54f : 1.69f);
  in.shiftPerZ = 1;
  in.ahead = {{Kind::BlueGate, -0.5f, 0.5f, 5, 35}, Gate(Kind::RedGate, -2, 15, 3), Gate(Kind::RedGate, 2, 15, 5)};
  const app::Plan plan = app::PlanBestPath(in);
  ASSERT_EQ(plan.path.size(), 2u);
  EXPECT_TRUE(plan.survives);
  EXPECT_EQ(plan.soldiers, 37);
  EXPECT_LT(plan.path[1], -0.5f);
}

// As a person would, the bot waits for the level change's cover to fade before it presses start
// (a press on the cover would reach nothing).
TEST(AutoplayTest, TheBotPressesStartOnlyOnceTheCoverOverTheLevelHasFaded) {
  testing_support::TempData save;
  testing_support::EventRecorder events;
  std::unique_ptr<eng::Engine> engine = testing_support::MakeEngine(testing_support::GameDataDir(), save.Dir());
  engine->SetCompliance(std::make_unique<eng::RecordingComplianceService>());
  engine->LoadSceneInPlace(1);
  app::Autoplay bot(*engine, AutoplayMode::Win, true);
  double loaded = -1, started = -1;
  for (int i = 0; i < 1200 && started < 0; ++i) {
    bot.Run();
    testing_support::StepFrames(*engine, 1);
    if (loaded < 0 && events.Count("SceneController.OnSceneLoaded") > 0) loaded = engine->Time();
    if (events.Count("LevelManager.OnLevelStart") > 0) started = engine->Time();
  }
  ASSERT_GT(loaded, 0);
  ASSERT_GT(started, 0);
  EXPECT_GE(started - loaded, 0.35) << "pressed through the cover";
  EXPECT_LT(started - loaded, 1.0) << "kept waiting after the cover had gone";
}

TEST(AutoplayTest, AHeadlessRunUntilTheStagesEndStopsInTheFrameAfterIt) {
  testing_support::TempData save;
  app::HeadlessOptions options;
  options.dataDir = testing_support::GameDataDir();
  options.saveDir = save.Dir();
  options.seconds = 80;
  options.trace = true;
  options.autoplay = AutoplayMode::Win;
  options.untilStageEnd = true;
  testing::internal::CaptureStdout();
  const int code = app::RunHeadless(options);
  std::istringstream out(testing::internal::GetCapturedStdout());
  EXPECT_EQ(code, 0);
  long endFrame = -1, lastFrame = -1;
  for (std::string line; std::getline(out, line);) {
    const nlohmann::json rec = nlohmann::json::parse(line, nullptr, false);
    if (!rec.is_object() || !rec.contains("frame")) continue;
    lastFrame = rec["frame"].get<long>();
    const std::string event = rec.value("event", "");
    if (endFrame < 0 && (event == "GameManager.OnStageSuccess" || event == "GameManager.OnStageFail")) endFrame = lastFrame;
  }
  ASSERT_GT(endFrame, 0) << "the stage never ended";
  EXPECT_EQ(lastFrame, endFrame + 1);
}

}  // namespace
