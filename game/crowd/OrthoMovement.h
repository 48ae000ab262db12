// OrthoMovement: the finger drag tracker. It turns the pointer's screen position into world points
// through an orthographic camera and keeps two anchors that chase the finger (a fast one at 20 per
// second, a slow one at rotationLerpTime per second); the drag delta is the finger's world point
// minus the fast anchor: large while the finger moves, fading to zero when it rests, zero while no
// finger is down.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Vec.h"

namespace eng {
class Camera;
class TypeRegistry;
}  // namespace eng

namespace game {

class OrthoMovement : public eng::Component {
 public:
  static constexpr float kFirstPosLerpRate = 20.0f;

  bool isTouching = false;

  eng::Vec3 GetDirection() const { return dif; }
  eng::Vec3 GetRotation() const { return rotationDif; }

  static void Register(eng::TypeRegistry& types);

 protected:
  // Wires the tap events and takes the finger's state from the pointer: a finger that went down or
  // up while the tracker was disabled (portal travel) is seen as it is now, with fresh anchors.
  void OnCreated() override;
  void OnEnabled() override;
  void OnFrame() override;

 private:
  void GetFirstPos();  // tap down
  void TapUp();
  // The pointer's world point through `ortho`; false (nothing changed) without a camera.
  bool PointerWorld(eng::Vec3& out) const;

  eng::Ref<eng::Camera> ortho;
  eng::Vec3 dif{};
  eng::Vec3 rotationDif{};
  eng::Vec3 firstPos{};
  eng::Vec3 mousePos{};
  eng::Vec3 rotateFirstPos{};
  float rotationLerpTime = 12.0f;
};

}  // namespace game
