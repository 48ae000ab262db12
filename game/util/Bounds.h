// Bounds: an axis-aligned box in three dimensions, given by its centre and its size (twice its
// extents). Growing it to include a point moves its corners outward just far enough.
#pragma once

#include <algorithm>

#include "platform/math/Vec.h"

namespace game {

struct Bounds {
  eng::Vec3 center;
  eng::Vec3 size;

  eng::Vec3 Extents() const { return size * 0.5f; }
  eng::Vec3 Min() const { return center - Extents(); }
  eng::Vec3 Max() const { return center + Extents(); }

  static Bounds FromMinMax(eng::Vec3 min, eng::Vec3 max) { return {(min + max) * 0.5f, max - min}; }

  void Encapsulate(eng::Vec3 point) {
    const eng::Vec3 lo = Min(), hi = Max();
    *this = FromMinMax({std::min(lo.x, point.x), std::min(lo.y, point.y), std::min(lo.z, point.z)},
                       {std::max(hi.x, point.x), std::max(hi.y, point.y), std::max(hi.z, point.z)});
  }

  bool operator==(const Bounds&) const = default;
};

}  // namespace game
