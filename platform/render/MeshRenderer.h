// MeshRenderer: draws a primitive shape (box, sphere, capsule, cylinder or quad) at its entity's
// placement, in a colour, optionally through a shared Material asset whose base colour tints it
// and on which other components publish named properties.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/render/Material.h"

namespace eng {

class Animator;
class AnimatorModule;

// Unit shapes centred on the entity: Box 1x1x1; Sphere of diameter 1; Capsule and Cylinder of
// diameter 1 and height 2 along y; Quad a 1x1 square in the x-z plane facing up (+y); Gem a cut
// stone of eight facets around, diameter 1 at its girdle and height 1 (point down, flat top); Ring
// a round tube standing up in the x-y plane (facing z), 1 across and 0.16 deep; Figure a low-poly
// character 1 tall standing on the entity's origin and facing +z (a body in the renderer's colour,
// trousers of a darker shade, bare arms, a round head), whose arms and legs swing in its animator's
// pose.
enum class Primitive { Box, Sphere, Capsule, Cylinder, Quad, Gem, Ring, Figure };

// The limbs of the figure: each swings about the x axis through its pivot (FigurePivot, Mesh.h)
// by the angle its pose gives it.
enum class MeshPart { Fixed, LeftArm, RightArm, LeftLeg, RightLeg };

// How a renderer shadows the scene: through the shadow map (its true outline, for gates, walls,
// the boss and props), as a soft dark disc on the ground at its origin (cheap for a crowd of
// hundreds), or not at all (the small things a character carries).
enum class ShadowCast { Map, Blob, None };

class MeshRenderer : public Component {
 public:
  Primitive mesh = Primitive::Box;
  Color color{1, 1, 1, 1};
  std::shared_ptr<Material> material;  // shared by every renderer that names the same asset
  // Renderers with a lower drawOrder are drawn first (the track: -1, under everything); within one
  // drawOrder, far objects are drawn before near ones.
  int drawOrder = 0;
  // Below a figure's entity: the figure's limb this renderer moves with (a weapon in the right
  // hand, for example), turned with it about the limb's pivot.
  MeshPart limb = MeshPart::Fixed;
  ShadowCast shadow = ShadowCast::Map;

  // The shared material, or nullptr when none is set. A property set on it is seen by every
  // renderer that uses it.
  Material* SharedMaterial() const { return material.get(); }
  // The colour the renderer draws in: its own colour times the material's base colour.
  Color DrawColor() const;
  // The animator whose pose the renderer is drawn in (Pose.h): the first live one on its entity or
  // its ancestors, or nullptr. Looked up again only when an animator became live or stopped being
  // live since the last call (or the renderer was enabled again), not on every frame.
  const Animator* PoseAnimator() const;

 protected:
  void OnEnabled() override;

 private:
  mutable Ref<Animator> poseAnimator_;
  mutable uint64_t poseGeneration_ = 0;  // the animators' generation it was looked up at (0: never)
  // The engine's animator module, found once (an engine's modules are fixed when it is made).
  mutable const AnimatorModule* animators_ = nullptr;
  mutable bool animatorsFound_ = false;
};

}  // namespace eng
