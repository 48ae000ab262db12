// The panel framework of the UI scene: the panel base that shows and hides a panel through the
// canvas group on its entity (the entity stays active, so the panel keeps its listeners), the
// panel registry with the start control's handler, and the two covers: the loading cover and the
// block-input cover.
#pragma once

#include <string>
#include <vector>

#include "game/core/Singleton.h"
#include "platform/ui/Canvas.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class UIPanelBase : public Singleton<UIPanelBase> {
 public:
  // Shown: opacity 1, catches the finger. Showing the panel named "MainPanel" also asks the
  // advertising service for an interstitial.
  virtual void ShowPanel();
  // Hidden: opacity 0, lets the finger through.
  virtual void HidePanel();

  static void Register(eng::TypeRegistry& types);

 protected:
  // The canvas group on the panel's own entity (looked up again once the cached one is gone).
  eng::CanvasGroup* CanvasGroup();
  // Sets the canvas group and lays out the parent's layout groups at once. `ignoreLayout` is
  // accepted for every caller's sake and changes nothing.
  void SetPanel(bool ignoreLayout, float alpha, bool blockRaycast, bool interactable);

 private:
  eng::LayoutElement* LayoutElement();

  eng::Ref<eng::CanvasGroup> canvasGroup;
  eng::Ref<eng::LayoutElement> layoutElement;
};

// One named panel of the registry.
struct UIPanel {
  std::string panelID;
  eng::Ref<UIPanelBase> panel;
};

class UISceneCanvasManager : public Singleton<UISceneCanvasManager> {
 public:
  std::vector<UIPanel> panels;

  // The panel of the first entry with exactly this identifier, or nullptr.
  UIPanelBase* GetPanelByID(const std::string& ID) const;
  // The start control: logs "点击开始" and starts the game through the input manager.
  void OnClickStart();

  static void Register(eng::TypeRegistry& types);
};

// The loading cover: shown when the UI scene starts, hidden by every completed level-scene load.
class InitializePanel : public UIPanelBase {
 protected:
  void OnStarted() override;
  void OnCreated() override;
};

// Covers the screen from the decision of a stage until the next level scene has loaded.
class BlockInputPanel : public UIPanelBase {
 protected:
  void OnCreated() override;
};

}  // namespace game
