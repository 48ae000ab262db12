// Mat4: a 4x4 float matrix for placements (translation, rotation, scale), column-vector
// convention (a point p maps to M * p), stored column-major.
#pragma once

#include <array>

#include "platform/math/Vec.h"

namespace eng {

struct Mat4 {
  std::array<float, 16> m{};  // m[column * 4 + row]

  static Mat4 Identity();
  static Mat4 Translation(Vec3 t);
  static Mat4 Scale(Vec3 s);
  static Mat4 Rotation(const Quat& q);
  // Translation * Rotation * Scale: scales, then rotates, then moves a point.
  static Mat4 TRS(Vec3 t, const Quat& r, Vec3 s);

  float& At(int row, int column) { return m[column * 4 + row]; }
  float At(int row, int column) const { return m[column * 4 + row]; }

  Mat4 operator*(const Mat4& o) const;
  // Maps a point (w = 1, divided by the resulting w when it is not 1) and a direction (w = 0).
  Vec3 MultiplyPoint(Vec3 p) const;
  Vec3 MultiplyVector(Vec3 v) const;
  // False (and `out` untouched) when the matrix cannot be inverted (determinant ~ 0 or not finite).
  bool TryInverse(Mat4& out) const;
  bool operator==(const Mat4&) const = default;
};

}  // namespace eng
