// The main menu with its level bar, and the tutorial hint.
#include "game/ui/MainPanel.h"

#include <cstdint>
#include <string>

#include "game/core/LevelManager.h"
#include "game/core/PlayerPrefKeys.h"
#include "game/core/SceneController.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Preferences.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {

// Shows the main menu and the tutorial hint when a scene has loaded and puts both away when the
// level starts. The menu reads the gem total and the level number from the preferences each time
// it shows, and works out from the number which marks of the level bar are passed, current or off.
// The hint swings a hand picture with an endless tween, which has to be stopped when the hint is
// hidden.
enum class Mark { Off, Current, Passed };

// Sets both pictures every time, so a mark keeps nothing of its former state; Off leaves both
// disabled.
void SetMark(const LevelBarUnit& unit, Mark mark) {
  if (eng::RawImage* active = unit.activePanel.Get()) active->SetEnabled(mark == Mark::Current);
  if (eng::RawImage* past = unit.pastLevel.Get()) past->SetEnabled(mark == Mark::Passed);
}

}  // namespace

void MainPanel::OnCreated() {
  BindWhileEnabled(InstanceEvent(&SceneController::OnSceneLoaded), &MainPanel::ShowMainPanel);
  BindWhileEnabled(InstanceEvent(&LevelManager::OnLevelStart), &UIPanelBase::HidePanel);
}

void MainPanel::ShowMainPanel() {
  UIPanelBase::ShowPanel();
  eng::PreferenceStore& prefs = GetEngine().Prefs();
  ShowGems();
  const int n = prefs.GetInt(PlayerPrefKeys::FakeLevel, 1);

  // The first five marks (fewer when the bar has fewer): with n of 3 or more the current level sits
  // in the middle, two passed before it and two to come after it.
  const size_t count = levelBarUnits.size() < 5 ? levelBarUnits.size() : 5;
  // Cleared first because the branches for levels 1 and 2 touch only the first one or two marks.
  for (size_t i = 0; i < count; ++i) SetMark(levelBarUnits[i], Mark::Off);
  for (size_t i = 0; i < count; ++i) {
    const LevelBarUnit& unit = levelBarUnits[i];
    // Also takes a stored number of 0 or less. Here and for level 2 the number labels keep the
    // text they have.
    if (n <= 1) {
      if (i == 0) SetMark(unit, Mark::Current);
    } else if (n == 2) {
      if (i <= 1) SetMark(unit, i == 0 ? Mark::Passed : Mark::Current);
    } else {
      // With n of 7 the marks read 5, 6, 7, 8 and 9: the first two passed, 7 current, the last two
      // off.
      SetMark(unit, i < 2 ? Mark::Passed : i == 2 ? Mark::Current : Mark::Off);
      // Computed wide: the marks after the current one may lie past the int maximum.
      const int64_t number = static_cast<int64_t>(n) + static_cast<int64_t>(i) - 2;
      if (eng::Label* text = unit.levelText.Get()) text->text = std::to_string(number);
    }
  }
}

void MainPanel::ShowGems() {
  if (eng::Label* coins = coinText.Get()) coins->text = std::to_string(GetEngine().Prefs().GetInt(PlayerPrefKeys::Coin, 0));
}

void MainPanel::OnClickYinsi() { GetEngine().Compliance().OpenPrivacyPolicy(); }

void MainPanel::OnClickKefu() { GetEngine().Compliance().OpenCustomerService(); }

void TutorialPanel::OnStarted() {
  // Keeps the hand's resting place for ShowTutorial to return to. Until this has run, or without a
  // hand, the registered field's own value stands.
  if (eng::RawImage* hand = swerveHand.Get()) handStartPosition = hand->GetTransform().LocalPosition();
}

void TutorialPanel::OnCreated() {
  BindWhileEnabled(InstanceEvent(&SceneController::OnSceneLoaded), &TutorialPanel::ShowTutorial);
  // Has its own handler instead of the base's HidePanel because the hand's tween must be stopped
  // too.
  BindWhileEnabled(InstanceEvent(&LevelManager::OnLevelStart), &TutorialPanel::HideTutorialPanel);
}

void TutorialPanel::ShowTutorial() {
  UIPanelBase::ShowPanel();
  eng::RawImage* hand = swerveHand.Get();
  if (!hand) return;
  eng::TweenModule& tweens = eng::Tweens(GetEngine());
  // The old tween goes first, then the position is reset, then the new one starts; otherwise a
  // repeated show would begin its swing wherever the hand had stopped.
  tweens.KillTweensOf(hand->GetEntity());
  hand->GetTransform().SetLocalPosition(handStartPosition);
  // Yoyo plays every second pass backwards, so a full swing there and back takes 3 s.
  tweens.LocalMoveAxis(hand->GetEntity(), eng::Axis::X, -195, 1.5f)
      .SetEase(eng::Ease::Linear)
      .SetLoops(eng::kEndlessLoops, eng::LoopKind::Yoyo);
}

void TutorialPanel::HideTutorialPanel() {
  SetPanel(false, 0, false, false);
  // An endless tween does not finish by itself and would go on moving the hidden hand.
  if (eng::RawImage* hand = swerveHand.Get()) eng::Tweens(GetEngine()).KillTweensOf(hand->GetEntity());
}

void MainPanel::Register(eng::TypeRegistry& types) {
  // Registered as a record of its own because MainPanel's levelBarUnits field is made up of these.
  types.AddRecordType<LevelBarUnit>("LevelBarUnit")
      .Field("activePanel", &LevelBarUnit::activePanel)
      .Field("pastLevel", &LevelBarUnit::pastLevel)
      .Field("levelText", &LevelBarUnit::levelText);
  types.AddComponentType<MainPanel>("MainPanel")
      .Base<UIPanelBase>()
      .Field("levelBarUnits", &MainPanel::levelBarUnits)
      .Field("coinText", &MainPanel::coinText)
      .Operation("OnClickYinsi", &MainPanel::OnClickYinsi)
      .Operation("OnClickKefu", &MainPanel::OnClickKefu);
}

void TutorialPanel::Register(eng::TypeRegistry& types) {
  types.AddComponentType<TutorialPanel>("TutorialPanel")
      .Base<UIPanelBase>()
      .Field("swerveHand", &TutorialPanel::swerveHand)
      .Field("handStartPosition", &TutorialPanel::handStartPosition);
}

}  // namespace game
