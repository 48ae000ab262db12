// The live lists of component types: what a module walks instead of searching the scenes (the
// live components of a type and of its subtypes, in the order they became live, kept up to date
// through enabling, deactivation and destruction, and safe to change during a walk), the notices a
// module subscribes to, and the frame list, which components whose type has no per-frame step
// leave after their first frame.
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
  eng::Entity* stepped = engine->CreateEntity("stepped");
  stepped->AddComponent<SteppedBody>()->tag = "stepped";  // a subtype
  EXPECT_EQ(Walk(), (Tags{"a", "b", "c", "d", "stepped"}));
  stepped->SetActiveSelf(false);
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
  EXPECT_TRUE(engine->Live<SteppedBody>().Empty());
  stepped->SetActiveSelf(true);
  ASSERT_EQ(engine->Live<SteppedBody>().Empty(), false);
  EXPECT_EQ(engine->Live<SteppedBody>().First()->tag, "stepped");
  EXPECT_EQ(Walk(), (Tags{"b", "c", "a", "stepped"}));
}

// A list first asked for while components are live starts with them, in the order they became
// live across their types; a type seen before the list was made learns of it either way.
TEST_F(LiveListTest, AListAskedForLateStartsWithWhatIsLiveAndFollowsFromThere) {
  Body* a = Make("a");
  auto* s = engine->CreateEntity("s")->AddComponent<SteppedBody>();
  s->tag = "s";
  Body* b = Make("b");
  b->SetEnabled(false);  // its type has no live component when the list is made
  a->SetEnabled(false);
  a->SetEnabled(true);   // now later than s
  EXPECT_EQ(Walk(), (Tags{"s", "a"}));
  b->SetEnabled(true);
  engine->CreateEntity("t")->AddComponent<SteppedBody>()->tag = "t";
  EXPECT_EQ(Walk(), (Tags{"s", "a", "b", "t"}));
  s->SetEnabled(false);
  Frame();
  EXPECT_EQ(Walk(), (Tags{"a", "b", "t"}));
  EXPECT_EQ(engine->Live<SteppedBody>().First()->tag, "t");
}

// A type whose every component stopped being live before its list was first asked for still learns
// of the list: the next one to become live is in it.
TEST_F(LiveListTest, ATypeThatWentQuietBeforeItsListWasAskedForJoinsTheListLater) {
  Body* early = Make("early");
  early->GetEntity().SetActiveSelf(false);
  EXPECT_EQ(Walk(), Tags{});
  Make("late");
  early->GetEntity().SetActiveSelf(true);
  EXPECT_EQ(Walk(), (Tags{"late", "early"}));
}

// Notices come right after OnEnabled and OnDisabled, for the type's own list and its bases', and
// the change count moves with every join and leave.
TEST_F(LiveListTest, SubscribersHearEveryJoinAndLeaveRightAfterTheHooks) {
  Tags heard;
  engine->LiveListOf<Body>().Subscribe([&](eng::Component& c, bool live) {
    heard.push_back(static_cast<Body&>(c).tag + (live ? " joins" : " leaves"));
  });
  engine->LiveListOf<SteppedBody>().Subscribe([&](eng::Component& c, bool live) {
    heard.push_back(static_cast<Body&>(c).tag + (live ? " joins stepped" : " leaves stepped"));
  });
  const uint64_t before = engine->Live<Body>().Changes();
  Body* a = Make("a");
  auto* s = engine->CreateEntity("s")->AddComponent<SteppedBody>();
  s->tag = "s";  // tags are set after joining: the join notices come before them
  a->SetEnabled(false);
  s->GetEntity().SetActiveSelf(false);
  engine->Destroy(&a->GetEntity());
  Frame();
  EXPECT_EQ(heard, (Tags{" joins", " joins", " joins stepped", "a leaves", "s leaves", "s leaves stepped"}));
  EXPECT_EQ(engine->Live<Body>().Changes(), before + 4);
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
