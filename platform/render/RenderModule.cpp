// The render module's type registration and its dense lists of live cameras and renderers.
#include "platform/render/RenderModule.h"

#include <algorithm>

#include "platform/data/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace eng {

void RenderModule::RegisterTypes(TypeRegistry& types) {
  types.AddAssetType<Material>("Material").Field("color", &Material::color);
  types.AddEnumType<Primitive>("Primitive", {{"Box", static_cast<int>(Primitive::Box)},
                                             {"Sphere", static_cast<int>(Primitive::Sphere)},
                                             {"Capsule", static_cast<int>(Primitive::Capsule)},
                                             {"Cylinder", static_cast<int>(Primitive::Cylinder)},
                                             {"Quad", static_cast<int>(Primitive::Quad)},
                                             {"Gem", static_cast<int>(Primitive::Gem)},
                                             {"Ring", static_cast<int>(Primitive::Ring)},
                                             {"Figure", static_cast<int>(Primitive::Figure)}});
  types.AddEnumType<MeshPart>("MeshPart", {{"Fixed", static_cast<int>(MeshPart::Fixed)},
                                           {"LeftArm", static_cast<int>(MeshPart::LeftArm)},
                                           {"RightArm", static_cast<int>(MeshPart::RightArm)},
                                           {"LeftLeg", static_cast<int>(MeshPart::LeftLeg)},
                                           {"RightLeg", static_cast<int>(MeshPart::RightLeg)}});
  types.AddComponentType<Camera>("Camera")
      .Field("orthographic", &Camera::orthographic)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip)
      .Field("main", &Camera::main)
      .Field("background", &Camera::background);
  types.AddComponentType<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("color", &MeshRenderer::color)
      .Field("material", &MeshRenderer::material)
      .Field("drawOrder", &MeshRenderer::drawOrder)
      .Field("limb", &MeshRenderer::limb);
}

// Cameras keep the order they were enabled in: the main-camera rule depends on it.
void RenderModule::Add(Camera& camera) {
  if (camera.slot_ >= 0) return;
  camera.slot_ = static_cast<int>(cameras_.size());
  cameras_.push_back(&camera);
}

void RenderModule::Remove(Camera& camera) {
  if (camera.slot_ < 0) return;
  cameras_.erase(cameras_.begin() + camera.slot_);
  for (size_t i = static_cast<size_t>(camera.slot_); i < cameras_.size(); ++i) cameras_[i]->slot_ = static_cast<int>(i);
  camera.slot_ = -1;
}

// Renderers are drawn in depth order, so their list order does not matter: remove by swapping in
// the last one.
void RenderModule::Add(MeshRenderer& renderer) {
  if (renderer.slot_ >= 0) return;
  renderer.slot_ = static_cast<int>(renderers_.size());
  renderers_.push_back(&renderer);
}

void RenderModule::Remove(MeshRenderer& renderer) {
  if (renderer.slot_ < 0) return;
  MeshRenderer* last = renderers_.back();
  renderers_[static_cast<size_t>(renderer.slot_)] = last;
  last->slot_ = renderer.slot_;
  renderers_.pop_back();
  renderer.slot_ = -1;
}

}  // namespace eng
