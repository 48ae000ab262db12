// InitManager: the boot step. It sets the target frame rate, waits half a second, loads the "UI"
// scene next to the boot scene, asks LevelManager for the stored level and removes itself.
#pragma once

#include "game/core/Singleton.h"
#include "platform/core/Sequence.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class InitManager : public Singleton<InitManager> {
 public:
  void LoadMenuScene();
  static void Register(eng::TypeRegistry& types);

 protected:
  void OnStarted() override;

 private:
  eng::Sequence LoadMenuSceneCo();
};

// GameScene: quiets the compliance service layer at start (hides its loading panel, then
// disables its on-screen log canvas).
class GameScene : public eng::Component {
 public:
  static void Register(eng::TypeRegistry& types);

 protected:
  void OnStarted() override;
};

}  // namespace game
