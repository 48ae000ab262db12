// The level panel: the level number and gem total during play, the win and lose screens that open
// when a stage is decided, and the transition image that grows over the view before the next or
// the same level loads and shrinks away once it has loaded.
#pragma once

#include <vector>

#include "game/ui/UIPanelBase.h"

namespace game {

class LevelPanel : public UIPanelBase {
 public:
  eng::Ref<eng::Entity> winPanel;
  eng::Ref<eng::Entity> losePanel;
  eng::Ref<eng::Entity> inGamePanel;
  eng::Ref<eng::RectArea> gameEndingImage;
  // The cards of the win and lose screens (optional): when set, the screen (with its full-screen
  // dim) shows at once at its full size and only its card pops; otherwise the whole screen pops.
  eng::Ref<eng::Entity> winCard;
  eng::Ref<eng::Entity> loseCard;
  std::vector<eng::Ref<eng::Label>> inGameCoinTexts;
  std::vector<eng::Ref<eng::Label>> endGameCoinTexts;

  // The retry control of the lose screen and the next control of the win screen.
  void ReloadLevel();
  void LoadNextLevel();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;

 private:
  static constexpr float END_GAME_PANEL_OPENING_DELAY = 0.5f;
  // The win screen waits longer, so the boss is seen falling before the card covers it.
  static constexpr float WIN_PANEL_OPENING_DELAY = 1.2f;
  // The transition image's fade while it grows over the view, and while it shrinks after a load.
  static constexpr float TRANSITION_FADE_IN_SECONDS = 0.5f;
  static constexpr float TRANSITION_FADE_OUT_SECONDS = 0.35f;

  void SetPanelAttributes();
  void ShowInGamePanel();
  void ShowEndPanel(eng::Ref<eng::Entity> item, eng::Ref<eng::Entity> card, float delay);
  void SetFakeLevel();
  void OnStageSuccess();
  void OnStageFail();
  void CountGem(eng::Vec3 gemPosition, std::function<void()> onCompleted);
  // Scales the transition image to `to` over 1 s (ending the scale tween that runs on it), then
  // runs `then`; its Image fades to opaque (growing) or to clear (shrinking) meanwhile. A canvas
  // group on the image also blocks the finger from the moment it starts growing until it has faded
  // out, so nothing under the cover is pressed while it shows. Without an image, `then` still runs
  // 1 s later.
  void ScaleEndingImage(float to, std::function<void()> then);

  std::vector<eng::Ref<eng::Label>> levelTexts;
  int collectedCoin = 0;
};

// Sets each label that is still there to `text`.
void SetLabels(const std::vector<eng::Ref<eng::Label>>& labels, const std::string& text);
// Adds one to a stored count, stopping at the int maximum.
void IncrementStored(eng::Engine& engine, const char* key, int defaultValue);

}  // namespace game
