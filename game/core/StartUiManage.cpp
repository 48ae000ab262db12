// StartUiManage: consent form, splash and the switch to the boot scene.
#include "game/core/StartUiManage.h"

#include "game/core/ConstantData.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"

namespace game {

// Runs the consent screen by toggling two entities: the form shows first, and agreeing swaps it
// for the splash and schedules the scene change. Each reference is checked on its own, so a
// missing one skips just its step.
void StartUiManage::OnStarted() {
  if (eng::Label* label = AgreeContent.Get()) label->text = ConstantData::AgreeString;
  if (eng::Entity* form = AgreeForm.Get()) form->SetActiveSelf(true);
  if (eng::Entity* splash = SplashForm.Get()) splash->SetActiveSelf(false);
}

void StartUiManage::OnClickAgree() {
  if (eng::Entity* form = AgreeForm.Get()) form->SetActiveSelf(false);
  if (eng::Entity* splash = SplashForm.Get()) splash->SetActiveSelf(true);
  // The method is named by a string, so the compiler will not catch a rename that misses this
  // line.
  CallLater("EnterGame", 3.0f);
}

void StartUiManage::OnClickRefuse() {}

// Index 1 is the place LevelManager::Register fixes for "Boot"; change both together.
void StartUiManage::EnterGame() { GetEngine().LoadSceneInPlace(1); }

void StartUiManage::Register(eng::TypeRegistry& types) {
  types.AddComponentType<StartUiManage>("StartUiManage")
      .Field("AgreeForm", &StartUiManage::AgreeForm)
      .Field("SplashForm", &StartUiManage::SplashForm)
      .Field("AgreeContent", &StartUiManage::AgreeContent)
      .Operation("OnClickAgree", &StartUiManage::OnClickAgree)
      .Operation("OnClickRefuse", &StartUiManage::OnClickRefuse)
      .Operation("EnterGame", &StartUiManage::EnterGame);
}

}  // namespace game
