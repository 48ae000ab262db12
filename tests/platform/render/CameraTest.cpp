// Cameras: world points to screen pixels and back in the pointer's convention (origin top left,
// y down, the engine's screen size) for perspective and orthographic cameras, points that cannot
// be mapped, rays through pixels, and which camera is the main one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "support/EngineFixture.h"

namespace {

using eng::Vec2;
using eng::Vec3;

// One camera placement for the looping tests; the name goes into SCOPED_TRACE so that a failure
// tells which placement broke.
struct Pose {
  std::string name;
  bool orthographic;
  Vec3 position;
  Vec3 euler;
};

// Tests also pick entries by index: 0 and 3 must stay the unturned perspective and orthographic
// cameras at the origin, because their expected pixels take world axes as camera axes. Add new
// poses at the end.
const std::vector<Pose> kPoses = {
    {"perspective at the origin", false, {0, 0, 0}, {0, 0, 0}},
    {"perspective above the track looking down", false, {1, 9, -6}, {26, 10, 0}},
    {"perspective rolled", false, {-3, 2, 4}, {-15, 120, 30}},
    {"orthographic at the origin", true, {0, 0, 0}, {0, 0, 0}},
    {"orthographic turned", true, {2, 5, -1}, {40, -60, 0}},
};

class CameraTest : public testing_support::EngineTest {
 protected:
  // Each call adds another camera and removes none, so the looping tests pile up several marked
  // main. That does not disturb them, as they convert through the returned reference and not
  // through Camera::Main.
  eng::Camera& Make(const Pose& pose, bool main = true) {
    eng::Entity* e = engine->CreateEntity("Camera");
    e->GetTransform().SetPosition(pose.position);
    e->GetTransform().SetRotation(eng::Quat::FromEuler(pose.euler));
    auto* camera = e->AddComponent<eng::Camera>();
    camera->orthographic = pose.orthographic;
    camera->main = main;
    return *camera;
  }
  void SetUp() override {
    Start();
    engine->SetScreenSize({540, 960});
  }
};

TEST_F(CameraTest, WorldPointsInFrontRoundTripThroughTheScreen) {
  for (const Pose& pose : kPoses) {
    SCOPED_TRACE(pose.name);
    eng::Camera& camera = Make(pose);
    const eng::Transform& t = camera.GetTransform();
    for (Vec3 local : {Vec3{0, 0, 5}, Vec3{1.5f, -2, 8}, Vec3{-4, 3, 20}, Vec3{0.2f, 0.1f, 0.5f}}) {
      // The point is given in the camera's own axes, so it is turned first and then shifted; the
      // other order would swing it around the world's origin.
      const Vec3 world = t.Position() + t.Rotation() * local;
      const auto screen = camera.WorldToScreen(world);
      ASSERT_TRUE(screen.has_value());
      // The screen point's z is depth along the view axis, not distance: (-4, 3, 20) gives 20,
      // though it lies about 20.6 away.
      EXPECT_NEAR(screen->z, local.z, 1e-3f);
      EXPECT_TRUE(eng::ApproxEqual(camera.ScreenToWorld(*screen), world, 1e-3f)) << camera.ScreenToWorld(*screen);
    }
  }
}

TEST_F(CameraTest, PixelsRoundTripThroughTheWorld) {
  for (const Pose& pose : kPoses) {
    SCOPED_TRACE(pose.name);
    eng::Camera& camera = Make(pose);
    // Two opposite screen corners are included. A round trip would still pass if both directions
    // flipped y alike; the edge test below pins the orientation.
    for (Vec3 pixel : {Vec3{0, 0, 3}, Vec3{540, 960, 3}, Vec3{270, 480, 12}, Vec3{17, 901, 0.7f}}) {
      const auto back = camera.WorldToScreen(camera.ScreenToWorld(pixel));
      ASSERT_TRUE(back.has_value());
      EXPECT_TRUE(eng::ApproxEqual(*back, pixel, 2e-3f)) << *back;
    }
  }
}

TEST_F(CameraTest, TheViewsEdgesLandOnTheScreensEdgesWithYDown) {
  eng::Camera& perspective = Make(kPoses[0]);
  // The angle is vertical: half the height is 10 * tan(45°) = 10, and half the width is 10 * 540 /
  // 960 = 5.625.
  perspective.fieldOfView = 90;  // at depth 10 the view is 20 high and 20 * 540 / 960 wide
  const float halfWidth = 10.0f * 540 / 960;
  EXPECT_TRUE(eng::ApproxEqual(*perspective.WorldToScreen({0, 0, 10}), Vec3{270, 480, 10}, 1e-3f));
  EXPECT_TRUE(eng::ApproxEqual(*perspective.WorldToScreen({halfWidth, 10, 10}), Vec3{540, 0, 10}, 1e-3f));
  EXPECT_TRUE(eng::ApproxEqual(*perspective.WorldToScreen({-halfWidth, -10, 10}), Vec3{0, 960, 10}, 1e-3f));

  eng::Camera& ortho = Make(kPoses[3], false);
  ortho.orthographicSize = 4;  // 8 high at every depth
  const float orthoHalfWidth = 4.0f * 540 / 960;
  // Two depths show that distance does not shrink the picture. For y = -2 the pixel is 480 + 2 / 8
  // * 960 = 720.
  for (float depth : {1.0f, 50.0f}) {
    EXPECT_TRUE(eng::ApproxEqual(*ortho.WorldToScreen({orthoHalfWidth, 4, depth}), Vec3{540, 0, depth}, 1e-3f));
    EXPECT_TRUE(eng::ApproxEqual(*ortho.WorldToScreen({0, -2, depth}), Vec3{270, 720, depth}, 1e-3f));
  }
}

TEST_F(CameraTest, PointsBehindTheCameraOrInItsPlaneCannotBeMapped) {
  for (const Pose& pose : kPoses) {
    SCOPED_TRACE(pose.name);
    eng::Camera& camera = Make(pose);
    const eng::Transform& t = camera.GetTransform();
    // The last two points lie in the camera's plane, where a perspective divide would be by zero;
    // orthographic cameras must refuse them too. In turned poses rounding can leave such a depth a
    // hair off zero.
    for (Vec3 local : {Vec3{0, 0, -5}, Vec3{3, 1, -0.01f}, Vec3{2, 2, 0}, Vec3{0, 0, 0}}) {
      EXPECT_FALSE(camera.WorldToScreen(t.Position() + t.Rotation() * local).has_value()) << local;
    }
  }
}

TEST_F(CameraTest, RaysLeaveThroughThePixelTheyWereCastFrom) {
  for (const Pose& pose : kPoses) {
    SCOPED_TRACE(pose.name);
    eng::Camera& camera = Make(pose);
    const eng::Ray centre = camera.ScreenPointToRay({270, 480});
    EXPECT_TRUE(eng::ApproxEqual(centre.direction, camera.GetTransform().Forward(), 1e-4f));
    const eng::Ray ray = camera.ScreenPointToRay({100, 800});
    EXPECT_NEAR(ray.direction.Length(), 1, 1e-4f);
    // Perspective rays differ in direction, orthographic ones in origin, so projecting a point
    // along the ray checks both kinds. Only x and y are compared, since 7 along a slanted ray need
    // not be 7 deep.
    const auto hit = camera.WorldToScreen(ray.origin + ray.direction * 7);
    ASSERT_TRUE(hit.has_value());
    EXPECT_TRUE(eng::ApproxEqual(Vec2{hit->x, hit->y}, Vec2{100, 800}, 2e-3f));
  }
}

TEST_F(CameraTest, ConversionsFollowTheEnginesScreenSize) {
  eng::Camera& camera = Make(kPoses[0]);
  EXPECT_TRUE(eng::ApproxEqual(*camera.WorldToScreen({0, 0, 4}), Vec3{270, 480, 4}));
  engine->SetScreenSize({1080, 1920});
  EXPECT_TRUE(eng::ApproxEqual(*camera.WorldToScreen({0, 0, 4}), Vec3{540, 960, 4}));
  // A size passed in the call replaces the engine's, so the centre is at (50, 25).
  EXPECT_TRUE(eng::ApproxEqual(*camera.WorldToScreen({0, 0, 4}, {100, 50}), Vec3{50, 25, 4}));
}

TEST_F(CameraTest, TheMainCameraIsTheFirstLiveOneMarkedMain) {
  EXPECT_EQ(eng::Camera::Main(*engine), nullptr);
  eng::Camera& plain = Make(kPoses[0], false);
  EXPECT_EQ(eng::Camera::Main(*engine), nullptr) << "a camera not marked main is never the main one";
  eng::Camera& first = Make(kPoses[1]);
  eng::Camera& second = Make(kPoses[2]);
  EXPECT_EQ(eng::Camera::Main(*engine), &first);

  first.SetEnabled(false);
  EXPECT_EQ(eng::Camera::Main(*engine), &second);
  first.SetEnabled(true);
  EXPECT_EQ(eng::Camera::Main(*engine), &second) << "enabled again, it now comes after the second";

  second.GetEntity().SetActiveSelf(false);
  EXPECT_EQ(eng::Camera::Main(*engine), &first);
  // The reference is not used after this. With the second camera still inactive and the plain one
  // unmarked, no main camera is left.
  engine->Destroy(&first.GetEntity());
  Frames(1);
  EXPECT_EQ(eng::Camera::Main(*engine), nullptr);
  // The mark counts at once, without a frame in between.
  plain.main = true;
  EXPECT_EQ(eng::Camera::Main(*engine), &plain);
}

}  // namespace
