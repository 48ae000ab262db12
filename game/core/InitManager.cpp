// InitManager and GameScene: the boot sequence and the compliance requests at start.
#include "game/core/InitManager.h"

#include "game/core/LevelManager.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/ComplianceService.h"

namespace game {

void InitManager::OnStarted() {
  GetEngine().SetTargetFrameRate(60);
  CallLater("LoadMenuScene", 0.5f);
}

void InitManager::LoadMenuScene() { StartSequence(LoadMenuSceneCo()); }

eng::Sequence InitManager::LoadMenuSceneCo() {
  co_await GetEngine().LoadSceneAdditive("UI");
  LevelManager* levels = LevelManager::Instance();
  if (!levels) co_return;  // without a LevelManager the boot step ends here
  levels->LoadLastLevel();
  GetEngine().Destroy(&GetEntity());
}

void InitManager::Register(eng::TypeRegistry& types) {
  types.AddComponentType<InitManager>("InitManager").Operation("LoadMenuScene", &InitManager::LoadMenuScene);
}

void GameScene::OnStarted() {
  eng::ComplianceService& service = GetEngine().Compliance();
  service.ShowLoadingPanel(false);
  service.EnableLogCanvas(false);
}

void GameScene::Register(eng::TypeRegistry& types) { types.AddComponentType<GameScene>("GameScene"); }

}  // namespace game
