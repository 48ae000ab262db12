// Utilities: destroying engine objects, transform matrices, and boxes mapped through a transform.
#include "game/util/Utilities.h"

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

namespace game::Utilities {

// Offers null-tolerant destruction and maps boxes between local and world space. The box functions
// build a matrix from a transform, send the eight corners through it and enclose the results in a
// new axis-aligned box.
void DestroyExtended(eng::Entity* obj) {
  if (eng::Engine* engine = eng::Engine::CurrentOrNull(); engine && obj) engine->Destroy(obj);
}

void DestroyExtended(eng::Component* obj) {
  if (eng::Engine* engine = eng::Engine::CurrentOrNull(); engine && obj) engine->Destroy(obj);
}

// Scale applies first, then rotation, then position: with scale 2, no rotation and position (1, 0,
// 0), the local point (3, 0, 0) lands on (7, 0, 0).
eng::Mat4 LocalToWorldMatrix(const eng::Transform& self) {
  return eng::Mat4::TRS(self.Position(), self.Rotation(), self.LossyScale());
}

std::optional<eng::Mat4> WorldToLocalMatrix(const eng::Transform& self) {
  eng::Mat4 inverse;
  if (!LocalToWorldMatrix(self).TryInverse(inverse)) return std::nullopt;
  return inverse;
}

namespace {

// A box of size zero at the mapped centre, grown by each of the eight mapped corners in order.
Bounds MapBox(const eng::Mat4& mapping, const Bounds& bounds) {
  // Starts at the mapped centre because a box started at the origin would stretch to include the
  // origin. A size of (2, 4, 0) turned 90 degrees about z becomes (4, 2, 0).
  Bounds mapped{mapping.MultiplyPoint(bounds.center), eng::Vec3::Zero()};
  for (const eng::Vec3& corner : GetCorners(bounds, true)) mapped.Encapsulate(mapping.MultiplyPoint(corner));
  return mapped;
}

}  // namespace

std::optional<Bounds> TransformBounds(const eng::Transform* self, const Bounds& bounds) {
  if (!self) return std::nullopt;
  return MapBox(LocalToWorldMatrix(*self), bounds);
}

std::optional<Bounds> InverseTransformBounds(const eng::Transform* self, const Bounds& bounds) {
  if (!self) return std::nullopt;
  const std::optional<eng::Mat4> toLocal = WorldToLocalMatrix(*self);
  if (!toLocal) return std::nullopt;
  return MapBox(*toLocal, bounds);
}

std::array<eng::Vec3, 8> GetCorners(const Bounds& obj, bool includePosition) {
  const eng::Vec3 base = includePosition ? obj.center : eng::Vec3::Zero();
  std::array<eng::Vec3, 8> corners;
  size_t i = 0;
  // z changes fastest and x slowest, so corner 0 is the minimum, corner 1 differs from it only in
  // z, and corner 7 is the maximum.
  for (const float sx : {-1.0f, 1.0f})
    for (const float sy : {-1.0f, 1.0f})
      for (const float sz : {-1.0f, 1.0f})
        corners[i++] = base + eng::Vec3{obj.size.x * 0.5f * sx, obj.size.y * 0.5f * sy, obj.size.z * 0.5f * sz};
  return corners;
}

}  // namespace game::Utilities
