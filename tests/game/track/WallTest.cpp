// Walls: hit points and labels, a crowd of n >= h soldiers breaking a wall of h points and passing,
// a smaller crowd failing the stage once with the log line at every body contact, one burst, the
// label stopping at 0, missing pieces, the hit-point observer and the layout.
#include <gtest/gtest.h>

#include <set>

#include "game/core/EventManager.h"
#include "game/crowd/PlayerMovement.h"
#include "game/track/Wall.h"
#include "platform/physics/Bodies.h"
#include "platform/render/MeshRenderer.h"
#include "tests/game/track/TrackTestSupport.h"

namespace track_test {
namespace {

// Drives walls through three calls: TriggerEnter throws soldiers at the wall, CollisionEnter
// reports the crowd's body touching it, and TakeDamage takes one hit point. A wall rolls its hit
// points when it is activated, so tests either read wallHp afterwards and size the crowd to it, or
// fix the number with SetHp. Soldiers need frames to reach the wall, which is why the fights step
// up to 240 frames or a few seconds before looking at the result. The crowd, pool, managers and
// event log come from the base fixtures and are shared by all walls within a test.
class WallTest : public TrackTest {
 protected:
  // A wall at z = 10 with a box collider, a mesh and an inactive piece object holding one body.
  game::Wall* MakeWall(bool obstacle = false, bool withPieces = true) {
    eng::Entity* e = engine->CreateEntity("Wall");
    // Built inactive because activation is when the wall picks its hit points and writes its
    // label; isObstacle, the label and the pieces must be there by then.
    e->SetActiveSelf(false);
    e->GetTransform().SetPosition({0, 0, 10});
    engine->CreateEntity("Label", e)->AddComponent<eng::Label>();
    e->AddComponent<eng::BoxCollider>();
    e->AddComponent<eng::MeshRenderer>();
    game::Wall* w = e->AddComponent<game::Wall>();
    w->isObstacle = obstacle;
    if (withPieces) {
      eng::Entity* pieces = engine->CreateEntity("Pieces", e);
      // The pieces start hidden and their body kinematic, so the burst test can see that the burst
      // both shows them and releases them to physics.
      pieces->SetActiveSelf(false);
      eng::Entity* piece = engine->CreateEntity("Piece", pieces);
      piece->GetTransform().SetLocalPosition({0.5f, 0.5f, 0});
      piece->AddComponent<eng::RigidBody>()->SetKinematic(true);
      piece->AddComponent<eng::BoxCollider>();
      w->pieceObject = pieces;
    }
    e->SetActiveSelf(true);
    return w;
  }
  // A crowd of 20 slots running at z 8.8 in a lane from -3 to 3, its sphere overlapping the box of
  // a wall made by MakeWall; the stage and the level have started.
  game::PlayerMovement* MakeRunningCrowd() {
    MakeCrowd(20, 0, {0, 0, 8.8f});
    auto* run = crowd->GetEntity().AddComponent<game::PlayerMovement>();
    run->clampXLeftMin = -3;
    run->clampXLeftMax = 3;
    crowd->GetEntity().AddComponent<eng::RigidBody>()->SetUseGravity(false);
    crowd->GetEntity().AddComponent<eng::SphereCollider>()->SetRadius(0.5f);
    managers.game->StartGame();
    managers.levels->StartLevel();
    return run;
  }
  void SetHp(game::Wall* w, int hp) {
    // The field and the label are set together; changing the field alone would leave the label on
    // the number rolled at activation.
    w->wallHp = hp;
    w->HpText()->text = std::to_string(hp);
  }
};

TEST_F(WallTest, ObstaclesHaveOneHitPointAndWallsThreeToNineOnTheirLabel) {
  MakeCrowd(10, 0);
  EXPECT_EQ(MakeWall(true)->HpText()->text, "1");
  std::set<int> seen;
  // With even odds for the seven values, 80 walls miss one of them in about 3 runs out of 100,000,
  // so the check for all seven is practically stable.
  for (int i = 0; i < 80; ++i) {
    game::Wall* w = MakeWall();
    ASSERT_GE(w->wallHp, 3);
    ASSERT_LE(w->wallHp, 9);
    EXPECT_EQ(w->HpText()->text, std::to_string(w->wallHp));
    seen.insert(w->wallHp);
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST_F(WallTest, ALevelCanSetTheRangeOfAWallsHitPoints) {
  MakeCrowd(10, 0);
  struct Case {
    int hpMin, hpMax, lo, hi;
  };
  // In order: equal bounds fix the number, 0 and 0 count as unset and fall back to 3 to 9,
  // reversed bounds are swapped, and a negative minimum is raised to 1 so that no wall starts
  // without hit points.
  for (const Case& c : {Case{40, 40, 40, 40}, Case{0, 0, 3, 9}, Case{12, 10, 10, 12}, Case{-5, 2, 1, 2}}) {
    SCOPED_TRACE(std::to_string(c.hpMin) + ".." + std::to_string(c.hpMax));
    eng::Entity* e = engine->CreateEntity("Wall");
    e->SetActiveSelf(false);
    engine->CreateEntity("Label", e)->AddComponent<eng::Label>();
    game::Wall* w = e->AddComponent<game::Wall>();
    w->hpMin = c.hpMin;
    w->hpMax = c.hpMax;
    e->SetActiveSelf(true);
    EXPECT_GE(w->wallHp, c.lo);
    EXPECT_LE(w->wallHp, c.hi);
    EXPECT_EQ(w->HpText()->text, std::to_string(w->wallHp));
  }
}

TEST_F(WallTest, ACrowdOfAtLeastTheHitPointsLosesThatManySoldiersBreaksTheWallAndPasses) {
  // An extra of 0 is the boundary: a crowd exactly as large as the hit points still breaks the
  // wall, with nobody left.
  for (int extra : {0, 1, 4}) {
    SCOPED_TRACE(extra);
    MakeCrowd(20, 0);
    StartStage();
    testing_support::EventRecorder events;
    game::Wall* w = MakeWall();
    // Kept aside because wallHp counts down to 0 during the fight.
    const int h = w->wallHp;
    crowd->InstantiateSoldiers(h + extra);
    w->TriggerEnter(crowd->GetEntity());
    w->TriggerEnter(crowd->GetEntity());  // a second entry throws nobody more
    EXPECT_EQ(events.Count("EventManager.OnWallEventInitiate"), 1);
    for (int i = 0; i < 240 && !w->HasExploded(); ++i) {
      w->CollisionEnter(crowd->GetEntity());  // the body touching the wall meanwhile never fails
      Frames(1);
    }
    EXPECT_TRUE(w->HasExploded());
    // With 5 hit points and 4 extra, 9 soldiers start, 5 are thrown and 4 remain; a second throw
    // would leave fewer.
    EXPECT_EQ(crowd->SoldierCount(), extra);
    EXPECT_EQ(w->wallHp, 0);
    EXPECT_FALSE(w->HpText()->Enabled()) << "the label hides when the wall bursts";
    EXPECT_FALSE(w->GetEntity().Get<eng::BoxCollider>()->Enabled());
    EXPECT_FALSE(w->GetEntity().Get<eng::MeshRenderer>()->Enabled());
    EXPECT_TRUE(w->pieceObject->ActiveSelf());
    EXPECT_FALSE(w->pieceObject->FindInDescendants<eng::RigidBody>()->IsKinematic());
    ASSERT_EQ(EffectsOut("WallExplosion").size(), 1u);
    // The effect stands one unit above the wall's own position of (0, 0, 10).
    EXPECT_TRUE(eng::ApproxEqual(EffectsOut("WallExplosion")[0], Vec3{0, 1, 10}));
    EXPECT_EQ(events.Count("GameManager.OnStageFail"), 0);
    EXPECT_EQ(InfoCount(game::kWallTooStrongLine), 0);
    engine->Destroy(&crowd->GetEntity());
    engine->Destroy(&w->GetEntity());
    // Returns the used effects to the pool, or the next round would count this round's explosion
    // as well as its own. The frame after it lets the destroyed crowd and wall go.
    for (auto& e : pool->SourceObjects) for (auto& c : e.clones) if (c) pool->DestroyAPS(c.Get());
    Frames(1);
  }
}

TEST_F(WallTest, ASmallerCrowdLosesEverySoldierAndFailsTheStageOnceWithTheLineAtEveryBodyContact) {
  MakeCrowd(20, 0);
  StartStage();
  testing_support::EventRecorder events;
  game::Wall* w = MakeWall();
  SetHp(w, 6);
  crowd->InstantiateSoldiers(5);
  w->TriggerEnter(crowd->GetEntity());
  // Time for the five soldiers to arrive: 6 - 5 leaves 1 hit point, so the wall neither bursts nor
  // hides its label.
  Seconds(3);
  EXPECT_EQ(crowd->SoldierCount(), 0);
  EXPECT_EQ(w->wallHp, 1);
  EXPECT_EQ(w->HpText()->text, "1");
  EXPECT_FALSE(w->HasExploded());
  // Three contacts give three log lines but a single failure event, so the line is written per
  // contact while the failure is guarded.
  for (int i = 0; i < 3; ++i) w->CollisionEnter(crowd->GetEntity());
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 1);
  EXPECT_EQ(InfoCount(game::kWallTooStrongLine), 3);
  EXPECT_TRUE(w->GetEntity().Get<eng::BoxCollider>()->Enabled()) << "the wall keeps standing";
}

TEST_F(WallTest, TheBodyTouchingAWallBeforeTheSoldiersArriveFailsWhenTheCrowdIsTooSmall) {
  MakeCrowd(20, 3);
  StartStage();
  testing_support::EventRecorder events;
  game::Wall* w = MakeWall();
  SetHp(w, 4);
  w->TriggerEnter(crowd->GetEntity());
  // No frame passes after the trigger, so no soldier has hit yet. The contact must already judge 3
  // soldiers against 4 hit points as too few and not wait for the hits.
  w->CollisionEnter(crowd->GetEntity());
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 1);
}

TEST_F(WallTest, AStandingWallHoldsTheCrowdsRunUntilItBurstsAndAFailedCrowdIsNotPushedBack) {
  game::PlayerMovement* run = MakeRunningCrowd();
  game::Wall* w = MakeWall();
  // Two soldiers more than needed survive the first wall and are the whole crowd that meets the
  // second.
  crowd->InstantiateSoldiers(w->wallHp + 2);
  w->TriggerEnter(crowd->GetEntity());
  w->CollisionEnter(crowd->GetEntity());
  const float heldAt = crowd->GetTransform().Position().z;
  int heldFrames = 0;
  for (; heldFrames < 240 && !w->HasExploded(); ++heldFrames) {
    Frames(1);
    // Checked after each frame, so a slow creep or a push back during the fight fails as well as a
    // run straight through.
    EXPECT_NEAR(crowd->GetTransform().Position().z, heldAt, 1e-4) << "frame " << heldFrames;
  }
  ASSERT_TRUE(w->HasExploded());
  EXPECT_GT(heldFrames, 3) << "the soldiers take their time to fly";
  Frames(30);
  EXPECT_GT(crowd->GetTransform().Position().z, heldAt + 5) << "the run goes on once the wall is down";

  // A crowd too small for the next wall fails there and stays where it stopped.
  game::Wall* strong = MakeWall();
  // 1.2 ahead is the same gap as between the crowd at 8.8 and the first wall at 10.
  strong->GetEntity().GetTransform().SetPosition(crowd->GetTransform().Position() + Vec3{0, 0, 1.2f});
  // 50 hit points against the two soldiers left, so this contact has to fail.
  SetHp(strong, 50);
  strong->CollisionEnter(crowd->GetEntity());
  ASSERT_TRUE(run->obstacleCollide);
  const Vec3 stopped = crowd->GetTransform().Position();
  Frames(60);
  EXPECT_TRUE(eng::ApproxEqual(crowd->GetTransform().Position(), stopped)) << "no slide back from the wall";
}

TEST_F(WallTest, ABodyContactWithoutTheTriggerStartsTheFightSoTheHoldEnds) {
  MakeRunningCrowd();
  testing_support::EventRecorder events;
  game::Wall* w = MakeWall();
  crowd->InstantiateSoldiers(w->wallHp + 2);
  // The contact has to start the fight by itself: it also holds the run, and without soldiers
  // thrown the wall would never burst and release it.
  w->CollisionEnter(crowd->GetEntity());  // the crowd grazed the box: its trigger never saw it
  EXPECT_EQ(events.Count("EventManager.OnWallEventInitiate"), 1);
  for (int i = 0; i < 240 && !w->HasExploded(); ++i) Frames(1);
  EXPECT_TRUE(w->HasExploded()) << "the soldiers were sent and broke the wall";
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 0);
  const float after = crowd->GetTransform().Position().z;
  Frames(30);
  EXPECT_GT(crowd->GetTransform().Position().z, after + 3) << "the run goes on";
}

TEST_F(WallTest, AWallBurstsOnceAndItsLabelStopsAtZeroWhateverHitsFollow) {
  MakeCrowd(10, 0);
  game::Wall* w = MakeWall();
  SetHp(w, 2);
  // The second hit bursts the wall; the three after it must neither spawn another effect nor take
  // the label below 0.
  for (int i = 0; i < 5; ++i) w->TakeDamage();
  EXPECT_EQ(w->HpText()->text, "0");
  EXPECT_EQ(EffectsOut("WallExplosion").size(), 1u);
  game::Wall* already = MakeWall();
  // The burst belongs to the step from 1 to 0, so a wall already at 0 does not burst on a later
  // hit.
  SetHp(already, 0);
  already->TakeDamage();  // from 0 to -1: not the hit that takes it to 0
  EXPECT_FALSE(already->HasExploded());
  EXPECT_EQ(already->HpText()->text, "0");
}

TEST_F(WallTest, AWallWithoutCrowdLabelOrPiecesSkipsThoseStepsAndStillBursts) {
  // An obstacle has one hit point, so the single TakeDamage below is enough to burst it.
  game::Wall* w = MakeWall(true, false);
  engine->Destroy(&w->HpText()->GetEntity());
  Frames(1);
  // The wall is passed as its own visitor: it carries no crowd, so both contacts must pass without
  // effect.
  w->TriggerEnter(w->GetEntity());
  w->CollisionEnter(w->GetEntity());
  w->TakeDamage();
  EXPECT_TRUE(w->HasExploded());
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(WallTest, EveryChangeOfTheHitPointsIsReported) {
  MakeCrowd(10, 0);
  std::vector<int> heard;
  {
    // Created before the wall, because the number set on activation is the first report expected:
    // 1, then 0 after the hit.
    testing_support::DiagnosticsRecorder diagnostics;
    game::Wall* w = MakeWall(true);
    w->TakeDamage();
    for (const auto& r : diagnostics.About("wall")) {
      EXPECT_EQ(r["wall"], w->GetEntity().GetScene()->Name() + w->GetEntity().Path());
      heard.push_back(r["hp"].get<int>());
    }
  }
  EXPECT_EQ(heard, (std::vector<int>{1, 0}));
}

TEST_F(WallTest, ThreeSectionsStandAtFiveTwentyThreeAndFortyOneInARandomOrderInTheManagersScene) {
  // The x of 3 and y of 0.5 are there to be told apart later: the manager must reset x to 0, keep
  // y and choose z.
  for (const char* n : {"A", "B", "C"})
    data.Write(std::string("templates/") + n + ".json", std::string(R"({"entity": {"name": ")") + n + R"(", "position": [3, 0.5, 0]}})");
  std::set<std::string> firsts;
  // If each template is equally likely to come first, 20 rounds leave one out in roughly 1 run out
  // of 1,100.
  for (int round = 0; round < 20; ++round) {
    eng::Entity* e = engine->CreateEntity("Walls");
    e->SetActiveSelf(false);
    auto* m = e->AddComponent<game::WallManager>();
    m->environmentTemplates = {Load("A"), Load("B"), Load("C")};
    e->SetActiveSelf(true);
    std::vector<std::pair<float, std::string>> placed;
    // The one-letter names pick the sections out of the scene's other roots.
    for (auto& root : e->GetScene()->Roots())
      if (root->Name().size() == 1 && !root->IsDestroyPending()) placed.emplace_back(root->GetTransform().Position().z, root->Name());
    ASSERT_EQ(placed.size(), 3u);
    // Pairs sort by z first, so placed[0] is the nearest section and its name tells which template
    // came first.
    std::sort(placed.begin(), placed.end());
    EXPECT_FLOAT_EQ(placed[0].first, 5);
    EXPECT_FLOAT_EQ(placed[1].first, 23);
    EXPECT_FLOAT_EQ(placed[2].first, 41);
    for (auto& root : e->GetScene()->Roots())
      if (root->Name().size() == 1) {
        EXPECT_FLOAT_EQ(root->GetTransform().Position().x, 0);
        EXPECT_FLOAT_EQ(root->GetTransform().Position().y, 0.5f);
        // The sections are scene roots and not children of the manager, so destroying the manager
        // would leave them to be counted in the next round.
        engine->Destroy(root.get());
      }
    firsts.insert(placed[0].second);
    engine->Destroy(e);
    Frames(1);
  }
  EXPECT_EQ(firsts.size(), 3u) << "each template comes first in some order";
}

}  // namespace
}  // namespace track_test
