// InputManager: tap events and the start press.
#include "game/core/InputManager.h"

#include "game/core/GameManager.h"
#include "game/core/LevelManager.h"
#include "game/core/Managers.h"
#include "game/core/SceneController.h"
#include "platform/data/TypeRegistry.h"

namespace game {

// Input takes two separate paths: each frame polls pointer button 0 for tap events, while the
// StartGame operation starts the game and then the level. After one accepted press, isStarted
// shuts out further ones until SceneController announces a loaded scene.
void InputManager::OnTapHoldInput() {
  const eng::PointerInput& pointer = GetEngine().Pointer();
  if (pointer.ButtonDown(0)) {
    OnTapDown.Raise();
    return;
  }
  if (pointer.ButtonUp(0)) OnTapUp.Raise();
}

void InputManager::StartGame() {
  if (isStarted) return;
  isStarted = true;
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // The game starts before the level, so OnGameStart comes ahead of OnLevelStart. If the game is
  // already running, this call does nothing and the level still starts.
  gm->StartGame();
  LevelManager* lm = LevelManager::Instance();
  if (!lm) return;
  lm->StartLevel();
}

void InputManager::ClearStartedOnSceneLoaded() { isStarted = false; }

void InputManager::OnCreated() {
  SetBindingCondition(&ManagerRootPresent);
  BindWhileEnabled(InstanceEvent(&SceneController::OnSceneLoaded), &InputManager::ClearStartedOnSceneLoaded);
}

void InputManager::Register(eng::TypeRegistry& types) {
  types.AddComponentType<InputManager>("InputManager")
      .Field("isStarted", &InputManager::isStarted)
      .Operation("StartGame", &InputManager::StartGame);
}

}  // namespace game
