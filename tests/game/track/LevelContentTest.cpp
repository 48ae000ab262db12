// The track in the real level scenes: each level builds without an error line, places its gates
// with labels in their own ranges and its walls in its own scene, and has one portal pair, a finish
// line, a boss with its health bar and attack events, the confetti and a navigation mesh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/track/Boss.h"
#include "game/track/Gate.h"
#include "game/track/Portal.h"
#include "game/track/Wall.h"
#include "platform/animator/Animator.h"
#include "platform/data/DataFile.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace track_test {
namespace {

// Loads one level per test instance into an engine running on the game's own data and inspects
// what the scene contains after a few frames. The parameter is the scene's name; ListedLevels
// supplies it while GoogleTest registers the tests, so a broken level fails under its own
// instance. The log capture is a fixture member and so exists before the test body makes the
// engine, which lets it hear errors from the load itself.
class LevelContentTest : public ::testing::TestWithParam<std::string> {
 protected:
  eng::LogCapture log;
};

TEST_P(LevelContentTest, TheLevelHoldsEveryEncounterOfTheTrack) {
  auto engine = testing_support::MakeEngine(testing_support::GameDataDir());
  engine->LoadSceneAdditive(GetParam());
  testing_support::StepFrames(*engine, 4);
  eng::Scene* level = engine->LoadedSceneByName(GetParam());
  // Stops here on a failed load, because the level is dereferenced for the polygon count at the
  // end.
  ASSERT_NE(level, nullptr);
  // The streamed front() is evaluated only when the expectation fails, so it never runs on an
  // empty list.
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
  const auto gates = engine->FindAllOfType<game::Gate>();
  int numbered = 0;
  for (game::Gate* g : gates) {
    EXPECT_EQ(g->GetEntity().GetScene(), level);
    // Leaves before the label is parsed: std::stoi throws on text with no number in it.
    if (g->Type() == game::Gate::GateType::Weapon) continue;
    ++numbered;
    const std::string text = g->GateText()->text;
    // Drops the operator sign, so "+12" gives 12 and "-7" gives 7. The gate's amount is therefore
    // a positive magnitude even on a red gate.
    const int n = std::stoi(text.substr(1));
    EXPECT_EQ(n, g->AmountToOperate()) << text;
    switch (g->Type()) {
      case game::Gate::GateType::Blue:
      case game::Gate::GateType::Red: {
        const auto [lo, hi] = g->AmountRange(g->Type());
        EXPECT_TRUE(text[0] == (g->Type() == game::Gate::GateType::Blue ? '+' : '-') && n >= lo && n <= hi) << text;
        break;
      }
      // A factor or divisor of 1 would leave the crowd unchanged, so 2 is the smallest accepted.
      case game::Gate::GateType::Multiply: EXPECT_TRUE(text[0] == 'x' && n >= 2) << text; break;
      case game::Gate::GateType::Divide: EXPECT_TRUE(text[0] == '/' && n >= 2) << text; break;
      case game::Gate::GateType::Weapon: break;
    }
  }
  EXPECT_GE(numbered, 3);
  const auto walls = engine->FindAllOfType<game::Wall>();  // bonus levels have none
  for (game::Wall* w : walls) {
    EXPECT_EQ(w->GetEntity().GetScene(), level);
    EXPECT_EQ(w->HpText()->text, std::to_string(w->wallHp));
    EXPECT_TRUE(w->pieceObject) << w->GetEntity().Path();
  }
  EXPECT_NE(engine->FindFirstOfType<game::LeftPortal>(), nullptr);
  EXPECT_NE(engine->FindFirstOfType<game::RightPortal>(), nullptr);
  EXPECT_NE(engine->FindFirstOfType<game::PortalActivator>(), nullptr);
  EXPECT_NE(engine->FindFirstOfType<game::Finishline>(), nullptr);
  EXPECT_NE(engine->FindFirstOfType<game::EndGameConfettiController>(), nullptr);
  game::BossCharacter* boss = engine->FindFirstOfType<game::BossCharacter>();
  ASSERT_NE(boss, nullptr);
  EXPECT_GE(boss->health, 50) << "a boss that falls before it can smash anyone";
  ASSERT_TRUE(boss->healthBar);
  EXPECT_TRUE(boss->healthBar->filled);
  eng::Animator* animator = boss->GetEntity().Get<eng::Animator>();
  ASSERT_TRUE(animator && animator->controller);
  int events = 0;
  // Each matching event adds 1 across all states of the controller, so an event repeated in a
  // second state would make 3 and fail.
  for (const auto& state : animator->controller->states)
    for (const auto& e : state.events) events += e.operation == "SetRotationNextSoldier" || e.operation == "ExplodeSoldiers";
  EXPECT_EQ(events, 2);
  EXPECT_GT(engine->GetModule<eng::NavModule>().PolygonCount(*level), 0);
}

// Every level the game's level list names.
std::vector<std::string> ListedLevels() {
  // Runs outside any test and cannot assert, so an unreadable list becomes a scene name that fails
  // to load; an empty vector would generate no level instances.
  std::vector<std::string> names;
  const eng::ParsedFile list = eng::ReadJsonFile(testing_support::GameDataDir() / "assets" / "LevelData.json", "LevelData.json");
  if (list.error.empty() && list.doc.contains("Levels"))
    for (const auto& level : list.doc["Levels"]) names.push_back(level.value("LoadLevelID", std::string()));
  if (names.empty()) names.push_back("the level list cannot be read");  // fails the test below
  return names;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelContentTest, ::testing::ValuesIn(ListedLevels()));

}  // namespace
}  // namespace track_test
