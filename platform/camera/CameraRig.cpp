// Virtual cameras, the rig's activation order and the main camera's placement.
#include "platform/camera/CameraRig.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "platform/render/Camera.h"

namespace eng {

Vec3 VirtualCamera::PlacementPosition() const {
  if (Entity* target = follow.Get()) return target->GetTransform().Position() + offset;
  return GetTransform().Position();
}

Quat VirtualCamera::PlacementRotation() const {
  if (Entity* target = lookAt.Get()) {
    const Vec3 toward = target->GetTransform().Position() - PlacementPosition();
    if (toward.Length() > 1e-5f) return Quat::LookRotation(toward.Normalized());
  }
  return GetTransform().Rotation();
}

void VirtualCamera::OnEnabled() {
  auto& stack = GetEngine().GetModule<CameraRigModule>().stack_;
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
  stack.push_back(this);
}

void VirtualCamera::OnDisabled() {
  auto& stack = GetEngine().GetModule<CameraRigModule>().stack_;
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

void CameraRigModule::RegisterTypes(TypeRegistry& types) {
  types.AddComponentType<VirtualCamera>("VirtualCamera")
      .Field("follow", &VirtualCamera::follow)
      .Field("offset", &VirtualCamera::offset)
      .Field("lookAt", &VirtualCamera::lookAt);
}

void CameraRigModule::AnimationStage(Engine& engine, float) {
  VirtualCamera* live = Live();
  if (!live) return;
  if (reported_.Get() != live) {
    reported_ = live;
    if (observer_) {
      const auto observer = observer_;  // the observer may replace itself
      observer(*live);
    }
  }
  Camera* main = Camera::Main(engine);
  if (!main) return;
  Transform& t = main->GetTransform();
  t.SetPosition(live->PlacementPosition());
  t.SetRotation(live->PlacementRotation());
}

}  // namespace eng
