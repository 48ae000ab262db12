// Vectors and rotations for the game world: a left-handed, y-up space where +x is right, +y is up
// and +z is forward. Vec2 and Vec3 are inline here; the Quat functions live in Vec.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <iosfwd>

namespace eng {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  static constexpr Vec2 Zero() { return {0.0f, 0.0f}; }
  static constexpr Vec2 One() { return {1.0f, 1.0f}; }

  constexpr float LengthSquared() const { return x * x + y * y; }
  float Length() const { return std::sqrt(LengthSquared()); }
  Vec2 Normalized() const;  // unit length; a zero vector (or one too short to measure) stays zero

  constexpr Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr Vec2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  constexpr Vec2& operator/=(float s) {
    x /= s;
    y /= s;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;  // exact; see ApproxEqual
};

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  static constexpr Vec3 Zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 One() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Vec3 Right() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 Left() { return {-1.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 Up() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Vec3 Down() { return {0.0f, -1.0f, 0.0f}; }
  static constexpr Vec3 Forward() { return {0.0f, 0.0f, 1.0f}; }
  static constexpr Vec3 Back() { return {0.0f, 0.0f, -1.0f}; }

  constexpr float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(LengthSquared()); }
  Vec3 Normalized() const;  // unit length; a zero vector (or one too short to measure) stays zero

  constexpr Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr Vec3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;  // exact; see ApproxEqual
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator-(Vec2 v) { return {-v.x, -v.y}; }
constexpr Vec2 operator*(Vec2 v, float s) { return {v.x * s, v.y * s}; }
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }
constexpr Vec2 operator/(Vec2 v, float s) { return {v.x / s, v.y / s}; }

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 v) { return {-v.x, -v.y, -v.z}; }
constexpr Vec3 operator*(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr Vec3 operator/(Vec3 v, float s) { return {v.x / s, v.y / s, v.z / s}; }

constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The z of the 3D cross product of (a, 0) and (b, 0): positive when b is counter-clockwise of a.
constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
// Cross(Right, Up) == Forward, Cross(Up, Forward) == Right, Cross(Forward, Right) == Up.
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Length(Vec2 v) { return v.Length(); }
inline float Length(Vec3 v) { return v.Length(); }
inline Vec2 Normalized(Vec2 v) { return v.Normalized(); }
inline Vec3 Normalized(Vec3 v) { return v.Normalized(); }
inline float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

inline Vec2 Vec2::Normalized() const {
  const float length = Length();
  return length > 0.0f ? *this / length : Vec2{};
}
inline Vec3 Vec3::Normalized() const {
  const float length = Length();
  return length > 0.0f ? *this / length : Vec3{};
}

// Lerp clamps t to [0, 1], so a large time step never overshoots b; LerpUnclamped extrapolates.
constexpr Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
constexpr Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) {
  return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

// A rotation as a unit quaternion. The functions that build rotations return unit quaternions;
// Rotate and operator* assume unit input (use Normalized() on anything assembled by hand).
struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static constexpr Quat Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  // Euler angles in degrees, applied about z first, then x, then y (roll, pitch, then yaw about
  // the world up last): FromEuler(e) == AngleAxis(e.y, Up) * AngleAxis(e.x, Right) * AngleAxis(e.z,
  // Forward).
  static Quat FromEuler(Vec3 degrees);
  // Rotation of `degrees` about `axis` (any length; a zero axis gives Identity). Positive angles
  // turn by the left-hand rule: 90 degrees about Up turns Forward into Right, 90 degrees about
  // Right turns Forward into Down, 90 degrees about Forward turns Up into Left.
  static Quat AngleAxis(float degrees, Vec3 axis);
  // The rotation that turns Forward into `forward` and Up as close to `up` as possible. A zero
  // forward gives Identity; an `up` parallel to `forward` is replaced by another axis.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

  // The angles FromEuler would take to build this rotation, in degrees: x in [-90, 90], y and z in
  // [-180, 180]. At x = +-90 (gimbal lock) z is reported as 0 and the rest folded into y.
  Vec3 ToEuler() const;
  Vec3 Rotate(Vec3 v) const;
  Quat Inverse() const;     // undoes this rotation; Identity for a zero quaternion
  Quat Normalized() const;  // unit length; Identity for a zero quaternion

  constexpr bool operator==(const Quat&) const = default;  // exact; see ApproxEqual
};

// Composition: (a * b).Rotate(v) == a.Rotate(b.Rotate(v)), i.e. b is applied first.
Quat operator*(Quat a, Quat b);
inline Vec3 operator*(Quat q, Vec3 v) { return q.Rotate(v); }
constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Approximate comparison, mainly for tests. Quats compare as rotations: q and -q are equal.
inline bool ApproxEqual(float a, float b, float tolerance = 1e-4f) {
  return std::fabs(a - b) <= tolerance;
}
bool ApproxEqual(Vec2 a, Vec2 b, float tolerance = 1e-4f);
bool ApproxEqual(Vec3 a, Vec3 b, float tolerance = 1e-4f);
bool ApproxEqual(Quat a, Quat b, float tolerance = 1e-4f);

// Printing, so test failures show the values.
std::ostream& operator<<(std::ostream& out, Vec2 v);
std::ostream& operator<<(std::ostream& out, Vec3 v);
std::ostream& operator<<(std::ostream& out, Quat q);

}  // namespace eng
