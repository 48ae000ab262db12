// PoolObject: carried by the copies of pool entries marked AutoDestroy. Once its copy has been
// handed out it moves the copy under the pool when a level finishes and gives it back when a new
// scene starts loading, so the copy survives the replacement of the level scene.
#pragma once

#include "game/core/Event.h"
#include "game/core/Singleton.h"
#include "platform/math/Vec.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class PoolObject : public eng::Component {
 public:
  // The copy's local scale when this component started; (0, 0, 0) until then.
  eng::Vec3 initScale{0, 0, 0};

  // False until the start step recorded initScale (it is skipped without the manager root).
  bool HasRecordedScale() const { return recorded_; }

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnStarted() override;
  void OnDestroyed() override;

 private:
  void MoveUnderPool();  // LevelManager.OnLevelFinish
  void GiveBack();       // SceneController.OnSceneStartedLoading
  bool recorded_ = false;
  // The two listeners added at the start, removed when the copy is destroyed.
  Connection levelFinish_;
  Connection sceneLoading_;
};

}  // namespace game
