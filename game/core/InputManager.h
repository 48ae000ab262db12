// InputManager: turns the press and release of the primary pointer into tap events, and starts the
// game and the level when the player presses start (once per level scene).
#pragma once

#include "game/core/Event.h"
#include "game/core/Singleton.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class InputManager : public Singleton<InputManager> {
 public:
  // True until a level scene is announced, so start presses before the first level are ignored.
  bool isStarted = true;
  Event<> OnTapDown{"InputManager.OnTapDown"};
  Event<> OnTapUp{"InputManager.OnTapUp"};

  void StartGame();
  // The per-frame input step: a frame in which the pointer went down raises only OnTapDown.
  void OnTapHoldInput();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnFrame() override { OnTapHoldInput(); }

 private:
  void ClearStartedOnSceneLoaded();
};

}  // namespace game
