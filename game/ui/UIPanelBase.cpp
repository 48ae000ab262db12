// The panel base, the panel registry and the two covers.
#include "game/ui/UIPanelBase.h"

#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
#include "game/core/Managers.h"
#include "game/core/SceneController.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Log.h"

namespace game {

// Shows and hides panels by writing to a canvas group, and ties the two covers to game events.
// ShowPanel and HidePanel both go through SetPanel, which fetches the components through cached
// lookups and then rebuilds the parent's layout. The covers bind these same methods to stage and
// scene-load events when they are created, so after that the events drive them with no further
// calls.
eng::CanvasGroup* UIPanelBase::CanvasGroup() {
  if (eng::CanvasGroup* cached = canvasGroup.Get()) return cached;
  canvasGroup = GetEntity().Get<eng::CanvasGroup>();
  return canvasGroup.Get();
}

eng::LayoutElement* UIPanelBase::LayoutElement() {
  if (eng::LayoutElement* cached = layoutElement.Get()) return cached;
  layoutElement = GetEntity().Get<eng::LayoutElement>();
  return layoutElement.Get();
}

void UIPanelBase::ShowPanel() {
  SetPanel(false, 1, true, true);
  // Matches the entity's name, not the class, so renaming that entity in the scene ends the
  // request.
  if (GetEntity().Name() == "MainPanel") GetEngine().Compliance().ShowInterstitial();
}

void UIPanelBase::HidePanel() { SetPanel(false, 0, false, false); }

void UIPanelBase::SetPanel(bool /*ignoreLayout*/, float alpha, bool blockRaycast, bool interactable) {
  // A missing layout element is only logged, since nothing below uses it. A missing canvas group
  // ends the call before the layout is rebuilt.
  if (!LayoutElement()) eng::Log::Error("Layout Element is null");
  eng::CanvasGroup* group = CanvasGroup();
  if (!group) {
    eng::Log::Error("CanvasGroup is null");
    return;
  }
  group->alpha = alpha;
  group->blocksRaycasts = blockRaycast;
  group->interactable = interactable;
  if (eng::Entity* parent = GetEntity().Parent()) eng::RebuildLayout(*parent);
}

UIPanelBase* UISceneCanvasManager::GetPanelByID(const std::string& ID) const {
  for (const UIPanel& entry : panels)
    if (entry.panelID == ID) return entry.panel.Get();
  return nullptr;
}

void UISceneCanvasManager::OnClickStart() {
  eng::Log::Info("点击开始");
  if (InputManager* input = InputManager::Instance()) input->StartGame();
}

void InitializePanel::OnStarted() { ShowPanel(); }

void InitializePanel::OnCreated() {
  SetBindingCondition(&ManagerRootPresent);
  BindWhileEnabled(InstanceEvent(&SceneController::OnSceneLoaded), &UIPanelBase::HidePanel);
}

void BlockInputPanel::OnCreated() {
  SetBindingCondition(&ManagerRootPresent);
  // Both outcomes raise the cover, so input is blocked after a win as well as a loss.
  BindWhileEnabled(InstanceEvent(&GameManager::OnStageSuccess), &UIPanelBase::ShowPanel);
  BindWhileEnabled(InstanceEvent(&GameManager::OnStageFail), &UIPanelBase::ShowPanel);
  BindWhileEnabled(InstanceEvent(&SceneController::OnSceneLoaded), &UIPanelBase::HidePanel);
}

void UIPanelBase::Register(eng::TypeRegistry& types) {
  types.AddComponentType<UIPanelBase>("UIPanelBase")
      .Operation("ShowPanel", &UIPanelBase::ShowPanel)
      .Operation("HidePanel", &UIPanelBase::HidePanel);
  // Naming the base links both covers to the type registered above, which holds the ShowPanel and
  // HidePanel operations.
  types.AddComponentType<InitializePanel>("InitializePanel").Base<UIPanelBase>();
  types.AddComponentType<BlockInputPanel>("BlockInputPanel").Base<UIPanelBase>();
  types.AddRecordType<UIPanel>("UIPanel").Field("panelID", &UIPanel::panelID).Field("panel", &UIPanel::panel);
}

void UISceneCanvasManager::Register(eng::TypeRegistry& types) {
  types.AddComponentType<UISceneCanvasManager>("UISceneCanvasManager")
      .Field("panels", &UISceneCanvasManager::panels)
      .Operation("OnClickStart", &UISceneCanvasManager::OnClickStart);
}

}  // namespace game
