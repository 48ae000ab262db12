// Transform: world position, rotation, scale and direction vectors composed through the parent
// chain, points converted between spaces, and re-parenting with and without keeping the world
// placement. Expected values are worked out by hand from the left-handed, y-up conventions.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CoreTestSupport.h"

using namespace core_testing;
using eng::Quat;
using eng::Vec3;

namespace {

::testing::AssertionResult Near(Vec3 actual, Vec3 expected) {
  if (eng::ApproxEqual(actual, expected, 1e-4f)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}
::testing::AssertionResult Near(Quat actual, Quat expected) {
  if (eng::ApproxEqual(actual, expected, 1e-4f)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

struct Placement {
  Vec3 position{};
  Vec3 euler{};  // degrees
  Vec3 scale{1, 1, 1};
};

void Place(eng::Entity& e, const Placement& p) {
  e.GetTransform().SetLocalPosition(p.position);
  e.GetTransform().SetLocalRotation(Quat::FromEuler(p.euler));
  e.GetTransform().SetLocalScale(p.scale);
}

class TransformTest : public CoreTest {
 protected:
  void SetUp() override { StartCore(); }
};

struct CompositionCase {
  const char* name;
  Placement parent;
  Placement child;  // local to the parent
  Vec3 position;    // expected world values of the child
  Vec3 forward;
  Vec3 up;
  Vec3 scale;
};

class CompositionTest : public TransformTest, public ::testing::WithParamInterface<CompositionCase> {};

TEST_P(CompositionTest, AChildsWorldPlacementComposesItsParents) {
  const CompositionCase& c = GetParam();
  eng::Entity* parent = engine->CreateEntity("Parent");
  eng::Entity* child = engine->CreateEntity("Child", parent);
  Place(*parent, c.parent);
  Place(*child, c.child);
  const eng::Transform& t = child->GetTransform();
  EXPECT_TRUE(Near(t.Position(), c.position));
  EXPECT_TRUE(Near(t.Forward(), c.forward));
  EXPECT_TRUE(Near(t.Up(), c.up));
  EXPECT_TRUE(Near(t.Right(), eng::Cross(c.up, c.forward)));
  EXPECT_TRUE(Near(t.Rotation(), Quat::FromEuler(c.parent.euler) * Quat::FromEuler(c.child.euler)));
  EXPECT_TRUE(Near(t.LossyScale(), c.scale));
  // The local values are what was set.
  EXPECT_TRUE(Near(t.LocalPosition(), c.child.position));
  EXPECT_TRUE(Near(t.LocalScale(), c.child.scale));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompositionTest,
    ::testing::Values(
        CompositionCase{"TranslatedParent", {{1, 2, 3}}, {{1, 0, 0}}, {2, 2, 3}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1}},
        // 90 degrees about Up turns Forward into Right.
        CompositionCase{"YawedParent", {{0, 0, 5}, {0, 90, 0}}, {{0, 0, 2}}, {2, 0, 5}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}},
        // 90 degrees about Forward turns Up into Left.
        CompositionCase{"RolledParent", {{0, 0, 0}, {0, 0, 90}}, {{0, 1, 0}}, {-1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {1, 1, 1}},
        CompositionCase{"ScaledParent", {{1, 0, 0}, {}, {2, 2, 2}}, {{1, 1, 0}, {}, {3, 3, 3}}, {3, 2, 0}, {0, 0, 1},
                        {0, 1, 0}, {6, 6, 6}},
        CompositionCase{"PerAxisScale", {{0, 0, 0}, {}, {2, 1, 0.5f}}, {{1, 1, 1}, {}, {1, 2, 4}}, {2, 1, 0.5f},
                        {0, 0, 1}, {0, 1, 0}, {2, 2, 2}},
        // The child pitches down (Forward to Down, Up to Forward), then the parent's yaw turns that
        // Forward into Right.
        CompositionCase{"PitchedChildOfAYawedParent", {{0, 0, 0}, {0, 90, 0}}, {{0, 1, 0}, {90, 0, 0}}, {0, 1, 0},
                        {0, -1, 0}, {1, 0, 0}, {1, 1, 1}},
        CompositionCase{"EverythingAtOnce", {{1, 1, 1}, {0, 90, 0}, {2, 2, 2}}, {{0, 0, 1}, {0, -90, 0}, {0.5f, 0.5f, 0.5f}},
                        {3, 1, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, AThreeLevelChainComposesAndPointsConvertBothWays) {
  eng::Entity* g = engine->CreateEntity("G");
  eng::Entity* p = engine->CreateEntity("P", g);
  eng::Entity* c = engine->CreateEntity("C", p);
  Place(*g, {{10, 0, 0}, {0, 90, 0}});
  Place(*p, {{0, 0, 5}, {}, {2, 2, 2}});
  Place(*c, {{0, 1, 1}});
  EXPECT_TRUE(Near(p->GetTransform().Position(), {15, 0, 0}));
  EXPECT_TRUE(Near(c->GetTransform().Position(), {17, 2, 0}));
  EXPECT_TRUE(Near(c->GetTransform().LossyScale(), {2, 2, 2}));
  EXPECT_TRUE(Near(p->GetTransform().TransformPoint({0, 1, 1}), {17, 2, 0}));
  EXPECT_TRUE(Near(p->GetTransform().InverseTransformPoint({17, 2, 0}), {0, 1, 1}));

  // Moving the grandparent moves everything under it.
  g->GetTransform().SetLocalPosition({0, 0, 0});
  EXPECT_TRUE(Near(c->GetTransform().Position(), {7, 2, 0}));
  // Setting a world position under a rotated, scaled parent lands exactly there.
  c->GetTransform().SetPosition({1, 2, 3});
  EXPECT_TRUE(Near(c->GetTransform().Position(), {1, 2, 3}));
  c->GetTransform().SetRotation(Quat::FromEuler({0, 30, 0}));
  EXPECT_TRUE(Near(c->GetTransform().Rotation(), Quat::FromEuler({0, 30, 0})));
  EXPECT_TRUE(Near(c->GetTransform().LocalRotation(), Quat::FromEuler({0, -60, 0})));
}

// The entity placed in the world at (1,2,3), yawed 45 degrees, scale 3; the new parent at (5,0,0),
// yawed 90 degrees, scale 2.
class ReparentTest : public TransformTest {
 protected:
  void SetUp() override {
    TransformTest::SetUp();
    parent = engine->CreateEntity("Parent");
    Place(*parent, {{5, 0, 0}, {0, 90, 0}, {2, 2, 2}});
    mover = engine->CreateEntity("Mover");
    Place(*mover, {{1, 2, 3}, {0, 45, 0}, {3, 3, 3}});
  }
  eng::Entity* parent = nullptr;
  eng::Entity* mover = nullptr;
};

TEST_F(ReparentTest, KeepingTheWorldPlacementRewritesTheLocalValues) {
  mover->SetParent(parent, /*keepWorld=*/true);
  ASSERT_EQ(mover->Parent(), parent);
  const eng::Transform& t = mover->GetTransform();
  EXPECT_TRUE(Near(t.Position(), {1, 2, 3}));
  EXPECT_TRUE(Near(t.Rotation(), Quat::FromEuler({0, 45, 0})));
  EXPECT_TRUE(Near(t.LossyScale(), {3, 3, 3}));
  EXPECT_TRUE(Near(t.LocalPosition(), {-1.5f, 1, -2}));
  EXPECT_TRUE(Near(t.LocalRotation(), Quat::FromEuler({0, -45, 0})));
  EXPECT_TRUE(Near(t.LocalScale(), {1.5f, 1.5f, 1.5f}));

  // And back to a root of the same scene, still in place.
  mover->SetParent(nullptr, true);
  EXPECT_EQ(mover->Parent(), nullptr);
  EXPECT_EQ(mover->GetScene(), parent->GetScene());
  EXPECT_EQ(engine->ActiveScene()->Roots().size(), 2u);
  EXPECT_TRUE(Near(t.LocalPosition(), {1, 2, 3}));
  EXPECT_TRUE(Near(t.LocalRotation(), Quat::FromEuler({0, 45, 0})));
  EXPECT_TRUE(Near(t.LocalScale(), {3, 3, 3}));
}

TEST_F(ReparentTest, NotKeepingTheWorldPlacementKeepsTheLocalValues) {
  mover->SetParent(parent, /*keepWorld=*/false);
  ASSERT_EQ(mover->Parent(), parent);
  ASSERT_EQ(parent->Children().size(), 1u);
  EXPECT_EQ(parent->Children().front().get(), mover);
  EXPECT_EQ(engine->ActiveScene()->Roots().size(), 1u);
  const eng::Transform& t = mover->GetTransform();
  EXPECT_TRUE(Near(t.LocalPosition(), {1, 2, 3}));
  EXPECT_TRUE(Near(t.LocalScale(), {3, 3, 3}));
  EXPECT_TRUE(Near(t.Position(), {11, 4, -2}));
  EXPECT_TRUE(Near(t.Rotation(), Quat::FromEuler({0, 135, 0})));
  EXPECT_TRUE(Near(t.LossyScale(), {6, 6, 6}));
  EXPECT_EQ(mover->Path(), "/Parent/Mover");
}

TEST_F(ReparentTest, MakingAnEntityAChildOfItsOwnDescendantIsRefused) {
  mover->SetParent(parent);
  eng::Entity* below = engine->CreateEntity("Below", mover);
  parent->SetParent(below);
  EXPECT_EQ(parent->Parent(), nullptr);
  EXPECT_EQ(below->Parent(), mover);
  EXPECT_EQ(mover->Parent(), parent);
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"cannot make '/Parent' a child of its own descendant '/Parent/Mover/Below'"}));
  parent->SetParent(parent);
  EXPECT_EQ(parent->Parent(), nullptr);
  EXPECT_EQ(log.Errors().size(), 2u);
}

}  // namespace

// Root -> Mid -> Leaf, none of them read: each count of Leaf must move with every change it
// depends on, and stay put for the changes it does not depend on.
TEST_F(TransformTest, ADescendantsCountsFollowEveryChangeAboveItReadOrNot) {
  eng::Entity* root = engine->CreateEntity("Root");
  eng::Entity* mid = engine->CreateEntity("Mid", root);
  eng::Entity* leaf = engine->CreateEntity("Leaf", mid);
  eng::Entity* other = engine->CreateEntity("Other");
  const eng::Transform& t = leaf->GetTransform();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool world, local, hierarchy;  // which of Leaf's counts must go up
  };
  const std::vector<Step> steps = {
      {"root moved", [&] { root->GetTransform().SetLocalPosition({1, 0, 0}); }, true, false, false},
      {"root moved again, unread", [&] { root->GetTransform().SetLocalPosition({2, 0, 0}); }, true, false, false},
      {"mid turned", [&] { mid->GetTransform().SetLocalRotation(Quat::FromEuler({0, 30, 0})); }, true, false, false},
      {"leaf moved", [&] { leaf->GetTransform().SetLocalPosition({0, 1, 0}); }, true, true, false},
      {"an unrelated root moved", [&] { other->GetTransform().SetLocalPosition({5, 0, 0}); }, false, false, false},
      {"mid re-parented under a fresh root", [&] { mid->SetParent(other, false); }, true, false, true},
      {"mid re-parented back", [&] { mid->SetParent(root, false); }, true, false, true},
      {"leaf re-parented to a root", [&] { leaf->SetParent(nullptr, false); }, true, true, true},
      {"old parent moved", [&] { mid->GetTransform().SetLocalPosition({0, 0, 9}); }, false, false, false},
  };
  for (const Step& s : steps) {
    const uint64_t world = t.ChangeCount(), local = t.LocalChangeCount(), hierarchy = t.HierarchyCount();
    s.change();
    EXPECT_EQ(t.ChangeCount() != world, s.world) << s.what;
    EXPECT_EQ(t.LocalChangeCount() != local, s.local) << s.what;
    EXPECT_EQ(t.HierarchyCount() != hierarchy, s.hierarchy) << s.what;
  }
  EXPECT_TRUE(Near(t.Position(), {0, 1, 0}));
}
