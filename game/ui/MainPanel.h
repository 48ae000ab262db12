// The main menu (gem total, the five-mark level bar, the privacy-policy and customer-service
// controls), shown after every level-scene load and hidden when the level starts, and the
// tutorial hint with its swinging hand, shown and hidden with it.
#pragma once

#include <vector>

#include "game/ui/UIPanelBase.h"
#include "platform/math/Vec.h"

namespace game {

// One mark of the level bar.
struct LevelBarUnit {
  eng::Ref<eng::RawImage> activePanel;
  eng::Ref<eng::RawImage> pastLevel;
  eng::Ref<eng::Label> levelText;
};

class MainPanel : public UIPanelBase {
 public:
  std::vector<LevelBarUnit> levelBarUnits;

  void OnClickYinsi();
  void OnClickKefu();
  // Shows the stored gems on the menu's counter.
  void ShowGems();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;

 private:
  // Shows the panel through the base (with its interstitial request) and fills the menu. Not the
  // base's virtual slot: showing a MainPanel through the base gets the base behaviour only.
  void ShowMainPanel();

  eng::Ref<eng::Label> coinText;
};

class TutorialPanel : public UIPanelBase {
 public:
  static void Register(eng::TypeRegistry& types);

 protected:
  void OnStarted() override;
  void OnCreated() override;

 private:
  void ShowTutorial();
  // Hides the panel and stops the hand where it is. Not the base's virtual slot.
  void HideTutorialPanel();

  eng::Ref<eng::RawImage> swerveHand;
  eng::Vec3 handStartPosition{0, 0, 0};
};

}  // namespace game
