// SceneController: replaces the level scene. It unloads every loaded scene whose name contains
// "Level", loads the requested scene additively, makes it active and announces each step. One
// replacement runs at a time; a request while one runs is dropped. While a scene whose name
// contains "Test" is loaded, it takes the place of any requested level.
#pragma once

#include <string>

#include "game/core/Event.h"
#include "game/core/Singleton.h"
#include "platform/core/Scene.h"
#include "platform/core/Sequence.h"

namespace eng {
class TypeRegistry;
}

namespace game {

// A scene handle and a bool: true after a load, false before an unload.
class SceneEvent : public Event<eng::SceneRef, bool> {
 public:
  using Event::Event;
};

class SceneController : public Singleton<SceneController> {
 public:
  Event<> OnSceneStartedLoading{"SceneController.OnSceneStartedLoading"};
  Event<> OnSceneUnloading{"SceneController.OnSceneUnloading"};
  Event<> OnSceneLoaded{"SceneController.OnSceneLoaded"};
  Event<> OnSceneUnLoaded{"SceneController.OnSceneUnLoaded"};
  SceneEvent OnSceneInfo{"SceneController.OnSceneInfo", {"scene", "loaded"}};
  // True while the load sequence runs; cleared however it ends (also when it is stopped).
  bool loadingInProgress = false;

  bool LoadingInProgress() const { return loadingInProgress; }
  void SetLoadingInProgress(bool v) { loadingInProgress = v; }

  // Starts the load sequence unless one is running.
  void LoadScene(std::string scene);
  eng::Sequence LoadSceneCo(std::string sceneName);
  // Unloads one loaded scene by name (does not look at loadingInProgress).
  void UnloadScene(std::string sceneName);
  eng::Sequence UnloadSceneCo(eng::SceneRef scene);
  // Build index of the first build-list entry whose path contains `name`, or -1.
  int GetScene(const std::string& name) const;
  eng::Scene* GetCurrentScene(const std::string& name) const;
  eng::Scene* GetCurrentScene(int index) const;

  static void Register(eng::TypeRegistry& types);
};

}  // namespace game
