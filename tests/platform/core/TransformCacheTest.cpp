// Cached world placement and the change count: after any mix of local and world edits and
// re-parentings (kept world or not), every transform reads what its parent chain gives, and the
// change count goes up exactly for the transforms whose world placement was touched.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CoreTestSupport.h"

using namespace core_testing;
using eng::Quat;
using eng::Vec3;

namespace {

struct World {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};

// The world placement worked out from the local values up the chain, with nothing cached.
World Reference(const eng::Entity& e) {
  const eng::Transform& t = e.GetTransform();
  if (!e.Parent()) return {t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
  const World p = Reference(*e.Parent());
  const Vec3 scaled{p.scale.x * t.LocalPosition().x, p.scale.y * t.LocalPosition().y, p.scale.z * t.LocalPosition().z};
  return {p.rotation * scaled + p.position, p.rotation * t.LocalRotation(),
          {p.scale.x * t.LocalScale().x, p.scale.y * t.LocalScale().y, p.scale.z * t.LocalScale().z}};
}

bool IsWithin(const eng::Entity* e, const eng::Entity* root) {
  for (; e; e = e->Parent())
    if (e == root) return true;
  return false;
}

class TransformCacheTest : public CoreTest {
 protected:
  void SetUp() override {
    StartCore();
    // A (B (C), D), E (F)
    eng::Entity* a = engine->CreateEntity("A");
    eng::Entity* b = engine->CreateEntity("B", a);
    entities = {a, b, engine->CreateEntity("C", b), engine->CreateEntity("D", a)};
    eng::Entity* e = engine->CreateEntity("E");
    entities.push_back(e);
    entities.push_back(engine->CreateEntity("F", e));
  }
  std::vector<eng::Entity*> entities;
};

TEST_F(TransformCacheTest, EveryWorldPlacementAndChangeCountFollowsAMixOfEditsAndReparentings) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto number = [&] { return std::uniform_real_distribution<float>(-3, 3)(rng); };
  auto vec = [&] { return Vec3{number(), number(), number()}; };
  auto scale = [&] { return Vec3{0.5f + pick(4) * 0.5f, 0.5f + pick(4) * 0.5f, 0.5f + pick(4) * 0.5f}; };

  // Every placement is read after each step below, as a consumer does; so start read too.
  for (eng::Entity* e : entities) (void)e->GetTransform().Position();
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    std::vector<uint64_t> before;
    for (eng::Entity* e : entities) before.push_back(e->GetTransform().ChangeCount());
    eng::Entity* target = entities[pick(static_cast<int>(entities.size()))];
    eng::Transform& t = target->GetTransform();
    switch (pick(6)) {
      case 0: t.SetLocalPosition(vec()); break;
      case 1: t.SetLocalRotation(Quat::FromEuler(vec() * 60.0f)); break;
      case 2: t.SetLocalScale(scale()); break;
      case 3: t.SetPosition(vec()); break;
      case 4: t.SetRotation(Quat::FromEuler(vec() * 60.0f)); break;
      case 5: {
        std::vector<eng::Entity*> parents = {nullptr};
        for (eng::Entity* p : entities)
          if (!IsWithin(p, target) && p != target->Parent()) parents.push_back(p);
        eng::Entity* parent = parents[pick(static_cast<int>(parents.size()))];
        if (parent == target->Parent()) continue;
        const World was = Reference(*target);
        const bool keepWorld = pick(2) == 1;
        target->SetParent(parent, keepWorld);
        // Kept world placement holds up to scale (no shear), so compare the position only.
        if (keepWorld) {
          EXPECT_TRUE(eng::ApproxEqual(t.Position(), was.position, 1e-3f));
        }
        break;
      }
    }
    for (size_t i = 0; i < entities.size(); ++i) {
      const eng::Entity* e = entities[i];
      const World want = Reference(*e);
      const eng::Transform& et = e->GetTransform();
      EXPECT_TRUE(eng::ApproxEqual(et.Position(), want.position, 1e-3f)) << e->Name();
      EXPECT_TRUE(eng::ApproxEqual(et.Rotation(), want.rotation, 1e-3f)) << e->Name();
      EXPECT_TRUE(eng::ApproxEqual(et.LossyScale(), want.scale, 1e-3f)) << e->Name();
      const bool touched = IsWithin(e, target);
      EXPECT_EQ(et.ChangeCount() > before[i], touched) << e->Name();
    }
  }
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(TransformCacheTest, ReadingThePlacementChangesNothingAndAParentsMoveReachesEveryDescendant) {
  eng::Entity* c = entities[2];
  const uint64_t start = c->GetTransform().ChangeCount();
  for (int i = 0; i < 3; ++i) (void)c->GetTransform().Position();
  EXPECT_EQ(c->GetTransform().ChangeCount(), start);

  entities[0]->GetTransform().SetLocalPosition({0, 0, 10});  // A, two levels up
  EXPECT_GT(c->GetTransform().ChangeCount(), start);
  EXPECT_TRUE(eng::ApproxEqual(c->GetTransform().Position(), Vec3{0, 0, 10}, 1e-5f));
  entities[0]->GetTransform().SetLocalScale({2, 2, 2});
  c->GetTransform().SetLocalPosition({1, 0, 0});
  EXPECT_TRUE(eng::ApproxEqual(c->GetTransform().Position(), Vec3{2, 0, 10}, 1e-5f));
}

}  // namespace
