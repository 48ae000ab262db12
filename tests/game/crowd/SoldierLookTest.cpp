// How the shipped soldier is drawn: one figure instance per soldier (a bought helmet or a weapon
// adds its few pieces), limbs swinging against each other in the run, neighbours out of step, no
// limb body until its ragdoll starts, and then one piece per limb body.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/crowd/RagdolController.h"
#include "game/crowd/Soldier.h"
#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/physics/Bodies.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "support/EngineFixture.h"

namespace {

class SoldierLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing_support::MakeEngine(testing_support::GameDataDir());
    eng::Entity* cam = engine->CreateEntity("Camera");
    cam->GetTransform().SetPosition({0, 6, -8});
    cam->GetTransform().SetRotation(eng::Quat::FromEuler({30, 0, 0}));
    cam->AddComponent<eng::Camera>()->main = true;
    std::string error;
    soldier = engine->Assets().Load<eng::Template>("Soldier", error);
    ASSERT_TRUE(soldier) << error;
  }
  game::Soldier* Make(eng::Vec3 at) {
    eng::Entity* e = engine->Instantiate(*soldier, nullptr);
    e->GetTransform().SetPosition(at);
    return e->Get<game::Soldier>();
  }
  // The opaque instances of a frame, by mesh.
  std::vector<const eng::MeshInstance*> Drawn(eng::Primitive mesh, size_t* all = nullptr) {
    list.Clear();
    eng::BuildSceneDraw(*engine, {540, 960}, list);
    std::vector<const eng::MeshInstance*> out;
    size_t n = 0;
    for (const eng::MeshBatch& b : list.opaque) {
      n += b.instances.size();
      if (b.mesh == mesh)
        for (const eng::MeshInstance& in : b.instances) out.push_back(&in);
    }
    if (all) *all = n;
    return out;
  }

  eng::LogCapture log;
  std::unique_ptr<eng::Engine> engine;
  std::shared_ptr<eng::Template> soldier;
  eng::DrawList list;
};

TEST_F(SoldierLookTest, ASoldierIsOneFigureInstanceAndItsBoughtPiecesAddOnlyThemselves) {
  for (int i = 0; i < 20; ++i) Make({static_cast<float>(i % 5), 0, static_cast<float>(i / 5)});
  engine->Step(1.0f / 60);
  size_t all = 0;
  EXPECT_EQ(Drawn(eng::Primitive::Figure, &all).size(), 20u);
  EXPECT_EQ(all, 20u) << "nothing else is drawn for a soldier";
  game::Soldier* armed = Make({9, 0, 0});
  armed->EnableWeapon(1);  // the sword: a blade and a guard
  engine->Step(1.0f / 60);
  EXPECT_EQ(Drawn(eng::Primitive::Figure, &all).size(), 21u);
  EXPECT_EQ(all, 23u);
}

TEST_F(SoldierLookTest, RunningSoldiersSwingArmsAndLegsAgainstEachOtherAndOutOfStep) {
  game::Soldier* a = Make({0, 0, 0});
  game::Soldier* b = Make({2, 0, 0});
  for (game::Soldier* s : {a, b}) s->GetEntity().Get<eng::Animator>()->SetBool("Move", true);
  engine->Step(1.0f / 60);
  engine->Step(0.1f);
  const auto figures = Drawn(eng::Primitive::Figure);
  ASSERT_EQ(figures.size(), 2u);
  for (const eng::MeshInstance* f : figures) {
    const auto& l = f->limbs;  // left arm, right arm, left leg, right leg
    EXPECT_GT(std::fabs(l[0]), 0.05f);
    EXPECT_NEAR(l[0], -l[1], 1e-5f) << "the arms swing against each other";
    EXPECT_NEAR(l[2], -l[3], 1e-5f) << "and so do the legs";
    EXPECT_LT(l[0] * l[2], 0) << "an arm swings against the leg on its side";
  }
  EXPECT_GT(std::fabs(figures[0]->limbs[0] - figures[1]->limbs[0]), 0.05f) << "neighbours are out of step";
}

TEST_F(SoldierLookTest, ARunningSoldierCarriesNoLimbBodyUntilItsRagdollStarts) {
  game::Soldier* s = Make({0, 0, 0});
  engine->Step(1.0f / 60);
  eng::Entity& e = s->GetEntity();
  EXPECT_TRUE(e.FindAllInDescendants<eng::RigidBody>(true).empty());
  EXPECT_EQ(e.FindAllInDescendants<eng::Collider>(true).size(), 1u) << "only its capsule";
  auto* ragdoll = e.Get<game::RagdolController>();
  ASSERT_NE(ragdoll, nullptr);
  EXPECT_TRUE(ragdoll->isPlayer);
  ragdoll->FreeFall();
  EXPECT_EQ(e.FindAllInDescendants<eng::RigidBody>(true).size(), 6u) << "torso, head, two arms, two legs";
  EXPECT_EQ(e.FindAllInDescendants<eng::BallJoint>(true).size(), 5u) << "neck, shoulders and hips";
  EXPECT_FALSE(e.Get<eng::CapsuleCollider>()->Enabled());
}

// A soldier wearing a helmet and holding a sword collapses limb by limb: the figure gives way to
// one piece per limb body, the helmet goes with the head and the sword with the right arm, and
// after the fall the limbs lie on the floor still joined where they were.
TEST_F(SoldierLookTest, ACollapsingSoldierIsDrawnLimbByLimbWithWhatItWearsOnTheRightLimbs) {
  game::Soldier* s = Make({0, 0, 0});
  eng::Entity& e = s->GetEntity();
  s->EnableWeapon(1);
  eng::Entity* helmet = e.FindChild("Body/Figure/Helmet");
  ASSERT_NE(helmet, nullptr);
  helmet->SetActiveSelf(true);
  engine->Step(1.0f / 60);
  auto* ragdoll = e.Get<game::RagdolController>();
  ragdoll->OnFailed();  // the stage failed: the forward push
  engine->Step(1.0f / 60);
  size_t all = 0;
  EXPECT_TRUE(Drawn(eng::Primitive::Figure, &all).empty()) << "the figure steps aside";
  EXPECT_EQ(Drawn(eng::Primitive::Box).size(), 5u + 2u) << "torso, arms, legs; the sword's blade and guard";
  EXPECT_EQ(Drawn(eng::Primitive::Sphere).size(), 1u + 1u) << "the head and the helmet";
  eng::Entity* head = e.FindChild("Body/Head");
  eng::Entity* arm = e.FindChild("Body/RightArm");
  ASSERT_NE(head, nullptr);
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(helmet->Parent(), head);
  EXPECT_EQ(e.FindChild("Body/Figure/Hand"), nullptr) << "the hand went with the arm";
  for (eng::BallJoint* j : e.FindAllInDescendants<eng::BallJoint>(true)) EXPECT_TRUE(j->IsHolding());

  auto where = [](eng::Entity* x) { return x->GetTransform().Position(); };
  const eng::Vec3 headAt = where(head);
  const eng::Vec3 helmetOnHead = where(helmet) - headAt;
  for (int i = 0; i < 120; ++i) engine->Step(1.0f / 60);
  eng::Entity* torso = e.FindChild("Body/Torso");
  EXPECT_LT(where(head).y, headAt.y - 0.3f) << "the head came down";
  EXPECT_GT(where(torso).z, 0.5f) << "pushed forward";
  EXPECT_GT(where(head).y, -0.05f) << "on the floor, not through it";
  const float neck = (where(head) - where(torso)).Length();
  EXPECT_NEAR(neck, 0.25f, 0.06f) << "the head still sits on the torso";
  EXPECT_NEAR((where(helmet) - where(head)).Length(), helmetOnHead.Length(), 1e-3f);
}

}  // namespace
