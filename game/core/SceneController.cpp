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
  // Clears the flag however the sequence ends: at its end, or stopped with its owner.
  struct LoadingFlag {
    eng::Ref<SceneController> owner;
    explicit LoadingFlag(SceneController* c) : owner(c) { c->loadingInProgress = true; }
    ~LoadingFlag() {
      if (SceneController* c = owner.Get()) c->loadingInProgress = false;
    }
  } loading(this);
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

  OnSceneStartedLoading.Raise();
  // A name off the build list or a file that cannot be built fails here; the engine logs why.
  const eng::SceneOpResult loaded = co_await engine.LoadSceneAdditive(sceneName);
  const eng::SceneRef scene = loaded.scene;
  if (loaded.failed || !scene) co_return;
  if (Contains(scene->Name(), "Level") || Contains(scene->Name(), "Test")) {
    engine.SetActiveScene(scene.Get());
    co_await eng::WaitSeconds{0.2f};
    OnSceneLoaded.Raise();
  }
  OnSceneInfo.Raise(scene, true);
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
  return -1;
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
