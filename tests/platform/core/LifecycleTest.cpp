// Component lifecycle: the order of hooks across entities and frames, components on inactive
// entities, activation by the own flag and through the hierarchy, re-activation, and the frame in
// which a component added, disabled or re-enabled during a frame first (or last) runs.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"

using namespace core_testing;

namespace {

// Builds entities with Recorders, flips their flags between frames or inside a hook, and compares
// the journal with the full expected order. When a flag flips, a component is added or an entity
// moves, the resulting Created, Enabled and Disabled lines are written at once, so they fall
// between the "frame N" lines or in the middle of a hook, while Started and Frame come from a
// stepped frame. The order of statements in a test is therefore part of what it checks. The
// parameterized cases read flags and frame counts instead of the journal.
class LifecycleTest : public CoreTest {
 protected:
  void SetUp() override { StartCore(); }
};

TEST_F(LifecycleTest, HooksRunInTheDocumentedOrderAcrossEntitiesAndFrames) {
  eng::Entity* root = engine->CreateEntity("Root");
  root->AddComponent<Recorder>("A");
  eng::Entity* child = engine->CreateEntity("Child", root);
  auto* b = child->AddComponent<Recorder>("B");
  eng::Entity* sleeper = engine->CreateEntity("Sleeper");
  sleeper->SetActiveSelf(false);
  sleeper->AddComponent<Recorder>("C");  // on an inactive entity: no hook at all yet

  Frame();
  // C is created and enabled here, between the frames, but starts inside frame 2, where C.Started
  // comes before A.Frame: starts run ahead of the Frame hooks.
  sleeper->SetActiveSelf(true);
  Frame();
  b->SetEnabled(false);
  Frame();
  engine->Destroy(root);  // takes Child (and B, disabled but created) with it at the end of the frame
  Frame(2);
  // C is the one component left, so the two calls add a single C.Quit: the second writes nothing
  // more.
  engine->Quit();
  engine->Quit();

  EXPECT_EQ(journal.Take(), (Lines{"A.Created", "A.Enabled", "B.Created", "B.Enabled",                    //
                                   "frame 1", "A.Started", "B.Started", "A.Frame", "B.Frame",             //
                                   "C.Created", "C.Enabled",                                              //
                                   "frame 2", "C.Started", "A.Frame", "B.Frame", "C.Frame",               //
                                   "B.Disabled",                                                          //
                                   "frame 3", "A.Frame", "C.Frame",                                       //
                                   "frame 4", "A.Frame", "C.Frame", "A.Disabled", "A.Destroyed", "B.Destroyed",  //
                                   "frame 5", "C.Frame",                                                  //
                                   "C.Quit"}));
  EXPECT_TRUE(engine->HasQuit());
}

TEST_F(LifecycleTest, ASubtreeThatBecomesActiveIsCreatedDepthFirstBeforeAnythingIsEnabled) {
  eng::Entity* top = engine->CreateEntity("Top");
  top->SetActiveSelf(false);
  top->AddComponent<Recorder>("T1");
  top->AddComponent<Recorder>("T2");
  eng::Entity* mid = engine->CreateEntity("Mid", top);
  auto* quiet = mid->AddComponent<Recorder>("M");
  // Writes nothing, since M has not been created yet. M still takes part in the Created pass below
  // but is left out of the Enabled pass.
  quiet->SetEnabled(false);
  engine->CreateEntity("Leaf", mid)->AddComponent<Recorder>("L");
  engine->CreateEntity("Side", top)->AddComponent<Recorder>("S");
  EXPECT_TRUE(journal.lines.empty());

  top->SetActiveSelf(true);
  EXPECT_EQ(journal.Take(), (Lines{"T1.Created", "T2.Created", "M.Created", "L.Created", "S.Created",  //
                                   "T1.Enabled", "T2.Enabled", "L.Enabled", "S.Enabled"}));
  Frame();
  // M was created with the others, so just M.Enabled follows. It joins the end of the frame list
  // and runs after S, although it stands before L in the tree; its Started still precedes
  // T1.Frame.
  quiet->SetEnabled(true);
  Frame();
  EXPECT_EQ(journal.Take(), (Lines{"frame 1", "T1.Started", "T2.Started", "L.Started", "S.Started",  //
                                   "T1.Frame", "T2.Frame", "L.Frame", "S.Frame",                      //
                                   "M.Enabled",                                                       //
                                   "frame 2", "M.Started", "T1.Frame", "T2.Frame", "L.Frame", "S.Frame", "M.Frame"}));
}

TEST_F(LifecycleTest, ReactivationEnablesAgainButStartsOnlyOnce) {
  eng::Entity* parent = engine->CreateEntity("Parent");
  eng::Entity* child = engine->CreateEntity("Child", parent);
  child->AddComponent<Recorder>("R");
  Frame();
  parent->SetActiveSelf(false);
  Frame();
  parent->SetActiveSelf(true);
  Frame();
  // Both flips take effect with no frame between them, so R.Disabled and R.Enabled are both
  // written and frame 4 runs R as usual. R started in frame 1, which is why no later activation
  // brings a second R.Started.
  child->SetActiveSelf(false);
  child->SetActiveSelf(true);
  Frame();
  EXPECT_EQ(journal.Take(), (Lines{"R.Created", "R.Enabled", "frame 1", "R.Started", "R.Frame",  //
                                   "R.Disabled", "frame 2",                                     //
                                   "R.Enabled", "frame 3", "R.Frame",                           //
                                   "R.Disabled", "R.Enabled", "frame 4", "R.Frame"}));
}

TEST_F(LifecycleTest, AComponentDisabledBeforeItsFirstFrameStartsOnlyOnceReEnabled) {
  auto* r = engine->CreateEntity("E")->AddComponent<Recorder>("R");
  // Takes back the start that was due in frame 1: frames 1 and 2 pass without a line from R, and
  // frame 3 brings both R.Started and R.Frame.
  r->SetEnabled(false);
  Frame(2);
  r->SetEnabled(true);
  Frame();
  EXPECT_EQ(journal.Take(), (Lines{"R.Created", "R.Enabled", "R.Disabled", "frame 1", "frame 2",  //
                                   "R.Enabled", "frame 3", "R.Started", "R.Frame"}));
}

// The own flag against the flag in the hierarchy, for a child and a grandchild.
struct ActivationCase {
  const char* name;
  bool parentSelf;
  bool childSelf;
  // Expected result, true when parentSelf and childSelf both are; the grandchild's own flag stays
  // true, so the same value holds for it.
  bool childInHierarchy;
};

class ActivationTest : public LifecycleTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationTest, AnEntityIsActiveInTheHierarchyOnlyWhenItAndEveryAncestorAreActive) {
  const ActivationCase& c = GetParam();
  eng::Entity* parent = engine->CreateEntity("Parent");
  eng::Entity* child = engine->CreateEntity("Child", parent);
  eng::Entity* grandchild = engine->CreateEntity("Grandchild", child);
  auto* onChild = child->AddComponent<Recorder>();
  auto* onGrandchild = grandchild->AddComponent<Recorder>();
  // The components are already enabled when the flags change, so an inactive case switches them
  // off before frame 1 and their frame counts stay 0; with both flags true, two frames give 2.
  parent->SetActiveSelf(c.parentSelf);
  child->SetActiveSelf(c.childSelf);

  EXPECT_EQ(parent->ActiveInHierarchy(), c.parentSelf);
  EXPECT_EQ(child->ActiveSelf(), c.childSelf);
  EXPECT_EQ(child->ActiveInHierarchy(), c.childInHierarchy);
  EXPECT_TRUE(grandchild->ActiveSelf());
  EXPECT_EQ(grandchild->ActiveInHierarchy(), c.childInHierarchy);
  EXPECT_EQ(onChild->IsActiveAndEnabled(), c.childInHierarchy);
  EXPECT_EQ(onGrandchild->IsActiveAndEnabled(), c.childInHierarchy);
  EXPECT_TRUE(onChild->Enabled());  // the component's own flag is untouched
  Frame(2);
  EXPECT_EQ(onChild->frames, c.childInHierarchy ? 2 : 0);
  EXPECT_EQ(onGrandchild->frames, c.childInHierarchy ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActivationTest,
                         ::testing::Values(ActivationCase{"BothActive", true, true, true},
                                           ActivationCase{"ParentInactive", false, true, false},
                                           ActivationCase{"ChildInactive", true, false, false},
                                           ActivationCase{"BothInactive", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, MovingUnderAnInactiveParentDisablesAndMovingBackEnablesAgain) {
  eng::Entity* asleep = engine->CreateEntity("Asleep");
  asleep->SetActiveSelf(false);
  eng::Entity* awake = engine->CreateEntity("Awake");
  eng::Entity* mover = engine->CreateEntity("Mover", awake);
  mover->AddComponent<Recorder>("R");
  Frame();
  journal.Take();

  // The mover's state in the hierarchy is worked out anew from the new parent, so R is disabled
  // here at once and misses frame 2. Moving back enables it without another R.Started.
  mover->SetParent(asleep);
  EXPECT_TRUE(mover->ActiveSelf());
  EXPECT_FALSE(mover->ActiveInHierarchy());
  Frame();
  mover->SetParent(awake);
  EXPECT_TRUE(mover->ActiveInHierarchy());
  Frame();
  EXPECT_EQ(journal.Take(), (Lines{"R.Disabled", "frame 2", "R.Enabled", "frame 3", "R.Frame"}));
}

TEST_F(LifecycleTest, TheFrameListIsASnapshotTakenWhenTheFrameStageBegins) {
  auto* a = engine->CreateEntity("A")->AddComponent<Recorder>("A");
  auto* b = engine->CreateEntity("B")->AddComponent<Recorder>("B");
  Frame();
  journal.Take();
  // Clears itself first, as it would otherwise create another N in frame 3. A.Frame is already in
  // the journal when the action runs, so B.Disabled and N's two hooks land right behind it, inside
  // frame 2.
  a->When("Frame", [&] {
    a->When("Frame", nullptr);
    b->SetEnabled(false);                                          // later in this frame's list: skipped
    engine->CreateEntity("N")->AddComponent<Recorder>("N");  // first runs in the next frame, after starting
  });
  Frame(2);
  b->SetEnabled(true);  // runs again, now after N: the list is in the order components were enabled
  Frame();
  EXPECT_EQ(journal.Take(), (Lines{"frame 2", "A.Frame", "B.Disabled", "N.Created", "N.Enabled",  //
                                   "frame 3", "N.Started", "A.Frame", "N.Frame",                  //
                                   "B.Enabled", "frame 4", "A.Frame", "N.Frame", "B.Frame"}));
}

}  // namespace
