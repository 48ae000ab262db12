// Camera conversions between world points and screen pixels, and the main-camera rule.
#include "platform/render/Camera.h"

#include <cmath>
#include <numbers>

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"

namespace eng {

namespace {
// Depths up to this count as in the camera's plane (rounding leaves such points a hair off it).
constexpr float kMinDepth = 1e-5f;
}  // namespace

Camera* Camera::Main(Engine& engine) {
  for (Camera* camera : engine.Live<Camera>())
    if (camera->main) return camera;
  return nullptr;
}

Mat4 Camera::WorldToView() const {
  const Transform& t = GetTransform();
  const Quat inverse = t.Rotation().Inverse();
  // The move to the camera's position comes first, then the turn. The transform's scale is left
  // out, so view depth stays in world units.
  return Mat4::Rotation(inverse) * Mat4::Translation(-t.Position());
}

Vec2 Camera::HalfExtent(Vec2 screenSize) const {
  // A screen with an empty side counts as square, which avoids a division by zero.
  const float aspect = screenSize.x > 0 && screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
  // For 60 degrees this is tan(30°) = 0.577 at depth 1; a 1080 x 1920 screen then gives a half
  // width of 0.325.
  const float halfHeight =
      orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * std::numbers::pi_v<float> / 180.0f);
  return {halfHeight * aspect, halfHeight};
}

std::optional<Vec3> Camera::WorldToScreen(Vec3 world) const { return WorldToScreen(world, GetEngine().ScreenSize()); }

std::optional<Vec3> Camera::WorldToScreen(Vec3 world, Vec2 screenSize) const {
  const Transform& t = GetTransform();
  const Vec3 v = t.Rotation().Inverse().Rotate(world - t.Position());
  // Written as a negated test so that a NaN depth is turned away too.
  if (!(v.z > kMinDepth)) return std::nullopt;
  const Vec2 half = HalfExtent(screenSize);
  const float divide = orthographic ? 1.0f : v.z;
  // At depth 10 with half.y 0.577, v.y = 5.77 gives ny = 1, which the flip below maps to pixel row
  // 0, the top.
  const float nx = v.x / (divide * half.x), ny = v.y / (divide * half.y);
  return Vec3{(nx + 1) * 0.5f * screenSize.x, (1 - ny) * 0.5f * screenSize.y, v.z};
}

Vec3 Camera::ScreenToWorld(Vec3 screen) const { return ScreenToWorld(screen, GetEngine().ScreenSize()); }

Vec3 Camera::ScreenToWorld(Vec3 screen, Vec2 screenSize) const {
  const Vec2 half = HalfExtent(screenSize);
  const float nx = screenSize.x > 0 ? 2 * screen.x / screenSize.x - 1 : 0;
  const float ny = screenSize.y > 0 ? 1 - 2 * screen.y / screenSize.y : 0;
  // Undoes the divide by depth in WorldToScreen; orthographic offsets do not grow with depth.
  const float scale = orthographic ? 1.0f : screen.z;
  const Vec3 view{nx * half.x * scale, ny * half.y * scale, screen.z};
  const Transform& t = GetTransform();
  return t.Position() + t.Rotation().Rotate(view);
}

Ray Camera::ScreenPointToRay(Vec2 screen) const { return ScreenPointToRay(screen, GetEngine().ScreenSize()); }

Ray Camera::ScreenPointToRay(Vec2 screen, Vec2 screenSize) const {
  // Perspective needs nearClip above 0: at depth 0 this point would be the origin itself, leaving
  // no direction to normalize.
  const Vec3 nearPoint = ScreenToWorld({screen.x, screen.y, nearClip}, screenSize);
  if (orthographic) return {nearPoint, GetTransform().Forward()};
  const Vec3 origin = GetTransform().Position();
  return {origin, (nearPoint - origin).Normalized()};
}

}  // namespace eng
