// TransformProvider: every frame, publishes the placement of chosen transforms to a renderer's
// shared material, each as the matrix that maps world coordinates into that transform's local
// space, under a named matrix property.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/core/Object.h"
#include "platform/math/Vec.h"

namespace eng {
class MeshRenderer;
class TypeRegistry;
}  // namespace eng

namespace game {

class TransformProvider : public eng::Component {
 public:
  struct NameTransformPair {
    std::string name;                 // the material's matrix property
    eng::Ref<eng::Entity> transform;  // whose placement is published

    // The world position, rotation and (lossy) scale of `transform`; it must be live.
    eng::Vec3 Position() const;
    eng::Quat Rotation() const;
    eng::Vec3 Scale() const;
  };

  eng::Ref<eng::MeshRenderer> targetRenderer;
  std::vector<NameTransformPair> pairs;

  // Publishes every pair once, in order. Without a live renderer or a shared material it does
  // nothing; a pair without a live transform, or whose placement cannot be inverted (a zero
  // scale), is passed over and its property keeps its last value.
  void Validate();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnFrame() override { Validate(); }
};

}  // namespace game
