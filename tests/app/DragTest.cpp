// Scripted drags: the command-line text T1-T2=DX is read or refused with a reason, and a drag
// puts the finger down at the screen centre at T1, moves it sideways evenly and lifts it at T2
// DX pixels further, through the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Driving.h"
#include "support/EngineFixture.h"

namespace driving_test {
namespace {

// Checks scripted drags in two stages: a table of texts goes through ParseDrag alone, then one
// accepted text is carried out by a Driver on a running engine. The driver runs once before the
// first step and again after each one, so what it does to the pointer shows in the step that
// follows. The pointer is therefore read between a step and the next run.
struct DragText {
  const char* text;
  bool ok;
};
class DragParseTest : public ::testing::TestWithParam<DragText> {};

TEST_P(DragParseTest, ADragNeedsTwoTimesInOrderAndAFinitePixelDistance) {
  app::DriveScript script;
  const std::string err = app::ParseDrag(GetParam().text, script);
  EXPECT_EQ(err.empty(), GetParam().ok) << err;
  // A refused text must also leave the script without a drag, so a caller cannot run half of one.
  EXPECT_EQ(script.drags.size(), GetParam().ok ? 1u : 0u);
}
INSTANTIATE_TEST_SUITE_P(Cases, DragParseTest,
                         ::testing::Values(DragText{"9-10=120", true}, DragText{"9-10=-80.5", true},
                                           DragText{"1.5-2=0", true}, DragText{"10-9=120", false},
                                           DragText{"9-9=120", false}, DragText{"9=120", false},
                                           DragText{"9-10=", false}, DragText{"9-10=nan", false},
                                           DragText{"9-10=1e9", false}, DragText{"9-10=12px", false},
                                           DragText{"-1-10=5", false}));

class DragRunTest : public testing_support::EngineTest {};

TEST_F(DragRunTest, TheFingerGoesDownAtTheCentreMovesEvenlyAndComesUpAtTheEnd) {
  Start();
  app::DriveScript script;
  ASSERT_EQ(app::ParseDrag("0.5-1.5=120", script), "");
  EXPECT_DOUBLE_EQ(script.LastTime(), 1.5);
  app::Driver driver(*engine, script);
  const eng::Vec2 centre = engine->ScreenSize() * 0.5f;
  std::vector<float> xs;
  bool sawDown = false, sawUp = false;
  driver.Run();
  for (int frame = 0; frame < 120; ++frame) {
    engine->Step(testing_support::kFrame);
    const eng::PointerInput& p = engine->Pointer();
    if (p.ButtonDown()) {
      sawDown = true;
      EXPECT_EQ(p.Position().x, centre.x);
      // The driver acts once the clock has reached 0.5, and the next step latches it, hence one
      // frame later.
      EXPECT_NEAR(engine->Time(), 0.5 + testing_support::kFrame, 1e-3);
    }
    if (p.ButtonUp()) {
      sawUp = true;
      EXPECT_NEAR(p.Position().x, centre.x + 120, 1e-3);
      EXPECT_NEAR(engine->Time(), 1.5 + testing_support::kFrame, 1e-3);
    }
    if (p.ButtonHeld()) {
      xs.push_back(p.Position().x);
      EXPECT_EQ(p.Position().y, centre.y);
    }
    driver.Run();
  }
  EXPECT_TRUE(sawDown && sawUp);
  // One second of holding gives about 60 samples; without this bound an empty list would pass the
  // loop below.
  ASSERT_GT(xs.size(), 50u);
  for (size_t i = 2; i < xs.size(); ++i) EXPECT_NEAR(xs[i] - xs[i - 1], 2.0f, 0.01f) << i;  // 120 px over 60 frames
}

}  // namespace
}  // namespace driving_test
