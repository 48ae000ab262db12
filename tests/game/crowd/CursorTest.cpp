// The pointer image: it stands where the pointer is on its canvas every frame and sets the
// trigger "Active" once per press, in the frame of the press.
#include <gtest/gtest.h>

#include "game/crowd/CursorCPI.h"
#include "platform/animator/Animator.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace crowd_test {
namespace {

// Hangs an image with a cursor and an animator under a canvas, then pushes pointer events and
// steps a frame after each to see the result. The expected place is computed with the canvas's own
// conversions, screen to canvas and canvas to world, so no canvas scale is written into the test.
TEST(CursorTest, TheImageFollowsThePointerAndEachPressSetsActiveOnce) {
  testing_support::TempData data;
  data.Write("build_list.json", "{\"scenes\": []}");
  auto engine = testing_support::MakeEngine(data.Dir());
  eng::Entity* canvasEntity = engine->CreateEntity("Canvas");
  auto* canvas = canvasEntity->AddComponent<eng::Canvas>();
  eng::Entity* image = engine->CreateEntity("Cursor", canvasEntity);
  auto controller = std::make_shared<eng::AnimatorController>();
  // As the sole parameter, the trigger is entry 0 of the animator's Values() below.
  controller->parameters.push_back({"Active", eng::AnimatorParameterType::Trigger});
  controller->states.push_back({});
  controller->states.back().name = "Idle";
  controller->Resolve();
  auto* animator = image->AddComponent<eng::Animator>();
  animator->controller = controller;
  auto* cursor = image->AddComponent<game::CursorCPI>();
  cursor->myCanvas = canvas;
  engine->Step(testing_support::kFrame);

  const eng::Vec2 at{300, 500};
  engine->Pointer().PushDown(at);
  engine->Step(testing_support::kFrame);
  const eng::Vec2 onCanvas = canvas->ScreenToCanvas(at, engine->ScreenSize());
  const eng::Vec3 expected = canvas->CanvasToWorld(onCanvas);
  EXPECT_NEAR((image->GetTransform().Position() - expected).Length(), 0, 1e-3);
  ASSERT_EQ(animator->Values().size(), 1u);
  EXPECT_EQ(animator->Values()[0], 1);
  // The controller has no transition that would use the trigger up, so it is cleared by hand; a 1
  // after the next frame could then come just from the cursor setting it again.
  animator->ResetTrigger("Active");
  engine->Pointer().PushMove({100, 100});
  engine->Step(testing_support::kFrame);
  EXPECT_EQ(animator->Values()[0], 0);  // held, not pressed again
  EXPECT_NEAR((image->GetTransform().Position() - canvas->CanvasToWorld(canvas->ScreenToCanvas({100, 100}, engine->ScreenSize()))).Length(), 0, 1e-3);
}

}  // namespace
}  // namespace crowd_test
