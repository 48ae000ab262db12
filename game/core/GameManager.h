// GameManager: whether the game has been started and whether the current stage already has its
// outcome; raises the stage-success and stage-failure events that end a level.
#pragma once

#include "game/core/Event.h"
#include "game/core/Singleton.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class GameManager : public Singleton<GameManager> {
 public:
  Event<> OnGameStart{"GameManager.OnGameStart"};
  Event<> OnGameEnd{"GameManager.OnGameEnd"};
  Event<> OnStageSuccess{"GameManager.OnStageSuccess"};
  Event<> OnStageFail{"GameManager.OnStageFail"};
  bool isGameStarted = false;
  bool isStageCompleted = false;

  void StartGame();
  void EndGame();
  // Ends the current stage with success (true) or failure; only the first call of a started
  // stage has an effect, every call logs "结算".
  void CompleteStage(bool value);

  bool IsGameStarted() const { return isGameStarted; }
  void SetIsGameStarted(bool v) { isGameStarted = v; }
  bool IsStageCompleted() const { return isStageCompleted; }
  void SetIsStageCompleted(bool v) { isStageCompleted = v; }

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;

 private:
  void ResetStageOnSceneLoaded();
};

}  // namespace game
