// The finish line and the boss fight: OnFinish once (also from a contact during its delivery), the
// targets, the health drain of 0.35 per fight frame and death on fight frame 286, ties, smashing
// (once per soldier whatever its colliders), defeat of the crowd, missing parts, the confetti.
#include <gtest/gtest.h>

#include "game/core/EventManager.h"
#include "game/crowd/PlayerMovement.h"
#include "game/track/Boss.h"
#include "platform/animator/Animator.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/physics/Bodies.h"
#include "platform/render/Camera.h"
#include "tests/game/track/TrackTestSupport.h"

namespace track_test {
namespace {

// Plays the end of a level in a small scene: a test builds a boss, its targets and whatever else
// the case needs, raises OnFinish and steps frames. The boss then gathers for two seconds, after
// which fight frames drain its health until it runs out or no target is left. Results are read
// from the boss's state, recorded events and spawned effects. Targets are created before OnFinish
// is raised, and StartStage comes first where a stage result is expected. The finish line and the
// confetti are driven through their own triggers and events.
class BossTest : public TrackTest {
 protected:
  // The entity stays inactive while it is put together, so the boss wakes with its position, bar
  // and animator already in place. Without a bar, healthBar stays unset and a test may assign one
  // later.
  game::BossCharacter* MakeBoss(Vec3 at = {0, 0, 100}, bool withBar = true, bool withAnimator = false) {
    eng::Entity* e = engine->CreateEntity("Boss");
    e->SetActiveSelf(false);
    if (withAnimator) {
      // The asset has to be written before Load, which finds it by its bare name. Attack and Dead
      // are declared as Bools so that the boss has parameters to set and a test can read them
      // back.
      data.Write("assets/BossAnim.json", R"({"type": "AnimatorController", "parameters": [{"name": "Attack", "type": "Bool"},
          {"name": "Dead", "type": "Bool"}], "states": [{"name": "Idle"}]})");
      std::string error;
      auto* animator = e->AddComponent<eng::Animator>();
      animator->controller = engine->Assets().Load<eng::AnimatorController>("BossAnim", error);
      EXPECT_TRUE(animator->controller) << error;
    }
    e->GetTransform().SetPosition(at);
    e->GetTransform().SetRotation(eng::Quat::FromEuler({0, 180, 0}));  // faces -z, towards the crowd
    game::BossCharacter* b = e->AddComponent<game::BossCharacter>();
    if (withBar) {
      eng::Entity* bar = engine->CreateEntity("Bar", e);
      b->healthBar = bar->AddComponent<eng::Image>();
    }
    e->SetActiveSelf(true);
    return b;
  }
  // A soldier entity (not in a crowd) at `at` with `colliders` capsule colliders.
  game::Soldier* MakeTarget(Vec3 at, int colliders = 1) {
    // A kinematic body keeps the soldier from falling, so the distances a test sets up stay exact.
    // With more than one collider the same soldier can be met several times by an overlap query,
    // which the smashing test relies on.
    eng::Entity* e = engine->CreateEntity("Target");
    e->GetTransform().SetPosition(at);
    auto* s = e->AddComponent<game::Soldier>();
    e->AddComponent<eng::RigidBody>()->SetKinematic(true);
    for (int i = 0; i < colliders; ++i) e->AddComponent<eng::CapsuleCollider>();
    return s;
  }
  game::PlayerMovement* MakeCrowdRoot(Vec3 at) {
    eng::Entity* e = engine->CreateEntity("Player");
    e->GetTransform().SetPosition(at);
    return e->AddComponent<game::PlayerMovement>();
  }
  // Frames until the fight has begun (the 2 s gathering after OnFinish).
  void Gather() { Seconds(2.0); }
};

TEST_F(BossTest, CrossingTheFinishLineSeveralTimesRaisesOnFinishOnceEvenFromAContactDuringItsDelivery) {
  testing_support::EventRecorder events;
  eng::Entity* e = engine->CreateEntity("Finish");
  auto* line = e->AddComponent<game::Finishline>();
  // Stands for a contact that arrives while OnFinish is still being delivered: the listener calls
  // TriggerEnter from inside the event. The line therefore has to mark itself as crossed before it
  // raises the event, or this call would raise it again from within.
  struct Reentry : eng::Component {
    game::Finishline* line = nullptr;
    void Again() { line->TriggerEnter(GetEntity()); }
  };
  auto* reentry = e->AddComponent<Reentry>();
  reentry->line = line;
  game::EventManager::OnFinish.AddListener(reentry, &Reentry::Again);
  // Three contacts from outside plus the one made during delivery give four calls and still one
  // event.
  for (int i = 0; i < 3; ++i) line->TriggerEnter(*e);
  EXPECT_EQ(events.Count("EventManager.OnFinish"), 1);
  EXPECT_TRUE(line->Crossed());
}

TEST_F(BossTest, ABossAtOneHundredLosesPointThreeFivePerFightFrameAndDiesOnFightFrame286) {
  StartStage();
  testing_support::EventRecorder events;
  game::BossCharacter* boss = MakeBoss();
  // Fifty units away, the target is far out of reach but still counts, so the fight is not lost
  // for want of targets. The drain does not depend on a target being close.
  MakeTarget({0, 0, 50});
  Frames(1);
  game::EventManager::OnFinish.Raise();
  Seconds(1);
  EXPECT_FLOAT_EQ(boss->health, 100) << "no drain while gathering";
  while (!boss->ReadyToAttack()) Frames(1);
  // Read at the moment the gathering ends: no fight frame has run yet, so the next ten frames
  // account for exactly 10 * 0.35 = 3.5 health.
  const int framesBefore = boss->FightFrames();
  const float healthBefore = boss->health;
  Frames(10);
  EXPECT_NEAR(healthBefore - boss->health, 3.5f, 1e-3f);
  EXPECT_NEAR(boss->healthBar->FillAmount(), boss->health / 100, 1e-5f);
  while (boss->Enabled()) Frames(1);
  // The loop above ends when the boss disables itself on death. 285 steps take 99.75 and leave
  // 0.25; step 286 brings the total to 100.1 and the health below zero.
  EXPECT_EQ(boss->FightFrames(), 286);
  EXPECT_LE(boss->health, 0);
  EXPECT_EQ(framesBefore, 0);
  EXPECT_EQ(events.Count("EventManager.OnLevelComplete"), 1);
  EXPECT_EQ(events.Count("GameManager.OnStageSuccess"), 1);
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 0);
  // Half a second more shows that the frame count stands still once the boss is disabled.
  Frames(30);
  EXPECT_EQ(boss->FightFrames(), 286) << "a dead boss takes no more frame steps";
}

TEST_F(BossTest, ALevelsStrongerBossDrainsItsBarFromTheFirstBlowWhenItSetsTheFullHealth) {
  StartStage();
  game::BossCharacter* boss = MakeBoss();
  // Both values are needed because the bar shows health divided by fullHealth. Measured against
  // the usual 100, the ratio would stay above 1 for the first 428 fight frames and the bar would
  // not show the early blows.
  boss->health = boss->fullHealth = 250;
  MakeTarget({0, 0, 50});
  Frames(1);
  game::EventManager::OnFinish.Raise();
  while (!boss->ReadyToAttack()) Frames(1);
  Frames(10);
  EXPECT_NEAR(boss->healthBar->FillAmount(), (250 - 3.5f) / 250, 1e-4f);
}

TEST_F(BossTest, TheHealthIsReportedOnceASecondOfTheFight) {
  game::BossCharacter* boss = MakeBoss();
  MakeTarget({0, 0, 50});
  std::vector<float> heard;
  {
    testing_support::DiagnosticsRecorder diagnostics;
    game::EventManager::OnFinish.Raise();
    // Two seconds of gathering, three of fighting and a margin of three frames, so the third
    // report falls inside the recording and a fourth does not.
    Seconds(2 + 3.05);
    for (const auto& r : diagnostics.About("boss")) {
      EXPECT_EQ(r["boss"], "health");
      heard.push_back(r["value"].get<float>());
    }
  }
  ASSERT_EQ(heard.size(), 3u);
  // Sixty fight frames take 21, so the first report is 79 and the second 58. The tolerance of 0.05
  // is well below one step of 0.35, so a report even one frame early or late fails.
  EXPECT_NEAR(heard[0], 100 - 0.35f * 60, 0.05f);
  EXPECT_NEAR(heard[1], 100 - 0.35f * 120, 0.05f);
  (void)boss;
}

TEST_F(BossTest, TargetsAreTheActiveSoldiersOnceEachAndTheEarlierOfTwoAtTheSameDistanceIsChosen) {
  game::BossCharacter* boss = MakeBoss({0, 0, 0});
  game::Soldier* a = MakeTarget({3, 0, 0});
  game::Soldier* b = MakeTarget({-3, 0, 0});
  // Both soldiers are 3 units from the boss, and b was created second. Being listed already, b
  // keeps index 0 and is not added again, so it wins the tie by its place in the list, not by its
  // age.
  boss->allTargets.emplace_back(&b->GetEntity());  // the scene already names b
  Frames(1);
  game::EventManager::OnFinish.Raise();
  ASSERT_EQ(boss->allTargets.size(), 2u);
  EXPECT_EQ(boss->allTargets[0].Get(), &b->GetEntity());
  EXPECT_EQ(boss->GetClosestEnemy(boss->allTargets), &b->GetEntity());
  engine->Destroy(&b->GetEntity());
  Frames(1);
  EXPECT_EQ(boss->GetClosestEnemy(boss->allTargets), &a->GetEntity());
  EXPECT_EQ(boss->allTargets.size(), 1u) << "a destroyed target is dropped";
}

TEST_F(BossTest, SmashingTakesEachSoldierInReachOnceWithOneSplatWhateverItsColliders) {
  game::BossCharacter* boss = MakeBoss({0, 0, 10});
  // This soldier is 1 unit away and has two colliders, the next is about 0.85 away with one. Three
  // colliders are in reach, but the splats have to be counted per soldier: two.
  MakeTarget({0, 0, 9}, 2);
  MakeTarget({0.3f, 0, 9.2f});
  MakeTarget({0, 0, 5});  // out of reach
  Frames(1);
  game::EventManager::OnFinish.Raise();
  Frames(1);
  boss->ExplodeSoldiers();
  EXPECT_EQ(EffectsOut("OrangeExplosionSplat").size(), 2u);
  EXPECT_EQ(boss->allTargets.size(), 1u);
  // Destruction takes effect later, so the two smashed soldiers still exist here and could be
  // found again. They have to be skipped for the splat count to stay at two.
  boss->ExplodeSoldiers();  // the smashed ones are on their way out: nothing more
  EXPECT_EQ(EffectsOut("OrangeExplosionSplat").size(), 2u);
  Frames(1);
  EXPECT_EQ(engine->FindAllOfType<game::Soldier>().size(), 1u);
}

TEST_F(BossTest, WhenTheLastTargetIsGoneTheNextFightFrameFailsTheStageAndHidesTheCrowdRoot) {
  StartStage();
  testing_support::EventRecorder events;
  game::BossCharacter* boss = MakeBoss({0, 0, 10});
  game::Soldier* only = MakeTarget({0, 0, 9});
  game::PlayerMovement* root = MakeCrowdRoot({1, 0, 8});
  Frames(1);
  game::EventManager::OnFinish.Raise();
  Gather();
  boss->ExplodeSoldiers();
  // The soldier is marked for destruction but not yet gone. The stage has not failed at this
  // point; that is left to the next fight frame, when the boss finds its list empty.
  EXPECT_TRUE(only->GetEntity().IsDestroyPending());
  Frames(2);
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 1);
  EXPECT_FALSE(root->GetEntity().ActiveSelf());
  EXPECT_FALSE(boss->ReadyToAttack());
  const auto splats = EffectsOut("OrangeExplosionSplat");
  ASSERT_EQ(splats.size(), 2u);
  // The first splat belongs to the soldier, the second to the crowd root: its position {1, 0, 8}
  // raised by 0.1.
  EXPECT_TRUE(eng::ApproxEqual(splats[1], Vec3{1, 0.1f, 8}));
  const float h = boss->health;
  Frames(10);
  EXPECT_FLOAT_EQ(boss->health, h) << "the fight is over";
}

TEST_F(BossTest, ABarOnACanvasShowsFromTheFinishLineAndGoesWithTheKill) {
  StartStage();
  game::BossCharacter* boss = MakeBoss({0, 0, 10}, false);
  eng::Entity* canvas = engine->CreateEntity("Canvas");
  canvas->AddComponent<eng::Canvas>();
  eng::Entity* bar = engine->CreateEntity("BossBar", canvas);
  // The boss is already active when it gets this bar, so it has to pick it up in the following
  // frames. What is shown and hidden is BossBar, the parent of the fill image, so that a frame
  // around the fill would go along with it.
  boss->healthBar = engine->CreateEntity("Fill", bar)->AddComponent<eng::Image>();
  MakeTarget({0, 0, 40});
  Frames(2);
  EXPECT_FALSE(bar->ActiveSelf()) << "no bar before the finish line";
  game::EventManager::OnFinish.Raise();
  Gather();
  Frames(2);
  EXPECT_TRUE(bar->ActiveSelf()) << "shown for the fight";
  while (boss->Enabled()) Frames(1);
  EXPECT_FALSE(bar->ActiveSelf()) << "the emptied bar goes with the boss";
}

TEST_F(BossTest, ABossWithoutAnimatorBarCrowdRootOrTargetsStillCompletesTheStage) {
  StartStage();
  testing_support::EventRecorder events;
  game::BossCharacter* boss = MakeBoss({0, 0, 10}, false);
  // Less than one step of 0.35: the first fight frame leaves about -0.05. With no target made, the
  // same frame also meets the condition for defeat, and the kill has to win.
  boss->health = 0.3f;  // dies on its first fight frame, which also finds no target
  game::EventManager::OnFinish.Raise();
  Gather();
  Frames(5);
  EXPECT_EQ(events.Count("GameManager.OnStageSuccess"), 1) << "health ran out in the same step that found no target";
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 0);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(BossTest, TheBossTurnsToItsTargetAndAttacksWithinReach) {
  game::BossCharacter* boss = MakeBoss({0, 0, 10}, true, true);
  auto* animator = boss->GetEntity().Get<eng::Animator>();
  game::Soldier* s = MakeTarget({2, 0, 10});
  Frames(1);
  game::EventManager::OnFinish.Raise();
  Gather();
  Frames(1);
  EXPECT_EQ(boss->CurrentTarget(), &s->GetEntity());
  EXPECT_TRUE(animator->GetBool("Attack")) << "exactly 2 units away counts as in reach";
  // The boss starts out facing -z and its target lies towards +x, a quarter turn. The turn gets
  // 0.2 seconds before the direction is checked.
  boss->SetRotationNextSoldier();
  Seconds(0.2);
  EXPECT_TRUE(eng::ApproxEqual(boss->GetTransform().Forward(), Vec3{1, 0, 0}, 1e-3f));
}

TEST_F(BossTest, AConfettiDisabledAndEnabledAgainPlaysOnceOnTheNextStageSuccess) {
  StartStage();
  eng::Entity* e = engine->CreateEntity("Confetti");
  auto* effect = e->AddComponent<eng::ParticleEffect>();
  effect->playOnAwake = false;
  // Counted before the component exists. Adding, disabling and enabling it must leave one listener
  // more, so disabling has to remove the listener; otherwise one success would start the confetti
  // twice.
  const size_t before = managers.game->OnStageSuccess.ListenerCount();
  auto* confetti = e->AddComponent<game::EndGameConfettiController>();
  confetti->SetEnabled(false);
  confetti->SetEnabled(true);
  EXPECT_EQ(managers.game->OnStageSuccess.ListenerCount(), before + 1);
  managers.game->CompleteStage(true);
  EXPECT_TRUE(effect->IsPlaying());
}

// Set to a distance, the confetti goes under the main camera, in front of it (above its centre, turned
// as the camera is) when it plays, and stays there as the camera moves; at 0 it plays where it stands.
TEST_F(BossTest, TheConfettiPlaysInFrontOfTheCameraWhereverItStands) {
  StartStage();
  eng::Entity* view = engine->CreateEntity("Camera");
  view->AddComponent<eng::Camera>()->main = true;
  view->GetTransform().SetPosition({1, 6, 150});
  view->GetTransform().SetRotation(eng::Quat::FromEuler({20, 10, 0}));
  for (float ahead : {6.0f, 0.0f}) {
    SCOPED_TRACE(ahead);
    eng::Entity* e = engine->CreateEntity("Confetti");
    e->GetTransform().SetPosition({0, 4, 172});
    auto* effect = e->AddComponent<eng::ParticleEffect>();
    effect->playOnAwake = false;
    e->AddComponent<game::EndGameConfettiController>()->inFrontOfCamera = ahead;
    // Raising the event directly lets one stage deliver it twice, once for each distance.
    managers.game->OnStageSuccess.Raise();
    EXPECT_TRUE(effect->IsPlaying());
    const eng::Transform& camera = view->GetTransform();
    // The offset follows the camera's own axes: 6 along its forward and 2 along its up. As the
    // camera is pitched by 20 degrees, using the world's up instead would miss the tolerance.
    const Vec3 expected = ahead > 0 ? camera.Position() + camera.Forward() * 6.0f + camera.Up() * 2.0f : Vec3{0, 4, 172};
    EXPECT_TRUE(eng::ApproxEqual(e->GetTransform().Position(), expected, 1e-4f)) << e->GetTransform().Position();
    if (ahead > 0) {
      EXPECT_TRUE(eng::ApproxEqual(e->GetTransform().Forward(), camera.Forward(), 1e-4f));
      view->GetTransform().SetPosition({1, 6, 180});  // the camera runs on: the confetti stays in view
      // No frame runs between moving the camera and this check, so the confetti has to be carried
      // by its parent transform and not by a follow step in an update.
      EXPECT_TRUE(eng::ApproxEqual(e->GetTransform().Position(),
                                   camera.Position() + camera.Forward() * 6.0f + camera.Up() * 2.0f, 1e-3f))
          << e->GetTransform().Position();
      view->GetTransform().SetPosition({1, 6, 150});
    }
    // Removed before the next pass, so the confetti of the first distance does not hear the second
    // event.
    engine->Destroy(e);
    Frames(1);
  }
}

}  // namespace
}  // namespace track_test
