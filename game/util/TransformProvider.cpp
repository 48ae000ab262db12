// TransformProvider: the world-to-local matrices of its pairs, set on the shared material.
#include "game/util/TransformProvider.h"

#include "game/util/Utilities.h"
#include "platform/data/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"

namespace game {

// Reads the placement of each pair's transform and writes its world-to-local matrix to a material.
// The three accessors dereference the reference without a test, so callers must make sure it is
// live; Validate does its own check and takes the transform directly.
eng::Vec3 TransformProvider::NameTransformPair::Position() const { return transform->GetTransform().Position(); }
eng::Quat TransformProvider::NameTransformPair::Rotation() const { return transform->GetTransform().Rotation(); }
eng::Vec3 TransformProvider::NameTransformPair::Scale() const { return transform->GetTransform().LossyScale(); }

void TransformProvider::Validate() {
  eng::MeshRenderer* renderer = targetRenderer.Get();
  if (!renderer) return;
  eng::Material* material = renderer->SharedMaterial();
  if (!material) return;
  // For an unrotated, unscaled transform at (2, 0, 0), the matrix takes the world point (5, 0, 0)
  // to (3, 0, 0). If two pairs share a name, the later one wins. The material is shared, so other
  // renderers using it see the values too.
  for (const NameTransformPair& pair : pairs) {
    if (!pair.transform) continue;
    // The inverse of the matrix built from the pair's Position, Rotation and Scale.
    if (const auto worldToLocal = Utilities::WorldToLocalMatrix(pair.transform->GetTransform()))
      material->SetMatrix(pair.name, *worldToLocal);
  }
}

void TransformProvider::Register(eng::TypeRegistry& types) {
  types.AddRecordType<NameTransformPair>("NameTransformPair")
      .Field("name", &NameTransformPair::name)
      .Field("transform", &NameTransformPair::transform);
  types.AddComponentType<TransformProvider>("TransformProvider")
      .Field("targetRenderer", &TransformProvider::targetRenderer)
      .Field("pairs", &TransformProvider::pairs)
      .Operation("Validate", &TransformProvider::Validate);
}

}  // namespace game
