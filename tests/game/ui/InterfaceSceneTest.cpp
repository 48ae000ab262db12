// The interface screens of the real UI scene driven through a whole start-up and level: covers,
// main menu with its level bar and interstitial, tutorial hand, start control, end screens with
// their controls and the transition to the next or the same level, and the gem flight to the
// counter, and the shop screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/EventManager.h"
#include "game/core/LevelManager.h"
#include "game/core/SceneController.h"
#include "game/core/PlayerPrefKeys.h"
#include "game/core/Vibration.h"
#include "game/audio/SoundMagr.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopManager.h"
#include "game/ui/LevelPanel.h"
#include "platform/render/Camera.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Haptics.h"
#include "platform/services/Preferences.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "support/GameFixture.h"

using namespace testing_support;

namespace {

constexpr const char* kMain = "/UICanvas/MainPanel";
constexpr const char* kTutorial = "/UICanvas/TutorialPanel";
constexpr const char* kLoading = "/UICanvas/InitializePanel";
constexpr const char* kBlock = "/UICanvas/BlockInputPanel";
constexpr const char* kLevel = "/UICanvas/LevelPanel";

class InterfaceSceneTest : public ::testing::Test {
 protected:
  // Boot scene straight away (the consent screen has its own tests), then up to the first
  // completed level-scene load.
  void Boot(const std::vector<std::pair<std::string, int>>& prefs = {}, bool waitForTheFade = true) {
    events.raised.clear();
    engine = MakeEngine(GameDataDir(), save.Dir());
    auto service = std::make_unique<eng::RecordingComplianceService>();
    compliance = service.get();
    engine->SetCompliance(std::move(service));
    for (const auto& [key, value] : prefs) engine->Prefs().SetInt(key, value);
    engine->LoadSceneInPlace(1);
    for (int i = 0; i < 600 && events.Count("SceneController.OnSceneLoaded") == 0; ++i) Frames(1);
    ASSERT_EQ(events.Count("SceneController.OnSceneLoaded"), 1);
    if (waitForTheFade) Seconds(0.4);  // the transition cover fades out before the finger reaches the menu
  }
  void Frames(int n) { StepFrames(*engine, n); }
  void Seconds(double s) { Frames(FramesIn(s)); }
  // The level's own gems out of the running crowd's way, so only a test's own flights count.
  void HideLevelGems() {
    if (eng::Scene* level = engine->ActiveScene())
      if (eng::Entity* gems = level->Find("/Gems")) gems->SetActiveSelf(false);
  }
  eng::Entity* Find(const std::string& path) const { return FindLoaded(*engine, path); }
  void Tap(const std::string& path) {
    eng::Entity* entity = Find(path);
    ASSERT_NE(entity, nullptr) << path;
    const eng::Vec2 at = entity->Get<eng::RectArea>()->ScreenCenter(engine->ScreenSize());
    engine->Pointer().PushDown(at);
    Frames(1);
    engine->Pointer().PushUp(at);
    Frames(1);
  }
  float Alpha(const std::string& path) { return Find(path)->Get<eng::CanvasGroup>()->alpha; }
  bool Active(const std::string& path) {
    eng::Entity* e = Find(path);
    return e && e->ActiveInHierarchy();
  }
  std::string Text(const std::string& path) { return Find(path)->Get<eng::Label>()->text; }
  int Requests(const std::string& name) {
    int n = 0;
    for (const auto& r : compliance->Requests()) n += r.name == name;
    return n;
  }
  // The bar's marks as "c" (current), "p" (passed) or "-" (off), with their numbers.
  std::string Bar() {
    std::string out;
    for (int i = 1; i <= 5; ++i) {
      const std::string unit = std::string(kMain) + "/LevelBar/Unit" + std::to_string(i);
      const bool current = Find(unit + "/Active")->Get<eng::RawImage>()->Enabled();
      const bool passed = Find(unit + "/Past")->Get<eng::RawImage>()->Enabled();
      out += (current ? "c" : passed ? "p" : "-") + Text(unit + "/Number") + " ";
    }
    return out;
  }
  game::GameManager* Game() { return game::GameManager::Instance(); }

  TempData save;
  eng::LogCapture log;
  EventRecorder events;
  std::unique_ptr<eng::Engine> engine;
  eng::RecordingComplianceService* compliance = nullptr;
};

TEST_F(InterfaceSceneTest, TheFirstLoadHidesTheLoadingCoverAndShowsTheMenuWithOneInterstitial) {
  Boot();
  EXPECT_EQ(Alpha(kLoading), 0);
  EXPECT_EQ(Alpha(kMain), 1);
  EXPECT_EQ(Alpha(kTutorial), 1);
  EXPECT_EQ(Alpha(kBlock), 0);
  EXPECT_EQ(Requests("ShowInterstitial"), 1);
  EXPECT_EQ(Text(std::string(kLevel) + "/InGamePanel/Level/Text"), "关卡 1");
  EXPECT_EQ(Text(std::string(kLevel) + "/InGamePanel/GemCounter/Value"), "0");
  EXPECT_EQ(Text(std::string(kMain) + "/GemTotal/Value"), "0");
  EXPECT_EQ(Bar(), "c1 -2 -3 -4 -5 ");
  EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

// The cover over a level change takes the finger until it has faded out: a press on start at the
// moment the level has loaded starts nothing, one after the fade starts the level.
TEST_F(InterfaceSceneTest, TheMenuTakesTheFingerOnlyOnceTheTransitionCoverHasFadedOut) {
  Boot({}, false);
  const std::string cover = std::string(kLevel) + "/TransitionImage";
  EXPECT_GT(Alpha(cover), 0.5f);
  Tap(std::string(kMain) + "/Start");
  EXPECT_EQ(events.Count("LevelManager.OnLevelStart"), 0);
  Seconds(0.4);
  EXPECT_EQ(Alpha(cover), 0);
  Tap(std::string(kMain) + "/Start");
  EXPECT_EQ(events.Count("LevelManager.OnLevelStart"), 1);
  // The next level change covers the view again from the press on the win screen's control.
  Game()->CompleteStage(true);
  Seconds(2);
  Tap(std::string(kLevel) + "/WinPanel/Card/Button");
  EXPECT_TRUE(Find(cover)->Get<eng::CanvasGroup>()->blocksRaycasts);
}

TEST_F(InterfaceSceneTest, TheLevelBarFollowsTheStoredLevelNumber) {
  const std::vector<std::pair<int, std::string>> cases = {
      {2, "p1 c2 -3 -4 -5 "}, {3, "p1 p2 c3 -4 -5 "}, {7, "p5 p6 c7 -8 -9 "},
      {2147483647, "p2147483645 p2147483646 c2147483647 -2147483648 -2147483649 "}};
  for (const auto& [stored, bar] : cases) {
    engine.reset();
    Boot({{game::PlayerPrefKeys::FakeLevel, stored}});
    EXPECT_EQ(Bar(), bar) << stored;
  }
}

TEST_F(InterfaceSceneTest, TheStartControlStartsTheLevelOnceAndSwapsTheMenuForTheInGameScreen) {
  Boot();
  eng::Entity* hand = Find(std::string(kTutorial) + "/Track/Hand");
  Seconds(0.5);
  const float swungX = hand->GetTransform().LocalPosition().x;
  EXPECT_LT(swungX, 195);  // swinging towards -195
  Tap(std::string(kMain) + "/Start");
  EXPECT_EQ(log.Infos(), std::vector<std::string>{"点击开始"});
  EXPECT_EQ(events.Count("LevelManager.OnLevelStart"), 1);
  EXPECT_EQ(Alpha(kMain), 0);
  EXPECT_EQ(Alpha(kTutorial), 0);
  EXPECT_TRUE(Active(std::string(kLevel) + "/InGamePanel"));
  const float stoppedX = hand->GetTransform().LocalPosition().x;
  Seconds(0.5);
  EXPECT_EQ(hand->GetTransform().LocalPosition().x, stoppedX);  // the hand stays where it was
  // A second completed load puts the hand back to its start and runs one swing only.
  game::SceneController::Instance()->OnSceneLoaded.Raise();
  EXPECT_EQ(hand->GetTransform().LocalPosition().x, 195);
  EXPECT_EQ(eng::Tweens(*engine).AliveCountOf(*hand), 1);
  game::LevelManager::Instance()->OnLevelStart.Raise();
  EXPECT_EQ(eng::Tweens(*engine).AliveCountOf(*hand), 0);
  // The hidden menu lets the finger through: a second tap on the start control does nothing.
  const int starts = events.Count("LevelManager.OnLevelStart");
  Tap(std::string(kMain) + "/Start");
  EXPECT_EQ(events.Count("LevelManager.OnLevelStart"), starts);
}

TEST_F(InterfaceSceneTest, AWonStageOpensTheWinScreenAndItsControlLoadsTheNextLevel) {
  Boot();
  Tap(std::string(kMain) + "/Start");
  Game()->CompleteStage(true);
  EXPECT_EQ(Alpha(kBlock), 1);
  EXPECT_FALSE(Active(std::string(kLevel) + "/InGamePanel"));
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::FakeLevel, 1), 2);
  Seconds(1.15);  // the win card waits for the kill to be seen
  EXPECT_FALSE(Active(std::string(kLevel) + "/WinPanel"));
  Seconds(0.1);
  EXPECT_TRUE(Active(std::string(kLevel) + "/WinPanel"));
  Seconds(0.8);
  EXPECT_EQ(Text(std::string(kLevel) + "/InGamePanel/Level/Text"), "关卡 1");  // until the next load
  Tap(std::string(kLevel) + "/WinPanel/Card/Button");
  EXPECT_FALSE(Active(std::string(kLevel) + "/WinPanel"));
  Seconds(0.95);
  EXPECT_EQ(events.Count("LevelManager.OnLevelFinish"), 0);
  Seconds(0.1);
  EXPECT_EQ(events.Count("LevelManager.OnLevelFinish"), 1);
  for (int i = 0; i < 600 && events.Count("SceneController.OnSceneLoaded") < 2; ++i) Frames(1);
  EXPECT_EQ(events.Count("SceneController.OnSceneLoaded"), 2);
  EXPECT_EQ(engine->ActiveScene()->Name(), "Level2");
  EXPECT_EQ(Alpha(kBlock), 0);
  EXPECT_EQ(Alpha(kMain), 1);
  EXPECT_EQ(Requests("ShowInterstitial"), 2);
  EXPECT_EQ(Text(std::string(kLevel) + "/InGamePanel/Level/Text"), "关卡 2");
  EXPECT_EQ(Bar(), "p1 c2 -3 -4 -5 ");
}

TEST_F(InterfaceSceneTest, ALostStageOpensTheLoseScreenAndRetryReloadsTheSameLevelUnderTheSameNumber) {
  Boot();
  Tap(std::string(kMain) + "/Start");
  Game()->CompleteStage(false);
  EXPECT_EQ(Alpha(kBlock), 1);
  Seconds(0.6);
  EXPECT_TRUE(Active(std::string(kLevel) + "/LosePanel"));
  EXPECT_FALSE(Active(std::string(kLevel) + "/WinPanel"));
  Seconds(0.7);
  Tap(std::string(kLevel) + "/LosePanel/Card/Button");
  for (int i = 0; i < 600 && events.Count("SceneController.OnSceneLoaded") < 2; ++i) Frames(1);
  EXPECT_EQ(engine->ActiveScene()->Name(), "Level1");
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::FakeLevel, 1), 1);
  EXPECT_EQ(Text(std::string(kLevel) + "/InGamePanel/Level/Text"), "关卡 1");
  EXPECT_EQ(Requests("ShowInterstitial"), 2);
}

TEST_F(InterfaceSceneTest, TheBlockCoverLetsTheEndScreenControlThroughAndCoversTheRest) {
  Boot();
  Tap(std::string(kMain) + "/Start");
  Game()->CompleteStage(true);
  Seconds(1.3);
  const eng::Vec2 screen = engine->ScreenSize();
  eng::Entity* next = Find(std::string(kLevel) + "/WinPanel/Card/Button");
  EXPECT_EQ(eng::ControlAt(*engine, next->Get<eng::RectArea>()->ScreenCenter(screen)), next->Get<eng::Control>());
  // The loading cover is drawn last.
  std::vector<std::string> order;
  eng::ForEachInDrawOrder(*Find("/UICanvas")->Get<eng::Canvas>(), [&](const eng::Entity& e) {
    if (e.Parent() && e.Parent()->Name() == "UICanvas") order.push_back(e.Name());
  });
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back(), "InitializePanel");
}

TEST_F(InterfaceSceneTest, TheMenuControlsReachTheServiceAndTheRewardScreens) {
  Boot();
  Tap(std::string(kMain) + "/Privacy");
  Tap(std::string(kMain) + "/Service");
  EXPECT_EQ(Requests("OpenPrivacyPolicy"), 1);
  EXPECT_EQ(Requests("OpenCustomerService"), 1);
  Tap(std::string(kMain) + "/Boxes");
  EXPECT_TRUE(Active("/UICanvas/ChooseBoxForm"));
  EXPECT_EQ(Requests("ShowInterstitial"), 2);  // the box screen asks for one as it opens
  Tap("/UICanvas/ChooseBoxForm/Card/Grid/Box1");
  EXPECT_EQ(log.Infos(), (std::vector<std::string>{"箱子点击：1", "直接加体力"}));
  EXPECT_FALSE(Active("/UICanvas/ChooseBoxForm/Card/Grid/Box1/Closed"));
  Seconds(5);
  Tap("/UICanvas/ChooseBoxForm/Card/Close");
  EXPECT_FALSE(Active("/UICanvas/ChooseBoxForm"));
  Tap(std::string(kMain) + "/OpenBox");
  ASSERT_TRUE(Active("/UICanvas/OpenBoxForm"));
  // Taps as fast as a finger can (one frame down, one frame up): the bar drains a little between
  // them, so the eighth tap opens it.
  int taps = 0;
  while (Active("/UICanvas/OpenBoxForm") && taps < 20) {
    Tap("/UICanvas/OpenBoxForm/Card/Open");
    ++taps;
  }
  EXPECT_EQ(taps, 8);
  EXPECT_FALSE(Active("/UICanvas/OpenBoxForm"));
  EXPECT_EQ(log.Infos().back(), "弹出激励");
}

TEST_F(InterfaceSceneTest, AGemIconFliesFromTheGemToTheCounterAndCountsOnce) {
  Boot();
  Tap(std::string(kMain) + "/Start");
  HideLevelGems();
  eng::Camera* camera = eng::Camera::Main(*engine);
  ASSERT_NE(camera, nullptr);
  const eng::Vec3 gem = camera->GetTransform().Position() + camera->GetTransform().Forward() * 10;
  engine->Prefs().SetInt(game::PlayerPrefKeys::Coin, 5);  // the pickup stored the gem already
  int completed = 0;
  game::EventManager::OnGemCollected.Raise(gem, [&] { ++completed; });
  Frames(1);
  eng::Entity* counter = Find(std::string(kLevel) + "/InGamePanel/GemCounter/Icon");
  ASSERT_EQ(counter->Children().size(), 1u);
  eng::Entity* icon = counter->Children()[0].get();
  EXPECT_TRUE(icon->ActiveInHierarchy());
  // It starts over the gem's place on screen: the screen centre, where the camera looks.
  const eng::Vec2 start = icon->Get<eng::RectArea>()->ScreenCenter(engine->ScreenSize());
  EXPECT_NEAR(start.x, engine->ScreenSize().x / 2, 2);
  EXPECT_NEAR(start.y, engine->ScreenSize().y / 2, 2);
  EXPECT_EQ(Text(std::string(kLevel) + "/InGamePanel/GemCounter/Value"), "0");
  Seconds(0.7);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::Coin, 0), 5);
  EXPECT_EQ(Text(std::string(kLevel) + "/InGamePanel/GemCounter/Value"), "5");
  EXPECT_FALSE(icon->ActiveInHierarchy());  // back in the pool
  Game()->CompleteStage(true);
  EXPECT_EQ(Text(std::string(kLevel) + "/WinPanel/Card/Gems/Value"), "1");
}

TEST_F(InterfaceSceneTest, EachFlightGivesItsIconBackOnceAndAStoppedFlightCompletesNothing) {
  Boot();
  Tap(std::string(kMain) + "/Start");
  HideLevelGems();
  eng::Entity* counter = Find(std::string(kLevel) + "/InGamePanel/GemCounter/Icon");
  int completed = 0;
  for (int i = 0; i < 3; ++i) {
    engine->Prefs().SetInt(game::PlayerPrefKeys::Coin, i + 1);
    game::EventManager::OnGemCollected.Raise({0, 0, 10}, [&] { ++completed; });
    Frames(5);
  }
  ASSERT_EQ(counter->Children().size(), 3u);
  Seconds(0.7);
  EXPECT_EQ(completed, 3);
  EXPECT_EQ(Text(std::string(kLevel) + "/InGamePanel/GemCounter/Value"), "3");
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::Coin, 0), 3);
  // A new flight takes a given-back icon; nothing left over from the earlier flights takes it away.
  game::EventManager::OnGemCollected.Raise({0, 0, 10}, [&] { ++completed; });
  Frames(1);
  ASSERT_EQ(counter->Children().size(), 1u);
  eng::Entity* icon = counter->Children()[0].get();
  Seconds(0.3);
  EXPECT_TRUE(icon->ActiveInHierarchy());
  eng::Tweens(*engine).KillTweensOf(*icon);  // stopped early
  EXPECT_FALSE(icon->ActiveInHierarchy());
  Seconds(1);
  EXPECT_EQ(completed, 3);
}

}  // namespace

namespace {

TEST_F(InterfaceSceneTest, TheShopScreenShowsARowPerItemAndBuyingTakesTheGemsAndMarksIt) {
  Boot({{game::PlayerPrefKeys::Coin, 350}});
  Tap(std::string(kMain) + "/Shop");
  const std::string list = "/UICanvas/ShopForm/Card/List";
  ASSERT_TRUE(Active(list));
  const std::vector<std::pair<std::string, std::string>> rows = {{"Sword", "80"}, {"Axe", "200"}, {"Helmet", "400"}};
  for (const auto& [name, price] : rows) {
    const std::string row = list + "/ShopItem" + name;
    ASSERT_TRUE(Active(row)) << name;
    EXPECT_EQ(Text(row + "/Name"), name);
    EXPECT_EQ(Text(row + "/Price/Value"), price);
    EXPECT_TRUE(Active(row + "/Buy"));
    EXPECT_FALSE(Active(row + "/Bought"));
  }
  EXPECT_EQ(Text("/UICanvas/ShopForm/Card/Gems/Value"), "350");
  auto takesPresses = [&](const std::string& name) { return Find(list + "/ShopItem" + name + "/Buy")->Get<eng::Control>()->interactable; };
  EXPECT_TRUE(takesPresses("Sword") && takesPresses("Axe"));
  EXPECT_FALSE(takesPresses("Helmet")) << "400 gems are more than 350";
  Tap(list + "/ShopItemAxe/Buy");
  EXPECT_FALSE(Active(list + "/ShopItemAxe/Buy"));
  EXPECT_TRUE(Active(list + "/ShopItemAxe/Bought"));
  EXPECT_TRUE(Active(list + "/ShopItemSword/Buy"));
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::Coin, 0), 150);
  EXPECT_EQ(Text("/UICanvas/ShopForm/Card/Gems/Value"), "150");
  EXPECT_TRUE(takesPresses("Sword"));
  Find(list + "/ShopItemHelmet")->Get<game::ShopItem>()->OnItemBought();  // past the dimmed control
  EXPECT_TRUE(Active(list + "/ShopItemHelmet/Buy")) << "not bought with too few gems";
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::Coin, 0), 150);
  const std::filesystem::path file = save.Dir() / game::kItemFileRelativePath;
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<itemName>Axe</itemName>\n      <price>200</price>\n      <hasBought>true</hasBought>"),
            std::string::npos)
      << text;
  // Closing and opening again makes no second row.
  Tap("/UICanvas/ShopForm/Card/Close");
  Tap(std::string(kMain) + "/Shop");
  EXPECT_EQ(Find(list)->Children().size(), 3u);
  EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

TEST_F(InterfaceSceneTest, TheSettingsScreenSwitchesSoundOffAndOnAndStoresIt) {
  Boot({});
  Tap(std::string(kMain) + "/Settings");
  const std::string toggle = "/UICanvas/SettingsForm/Card/Sound/Toggle";
  ASSERT_TRUE(Active(toggle));
  EXPECT_EQ(Text(toggle + "/Text"), "开") << "sound is on until the player switches it off";
  Tap(toggle);
  EXPECT_EQ(Text(toggle + "/Text"), "关");
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::SoundStatus, 1), 0);
  EXPECT_FALSE(game::SoundMagr::SoundOn(*engine));
  Tap(toggle);
  EXPECT_EQ(Text(toggle + "/Text"), "开");
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::SoundStatus, 0), 1);
  Tap("/UICanvas/SettingsForm/Card/Close");
  EXPECT_FALSE(Active(toggle));
  EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

// A device that can vibrate, noting each pulse asked of it.
class FakeHaptics : public eng::Haptics {
 public:
  explicit FakeHaptics(std::vector<int>& pulses) : pulses_(pulses) {}
  bool Available() const override { return true; }
  void Vibrate(int milliseconds, float) override { pulses_.push_back(milliseconds); }

 private:
  std::vector<int>& pulses_;
};

TEST_F(InterfaceSceneTest, TheVibrationSettingIsOfferedOnlyWhereTheDeviceCanVibrateAndThePulsesHonourIt) {
  Boot({});
  const std::string toggle = "/UICanvas/SettingsForm/Card/Vibration/Toggle";
  // Headless: nothing to vibrate, so the setting shows as not available and a press changes nothing.
  Tap(std::string(kMain) + "/Settings");
  ASSERT_TRUE(Active(toggle));
  EXPECT_EQ(Text(toggle + "/Text"), "不可用");
  Tap(toggle);
  EXPECT_EQ(Text(toggle + "/Text"), "不可用");
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::VibrationStatus, -1), -1) << "nothing stored";
  Tap("/UICanvas/SettingsForm/Card/Close");

  std::vector<int> pulses;
  engine->SetHaptics(std::make_unique<FakeHaptics>(pulses));
  Tap(std::string(kMain) + "/Settings");
  EXPECT_EQ(Text(toggle + "/Text"), "开") << "on until the player switches it off";
  game::Vibration::Pulse(*engine, game::Buzz::Win);
  game::Vibration::Pulse(*engine, game::Buzz::WallBurst);  // right after another: dropped
  EXPECT_EQ(pulses, std::vector<int>{120});
  Tap(toggle);
  EXPECT_EQ(Text(toggle + "/Text"), "关");
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::VibrationStatus, 1), 0);
  Seconds(0.5);
  game::Vibration::Pulse(*engine, game::Buzz::Lose);
  EXPECT_EQ(pulses.size(), 1u) << "switched off";
  Tap(toggle);
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::VibrationStatus, 0), 1);
  Seconds(0.5);
  game::Vibration::Pulse(*engine, game::Buzz::WallBurst);
  EXPECT_EQ(pulses, (std::vector<int>{120, 40}));
  for (int ms : pulses) EXPECT_LE(ms, 200) << "short";
  EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

}  // namespace
