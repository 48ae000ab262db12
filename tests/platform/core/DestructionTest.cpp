// Deferred destruction: what still works until the end of the frame, the hooks of a destroyed
// subtree, Refs reading empty afterwards, destroying a single component, destroys asked for while
// destroying, and the same object asked to be destroyed more than once.
#include <gtest/gtest.h>

#include <algorithm>

#include "CoreTestSupport.h"

using namespace core_testing;

namespace {

// Starts the engine for tests that build a small tree, ask for a destroy and then read what the
// end of the frame did. Most step one frame first and throw its lines away with Take(), so the
// expected journal begins at "frame 2" and holds no Created, Enabled or Started lines. Refs are
// taken while the objects live, because the raw pointers must not be followed once the destroying
// frame has run. The repeated-destroy cases skip that first frame and count single lines instead
// of comparing the whole journal.
class DestructionTest : public CoreTest {
 protected:
  void SetUp() override { StartCore(); }
  bool IsRoot(const eng::Entity* e) const {
    const auto& roots = engine->ActiveScene()->Roots();
    return std::any_of(roots.begin(), roots.end(), [&](auto& r) { return r.get() == e; });
  }
};

TEST_F(DestructionTest, AnEntityAskedToBeDestroyedLivesOnUntilTheEndOfTheFrame) {
  eng::Entity* doomed = engine->CreateEntity("Doomed");
  auto* d = doomed->AddComponent<Recorder>("D");
  auto* w = engine->CreateEntity("Watcher")->AddComponent<Recorder>("W");
  Frame();
  journal.Take();
  eng::Ref<eng::Entity> entityRef = doomed;
  eng::Ref<Recorder> componentRef = d;

  engine->Destroy(doomed);
  EXPECT_TRUE(doomed->IsDestroyPending());
  EXPECT_TRUE(entityRef);
  EXPECT_TRUE(doomed->ActiveInHierarchy());
  EXPECT_TRUE(d->IsActiveAndEnabled());
  EXPECT_EQ(engine->FindFirstOfType<Recorder>(), d);
  EXPECT_TRUE(IsRoot(doomed));
  // The timed-sequence stage of the frame comes before the end-of-frame destroys.
  bool aliveInSequenceStage = false;
  // Asked of the watcher, whose entity stays, so the call does not hang on the doomed one. It runs
  // inside the Frame() below, while the captured local is still in scope.
  w->RunLater(0, [&] { aliveInSequenceStage = entityRef.Get() != nullptr; });

  Frame();
  EXPECT_TRUE(aliveInSequenceStage);
  EXPECT_FALSE(entityRef);
  EXPECT_EQ(entityRef.Get(), nullptr);
  EXPECT_EQ(componentRef.Get(), nullptr);
  EXPECT_EQ(engine->ActiveScene()->Roots().size(), 1u);
  EXPECT_EQ(engine->FindFirstOfType<Recorder>(), w);
  // D still gets its Frame in frame 2 although the destroy was asked for before it; its last two
  // hooks come after W.Frame, once the frame stage is over.
  EXPECT_EQ(journal.Take(), (Lines{"frame 2", "D.Frame", "W.Frame", "D.Disabled", "D.Destroyed"}));
  Frame();
  EXPECT_EQ(journal.Take(), (Lines{"frame 3", "W.Frame"}));
}

TEST_F(DestructionTest, DestroyingAParentTakesItsWholeSubtreeDisablingEverythingBeforeDestroying) {
  eng::Entity* parent = engine->CreateEntity("P");
  parent->AddComponent<Recorder>("P");
  eng::Entity* child = engine->CreateEntity("C", parent);
  child->AddComponent<Recorder>("C");
  auto* quiet = child->AddComponent<Recorder>("C2");
  quiet->SetEnabled(false);  // created, never enabled
  eng::Entity* grandchild = engine->CreateEntity("G", child);
  grandchild->AddComponent<Recorder>("G");
  eng::Entity* asleep = engine->CreateEntity("I", parent);
  asleep->SetActiveSelf(false);
  asleep->AddComponent<Recorder>("I");  // never created: no hooks at all
  Frame();
  journal.Take();
  std::vector<eng::Ref<eng::Object>> refs;
  // Gathers nine refs in the order that the index in a failure message follows: P and its
  // component are 0 and 1, C with its two 2 to 4, G 5 and 6, I 7 and 8.
  for (eng::Entity* e : {parent, child, grandchild, asleep}) {
    refs.emplace_back(e);
    for (auto& c : e->Components()) refs.emplace_back(c.get());
  }

  engine->Destroy(parent);
  Frame();
  EXPECT_EQ(journal.Take(), (Lines{"frame 2", "P.Frame", "C.Frame", "G.Frame",  //
                                   "P.Disabled", "C.Disabled", "G.Disabled",    //
                                   "P.Destroyed", "C.Destroyed", "C2.Destroyed", "G.Destroyed"}));
  for (size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(refs[i].Get(), nullptr) << "ref " << i;
  EXPECT_TRUE(engine->ActiveScene()->Roots().empty());
  EXPECT_EQ(engine->FindFirstOfType<Recorder>(), nullptr);
}

TEST_F(DestructionTest, DestroyingOneComponentKeepsItsEntityAndTheOtherComponents) {
  eng::Entity* e = engine->CreateEntity("E");
  auto* keep = e->AddComponent<Recorder>("Keep");
  auto* drop = e->AddComponent<Recorder>("Drop");
  eng::Ref<Recorder> dropRef = drop;
  Frame();
  journal.Take();

  engine->Destroy(drop);
  EXPECT_TRUE(drop->IsDestroyPending());
  EXPECT_EQ(e->Components().size(), 2u);
  // The first of the two frames still runs Drop and removes it at its end; the second shows Keep
  // running alone.
  Frame(2);
  EXPECT_FALSE(dropRef);
  ASSERT_EQ(e->Components().size(), 1u);
  EXPECT_EQ(e->Get<Recorder>(), keep);
  EXPECT_TRUE(e->ActiveInHierarchy());
  EXPECT_EQ(journal.Take(), (Lines{"frame 2", "Keep.Frame", "Drop.Frame", "Drop.Disabled", "Drop.Destroyed",  //
                                   "frame 3", "Keep.Frame"}));
}

TEST_F(DestructionTest, AComponentDestroyedDuringAFrameGetsNoLaterFrameAndDestroysAskedWhileDestroyingHappenAtOnce) {
  auto* a = engine->CreateEntity("A")->AddComponent<Recorder>("A");
  eng::Entity* bEntity = engine->CreateEntity("B");
  auto* b = bEntity->AddComponent<Recorder>("B");
  eng::Entity* bystander = engine->CreateEntity("X");
  bystander->AddComponent<Recorder>("X");
  eng::Ref<eng::Entity> bRef = bEntity;
  eng::Ref<eng::Entity> xRef = bystander;
  Frame();
  journal.Take();
  // Clears itself first so that the destroy is asked for once: in frame 3 bEntity would point at
  // an entity that is gone. Replacing the action from inside is allowed because Recorder runs a
  // copy of it.
  a->When("Frame", [&] {
    a->When("Frame", nullptr);
    engine->Destroy(bEntity);
  });
  b->When("Destroyed", [&] { engine->Destroy(bystander); });  // carried out in the same end of frame

  Frame();
  EXPECT_FALSE(bRef);
  EXPECT_FALSE(xRef);
  Frame();
  EXPECT_EQ(journal.Take(), (Lines{"frame 2", "A.Frame", "B.Frame", "X.Frame",  //
                                   "B.Disabled", "B.Destroyed", "X.Disabled", "X.Destroyed",  //
                                   "frame 3", "A.Frame"}));
}

// Asking more than once, or for an entity and its parent in the same frame, destroys each once.
struct RepeatCase {
  const char* name;
  std::vector<const char*> order;  // "parent" or "child", in the order Destroy is called
};

class RepeatedDestroyTest : public DestructionTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatedDestroyTest, EveryComponentIsDestroyedOnce) {
  eng::Entity* parent = engine->CreateEntity("Parent");
  parent->AddComponent<Recorder>("P");
  eng::Entity* child = engine->CreateEntity("Child", parent);
  child->AddComponent<Recorder>("C");
  eng::Ref<eng::Entity> parentRef = parent;
  eng::Ref<eng::Entity> childRef = child;
  // Comparing with a std::string matches the text; two const char* would be compared by address.
  const bool parentAsked = std::find(GetParam().order.begin(), GetParam().order.end(), std::string("parent")) !=
                           GetParam().order.end();
  // No frame is stepped between the calls, so both pointers stay valid even when their entity has
  // been asked for already.
  for (const char* which : GetParam().order) engine->Destroy(std::string(which) == "parent" ? parent : child);
  Frame(2);
  EXPECT_EQ(journal.Count("C.Destroyed"), 1);
  EXPECT_EQ(journal.Count("C.Disabled"), 1);
  EXPECT_EQ(journal.Count("P.Destroyed"), parentAsked ? 1 : 0);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(static_cast<bool>(parentRef), !parentAsked);
  // True for ChildTwice alone, where parent outlives the frames and may still be followed.
  if (!parentAsked) {
    EXPECT_TRUE(parent->Children().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatedDestroyTest,
                         ::testing::Values(RepeatCase{"ChildTwice", {"child", "child"}},
                                           RepeatCase{"ChildThenParent", {"child", "parent"}},
                                           RepeatCase{"ParentThenChild", {"parent", "child"}},
                                           RepeatCase{"ParentTwiceAroundChild", {"parent", "child", "parent"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
