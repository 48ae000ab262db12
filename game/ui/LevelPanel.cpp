// The level panel's screens, its listeners and the transition between levels.
#include "game/ui/LevelPanel.h"

#include <climits>

#include "game/audio/SoundMagr.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelManager.h"
#include "game/core/Managers.h"
#include "game/core/PlayerPrefKeys.h"
#include "game/core/SceneController.h"
#include "game/core/Vibration.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Preferences.h"
#include "platform/tween/Tween.h"

namespace game {

// Drives the level screens from game events. A loaded scene resets the panels and the gem count
// and shrinks the transition image away, a level start opens the in-game panel, and a decided
// stage closes it and opens the win or lose screen after a delay. The controls on those screens
// grow the image again and ask LevelManager for a level only when that has finished. Gems of the
// current level are counted in collectedCoin, while the level number and the gem total are read
// from the preferences.
void SetLabels(const std::vector<eng::Ref<eng::Label>>& labels, const std::string& text) {
  for (const eng::Ref<eng::Label>& label : labels)
    if (eng::Label* l = label.Get()) l->text = text;
}

void IncrementStored(eng::Engine& engine, const char* key, int defaultValue) {
  const int value = engine.Prefs().GetInt(key, defaultValue);
  // Adding to INT_MAX would be signed overflow, which is undefined. A key not stored yet counts
  // from the default, so with a default of 1 the first call stores 2.
  engine.Prefs().SetInt(key, value == INT_MAX ? INT_MAX : value + 1);
}

namespace {
void SetActive(const eng::Ref<eng::Entity>& entity, bool active) {
  if (eng::Entity* e = entity.Get()) e->SetActiveSelf(active);
}
}  // namespace

void LevelPanel::OnCreated() {
  SetBindingCondition(&ManagerRootPresent);
  BindWhileEnabled(InstanceEvent(&SceneController::OnSceneLoaded), &LevelPanel::SetPanelAttributes);
  BindWhileEnabled(InstanceEvent(&GameManager::OnStageSuccess), &LevelPanel::OnStageSuccess);
  BindWhileEnabled(&EventManager::OnGemCollected, &LevelPanel::CountGem);
  BindWhileEnabled(InstanceEvent(&GameManager::OnStageFail), &LevelPanel::OnStageFail);
  BindWhileEnabled(InstanceEvent(&LevelManager::OnLevelStart), &LevelPanel::ShowInGamePanel);
}

void LevelPanel::ScaleEndingImage(float to, std::function<void()> then) {
  eng::RectArea* image = gameEndingImage.Get();
  if (!image) {
    RunLater(1.0f, std::move(then));
    return;
  }
  eng::TweenModule& tweens = eng::Tweens(GetEngine());
  tweens.KillTweensOf(image->GetEntity());
  // The cover also fades: in while it grows, and out quickly once the level is there, so it has
  // left the track before the first tap.
  // A canvas group on the image fades everything on it (its loading text too); without one, the
  // Image's own colour fades.
  const bool growing = to > 0;
  const float alpha = growing ? 1.0f : 0.0f;
  const float seconds = growing ? TRANSITION_FADE_IN_SECONDS : TRANSITION_FADE_OUT_SECONDS;
  if (eng::CanvasGroup* group = image->GetEntity().Get<eng::CanvasGroup>()) {
    // The fade runs on the group, not the entity, so it needs its own kill. Blocking is set after
    // it, so an interrupted fade-out cannot leave the growing image open to touches.
    tweens.KillTweensOf(*group);
    group->blocksRaycasts = true;
    eng::Tween fade =
        tweens.Value([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, alpha, seconds, group);
    // Touches pass again after 0.35 s, when the image is clear, although its scale tween runs on
    // to 1 s.
    if (!growing) fade.OnComplete([group] { group->blocksRaycasts = false; });
  } else if (eng::Image* picture = image->GetEntity().Get<eng::Image>()) {
    tweens.KillTweensOf(*picture);
    tweens.Value([picture] { return picture->color.a; }, [picture](float a) { picture->color.a = a; }, alpha, seconds,
                 picture);
  }
  // `then` hangs on the scale and not on the fade, so a level load starts after 1 s, when the
  // image has been opaque for half of it.
  eng::Tween tween = tweens.Scale(image->GetEntity(), to, 1.0f);
  if (then) tween.OnComplete(std::move(then));
}

void LevelPanel::SetPanelAttributes() {
  ScaleEndingImage(0, nullptr);
  SetActive(losePanel, false);
  SetActive(winPanel, false);
  SetActive(inGamePanel, false);
  collectedCoin = 0;
  eng::PreferenceStore& prefs = GetEngine().Prefs();
  // After level 4 is won the store holds 5, which shows here on the next load; after a loss it
  // still holds 4.
  SetLabels(levelTexts, "关卡 " + std::to_string(prefs.GetInt(PlayerPrefKeys::FakeLevel, 1)));
  SetLabels(inGameCoinTexts, std::to_string(prefs.GetInt(PlayerPrefKeys::Coin, 0)));
}

void LevelPanel::ShowInGamePanel() { SetActive(inGamePanel, true); }

void LevelPanel::ShowEndPanel(eng::Ref<eng::Entity> item, eng::Ref<eng::Entity> card, float delay) {
  SetActive(inGamePanel, false);
  // Written when the stage is decided, so a gem counted during the delay does not appear on the
  // end screen.
  SetLabels(endGameCoinTexts, std::to_string(collectedCoin));
  // The references are captured and looked up only after the delay, since the entities may be gone
  // by then.
  RunLater(delay, [this, item, card] {
    eng::Entity* screen = item.Get();
    if (!screen) return;
    screen->SetActiveSelf(true);
    // The dim covers the view at once; only the card grows from nothing.
    eng::Entity* pop = screen;
    if (eng::Entity* c = card.Get()) {
      // The card's scale is multiplied by its screen's if it sits below it, and the dim needs full
      // size to cover the view.
      screen->GetTransform().SetLocalScale({1, 1, 1});
      pop = c;
    }
    pop->GetTransform().SetLocalScale({0, 0, 0});
    eng::Tweens(GetEngine()).Scale(*pop, 1.0f, 0.7f);
  });
}

void LevelPanel::SetFakeLevel() { IncrementStored(GetEngine(), PlayerPrefKeys::FakeLevel, 1); }

// The stored level moves on here and not in LoadNextLevel, so it counts even if the next control
// is never pressed.
void LevelPanel::OnStageSuccess() {
  SoundMagr::PlayOnInstance(kWinSound);
  Vibration::Pulse(GetEngine(), Buzz::Win);
  ShowEndPanel(winPanel, winCard, WIN_PANEL_OPENING_DELAY);
  SetFakeLevel();
}

void LevelPanel::OnStageFail() {
  SoundMagr::PlayOnInstance(kLoseSound);
  Vibration::Pulse(GetEngine(), Buzz::Lose);
  ShowEndPanel(losePanel, loseCard, END_GAME_PANEL_OPENING_DELAY);
}

// Counts a gem at pickup, not when its icon arrives. It leaves `onCompleted` alone, because
// calling that belongs to the icon's flight.
void LevelPanel::CountGem(eng::Vec3, std::function<void()>) {
  if (collectedCoin < INT_MAX) ++collectedCoin;
}

void LevelPanel::LoadNextLevel() {
  // Closing the screen first takes its next control away while the transition image grows.
  SetActive(winPanel, false);
  ScaleEndingImage(6, [] {
    if (LevelManager* levels = LevelManager::Instance()) levels->LoadNextLevel();
  });
}

void LevelPanel::ReloadLevel() {
  SetActive(losePanel, false);
  // The manager is looked up when the image has finished growing, not at the press, and nothing is
  // loaded if there is none then.
  ScaleEndingImage(6, [] {
    if (LevelManager* levels = LevelManager::Instance()) levels->ReloadLevel();
  });
}

void LevelPanel::Register(eng::TypeRegistry& types) {
  types.AddComponentType<LevelPanel>("LevelPanel")
      .Base<UIPanelBase>()
      .Field("winPanel", &LevelPanel::winPanel)
      .Field("losePanel", &LevelPanel::losePanel)
      .Field("inGamePanel", &LevelPanel::inGamePanel)
      .Field("gameEndingImage", &LevelPanel::gameEndingImage)
      .Field("winCard", &LevelPanel::winCard)
      .Field("loseCard", &LevelPanel::loseCard)
      .Field("levelTexts", &LevelPanel::levelTexts)
      .Field("inGameCoinTexts", &LevelPanel::inGameCoinTexts)
      .Field("endGameCoinTexts", &LevelPanel::endGameCoinTexts)
      .Field("collectedCoin", &LevelPanel::collectedCoin)
      .Operation("ReloadLevel", &LevelPanel::ReloadLevel)
      .Operation("LoadNextLevel", &LevelPanel::LoadNextLevel);
}

}  // namespace game
