// The interface components on entities made in code: the panel base's checks and interstitial,
// the registry, the covers' guard, the level panel's transition and counters, the level bar with
// a short list, the tutorial hand, the reward screens, and the hover and rotation animations.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/PlayerPrefKeys.h"
#include "game/ui/CoinWorldToUIConverter.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/MainPanel.h"
#include "game/ui/RewardPanels.h"
#include "game/ui/UIPanelBase.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Preferences.h"
#include "platform/tween/Tween.h"
#include "support/GameFixture.h"

using namespace testing_support;

namespace {

// Fixture for interface components built on entities in code, with no scene loaded. It starts the
// engine and gives it a recording compliance service, so a test can tell what a component asked
// for by counting requests. The fixtures further down derive from it and add their own screen on
// top, so their SetUp has to run this one before they touch the engine.
class PanelTest : public EngineTest {
 protected:
  void SetUp() override {
    Start();
    auto service = std::make_unique<eng::RecordingComplianceService>();
    // The raw pointer is taken before the move, because the engine owns the service afterwards. It
    // is good only as long as the engine keeps this service.
    compliance = service.get();
    engine->SetCompliance(std::move(service));
  }
  // An entity with a canvas group and a layout element (each optional) and a component T.
  template <class T>
  T* MakePanel(const std::string& name, bool group = true, bool layout = true, eng::Entity* parent = nullptr) {
    eng::Entity* e = engine->CreateEntity(name, parent);
    e->AddComponent<eng::RectArea>();
    if (group) e->AddComponent<eng::CanvasGroup>();
    if (layout) e->AddComponent<eng::LayoutElement>();
    // The component under test goes on last, so the parts it depends on are already beside it on
    // the entity. Passing false for one of them is how a test gets a panel with that part missing.
    return e->AddComponent<T>();
  }
  // The total runs from SetUp on and is not reset between steps. A test that checks several panels
  // takes the number before and compares the difference.
  int Requests(const std::string& name) const {
    int n = 0;
    for (const auto& r : compliance->Requests()) n += r.name == name;
    return n;
  }
  eng::Entity* Child(eng::Entity* parent, const std::string& name) { return engine->CreateEntity(name, parent); }
  // Exposes private operations for the reward screens' reward grants.
  void Call(eng::Component* c, const std::string& op, const eng::OpArg& arg = {}) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // after a missing operation.
    ASSERT_TRUE(c->CallOperation(op, arg)) << op;
  }

  eng::RecordingComplianceService* compliance = nullptr;
};

// The name decides who asks for the interstitial, and its case matters: "MainPanel" adds one
// request on showing, "mainpanel" adds none. The difference is checked again after hiding, which
// shows that hiding asks for nothing more.
TEST_F(PanelTest, ShowingAndHidingSetTheCanvasGroupAndOnlyTheMainPanelAsksForAnInterstitial) {
  struct Case {
    std::string name;
    int interstitials;
  };
  for (const Case& c : std::vector<Case>{{"MainPanel", 1}, {"mainpanel", 0}, {"Other", 0}}) {
    auto* panel = MakePanel<game::UIPanelBase>(c.name);
    const int before = Requests("ShowInterstitial");
    panel->ShowPanel();
    auto* group = panel->GetEntity().Get<eng::CanvasGroup>();
    EXPECT_EQ(group->alpha, 1);
    EXPECT_TRUE(group->blocksRaycasts && group->interactable);
    EXPECT_EQ(Requests("ShowInterstitial") - before, c.interstitials) << c.name;
    panel->HidePanel();
    EXPECT_EQ(group->alpha, 0);
    EXPECT_FALSE(group->blocksRaycasts || group->interactable);
    EXPECT_EQ(Requests("ShowInterstitial") - before, c.interstitials) << c.name;
  }
  EXPECT_TRUE(log.Errors().empty());
}

// A missing part costs one logged error, and the rest of the work is still done: without a layout
// element the group still goes to alpha 1. Errors are compared as a whole list, so the log is
// cleared between the two panels.
TEST_F(PanelTest, APanelWithoutItsPartsLogsAndChangesOnlyWhatItHas) {
  auto* noLayout = MakePanel<game::UIPanelBase>("NoLayout", true, false);
  noLayout->ShowPanel();
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"Layout Element is null"});
  EXPECT_EQ(noLayout->GetEntity().Get<eng::CanvasGroup>()->alpha, 1);
  log.Clear();
  auto* noGroup = MakePanel<game::UIPanelBase>("NoGroup", false, true);
  noGroup->HidePanel();
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"CanvasGroup is null"});
  // A group added later is found: a missing cache is looked up again.
  auto* group = noGroup->GetEntity().AddComponent<eng::CanvasGroup>();
  noGroup->HidePanel();
  EXPECT_EQ(group->alpha, 0);
}

// "x" is registered twice and gives the entry listed first. Identifiers are case sensitive, so "X"
// gives null, and a failed lookup writes nothing to the log.
TEST_F(PanelTest, TheRegistryFindsTheFirstEntryOfAnIdentifier) {
  auto* a = MakePanel<game::UIPanelBase>("A");
  auto* b = MakePanel<game::UIPanelBase>("B");
  auto* registry = engine->CreateEntity("Registry")->AddComponent<game::UISceneCanvasManager>();
  registry->panels = {{"x", a}, {"x", b}, {"y", b}};
  EXPECT_EQ(registry->GetPanelByID("x"), a);
  EXPECT_EQ(registry->GetPanelByID("y"), b);
  EXPECT_EQ(registry->GetPanelByID("X"), nullptr);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PanelTest, CoversWithoutTheManagerRootNeverReact) {
  // The managers exist but have no root, which is what keeps the covers from subscribing. The
  // listener count at the end proves it directly.
  CoreManagers m = MakeCoreManagers(*engine, /*withRoot=*/false);
  auto* cover = MakePanel<game::BlockInputPanel>("Block");
  auto* loading = MakePanel<game::InitializePanel>("Loading");
  Frames(1);
  EXPECT_EQ(loading->GetEntity().Get<eng::CanvasGroup>()->alpha, 1);  // shown when it starts
  m.game->OnStageFail.Raise();
  // The load is raised last on purpose. A wired cover would hide on it and end at alpha 0, so an
  // alpha still at 1 shows that neither cover heard the events.
  m.scenes->OnSceneLoaded.Raise();
  EXPECT_EQ(cover->GetEntity().Get<eng::CanvasGroup>()->alpha, 1);  // as set up: untouched
  EXPECT_EQ(loading->GetEntity().Get<eng::CanvasGroup>()->alpha, 1);
  EXPECT_EQ(m.game->OnStageFail.ListenerCount(), 0u);
}

TEST_F(PanelTest, TheBlockCoverShowsOnEitherDecisionAndHidesOnEveryLoad) {
  CoreManagers m = MakeCoreManagers(*engine);
  auto listeners = [&] {
    return m.game->OnStageSuccess.ListenerCount() + m.game->OnStageFail.ListenerCount() +
           m.scenes->OnSceneLoaded.ListenerCount();
  };
  // Other objects may already listen to these events, so the test counts from here: the cover adds
  // three listeners, one per event, and takes the same three away when its entity is switched off.
  const size_t before = listeners();
  auto* cover = MakePanel<game::BlockInputPanel>("Block");
  EXPECT_EQ(listeners(), before + 3);
  auto* group = cover->GetEntity().Get<eng::CanvasGroup>();
  for (bool success : {true, false}) {
    (success ? m.game->OnStageSuccess : m.game->OnStageFail).Raise();
    EXPECT_EQ(group->alpha, 1);
    m.scenes->OnSceneLoaded.Raise();
    EXPECT_EQ(group->alpha, 0);
  }
  cover->GetEntity().SetActiveSelf(false);
  EXPECT_EQ(listeners(), before);
}

// Adds the core managers, data for two levels and a level panel with a win screen and a transition
// image. The stored level index starts absent, read as 0, so a value of 1 shows that the next
// level was asked for.
class LevelPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    // The level files are written before the engine starts, and the managers are made before the
    // panel that listens to them.
    WriteLevelData(data, {"Level1", "Level2"}, {"Level1", "Level2"});
    PanelTest::SetUp();
    m = MakeCoreManagers(*engine);
    std::string error;
    m.levels->LevelData = engine->Assets().Load<game::LevelData>("Levels", error);
    panel = MakePanel<game::LevelPanel>("LevelPanel");
    win = Child(&panel->GetEntity(), "Win");
    image = Child(&panel->GetEntity(), "Image")->AddComponent<eng::RectArea>();
    panel->winPanel = win;
    panel->gameEndingImage = image;
  }
  // LevelManager.LoadNextLevel has run: the stored level index moved on.
  bool NextAskedFor() const { return engine->Prefs().GetInt(game::PlayerPrefKeys::LastLevel, 0) == 1; }
  CoreManagers m;
  game::LevelPanel* panel = nullptr;
  eng::Entity* win = nullptr;
  eng::RectArea* image = nullptr;
};

TEST_F(LevelPanelTest, WithoutATransitionImageTheNextLevelIsStillAskedForASecondLater) {
  panel->gameEndingImage = nullptr;
  panel->LoadNextLevel();
  // The two checks straddle the one-second delay: nothing at 0.95 s, asked for at 0.95 + 0.1 =
  // 1.05 s.
  Seconds(0.95);
  EXPECT_EQ(NextAskedFor(), false);
  Seconds(0.1);
  EXPECT_EQ(NextAskedFor(), true);
}

TEST_F(LevelPanelTest, ANewScaleTweenOnTheTransitionImageEndsTheRunningOne) {
  image->GetTransform().SetLocalScale({6, 6, 6});
  m.scenes->OnSceneLoaded.Raise();  // starts shrinking
  Seconds(0.5);
  // The shrink begun by the load is still running after half a second. Two live tweens would both
  // write the scale, so starting the growth has to end the shrink: one tween is left, and it
  // brings the image back to its full scale of 6.
  panel->LoadNextLevel();
  EXPECT_EQ(eng::Tweens(*engine).AliveCountOf(image->GetEntity()), 1);
  Seconds(1.05);
  EXPECT_FLOAT_EQ(image->GetTransform().LocalScale().x, 6);
  EXPECT_EQ(NextAskedFor(), true);
}

// The cover clears off the track soon after a load, long before it has shrunk, and is opaque again
// when it has grown over the view for the next load.
// With a canvas group on the image the group fades (and everything on the image with it), otherwise
// the image's own colour.
TEST_F(LevelPanelTest, TheTransitionImageFadesOutSoonAfterALoadAndInAsItGrows) {
  auto* picture = image->GetEntity().AddComponent<eng::Image>();
  // The pass without a group has to come first, because the group added in the second pass stays
  // on the image entity.
  for (bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "canvas group" : "image colour");
    eng::CanvasGroup* group = grouped ? image->GetEntity().AddComponent<eng::CanvasGroup>() : nullptr;
    auto alpha = [&] { return group ? group->alpha : picture->color.a; };
    image->GetTransform().SetLocalScale({6, 6, 6});
    m.scenes->OnSceneLoaded.Raise();
    if (group) {
      EXPECT_TRUE(group->blocksRaycasts) << "the finger waits for the fade";
      // The fade ends between 0.3 and 0.4 s after the load. Until then the group holds back the
      // finger even though it is already partly clear.
      Seconds(0.3);
      EXPECT_TRUE(group->blocksRaycasts);
      EXPECT_GT(alpha(), 0.0f);
      Seconds(0.1);
    } else {
      Seconds(0.4);
    }
    EXPECT_LT(alpha(), 0.01f);
    if (group) {
      EXPECT_GT(picture->color.a, 0.99f) << "the colour is left to the group";
      EXPECT_FALSE(group->blocksRaycasts) << "faded out: the finger reaches what is under it";
    }
    EXPECT_GT(image->GetTransform().LocalScale().x, 1) << "still shrinking";
    // Lets the shrink run on to 1.1 s after the load, so the growth is tested from a cover at
    // rest.
    Seconds(0.7);
    // The first pass leaves the index at 1. Without this reset the second pass would read the next
    // level as asked for before it was.
    engine->Prefs().SetInt(game::PlayerPrefKeys::LastLevel, 0);
    panel->LoadNextLevel();
    if (group) {
      EXPECT_TRUE(group->blocksRaycasts) << "covering from the press on";
    }
    // The image is opaque 0.55 s after the press, well before the load is asked for at one second,
    // so the level change happens out of sight.
    Seconds(0.55);
    EXPECT_GT(alpha(), 0.99f);
    EXPECT_EQ(NextAskedFor(), false);
    Seconds(0.5);
    EXPECT_EQ(NextAskedFor(), true);
  }
}

TEST_F(LevelPanelTest, StoredCountsStopAtTheIntMaximum) {
  engine->Prefs().SetInt(game::PlayerPrefKeys::FakeLevel, INT_MAX - 1);
  // The first success takes INT_MAX - 1 to INT_MAX and the second must leave it there. A plain
  // increment would overflow a signed int, which is undefined behaviour.
  for (int i = 0; i < 2; ++i) m.game->OnStageSuccess.Raise();
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::FakeLevel), INT_MAX);
  engine->Prefs().SetInt(game::PlayerPrefKeys::Coin, INT_MAX);
  // The last argument is the default for an absent key. Here a value is stored, so the 0 is not
  // used and the count stays at the maximum.
  game::IncrementStored(*engine, game::PlayerPrefKeys::Coin, 0);
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::Coin), INT_MAX);
  // Absent: the default plus one.
  game::IncrementStored(*engine, "Absent", 1);
  EXPECT_EQ(engine->Prefs().GetInt("Absent"), 2);
}

// The end screen shows gems announced during this level, not the stored total. One gem comes
// before the load and is dropped by the reset, three come after it, so the label reads "3"
// although 40 coins are stored.
TEST_F(LevelPanelTest, TheEndScreenCountsGemsAnnouncedSinceTheLastLoad) {
  auto* label = Child(&panel->GetEntity(), "Gems")->AddComponent<eng::Label>();
  panel->endGameCoinTexts = {label};
  engine->Prefs().SetInt(game::PlayerPrefKeys::Coin, 40);
  game::EventManager::OnGemCollected.Raise({0, 0, 0}, nullptr);
  m.scenes->OnSceneLoaded.Raise();  // resets the count
  for (int i = 0; i < 3; ++i) game::EventManager::OnGemCollected.Raise({0, 0, 0}, nullptr);
  m.game->OnStageSuccess.Raise();
  EXPECT_EQ(label->text, "3");
  panel->GetEntity().SetActiveSelf(false);
  // The event is static and outlives this test's engine. A listener left behind would still be
  // called by a later test, after its panel is gone.
  EXPECT_EQ(game::EventManager::OnGemCollected.ListenerCount(), 0u);
}

// The lose card opens half a second after the decision; the win card waits longer so the kill is seen.
TEST_F(LevelPanelTest, TheWinCardOpensLaterThanTheLoseCard) {
  eng::Entity* lose = Child(&panel->GetEntity(), "Lose");
  panel->losePanel = lose;
  struct Case {
    bool success;
    eng::Entity* card;
    double shut, open;  // still closed at `shut` seconds, opened by `open`
  };
  // Each pair of times encloses the opening: between 0.45 and 0.55 s for the lose card, between
  // 1.15 and 1.25 s for the win card.
  for (const Case& c : {Case{false, lose, 0.45, 0.55}, Case{true, win, 1.15, 1.25}}) {
    SCOPED_TRACE(c.success ? "win" : "lose");
    m.scenes->OnSceneLoaded.Raise();  // both cards closed
    (c.success ? m.game->OnStageSuccess : m.game->OnStageFail).Raise();
    Seconds(c.shut);
    EXPECT_FALSE(c.card->ActiveSelf());
    // Time goes on from the first check, so only the difference is added: 0.45 + 0.1 = 0.55 s.
    Seconds(c.open - c.shut);
    EXPECT_TRUE(c.card->ActiveSelf());
  }
}

// With its card named, an end screen (and the dim on it) shows at its full size at once and only
// the card grows from nothing; without one the whole screen grows.
TEST_F(LevelPanelTest, OnlyTheCardPopsWhileTheScreenCoversTheViewAtOnce) {
  eng::Entity* card = Child(win, "Card");
  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "card named" : "no card");
    panel->winCard = named ? card : nullptr;
    m.scenes->OnSceneLoaded.Raise();
    win->GetTransform().SetLocalScale({0.3f, 0.3f, 0.3f});  // left over from an earlier pop
    // The card starts at full scale so the pass without a named card can show that it is left
    // alone while the screen around it grows.
    card->GetTransform().SetLocalScale({1, 1, 1});
    m.game->OnStageSuccess.Raise();
    // The win screen opens between 1.15 and 1.25 s after the decision, so this moment catches the
    // pop in its early part, with the growing scale above 0 but below 0.5.
    Seconds(1.25);
    ASSERT_TRUE(win->ActiveSelf());
    const float screen = win->GetTransform().LocalScale().x, popped = card->GetTransform().LocalScale().x;
    if (named) {
      EXPECT_EQ(screen, 1);
      EXPECT_GT(popped, 0);
      EXPECT_LT(popped, 0.5f);
    } else {
      EXPECT_GT(screen, 0);
      EXPECT_LT(screen, 0.5f);
      EXPECT_EQ(popped, 1);
    }
    Seconds(0.7);
    EXPECT_FLOAT_EQ(win->GetTransform().LocalScale().x, 1);
    EXPECT_FLOAT_EQ(card->GetTransform().LocalScale().x, 1);
  }
}

TEST_F(PanelTest, AShortLevelBarFillsTheMarksItHas) {
  MakeCoreManagers(*engine);
  auto* menu = MakePanel<game::MainPanel>("MainPanel");
  // Fewer marks than the five of the real menu. For stored level 7 the bar begins two levels
  // lower, so the two marks get 5 and 6, both passed. The current level would be the third mark,
  // which this bar does not have.
  std::vector<game::LevelBarUnit> units(2);
  for (auto& u : units) {
    u.activePanel = Child(&menu->GetEntity(), "A")->AddComponent<eng::RawImage>();
    u.pastLevel = Child(&menu->GetEntity(), "P")->AddComponent<eng::RawImage>();
    u.levelText = Child(&menu->GetEntity(), "T")->AddComponent<eng::Label>();
  }
  menu->levelBarUnits = units;
  engine->Prefs().SetInt(game::PlayerPrefKeys::FakeLevel, 7);
  game::SceneController::Instance()->OnSceneLoaded.Raise();
  EXPECT_EQ(units[0].levelText.Get()->text, "5");
  EXPECT_EQ(units[1].levelText.Get()->text, "6");
  EXPECT_TRUE(units[1].pastLevel.Get()->Enabled());
  EXPECT_FALSE(units[1].activePanel.Get()->Enabled());
  EXPECT_EQ(Requests("ShowInterstitial"), 1);
  // Shown through the base's slot it is only the base's show: nothing is filled.
  units[0].levelText.Get()->text = "x";
  menu->ShowPanel();
  EXPECT_EQ(units[0].levelText.Get()->text, "x");
}

// Without managers there is nothing to subscribe to. The two frames let both panels start and
// update, and switching them off checks that leaving events they did not join logs no error
// either.
TEST_F(PanelTest, MenuAndTutorialWithoutManagersStayUnwired) {
  auto* menu = MakePanel<game::MainPanel>("MainPanel");
  auto* tutorial = MakePanel<game::TutorialPanel>("Tutorial");
  Frames(2);
  EXPECT_TRUE(log.Errors().empty());
  menu->GetEntity().SetActiveSelf(false);
  tutorial->GetEntity().SetActiveSelf(false);
  EXPECT_TRUE(log.Errors().empty());
}

// Builds a box screen with four full boxes, a fifth that lacks children, three key icons, and the
// close and get-key controls. The screen is kept inactive while its fields are filled, so that it
// opens, on activation, with all its parts in place.
class ChooseBoxTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    screen = engine->CreateEntity("Choose");
    screen->SetActiveSelf(false);
    form = screen->AddComponent<game::ChooseBoxFormSrc>();
    for (int i = 0; i < 4; ++i) {
      eng::Entity* box = Child(screen, "Box" + std::to_string(i + 1));
      // The order matters: the lid is found as the third child, at index 2.
      for (const char* part : {"Open", "Reward", "Closed"}) Child(box, part);
      form->Boxes.push_back(box);
    }
    eng::Entity* bare = Child(screen, "Bare");  // a box with too few children
    Child(bare, "Only");
    form->Boxes.push_back(bare);
    form->KeyRoot = Child(screen, "Keys");
    form->key1 = Child(form->KeyRoot.Get(), "1");
    form->key2 = Child(form->KeyRoot.Get(), "2");
    form->key3 = Child(form->KeyRoot.Get(), "3");
    form->btnClose = Child(screen, "Close");
    form->btnGetKey = Child(screen, "GetKey");
    screen->SetActiveSelf(true);
    Frames(1);
  }
  // One digit per entity, in the order key root, key 1, key 2, key 3, get-key control. "11110" is
  // a fresh screen with three keys, "10110" has key 1 spent, and "00001" has the keys gone and the
  // get-key control offered instead. Each entity's own flag is read, so a hidden root does not
  // mask its keys.
  std::string Keys() {
    std::string s;
    for (eng::Entity* k : {form->KeyRoot.Get(), form->key1.Get(), form->key2.Get(), form->key3.Get(), form->btnGetKey.Get()})
      s += k->ActiveSelf() ? '1' : '0';
    return s;
  }
  // Box numbers count from 1 and the list from 0, so box 4 is Boxes[3].
  bool Closed(int box) { return form->Boxes[box - 1].Get()->Children()[2]->ActiveSelf(); }
  eng::Entity* screen = nullptr;
  game::ChooseBoxFormSrc* form = nullptr;
};

TEST_F(ChooseBoxTest, ThreeKeysOpenThreeBoxesAndTheCloseControlComesFiveSecondsLater) {
  EXPECT_EQ(Keys(), "11110");
  EXPECT_FALSE(form->btnClose.Get()->ActiveSelf());
  const std::vector<std::pair<int, std::string>> presses = {{1, "10110"}, {4, "10010"}, {2, "00001"}};
  for (const auto& [box, keys] : presses) {
    form->OnClickBox(box);
    Frames(1);
    EXPECT_EQ(Keys(), keys) << box;
    EXPECT_FALSE(Closed(box));
  }
  EXPECT_EQ(log.Infos(), (std::vector<std::string>{"箱子点击：1", "直接加体力", "箱子点击：4", "看激励并直接加体力",
                                                   "箱子点击：2", "直接加体力"}));
  log.Clear();
  // A fourth press without a key still logs the click, followed by the shortage, and the box stays
  // shut.
  form->OnClickBox(3);
  EXPECT_EQ(log.Infos(), (std::vector<std::string>{"箱子点击：3", "钥匙不足"}));
  EXPECT_TRUE(Closed(3));
  // The five seconds run from the opening of the screen, not from the last key, so the frames
  // already spent on the presses count towards them too.
  Seconds(4.9);
  EXPECT_FALSE(form->btnClose.Get()->ActiveSelf());
  Seconds(0.2);
  EXPECT_TRUE(form->btnClose.Get()->ActiveSelf());
  // The grant fills the keys up to three again, which also brings back the key root and hides the
  // get-key control.
  Call(form, "VideoGetKey");
  Frames(1);
  EXPECT_EQ(Keys(), "11110");
}

TEST_F(ChooseBoxTest, ABoxTheSceneDoesNotHaveOnlyLogsTheClick) {
  // 0 and -1 lie below the first box and 6 lies past the fifth. Number 5 passes a range check but
  // has no third child, so the child count has to be checked as well before a key is spent.
  for (int id : {0, -1, 6, 5}) {  // 5 is the box with one child
    log.Clear();
    form->OnClickBox(id);
    EXPECT_EQ(log.Infos(), std::vector<std::string>{"箱子点击：" + std::to_string(id)});
  }
  Frames(1);
  EXPECT_EQ(Keys(), "11110");  // no key spent
}

TEST_F(ChooseBoxTest, TheRewardForAVideoNeedsABoxOpenedBefore) {
  Call(form, "VideoGetPower");
  EXPECT_TRUE(log.Infos().empty());
  form->OnClickBox(2);
  // The press has already taken the lid off. It is put back so the last check can show that the
  // reward itself opens box 2, the one pressed last.
  form->Boxes[1].Get()->Children()[2]->SetActiveSelf(true);
  log.Clear();
  Call(form, "VideoGetPower");
  EXPECT_EQ(log.Infos(), std::vector<std::string>{"激励获得体力"});
  EXPECT_FALSE(Closed(2));
}

TEST_F(ChooseBoxTest, ClosingTheScreenCancelsItsCloseControlAndReopeningGivesThreeKeys) {
  form->OnClickBox(1);
  Seconds(3);
  screen->SetActiveSelf(false);
  Seconds(1);
  screen->SetActiveSelf(true);
  Frames(1);
  EXPECT_EQ(Keys(), "11110");
  Seconds(2.5);  // 5 s after the first opening, 3.5 s after the second
  EXPECT_FALSE(form->btnClose.Get()->ActiveSelf());
  // Reopening starts a new wait of five seconds, and 2.5 + 2.6 = 5.1 s have now passed since then.
  // At the check before, the first opening's wait would have run out even without the closed
  // second (3 + 2.5 = 5.5 s), so a hidden control there proves that wait was cancelled.
  Seconds(2.6);
  EXPECT_TRUE(form->btnClose.Get()->ActiveSelf());
}

// Builds the tapping screen with its button, box picture and bar. As with the box screen, it is
// activated only once its fields are set, because activation prepares the bar.
class OpenBoxTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    screen = engine->CreateEntity("Open");
    screen->SetActiveSelf(false);
    form = screen->AddComponent<game::OpenBoxFormSrc>();
    form->btnOpen = Child(screen, "Button");
    form->boxImg = Child(screen, "Box");
    bar = Child(screen, "Bar")->AddComponent<eng::Image>();
    form->bar2 = bar;
    screen->SetActiveSelf(true);
  }
  eng::Entity* screen = nullptr;
  game::OpenBoxFormSrc* form = nullptr;
  eng::Image* bar = nullptr;
};

TEST_F(OpenBoxTest, SevenQuickTapsOpenTheBoxAndTheBarStartsEmptyOnEveryOpening) {
  // No frame has run yet, so activation alone has made the bar a filled image and emptied it.
  EXPECT_TRUE(bar->filled);
  EXPECT_EQ(bar->FillAmount(), 0);
  // No frames pass between these taps, so nothing drains, and the seventh tap, at a tenth of the
  // bar each, is enough. With frames in between it takes more taps.
  for (int i = 0; i < 6; ++i) form->OnClickOpenBox();
  EXPECT_TRUE(screen->ActiveSelf());
  // Each tap moves the button a fifth of the remaining way from 1 to 1.3. After six taps 0.3 *
  // 0.8^6, about 0.079, is left, which gives a scale of about 1.221.
  EXPECT_NEAR(form->btnOpen.Get()->GetTransform().LocalScale().x, 1.3f - 0.3f * std::pow(0.8f, 6), 1e-4);
  form->OnClickOpenBox();
  EXPECT_FALSE(screen->ActiveSelf());
  EXPECT_EQ(log.Infos(), std::vector<std::string>{"弹出激励"});
  screen->SetActiveSelf(true);
  EXPECT_EQ(bar->FillAmount(), 0);
}

TEST_F(OpenBoxTest, TheBarDrainsOnlyWhileTheFingerIsUp) {
  form->OnClickOpenBox();
  form->OnClickOpenBox();
  Seconds(1);  // held down
  EXPECT_NEAR(bar->FillAmount(), 0.2f, 1e-5);
  form->OnUpOpenBox();
  // Letting go moves the box picture a fifth of the way from 1.18 back to 1: 0.944 + 0.2 = 1.144.
  EXPECT_NEAR(form->boxImg.Get()->GetTransform().LocalScale().x, 1.18f * 0.8f + 0.2f, 1e-4);
  Seconds(1);
  // The bar loses 0.15 a second once the finger is up, from 0.2 to 0.05. Another second would take
  // it to -0.1, so it has to stop at 0.
  EXPECT_NEAR(bar->FillAmount(), 0.05f, 1e-3);
  Seconds(1);
  EXPECT_EQ(bar->FillAmount(), 0);
}

TEST_F(PanelTest, EveryActivationOfAnAdEntityAsksForOneInterstitial) {
  eng::Entity* e = engine->CreateEntity("Ad");
  e->AddComponent<game::ShowAdSrc>();
  for (int i = 0; i < 2; ++i) {
    e->SetActiveSelf(false);
    e->SetActiveSelf(true);
  }
  // Adding the component to an active entity counts as the first activation, and the loop adds two
  // more. Switching off asks for nothing.
  EXPECT_EQ(Requests("ShowInterstitial"), 3);
}

TEST_F(PanelTest, HoverAndRotationRunForeverWithTheirDefaults) {
  eng::Entity* hover = engine->CreateEntity("Hover");
  hover->AddComponent<game::HoverAnimation>();
  eng::Entity* turn = engine->CreateEntity("Turn");
  auto* rotation = turn->AddComponent<game::RotationAnimation>();
  // The distance is set before the first frame, in which the animations start. The seconds below
  // are counted from after that frame.
  rotation->Distance = 90;
  Frames(1);
  Seconds(1);
  // The hover swings up 200 in one second and back down in the next, so at 2.5 s it is halfway up
  // again, at 100.
  EXPECT_NEAR(hover->GetTransform().LocalPosition().y, 200, 0.5);
  Seconds(1);
  EXPECT_NEAR(hover->GetTransform().LocalPosition().y, 0, 0.5);
  Seconds(0.5);
  EXPECT_NEAR(hover->GetTransform().LocalPosition().y, 100, 0.5);
  // Restart: a quarter turn per cycle, back to the start before each new cycle.
  EXPECT_NEAR(turn->GetTransform().LocalRotation().ToEuler().y, 45, 1);
  Seconds(0.4);
  // At 2.9 s the third cycle is nine tenths done: 0.9 * 90 = 81 degrees. At 3.1 s the fourth has
  // begun from 0 again, giving 9 degrees, which a turn carried over from cycle to cycle would not.
  EXPECT_NEAR(turn->GetTransform().LocalRotation().ToEuler().y, 81, 1.5);
  Seconds(0.2);
  EXPECT_NEAR(turn->GetTransform().LocalRotation().ToEuler().y, 9, 1.5);
}

}  // namespace
