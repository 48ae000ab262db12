// The live lists of component types: what a module walks instead of searching the scenes (the
// live components of one exact type, in the order they became live, kept up to date through
// enabling, deactivation and destruction, and safe to change during a walk), and the frame list,
// which components whose type has no per-frame step leave after their first frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"

using namespace core_testing;

namespace {

class Body : public eng::Component {  // no per-frame step
 public:
  std::string tag;
};
class SteppedBody : public Body {  // a subtype with a step of its own
 public:
  int frames = 0;

 protected:
  void OnFrame() override { ++frames; }
};

class LiveListTest : public CoreTest {
 protected:
  void SetUp() override { StartCore(); }
  Body* Make(const std::string& tag, eng::Entity* parent = nullptr) {
    auto* b = engine->CreateEntity(tag, parent)->AddComponent<Body>();
    b->tag = tag;
    return b;
  }
  std::vector<std::string> Walk() {
    std::vector<std::string> tags;
    for (Body* b : engine->Live<Body>()) tags.push_back(b->tag);
    return tags;
  }
  using Tags = std::vector<std::string>;
};

TEST_F(LiveListTest, TheListHoldsTheLiveComponentsOfOneTypeInTheOrderTheyBecameLive) {
  EXPECT_TRUE(engine->Live<Body>().Empty());
  Body* a = Make("a");
  Body* b = Make("b");
  Make("c", &b->GetEntity());
  Body* d = Make("d");
  engine->CreateEntity("stepped")->AddComponent<SteppedBody>()->tag = "stepped";  // another exact type
  EXPECT_EQ(Walk(), (Tags{"a", "b", "c", "d"}));

  a->SetEnabled(false);
  b->GetEntity().SetActiveSelf(false);  // takes c along
  EXPECT_EQ(Walk(), (Tags{"d"}));
  b->GetEntity().SetActiveSelf(true);
  a->SetEnabled(true);
  EXPECT_EQ(Walk(), (Tags{"d", "b", "c", "a"}));

  engine->Destroy(&d->GetEntity());
  EXPECT_EQ(Walk(), (Tags{"d", "b", "c", "a"}));  // still live until the end of the frame
  Frame();
  EXPECT_EQ(Walk(), (Tags{"b", "c", "a"}));
  ASSERT_EQ(engine->Live<SteppedBody>().Empty(), false);
  EXPECT_EQ((*engine->Live<SteppedBody>().begin())->tag, "stepped");
}

TEST_F(LiveListTest, AWalkPassesOverWhatStopsDuringItAndLeavesOutWhatStarts) {
  Body* a = Make("a");
  Body* b = Make("b");
  Make("c");
  Tags seen;
  for (Body* body : engine->Live<Body>()) {
    seen.push_back(body->tag);
    if (body == a) {
      b->SetEnabled(false);
      Make("late");
    }
  }
  EXPECT_EQ(seen, (Tags{"a", "c"}));
  EXPECT_EQ(Walk(), (Tags{"a", "c", "late"}));
}

TEST_F(LiveListTest, ComponentsWithoutAPerFrameStepLeaveTheFrameListAfterTheirFirstFrame) {
  for (int i = 0; i < 50; ++i) Make("quiet" + std::to_string(i));
  auto* stepped = engine->CreateEntity("stepped")->AddComponent<SteppedBody>();
  auto* recorder = engine->CreateEntity("r")->AddComponent<Recorder>("R");
  Frame(2);
  EXPECT_EQ(engine->FrameStepCount(), 2u);
  Make("later");  // known to have no step: never joins
  Frame();
  EXPECT_EQ(engine->FrameStepCount(), 2u);
  EXPECT_EQ(stepped->frames, 3);
  EXPECT_EQ(recorder->frames, 3);
  // Disabling and enabling again keeps a stepped component stepping.
  stepped->SetEnabled(false);
  stepped->SetEnabled(true);
  Frame();
  EXPECT_EQ(stepped->frames, 4);
}

}  // namespace
