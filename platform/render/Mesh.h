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

// The shared mesh of a primitive (see Primitive for the shapes' sizes).
const std::vector<MeshTriangle>& PrimitiveMesh(Primitive primitive);

}  // namespace eng
