// Camera: the view the 3D scene is drawn from. Perspective (vertical field of view) or orthographic
// (half the view's height in world units), near and far planes, a background colour, and the
// conversions between world points and screen pixels in the pointer's convention (origin at the
// top left, y pointing down, the engine's ScreenSize()).
#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Mat4.h"
#include "platform/math/Vec.h"

namespace eng {

class Engine;

// A line from `origin` along the unit vector `direction`.
struct Ray {
  Vec3 origin;
  Vec3 direction;
};

// The camera looks along its transform's forward axis (+z), with its up axis (+y) up on the screen.
//
// The main camera is the live camera with `main` set that was enabled first; if none has `main`
// set there is no main camera and the 3D scene is not drawn.
class Camera : public Component {
 public:
  bool orthographic = false;
  float fieldOfView = 60;       // perspective: vertical, in degrees
  float orthographicSize = 5;   // orthographic: half the view's height, in world units
  float nearClip = 0.3f;
  float farClip = 1000;
  bool main = false;
  Color background{0.53f, 0.78f, 0.95f, 1};  // the screen is cleared to this before the scene

  // The main camera of an engine, or nullptr.
  static Camera* Main(Engine& engine);

  // World to view space: x right, y up, z the depth along the camera's forward axis.
  Mat4 WorldToView() const;
  // A world point on the screen: x and y in pixels, z its depth in world units along the
  // forward axis. A point that is not in front of the camera (behind it or in its plane: depth
  // up to 1e-5) cannot be mapped and gives nothing, in both modes.
  std::optional<Vec3> WorldToScreen(Vec3 world) const;
  std::optional<Vec3> WorldToScreen(Vec3 world, Vec2 screenSize) const;
  // The world point at screen pixel (x, y) and depth z (world units along the forward axis).
  // Orthographic: pixels map to distinct points on the camera's plane at depth 0; a move right on
  // the screen is the camera's right axis, a move down (y grows downwards) minus its up axis.
  // Perspective: every pixel at depth 0 is the camera's position.
  Vec3 ScreenToWorld(Vec3 screen) const;
  Vec3 ScreenToWorld(Vec3 screen, Vec2 screenSize) const;
  // The ray from the camera through a screen pixel (orthographic: parallel to the forward axis).
  Ray ScreenPointToRay(Vec2 screen) const;
  Ray ScreenPointToRay(Vec2 screen, Vec2 screenSize) const;

  // Half the view's width and height at depth 1 (perspective) or in world units (orthographic).
  Vec2 HalfExtent(Vec2 screenSize) const;
};

}  // namespace eng
