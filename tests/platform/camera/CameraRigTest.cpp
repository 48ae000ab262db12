// The camera rig: the last activated virtual camera is live, deactivating the live one falls back
// to the one activated before it, the main camera takes the live one's placement (follow target
// plus offset, look-at), following only part of the target's x (about a centre x) and catching up smoothly, blending
// into a new live camera (a cut when there was none before), and the switch observer hears each
// switch once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/camera/CameraRig.h"
#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/render/Camera.h"
#include "support/DiagnosticsRecorder.h"
#include "support/EngineFixture.h"

namespace {

class CameraRigTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    Start();
    rig = &engine->GetModule<eng::CameraRigModule>();
    eng::Entity* cameraEntity = engine->CreateEntity("Main Camera");
    mainCamera = cameraEntity->AddComponent<eng::Camera>();
    mainCamera->main = true;
  }
  eng::VirtualCamera* Virtual(const std::string& name, eng::Vec3 position) {
    eng::Entity* e = engine->CreateEntity(name);
    e->GetTransform().SetPosition(position);
    auto* v = e->AddComponent<eng::VirtualCamera>();
    v->blendIn = 0;  // cuts, unless a test asks for a blend
    return v;
  }
  eng::Vec3 MainPosition() const { return mainCamera->GetTransform().Position(); }

  eng::CameraRigModule* rig = nullptr;
  eng::Camera* mainCamera = nullptr;
  std::vector<std::string> switches;
  testing_support::DiagnosticsTap switchesHeard{"camera", [this](const nlohmann::ordered_json& r) { switches.push_back(r["camera"]); }};
};

TEST_F(CameraRigTest, TheLastActivatedIsLiveAndDeactivatingItFallsBackToThePreviousActiveOne) {
  eng::VirtualCamera* first = Virtual("cvcFirst", {0, 5, -10});
  eng::VirtualCamera* second = Virtual("cvcSecond", {3, 8, 20});
  eng::VirtualCamera* third = Virtual("cvcThird", {-4, 2, 0});
  third->GetEntity().SetActiveSelf(false);
  Frames(1);
  EXPECT_EQ(rig->Live(), second);
  EXPECT_EQ(MainPosition(), (eng::Vec3{3, 8, 20}));

  // Re-activating the first makes it the newest.
  first->GetEntity().SetActiveSelf(false);
  first->GetEntity().SetActiveSelf(true);
  Frames(1);
  EXPECT_EQ(rig->Live(), first);
  EXPECT_EQ(MainPosition(), (eng::Vec3{0, 5, -10}));

  third->GetEntity().SetActiveSelf(true);
  Frames(1);
  EXPECT_EQ(rig->Live(), third);
  // Deactivating the live one falls back to the one activated before it; disabling the component
  // counts the same as deactivating its entity.
  third->GetEntity().SetActiveSelf(false);
  Frames(1);
  EXPECT_EQ(rig->Live(), first);
  first->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(rig->Live(), second);
  engine->Destroy(&second->GetEntity());
  Frames(2);
  EXPECT_EQ(rig->Live(), nullptr);
  EXPECT_EQ(MainPosition(), (eng::Vec3{3, 8, 20}));  // the main camera stays where it was

  EXPECT_EQ(switches, (std::vector<std::string>{"cvcSecond", "cvcFirst", "cvcThird", "cvcFirst", "cvcSecond"}));
}

TEST_F(CameraRigTest, TheMainCameraFollowsItsTargetWithTheOffsetAndLooksAtTheLookAtTarget) {
  eng::Entity* runner = engine->CreateEntity("Runner");
  eng::VirtualCamera* chase = Virtual("Chase", {100, 100, 100});
  chase->follow = runner;
  chase->offset = {0, 6, -8};
  chase->lookAt = runner;
  Frames(1);
  EXPECT_EQ(MainPosition(), (eng::Vec3{0, 6, -8}));
  runner->GetTransform().SetPosition({1, 0, 30});
  Frames(1);
  EXPECT_EQ(MainPosition(), (eng::Vec3{1, 6, 22}));
  // Looking at the runner: the runner is in front of the camera, on the screen's centre line.
  const eng::Vec3 forward = mainCamera->GetTransform().Rotation() * eng::Vec3::Forward();
  EXPECT_NEAR(eng::Dot(forward, eng::Vec3{0, -6, 8}.Normalized()), 1, 1e-5);

  // A target that is destroyed leaves the virtual camera's own placement.
  engine->Destroy(runner);
  Frames(2);
  EXPECT_EQ(MainPosition(), (eng::Vec3{100, 100, 100}));
}

TEST_F(CameraRigTest, AFollowTakesPartOfTheTargetsXAndCatchesUpWithItSmoothly) {
  eng::Entity* runner = engine->CreateEntity("Runner");
  eng::VirtualCamera* chase = Virtual("Chase", {0, 0, 0});
  chase->follow = runner;
  chase->offset = {0, 8, -9};
  chase->followX = 0.5f;
  chase->damping = 0.25f;
  Frames(1);
  runner->GetTransform().SetPosition({4, 0, 10});
  Frames(1);
  EXPECT_GT(MainPosition().x, 0);
  EXPECT_LT(MainPosition().x, 0.5f) << "on its way, not there at once";
  EXPECT_FLOAT_EQ(MainPosition().z, 1) << "along the track it keeps up";
  Seconds(2);
  EXPECT_NEAR(MainPosition().x, 2, 1e-3f) << "half the runner's x";

  // Framing another x at the centre (a lane beside the middle): the runner there is centred, a
  // runner beside it is followed by half its distance, and the move is smooth, not a jump.
  chase->centreX = 3;
  Frames(1);
  EXPECT_GT(MainPosition().x, 2);
  EXPECT_LT(MainPosition().x, 3) << "on its way to the new centre";
  Seconds(2);
  EXPECT_NEAR(MainPosition().x, 3.5f, 1e-3f) << "the centre plus half the runner's distance from it";
  runner->GetTransform().SetPosition({3, 0, 10});
  Seconds(2);
  EXPECT_NEAR(MainPosition().x, 3, 1e-3f) << "a runner at the centre x is framed at the centre";
}

TEST_F(CameraRigTest, ASwitchBlendsFromWhereTheCameraWasButTheFirstCameraIsACut) {
  eng::VirtualCamera* run = Virtual("Run", {0, 8, -9});
  run->blendIn = 0.6f;
  Frames(1);
  EXPECT_EQ(MainPosition(), (eng::Vec3{0, 8, -9})) << "nothing to blend from";
  EXPECT_FALSE(rig->Blending());
  eng::VirtualCamera* finish = Virtual("Finish", {6, 4, 20});
  finish->blendIn = 0.6f;
  finish->GetTransform().SetRotation(eng::Quat::AngleAxis(40, eng::Vec3::Up()));
  Frames(1);
  EXPECT_TRUE(rig->Blending());
  Seconds(0.3);
  const eng::Vec3 halfway = MainPosition();
  EXPECT_NEAR(halfway.x, 3, 0.4f) << halfway;
  EXPECT_NEAR(halfway.z, 5.5f, 2.5f) << halfway;
  Seconds(0.35);
  EXPECT_FALSE(rig->Blending());
  EXPECT_EQ(MainPosition(), (eng::Vec3{6, 4, 20}));
  const eng::Vec3 forward = mainCamera->GetTransform().Rotation() * eng::Vec3::Forward();
  EXPECT_NEAR(eng::Dot(forward, finish->GetTransform().Forward()), 1, 1e-4f);

  // When the camera before is destroyed (as at a level change) the next one cuts.
  engine->Destroy(&finish->GetEntity());
  Frames(2);
  EXPECT_FALSE(rig->Blending());
  EXPECT_EQ(MainPosition(), (eng::Vec3{0, 8, -9}));
}

TEST_F(CameraRigTest, WithoutAMainCameraTheRigOnlyTracksTheLiveOne) {
  mainCamera->main = false;
  mainCamera->GetEntity().SetActiveSelf(false);
  eng::VirtualCamera* v = Virtual("Only", {1, 2, 3});
  Frames(2);
  EXPECT_EQ(rig->Live(), v);
  EXPECT_EQ(switches, (std::vector<std::string>{"Only"}));
}

}  // namespace
