// The primitive meshes mesh renderers draw: unit shapes built once, as triangle lists whose
// corners run so that Cross(b - a, c - a) points out of the shape.
#pragma once

#include <vector>

#include "platform/math/Vec.h"
#include "platform/render/MeshRenderer.h"

namespace eng {

struct MeshTriangle {
  Vec3 a, b, c;
};

// The ring's circle and the radius of its tube (Primitive::Ring).
inline constexpr float kRingRadius = 0.42f, kRingTube = 0.08f;

// The shared mesh of a primitive (see Primitive for the shapes' sizes).
const std::vector<MeshTriangle>& PrimitiveMesh(Primitive primitive);

}  // namespace eng
