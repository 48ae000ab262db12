// The orthographic camera as a drag tracker reads it: a pointer position in pixels (y pointing
// down) at depth 0 maps to a world point on the camera's plane, so moving the finger right gives
// +x in world space, moving it down gives -y (for a camera that looks along +z) or -z (for one that
// looks straight down), by orthographicSize * 2 / screen height world units per pixel; under a
// perspective camera every screen point at depth 0 is the camera's own position.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/render/Camera.h"
#include "support/EngineFixture.h"

namespace {

using eng::Vec3;

constexpr eng::Vec2 kScreen{540, 960};

class OrthographicDragTest : public testing_support::EngineTest {
 protected:
  void SetUp() override { Start(); }
  eng::Camera& Ortho(Vec3 position, Vec3 euler) {
    eng::Entity* e = engine->CreateEntity("Ortho");
    e->GetTransform().SetPosition(position);
    e->GetTransform().SetRotation(eng::Quat::FromEuler(euler));
    auto* camera = e->AddComponent<eng::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 5;
    return *camera;
  }
};

TEST_F(OrthographicDragTest, FingerMovesOnTheScreenGiveTheWorldAxesOfTheCamerasView) {
  struct Case {
    const char* name;
    Vec3 euler;
    Vec3 right, down;  // world direction of a move right / down on the screen
  };
  const Case cases[] = {
      {"looking along +z", {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
      {"looking straight down", {90, 0, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  const float unitsPerPixel = 5.0f * 2 / kScreen.y;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Camera& camera = Ortho({3, 10, -2}, c.euler);
    const Vec3 centre = camera.ScreenToWorld({270, 480, 0}, kScreen);
    EXPECT_TRUE(eng::ApproxEqual(centre, Vec3{3, 10, -2}, 1e-4f));  // depth 0: on the camera's plane
    const Vec3 right = camera.ScreenToWorld({370, 480, 0}, kScreen) - centre;
    const Vec3 down = camera.ScreenToWorld({270, 580, 0}, kScreen) - centre;
    EXPECT_TRUE(eng::ApproxEqual(right, c.right * (100 * unitsPerPixel), 1e-4f));
    EXPECT_TRUE(eng::ApproxEqual(down, c.down * (100 * unitsPerPixel), 1e-4f));
    // The corners of the screen are the view's half extents away, whatever the depth asked.
    EXPECT_TRUE(eng::ApproxEqual(camera.ScreenToWorld({0, 0, 0}, kScreen) - centre,
                                 c.right * -(5.0f * kScreen.x / kScreen.y) - c.down * 5.0f, 1e-4f));
    // And back: the world point maps to the pixel it came from.
    const auto back = camera.WorldToScreen(camera.ScreenToWorld({370, 580, 1}, kScreen), kScreen);
    ASSERT_TRUE(back);
    EXPECT_TRUE(eng::ApproxEqual(*back, Vec3{370, 580, 1}, 1e-3f));
    engine->Destroy(&camera.GetEntity());
  }
}

TEST_F(OrthographicDragTest, APerspectiveCameraCollapsesEveryScreenPointAtDepthZeroToItsPosition) {
  eng::Camera& camera = Ortho({1, 2, 3}, {0, 0, 0});
  camera.orthographic = false;
  EXPECT_TRUE(eng::ApproxEqual(camera.ScreenToWorld({0, 0, 0}, kScreen), Vec3{1, 2, 3}, 1e-5f));
  EXPECT_TRUE(eng::ApproxEqual(camera.ScreenToWorld({540, 960, 0}, kScreen), Vec3{1, 2, 3}, 1e-5f));
}

}  // namespace
