// Quaternion construction, conversion and composition for eng::Quat, plus the approximate
// comparisons and printing declared in Vec.h. Internals use double for accuracy near 90 degrees.
#include "platform/math/Vec.h"

#include <numbers>
#include <ostream>

namespace eng {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// The rotation matrix of a unit quaternion; m[row][col], acting on column vectors.
struct Matrix3 {
  double m[3][3];
};

// Holds for unit quaternions only; ToEuler normalizes before calling it.
Matrix3 ToMatrix(Quat q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// The quaternion of a rotation matrix, choosing the numerically safest pivot.
Quat FromMatrix(const Matrix3& r) {
  const auto& m = r.m;
  // For a unit quaternion the trace is 4w² - 1, so a positive trace means |w| > 0.5. Otherwise the
  // largest diagonal entry marks the largest of x, y and z. In each branch s is four times the
  // chosen component, which keeps the divisor well away from zero. A half turn about Up has the
  // diagonal (-1, 1, -1) and trace -1, so the y branch runs with s = 4 and gives y = 1, w = 0.
  const double trace = m[0][0] + m[1][1] + m[2][2];
  double x, y, z, w;
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;
    w = s / 4;
    x = (m[2][1] - m[1][2]) / s;
    y = (m[0][2] - m[2][0]) / s;
    z = (m[1][0] - m[0][1]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
    w = (m[2][1] - m[1][2]) / s;
    x = s / 4;
    y = (m[0][1] + m[1][0]) / s;
    z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
    w = (m[0][2] - m[2][0]) / s;
    x = (m[0][1] + m[1][0]) / s;
    y = s / 4;
    z = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
    w = (m[1][0] - m[0][1]) / s;
    x = (m[0][2] + m[2][0]) / s;
    y = (m[1][2] + m[2][1]) / s;
    z = s / 4;
  }
  return Quat{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
              static_cast<float>(w)}
      .Normalized();
}

float MaxDifference(Quat a, Quat b) {
  return std::max(
      {std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z), std::fabs(a.w - b.w)});
}

}  // namespace

Quat Quat::FromEuler(Vec3 degrees) {
  return AngleAxis(degrees.y, Vec3::Up()) * AngleAxis(degrees.x, Vec3::Right()) *
         AngleAxis(degrees.z, Vec3::Forward());
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  const Vec3 unit = axis.Normalized();
  // Normalized returns an exact zero for an axis too short to measure, so an exact comparison is
  // enough.
  if (unit == Vec3::Zero()) return Identity();
  // A quaternion stores half the angle: 90 degrees about Up uses 45 and gives about (0, 0.7071, 0,
  // 0.7071).
  const double half = degrees * kDegToRad / 2;
  const auto s = static_cast<float>(std::sin(half));
  return {unit.x * s, unit.y * s, unit.z * s, static_cast<float>(std::cos(half))};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = forward.Normalized();
  if (f == Vec3::Zero()) return Identity();
  constexpr float kParallel = 1e-6f;
  Vec3 right = Cross(up, f);
  // The cross product shrinks to zero as `up` nears the line of `forward`, and also when `up`
  // itself is zero, so both cases take the fallback.
  if (right.Length() < kParallel) {
    // `up` gives no sideways direction; take the world axis least aligned with forward.
    right = Cross(std::fabs(f.y) < 0.9f ? Vec3::Up() : Vec3::Forward(), f);
  }
  right = right.Normalized();
  // Already unit length, because f and right are perpendicular unit vectors.
  const Vec3 trueUp = Cross(f, right);
  // Columns are where the rotation sends Right, Up and Forward.
  return FromMatrix(
      {{{right.x, trueUp.x, f.x}, {right.y, trueUp.y, f.y}, {right.z, trueUp.z, f.z}}});
}

Vec3 Quat::ToEuler() const {
  // For R = Ry(yaw) * Rx(pitch) * Rz(roll): m12 = -sin(pitch), (m02, m22) = cos(pitch) * (sin,
  // cos)(yaw), (m10, m11) = cos(pitch) * (sin, cos)(roll).
  const Matrix3 matrix = ToMatrix(Normalized());
  const auto& m = matrix.m;
  // Rounding can push the entry slightly past 1, where asin would return NaN.
  const double sinPitch = std::clamp(-m[1][2], -1.0, 1.0);
  double pitch, yaw, roll;
  constexpr double kGimbalLock = 0.9999995;
  // The limit is reached at a pitch of about 89.94 degrees. Past it cos(pitch) is near zero and
  // scales both arguments of each atan2 below, leaving mostly rounding noise to read yaw and roll
  // from.
  if (std::fabs(sinPitch) < kGimbalLock) {
    pitch = std::asin(sinPitch);
    yaw = std::atan2(m[0][2], m[2][2]);
    roll = std::atan2(m[1][0], m[1][1]);
  } else {
    // Yaw and roll turn about the same axis here; with roll 0, (m00, m20) = (cos, -sin)(yaw).
    pitch = sinPitch > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    // At +90 pitch only yaw minus roll survives in the matrix, and at -90 only their sum:
    // FromEuler({90, 50, 20}) reads back as (90, 30, 0), the same rotation.
    yaw = std::atan2(-m[2][0], m[0][0]);
    roll = 0;
  }
  return {static_cast<float>(pitch * kRadToDeg), static_cast<float>(yaw * kRadToDeg),
          static_cast<float>(roll * kRadToDeg)};
}

// Expands q * v * q⁻¹ for a unit q into two cross products, without building a matrix. For 90
// degrees about Up and v = Forward, t is about (1.414, 0, 0), w * t adds (1, 0, 0) and Cross(u, t)
// adds (0, 0, -1), leaving Right.
Vec3 Quat::Rotate(Vec3 v) const {
  const Vec3 u{x, y, z};
  const Vec3 t = 2.0f * Cross(u, v);
  return v + w * t + Cross(u, t);
}

Quat Quat::Inverse() const {
  const float lengthSquared = Dot(*this, *this);
  if (lengthSquared <= 0.0f) return Identity();
  // Dividing the conjugate by the squared length gives the true inverse for quaternions that are
  // not unit length too.
  return {-x / lengthSquared, -y / lengthSquared, -z / lengthSquared, w / lengthSquared};
}

Quat Quat::Normalized() const {
  const float length = std::sqrt(Dot(*this, *this));
  if (length <= 0.0f) return Identity();
  return {x / length, y / length, z / length, w / length};
}

Quat operator*(Quat a, Quat b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

bool ApproxEqual(Vec2 a, Vec2 b, float tolerance) {
  return ApproxEqual(a.x, b.x, tolerance) && ApproxEqual(a.y, b.y, tolerance);
}

bool ApproxEqual(Vec3 a, Vec3 b, float tolerance) {
  return ApproxEqual(a.x, b.x, tolerance) && ApproxEqual(a.y, b.y, tolerance) &&
         ApproxEqual(a.z, b.z, tolerance);
}

bool ApproxEqual(Quat a, Quat b, float tolerance) {
  const Quat negated{-b.x, -b.y, -b.z, -b.w};
  // Negating all four components leaves the rotation unchanged, so the closer of the two signs
  // counts. The tolerance applies to the largest component difference, not to an angle.
  return std::min(MaxDifference(a, b), MaxDifference(a, negated)) <= tolerance;
}

std::ostream& operator<<(std::ostream& out, Vec2 v) {
  return out << '(' << v.x << ", " << v.y << ')';
}

std::ostream& operator<<(std::ostream& out, Vec3 v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

std::ostream& operator<<(std::ostream& out, Quat q) {
  return out << "Quat(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

}  // namespace eng
