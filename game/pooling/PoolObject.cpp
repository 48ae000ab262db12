// PoolObject: the level-change wiring of a pooled copy.
#include "game/pooling/PoolObject.h"

#include "game/core/LevelManager.h"
#include "game/core/Managers.h"
#include "game/core/SceneController.h"
#include "game/pooling/PoolingSystem.h"
#include "platform/data/TypeRegistry.h"

namespace game {

void PoolObject::OnStarted() {
  if (!ManagerRootPresent()) return;
  LevelManager* levels = LevelManager::Instance();
  if (!levels) return;
  // Connected before the scene controller is looked up, so a copy without one still moves under
  // the pool at level finish, but leaves initScale and recorded_ untouched.
  levelFinish_ = levels->OnLevelFinish.Connect(this, &PoolObject::MoveUnderPool);
  SceneController* scenes = SceneController::Instance();
  if (!scenes) return;
  sceneLoading_ = scenes->OnSceneStartedLoading.Connect(this, &PoolObject::GiveBack);
  initScale = GetTransform().LocalScale();
  recorded_ = true;
}

// Either connection may never have been made, since OnStarted can return early.
void PoolObject::OnDestroyed() {
  levelFinish_.Disconnect();
  sceneLoading_.Disconnect();
}

// Passing true keeps the copy where it stands while its parent changes, so it no longer hangs from
// its former parent. Without a pool it stays put.
void PoolObject::MoveUnderPool() {
  if (PoolingSystem* pool = PoolingSystem::Instance()) GetEntity().SetParent(&pool->GetEntity(), true);
}

void PoolObject::GiveBack() {
  if (PoolingSystem* pool = PoolingSystem::Instance()) pool->DestroyAPS(&GetEntity());
}

void PoolObject::Register(eng::TypeRegistry& types) {
  types.AddComponentType<PoolObject>("PoolObject").Field("initScale", &PoolObject::initScale);
}

}  // namespace game
