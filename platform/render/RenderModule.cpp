// The render module's type registration.
#include "platform/render/RenderModule.h"

#include "platform/data/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleOverlay.h"

namespace eng {

// Ties text names to the module's asset, enum and component types, and to the members that can be
// reached through the registry. The material and enum types are entered before MeshRenderer, whose
// fields use them. The names are plain strings, so renaming a C++ member does not change the name
// registered for it.
void RenderModule::RegisterTypes(TypeRegistry& types) {
  types.AddAssetType<Material>("Material").Field("color", &Material::color);
  // Scoped enums do not convert to int by themselves, hence the casts. Taking the number from the
  // enumerator keeps each pair right if the enum is reordered, but a new shape needs its own entry
  // here.
  types.AddEnumType<Primitive>("Primitive", {{"Box", static_cast<int>(Primitive::Box)},
                                             {"Sphere", static_cast<int>(Primitive::Sphere)},
                                             {"Capsule", static_cast<int>(Primitive::Capsule)},
                                             {"Cylinder", static_cast<int>(Primitive::Cylinder)},
                                             {"Quad", static_cast<int>(Primitive::Quad)},
                                             {"Gem", static_cast<int>(Primitive::Gem)},
                                             {"Ring", static_cast<int>(Primitive::Ring)},
                                             {"Figure", static_cast<int>(Primitive::Figure)}});
  // The numbers also serve as indexes: PosedPlacement reads limbs at the value minus 1, so LeftArm
  // (1) takes limbs[0] and RightLeg (4) takes limbs[3]. Fixed (0) returns before that.
  types.AddEnumType<MeshPart>("MeshPart", {{"Fixed", static_cast<int>(MeshPart::Fixed)},
                                           {"LeftArm", static_cast<int>(MeshPart::LeftArm)},
                                           {"RightArm", static_cast<int>(MeshPart::RightArm)},
                                           {"LeftLeg", static_cast<int>(MeshPart::LeftLeg)},
                                           {"RightLeg", static_cast<int>(MeshPart::RightLeg)}});
  types.AddEnumType<ShadowCast>("ShadowCast", {{"Map", static_cast<int>(ShadowCast::Map)},
                                               {"Blob", static_cast<int>(ShadowCast::Blob)},
                                               {"None", static_cast<int>(ShadowCast::None)}});
  types.AddComponentType<Camera>("Camera")
      .Field("orthographic", &Camera::orthographic)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip)
      .Field("main", &Camera::main)
      .Field("background", &Camera::background);
  // The cached animator lookup is not registered, since PoseAnimator rebuilds it at run time.
  types.AddComponentType<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("color", &MeshRenderer::color)
      .Field("material", &MeshRenderer::material)
      .Field("drawOrder", &MeshRenderer::drawOrder)
      .Field("limb", &MeshRenderer::limb)
      .Field("shadow", &MeshRenderer::shadow);
  // The class adds no members, so there are no fields to name.
  types.AddComponentType<ParticleOverlay>("ParticleOverlay");
}

}  // namespace eng
