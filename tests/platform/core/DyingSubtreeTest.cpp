// Hooks that try to move an entity while it is going away: an OnDisabled or OnDestroyed hook that
// keeps its entity across loads or re-parents it out of a subtree that is being destroyed, a scene
// that is being unloaded, or an engine that is being torn down. The move is refused with one error
// line, every entity of the dying set gets its hooks once, and nothing runs after OnDestroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "CoreTestSupport.h"

using namespace core_testing;

namespace {

enum class Ending { DestroySubtree, UnloadScene, Teardown };
enum class Move { KeepAcrossLoads, SetParentOutside };

struct DyingCase {
  const char* name;
  Ending ending;
  const char* hook;   // "Disabled" or "Destroyed"
  const char* mover;  // path of the entity whose hook moves itself: "/A" or "/A/H"
  Move move;
};
std::ostream& operator<<(std::ostream& out, const DyingCase& c) { return out << c.name; }

class DyingSubtreeTest : public CoreTest, public ::testing::WithParamInterface<DyingCase> {
 protected:
  void SetUp() override {
    data.WriteBuildList({"Level"});
    data.WriteScene("Level", R"({"entities": [
        {"name": "A", "components": [{"type": "Recorder"}], "children": [{"name": "H", "components": [{"type": "Recorder"}]}]},
        {"name": "B", "components": [{"type": "Recorder"}]},
        {"name": "C", "components": [{"type": "Recorder"}]}]})");
    StartCore();
    outside = engine->CreateEntity("Outside");
    engine->KeepAcrossLoads(outside);
    engine->LoadSceneAdditive("Level");
    Frame(2);
    ASSERT_NE(Find("/A/H"), nullptr);
  }

  // Every Recorder line after "X.Destroyed" that names X again.
  static Lines AfterDestroyed(const Lines& lines) {
    Lines out;
    std::vector<std::string> gone;
    for (const auto& line : lines) {
      const std::string who = line.substr(0, line.find('.'));
      if (std::find(gone.begin(), gone.end(), who) != gone.end()) out.push_back(line);
      if (line.ends_with(".Destroyed")) gone.push_back(who);
    }
    return out;
  }

  eng::Entity* outside = nullptr;
};

TEST_P(DyingSubtreeTest, TheMoveIsRefusedAndTheWholeSetGoesWithItsHooksOnce) {
  const DyingCase& c = GetParam();
  eng::Entity* mover = Find(c.mover);
  std::vector<eng::Ref<eng::Object>> refs;
  for (const char* path : {"/A", "/A/H", "/B", "/C"}) {
    refs.emplace_back(Find(path));
    refs.emplace_back(Find(path)->Get<Recorder>());
  }
  std::vector<std::string> doomed = {"A", "H"};
  if (c.ending != Ending::DestroySubtree) doomed.insert(doomed.end(), {"B", "C"});

  eng::Engine* running = engine.get();  // `engine` reads null while it is torn down
  mover->Get<Recorder>()->When(c.hook, [&, mover, running] {
    if (c.move == Move::KeepAcrossLoads) running->KeepAcrossLoads(mover);
    else mover->SetParent(outside);
  });
  journal.Take();
  switch (c.ending) {
    case Ending::DestroySubtree: engine->Destroy(Find("/A")); Frame(3); break;
    case Ending::UnloadScene: engine->UnloadScene(0); Frame(3); break;
    case Ending::Teardown: engine.reset(); break;
  }

  ASSERT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
  EXPECT_NE(log.Errors()[0].find("is being destroyed"), std::string::npos) << log.Errors()[0];
  const Lines lines = journal.Take();
  EXPECT_EQ(AfterDestroyed(lines), Lines{});
  for (const auto& who : doomed) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), who + ".Disabled"), 1) << who;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), who + ".Destroyed"), 1) << who;
  }
  if (c.ending == Ending::Teardown) return;  // the engine and every object are gone
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<bool>(refs[i]), false) << "ref " << i;
  EXPECT_TRUE(outside->Children().empty());
  EXPECT_TRUE(engine->PersistentScene().Roots().size() == 1);
  if (c.ending == Ending::DestroySubtree) {
    EXPECT_TRUE(refs[4] && refs[6]);  // B and C stay
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("B.Frame")), 3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DyingSubtreeTest,
    ::testing::Values(
        DyingCase{"DestroyedRootKeptOnDisable", Ending::DestroySubtree, "Disabled", "/A", Move::KeepAcrossLoads},
        DyingCase{"DestroyedRootKeptOnDestroy", Ending::DestroySubtree, "Destroyed", "/A", Move::KeepAcrossLoads},
        DyingCase{"ChildMovedOutOnDisable", Ending::DestroySubtree, "Disabled", "/A/H", Move::SetParentOutside},
        DyingCase{"ChildMovedOutOnDestroy", Ending::DestroySubtree, "Destroyed", "/A/H", Move::SetParentOutside},
        DyingCase{"UnloadedRootKeptOnDisable", Ending::UnloadScene, "Disabled", "/A", Move::KeepAcrossLoads},
        DyingCase{"UnloadedRootKeptOnDestroy", Ending::UnloadScene, "Destroyed", "/A", Move::KeepAcrossLoads},
        DyingCase{"UnloadedRootMovedOnDisable", Ending::UnloadScene, "Disabled", "/A", Move::SetParentOutside},
        DyingCase{"UnloadedChildMovedOnDestroy", Ending::UnloadScene, "Destroyed", "/A/H", Move::SetParentOutside},
        DyingCase{"TornDownRootKeptOnDisable", Ending::Teardown, "Disabled", "/A", Move::KeepAcrossLoads},
        DyingCase{"TornDownChildMovedOnDestroy", Ending::Teardown, "Destroyed", "/A/H", Move::SetParentOutside}),
    [](const auto& info) { return std::string(info.param.name); });

using DyingParentTest = CoreTest;

TEST_F(DyingParentTest, MovingALiveEntityUnderADyingOneIsRefused) {
  StartCore();
  eng::Entity* doomed = engine->CreateEntity("Doomed");
  eng::Entity* mover = engine->CreateEntity("Mover");
  auto* r = doomed->AddComponent<Recorder>("D");
  r->When("Destroyed", [&] { mover->SetParent(doomed); });
  Frame();
  engine->Destroy(doomed);
  Frame();
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"cannot move '/Mover' under '/Doomed': the new parent is being destroyed"}));
  EXPECT_EQ(mover->Parent(), nullptr);
  EXPECT_TRUE(mover->ActiveInHierarchy());
}

// "Going away" covers both ways out: a destroy asked for on the entity or an ancestor (until the
// end of the frame), and the hooks of a destruction that is running.
TEST_F(DyingParentTest, AnEntityIsGoingAwayWhenItOrOneAboveItIsToBeDestroyedOrIsBeingDestroyed) {
  StartCore();
  eng::Entity* root = engine->CreateEntity("Root");
  eng::Entity* child = engine->CreateEntity("Child", root);
  eng::Entity* grandchild = engine->CreateEntity("Grandchild", child);
  eng::Entity* other = engine->CreateEntity("Other");
  EXPECT_FALSE(grandchild->IsGoingAway());
  engine->Destroy(child);
  EXPECT_FALSE(root->IsGoingAway());
  EXPECT_TRUE(child->IsGoingAway());
  EXPECT_TRUE(grandchild->IsGoingAway());
  EXPECT_FALSE(other->IsGoingAway());
  std::vector<bool> seenInHooks;
  auto* r = other->AddComponent<Recorder>("O");
  r->When("Destroyed", [&] { seenInHooks.push_back(other->IsGoingAway()); });
  Frame();
  EXPECT_FALSE(root->IsGoingAway());
  engine.reset();  // teardown: nothing was asked to be destroyed, yet everything is going away
  EXPECT_EQ(seenInHooks, (std::vector<bool>{true}));
}

}  // namespace
