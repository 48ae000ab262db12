// The finger drag tracker.
#include "game/crowd/OrthoMovement.h"

#include <algorithm>

#include "game/core/InputManager.h"
#include "game/core/Managers.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/render/Camera.h"

namespace game {

// Turns pointer positions into drag deltas by letting two anchors trail the finger's world point.
// Tap events and enabling reset the anchors; each frame moves them and then measures the finger's
// lead over them. GetDirection and GetRotation hand out the two results.
bool OrthoMovement::PointerWorld(eng::Vec3& out) const {
  const eng::Camera* camera = ortho.Get();
  if (!camera) return false;
  const eng::Vec2 screen = GetEngine().Pointer().Position();
  out = camera->ScreenToWorld(eng::Vec3{screen.x, screen.y, 0}, GetEngine().ScreenSize());
  return true;
}

void OrthoMovement::GetFirstPos() {
  isTouching = true;
  eng::Vec3 w;
  if (!PointerWorld(w)) return;
  mousePos = firstPos = rotateFirstPos = w;
}

void OrthoMovement::TapUp() {
  // Only the fast delta drops to zero at once; the rotation delta fades out in OnFrame as its
  // anchor catches up.
  isTouching = false;
  dif = eng::Vec3{0, 0, 0};
}

void OrthoMovement::OnCreated() {
  SetBindingCondition(&ManagerRootPresent);
  BindWhileEnabled(InstanceEvent(&InputManager::OnTapDown), &OrthoMovement::GetFirstPos);
  BindWhileEnabled(InstanceEvent(&InputManager::OnTapUp), &OrthoMovement::TapUp);
}

void OrthoMovement::OnEnabled() {
  dif = rotationDif = eng::Vec3{0, 0, 0};
  if (GetEngine().Pointer().ButtonHeld()) {
    GetFirstPos();
  } else {
    isTouching = false;
    // Both anchors start on the last known point, so no leftover rotation shows up in the next
    // frame.
    firstPos = rotateFirstPos = mousePos;
  }
}

void OrthoMovement::OnFrame() {
  const float dt = GetEngine().DeltaTime();
  // At 0.02 s a frame the anchor closes 0.4 of the gap; from 0.05 s on the clamp makes it land on
  // the point instead of overshooting.
  const float a = std::clamp(dt * kFirstPosLerpRate, 0.0f, 1.0f);
  // The anchors chase the point of the previous frame; the new one is read afterwards, so this
  // frame's finger movement counts in full.
  firstPos = firstPos + (mousePos - firstPos) * a;
  const float b = std::clamp(dt * rotationLerpTime, 0.0f, 1.0f);
  rotateFirstPos = rotateFirstPos + (mousePos - rotateFirstPos) * b;
  if (isTouching) {
    eng::Vec3 w;
    if (PointerWorld(w)) {
      mousePos = w;
      dif = w - firstPos;
      rotationDif = w - rotateFirstPos;
    }
  } else {
    rotationDif = mousePos - rotateFirstPos;
  }
}

void OrthoMovement::Register(eng::TypeRegistry& types) {
  types.AddComponentType<OrthoMovement>("OrthoMovement")
      .Field("ortho", &OrthoMovement::ortho)
      .Field("isTouching", &OrthoMovement::isTouching);
}

}  // namespace game
