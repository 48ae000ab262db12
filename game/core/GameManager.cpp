// GameManager: game start and end, and the one outcome of each stage.
#include "game/core/GameManager.h"

#include "game/core/LevelManager.h"
#include "game/core/SceneController.h"
#include "platform/data/TypeRegistry.h"

namespace game {

// Two flags gate the events here: isGameStarted makes game start and end alternate, and
// isStageCompleted closes a stage once its outcome is raised. An outcome also needs LevelManager
// to report a started level, and SceneController's OnSceneLoaded opens the stage again.
void GameManager::StartGame() {
  if (isGameStarted) return;
  isGameStarted = true;
  OnGameStart.Raise();
}

void GameManager::EndGame() {
  if (!isGameStarted) return;
  isGameStarted = false;
  OnGameEnd.Raise();
}

void GameManager::CompleteStage(bool value) {
  eng::Log::Info("结算");
  LevelManager* levels = LevelManager::Instance();
  // Without a LevelManager or a started level, the call ends before either event and leaves the
  // stage open for a later outcome.
  if (!levels || !levels->IsLevelStarted() || isStageCompleted) return;
  if (value) OnStageSuccess.Raise();
  else OnStageFail.Raise();
  isStageCompleted = true;
}

void GameManager::ResetStageOnSceneLoaded() { isStageCompleted = false; }

void GameManager::OnCreated() {
  BindWhileEnabled(InstanceEvent(&SceneController::OnSceneLoaded), &GameManager::ResetStageOnSceneLoaded);
}

void GameManager::Register(eng::TypeRegistry& types) {
  types.AddComponentType<GameManager>("GameManager")
      .Field("isGameStarted", &GameManager::isGameStarted)
      .Field("isStageCompleted", &GameManager::isStageCompleted)
      .Operation("StartGame", &GameManager::StartGame)
      .Operation("EndGame", &GameManager::EndGame)
      .Operation("CompleteStage", &GameManager::CompleteStage);
}

}  // namespace game
