// The primitive meshes mesh renderers draw: unit shapes built once, as triangle lists whose
// corners run so that Cross(b - a, c - a) points out of the shape. The figure (a character) is
// made of closed pieces; each triangle names the limb it swings with and how it is coloured.
#pragma once

#include <vector>

#include "platform/math/Vec.h"
#include "platform/render/MeshRenderer.h"

namespace eng {

// A figure's limbs (MeshPart, MeshRenderer.h) are turned by the vertex shader with the angles of
// its instance, so a whole character is one instance.
inline constexpr int kMeshPartCount = 5;

// How a triangle is coloured: in the instance's colour, a darker shade of it, or a fixed skin,
// dark (eyes) or white colour.
enum class MeshPaint { Instance, Shade, Skin, Dark, White };

struct MeshTriangle {
  Vec3 a, b, c;
  MeshPart part = MeshPart::Fixed;
  MeshPaint paint = MeshPaint::Instance;
  bool smooth = false;  // shaded round: corner normals point away from `centre`
  Vec3 centre;
};

// The ring's circle and the radius of its tube (Primitive::Ring).
inline constexpr float kRingRadius = 0.42f, kRingTube = 0.08f;

// Where a limb of the figure turns, in the mesh's own units (the figure stands 1 tall on its
// origin, facing +z; its left is -x).
Vec3 FigurePivot(MeshPart part);

// A point of a limb turned forward by `radians` about the x axis through `pivot`: a positive
// angle swings a hanging limb's end towards +z. The vertex shader turns the figure's limbs the
// same way.
Vec3 SwingAbout(Vec3 p, Vec3 pivot, float radians);

// The shared mesh of a primitive (see Primitive for the shapes' sizes).
const std::vector<MeshTriangle>& PrimitiveMesh(Primitive primitive);

}  // namespace eng
