// The start of the game over the real data folder: the consent screen, the press of its controls
// through the pointer, the boot scene with its compliance requests and the first level.
#include <gtest/gtest.h>

#include "game/core/ConstantData.h"
#include "game/core/InitManager.h"
#include "game/core/PlayerPrefKeys.h"
#include "platform/render/DrawList.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Preferences.h"
#include "platform/ui/Canvas.h"
#include "support/GameFixture.h"

using namespace testing_support;

namespace {

class BootTest : public ::testing::Test {
 protected:
  void Boot(const std::vector<std::pair<std::string, int>>& prefs = {}) {
    engine.reset();  // an earlier run quits before the next one starts
    engine = MakeEngine(GameDataDir(), save.Dir());
    auto service = std::make_unique<eng::RecordingComplianceService>();
    compliance = service.get();
    engine->SetCompliance(std::move(service));
    for (const auto& [key, value] : prefs) engine->Prefs().SetInt(key, value);
    engine->LoadSceneInPlace(0);
    Frames(2);
  }
  void Frames(int n) { StepFrames(*engine, n); }
  void Seconds(double s) { Frames(FramesIn(s)); }
  eng::Entity* Find(const std::string& path) const { return FindLoaded(*engine, path); }
  // Presses and releases the control at `path` through the pointer, as a finger would.
  void Tap(const std::string& path) {
    eng::Entity* entity = Find(path);
    ASSERT_NE(entity, nullptr) << path;
    const eng::Vec2 at = entity->Get<eng::RectArea>()->ScreenCenter(engine->ScreenSize());
    engine->Pointer().PushDown(at);
    Frames(1);
    engine->Pointer().PushUp(at);
    Frames(1);
  }
  bool Active(const std::string& path) {
    eng::Entity* entity = Find(path);
    return entity && entity->ActiveInHierarchy();
  }
  std::vector<std::string> SceneNames() const { return LoadedSceneNames(*engine); }

  TempData save;
  eng::LogCapture log;
  EventRecorder events;
  std::unique_ptr<eng::Engine> engine;
  eng::RecordingComplianceService* compliance = nullptr;
};

TEST_F(BootTest, TheConsentScreenShowsTheAgreementAndWaitsForTheFinger) {
  Boot();
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Consent"});
  EXPECT_TRUE(Active("/Canvas/AgreeForm"));
  EXPECT_FALSE(Active("/Canvas/SplashForm"));
  EXPECT_EQ(Find("/Canvas/AgreeForm/Content")->Get<eng::Label>()->text, game::ConstantData::AgreeString);
  Seconds(10);
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Consent"});
  EXPECT_TRUE(compliance->Requests().empty());
}

TEST_F(BootTest, RefusingLeavesTheFormOnScreen) {
  Boot();
  Tap("/Canvas/AgreeForm/RefuseButton");
  Seconds(5);
  EXPECT_TRUE(Active("/Canvas/AgreeForm"));
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Consent"});
}

TEST_F(BootTest, AgreeingShowsTheSplashThenBootsIntoTheLastLevel) {
  Boot();
  Tap("/Canvas/AgreeForm/AgreeButton");
  EXPECT_FALSE(Active("/Canvas/AgreeForm"));
  EXPECT_TRUE(Active("/Canvas/SplashForm"));
  const double agreed = engine->Time();

  Seconds(2.9);
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Consent"});
  Seconds(0.2);
  ASSERT_NE(engine->LoadedSceneByName("Boot"), nullptr);
  EXPECT_EQ(engine->LoadedSceneByName("Consent"), nullptr);
  EXPECT_NEAR(engine->Time() - agreed, 3.0, 0.2);
  Frames(2);
  EXPECT_EQ(engine->TargetFrameRate(), 60);
  EXPECT_EQ(compliance->Requests(), (std::vector<eng::ServiceRequest>{{"ShowLoadingPanel", false},
                                                                      {"EnableLogCanvas", false}}));

  Seconds(6);
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Boot", "UI", "Level1"}));
  EXPECT_EQ(engine->ActiveScene()->Name(), "Level1");
  // The boot sequence removes itself once it has handed over to the level flow.
  EXPECT_TRUE(engine->FindAllOfType<game::InitManager>().empty());
  const auto* info = events.First("SceneController.OnSceneInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->args.dump(), R"({"scene":"Level1","loaded":true})");
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

// From the press on agree until the first level has loaded, every frame shows one and the same
// splash (its picture over the whole screen, fully opaque, with the game's name): the consent
// scene's, the boot scene's while the interface loads, then the interface's loading cover.
TEST_F(BootTest, EveryFrameFromTheAgreementToTheFirstLevelShowsTheOneSplash) {
  Boot();
  Tap("/Canvas/AgreeForm/AgreeButton");
  const eng::Vec2 screen = engine->ScreenSize();
  eng::DrawList list;
  int frames = 0;
  for (; frames < 900 && events.Count("SceneController.OnSceneLoaded") == 0; ++frames) {
    eng::BuildCanvasDraw(*engine, screen, list);
    bool covered = false, named = false;
    for (const eng::CanvasItem& item : list.canvas) {
      if (item.kind == eng::CanvasItem::Kind::Image && item.sprite == "splash" && item.color.a > 0.99f &&
          item.min.x <= 0 && item.min.y <= 0 && item.min.x + item.size.x >= screen.x &&
          item.min.y + item.size.y >= screen.y)
        covered = true;
      if (covered && item.kind == eng::CanvasItem::Kind::Text && item.color.a > 0.99f) named |= item.text == "小兵快跑";
    }
    ASSERT_TRUE(covered) << "frame " << frames << " after the agreement, scenes " << ::testing::PrintToString(SceneNames());
    ASSERT_TRUE(named) << "frame " << frames;
    list.canvas.clear();
    Frames(1);
  }
  EXPECT_GT(frames, 300);  // the splash, the boot scene and the wait for the level were all walked
  EXPECT_EQ(events.Count("SceneController.OnSceneLoaded"), 1);
}

TEST_F(BootTest, TheStoredLevelPicksTheFirstLevelScene) {
  const std::vector<std::pair<int, std::string>> cases = {{0, "Level1"}, {2, "Level3"}, {7, "Level8"}, {1000, "Level1"}, {-3, "Level1"}};
  for (const auto& [stored, scene] : cases) {
    Boot({{game::PlayerPrefKeys::LastLevel, stored}});
    Tap("/Canvas/AgreeForm/AgreeButton");
    Seconds(9);
    EXPECT_NE(engine->LoadedSceneByName(scene), nullptr) << "LastLevel " << stored;
    EXPECT_EQ(engine->ActiveScene()->Name(), scene) << "LastLevel " << stored;
  }
}

TEST_F(BootTest, TheConsentScreenComesBackAtEveryStart) {
  Boot();
  Tap("/Canvas/AgreeForm/AgreeButton");
  Seconds(9);
  engine->Quit();
  Boot();
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Consent"});
  EXPECT_TRUE(Active("/Canvas/AgreeForm"));
}

}  // namespace
