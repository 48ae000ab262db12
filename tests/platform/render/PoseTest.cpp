// The drawing of animator states and particles: a renderer takes the pose of the nearest live
// animator on its entity or above (run bobs, fly tilts, dance spins, idle and no animator stay
// put), an animator added or disabled later is noticed, and a playing effect draws its burst.
#include <gtest/gtest.h>

#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Pose.h"
#include "support/EngineFixture.h"

namespace {

using eng::AnimatorPose;
using eng::Vec3;

class PoseTest : public testing_support::EngineTest {
 protected:
  void SetUp() override { Start(); }
  // One state per pose, entered with Play; clips last one second.
  std::shared_ptr<eng::AnimatorController> Poses() {
    auto c = std::make_shared<eng::AnimatorController>();
    const std::pair<const char*, AnimatorPose> poses[] = {{"Idle", AnimatorPose::Idle},   {"Run", AnimatorPose::Run},
                                                          {"Fly", AnimatorPose::Fly},     {"Dance", AnimatorPose::Dance},
                                                          {"Attack", AnimatorPose::Attack}, {"Hover", AnimatorPose::Hover}};
    for (const auto& [name, pose] : poses) c->states.push_back({name, 1, true, pose, "", {}});
    return c;
  }
  float Angle(const eng::Quat& a, const eng::Quat& b) {
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2 * std::acos(std::min(1.0f, d)) * 57.29578f;
  }
};

TEST_F(PoseTest, AMeshIsDrawnInThePoseOfTheNearestLiveAnimatorAboveIt) {
  eng::Entity* soldier = engine->CreateEntity("Soldier");
  soldier->GetTransform().SetPosition({2, 0, 5});
  eng::Entity* body = engine->CreateEntity("Body", soldier);
  auto* mesh = body->AddComponent<eng::MeshRenderer>();
  Frames(1);
  auto unposed = [&] {
    const eng::Placement p = eng::PosedPlacement(*mesh);
    return p.position == body->GetTransform().Position() && Angle(p.rotation, body->GetTransform().Rotation()) < 1e-3f;
  };
  EXPECT_TRUE(unposed());  // no animator

  auto* animator = soldier->AddComponent<eng::Animator>();  // added later: noticed
  animator->controller = Poses();
  struct Case {
    const char* state;
    bool moved;
    float minAngle;
  };
  const Case cases[] = {{"Idle", false, 0}, {"Run", true, 0}, {"Fly", false, 45}, {"Dance", false, 45}, {"Attack", false, 10},
                        {"Hover", true, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ASSERT_TRUE(animator->Play(c.state));
    Frames(testing_support::FramesIn(0.3));  // a quarter-way pose differs clearly from the start
    const eng::Placement p = eng::PosedPlacement(*mesh);
    EXPECT_EQ(p.position.y > body->GetTransform().Position().y + 0.05f, c.moved);
    EXPECT_NEAR(p.position.x, 2, 1e-5);
    EXPECT_GE(Angle(p.rotation, body->GetTransform().Rotation()), c.minAngle);
    if (c.minAngle == 0) {
      EXPECT_LT(Angle(p.rotation, body->GetTransform().Rotation()), 1e-2f);
    }
  }
  // The transform itself is never moved by a pose.
  EXPECT_EQ(body->GetTransform().Position(), (Vec3{2, 0, 5}));

  animator->SetEnabled(false);
  EXPECT_TRUE(unposed());
  // An animator on the mesh's own entity is nearer than the one above it.
  animator->SetEnabled(true);
  auto* own = body->AddComponent<eng::Animator>();
  own->controller = Poses();
  EXPECT_EQ(mesh->PoseAnimator(), own);
}

// A pose that tilts or spins the body carries a part above the feet (a crown, a face) with it:
// the part keeps its place relative to the body's mesh at the animator's origin.
TEST_F(PoseTest, ATiltingOrSpinningPoseCarriesAPartAboveTheFeetWithTheBody) {
  eng::Entity* boss = engine->CreateEntity("Boss");
  boss->GetTransform().SetPosition({1, 0, 10});
  boss->GetTransform().SetRotation(eng::Quat::AngleAxis(180, Vec3::Up()));
  auto* body = engine->CreateEntity("Body", boss)->AddComponent<eng::MeshRenderer>();
  eng::Entity* crown = engine->CreateEntity("Crown", boss);
  crown->GetTransform().SetLocalPosition({0, 3, 0.2f});
  auto* crownMesh = crown->AddComponent<eng::MeshRenderer>();
  auto* animator = boss->AddComponent<eng::Animator>();
  animator->controller = Poses();
  for (const char* state : {"Fly", "Dance", "Attack"}) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(animator->Play(state));
    Frames(testing_support::FramesIn(0.3));
    const eng::Placement b = eng::PosedPlacement(*body);
    const eng::Placement c = eng::PosedPlacement(*crownMesh);
    const Vec3 expected = b.position + b.rotation * Vec3{0, 3, 0.2f};
    EXPECT_LT(eng::Distance(c.position, expected), 1e-3f);
    EXPECT_LT(Angle(c.rotation, b.rotation), 0.1f);  // degrees (acos near 1 is coarse in floats)
  }
}

// A death falls as one body about the animator's feet and then sinks, and holds after its clip.
TEST_F(PoseTest, ADeathFallsTheWholeBodyBackwardsAboutItsFeetThenSinksAndStaysDown) {
  eng::Entity* boss = engine->CreateEntity("Boss");
  boss->GetTransform().SetPosition({1, 0, 10});
  boss->GetTransform().SetRotation(eng::Quat::AngleAxis(180, Vec3::Up()));  // facing the crowd (-z)
  eng::Entity* head = engine->CreateEntity("Head", boss);
  head->GetTransform().SetLocalPosition({0, 3, 0});
  auto* mesh = head->AddComponent<eng::MeshRenderer>();
  auto* animator = boss->AddComponent<eng::Animator>();
  auto c = std::make_shared<eng::AnimatorController>();
  c->states.push_back({"Idle", 1, true, AnimatorPose::Idle, "", {}});
  c->states.push_back({"Dead", 1, false, AnimatorPose::Die, "", {}});
  animator->controller = c;
  ASSERT_TRUE(animator->Play("Dead"));
  Frames(1);
  const eng::Placement start = eng::PosedPlacement(*mesh);
  EXPECT_NEAR(start.position.y, 3, 0.1);  // barely begun

  Frames(testing_support::FramesIn(0.4));  // fallen, not yet sunk
  const eng::Placement fallen = eng::PosedPlacement(*mesh);
  EXPECT_LT(fallen.position.y, 0.6f) << "the head is down near the ground";
  EXPECT_GT(fallen.position.z, 12.5f) << "backwards is away from the way the boss faces";
  EXPECT_NEAR(fallen.position.x, 1, 1e-3);
  EXPECT_NEAR(eng::Distance(fallen.position, Vec3{1, fallen.position.y, 10}), 3, 0.3) << "turned about the feet";
  EXPECT_GT(Angle(fallen.rotation, head->GetTransform().Rotation()), 60);

  Frames(testing_support::FramesIn(1.5));  // past the clip's end: sunk and held there
  const eng::Placement down = eng::PosedPlacement(*mesh);
  EXPECT_LT(down.position.y, fallen.position.y - 2);
  Frames(10);
  EXPECT_NEAR(eng::PosedPlacement(*mesh).position.y, down.position.y, 1e-5);
  EXPECT_EQ(animator->Pose(), AnimatorPose::Die);
}

TEST_F(PoseTest, APlayingEffectDrawsItsParticlesAndAStoppedOneDrawsNothing) {
  auto* camera = engine->CreateEntity("Camera")->AddComponent<eng::Camera>();
  camera->main = true;
  eng::Entity* e = engine->CreateEntity("Burst");
  e->GetTransform().SetPosition({0, 0, 10});
  auto* effect = e->AddComponent<eng::ParticleEffect>();
  effect->count = 10;
  Frames(5);
  eng::DrawList list;
  eng::BuildSceneDraw(*engine, {540, 960}, list);
  ASSERT_EQ(list.particles.size(), 10u);
  for (const eng::ParticleSprite& p : list.particles) {
    EXPECT_EQ(p.color, effect->color);
    EXPECT_GT(p.size, 0);
  }
  effect->Stop();
  list = {};
  eng::BuildSceneDraw(*engine, {540, 960}, list);
  EXPECT_TRUE(list.particles.empty());
}

}  // namespace
