// SceneController: the level-scene replacement sequence and the unload sequence.
#include "game/core/SceneController.h"

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"

namespace game {

namespace {
bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }
}  // namespace

void SceneController::LoadScene(std::string scene) {
  if (loadingInProgress) return;
  StartSequence(LoadSceneCo(std::move(scene)));
}

eng::Sequence SceneController::LoadSceneCo(std::string sceneName) {
  loadingInProgress = true;
  co_await eng::WaitSeconds{2};
  eng::Engine& engine = GetEngine();

  // Scene i is compared with the count after each unload, so the scene that moves into place i
  // is not looked at; only one level scene is loaded at a time.
  for (int i = 0; i < engine.LoadedSceneCount(); ++i) {
    eng::Scene* scene = engine.LoadedSceneAt(i);
    if (Contains(scene->Name(), "Level")) {
      co_await StartSequence(UnloadSceneCo(scene));
    } else if (Contains(scene->Name(), "Test")) {
      sceneName = "Test";
    }
  }

  if (engine.BuildIndexOf(sceneName) < 0) {
    eng::Log::Error("SceneController: scene '" + sceneName + "' is not on the build list");
    loadingInProgress = false;
    co_return;
  }
  OnSceneStartedLoading.Raise();
  co_await engine.LoadSceneAdditive(sceneName);

  eng::SceneRef scene = engine.LoadedSceneByName(sceneName);
  if (!scene) {  // the file could not be loaded; the engine has logged why
    loadingInProgress = false;
    co_return;
  }
  if (Contains(scene->Name(), "Level") || Contains(scene->Name(), "Test")) {
    engine.SetActiveScene(scene.Get());
    co_await eng::WaitSeconds{0.2f};
    OnSceneLoaded.Raise();
    OnSceneInfo.Raise(scene, true);
    loadingInProgress = false;
  } else {
    OnSceneInfo.Raise(scene, true);
    loadingInProgress = false;
  }
}

eng::Sequence SceneController::UnloadSceneCo(eng::SceneRef scene) {
  OnSceneInfo.Raise(scene, false);
  if (scene) co_await GetEngine().UnloadScene(scene->BuildIndex());
  OnSceneUnLoaded.Raise();
}

void SceneController::UnloadScene(std::string sceneName) {
  eng::Scene* scene = GetCurrentScene(sceneName);
  if (!scene) return;
  OnSceneUnloading.Raise();
  eng::Engine& engine = GetEngine();
  engine.SetActiveScene(engine.LoadedSceneAt(0));
  StartSequence(UnloadSceneCo(scene));
}

int SceneController::GetScene(const std::string& name) const {
  const auto& list = GetEngine().BuildList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].path.find(name) != std::string::npos) return static_cast<int>(i);
  return 2;
}

eng::Scene* SceneController::GetCurrentScene(const std::string& name) const {
  return GetEngine().LoadedSceneByName(name);
}

eng::Scene* SceneController::GetCurrentScene(int index) const { return GetEngine().LoadedSceneByBuildIndex(index); }

void SceneController::Register(eng::TypeRegistry& types) {
  types.AddComponentType<SceneController>("SceneController")
      .Operation("LoadScene", &SceneController::LoadScene)
      .Operation("UnloadScene", &SceneController::UnloadScene);
}

}  // namespace game
