// Soldiers thrown at a wall: how many fly, the straight speed-based flight and its arrival (a
// burst, one hit point, out of the list, destroyed), at most one launch per soldier, and walls
// that are gone before the soldiers arrive.
#include <gtest/gtest.h>

#include "game/crowd/CrowdTargets.h"
#include "platform/services/Random.h"
#include "tests/game/crowd/CrowdTestSupport.h"

namespace crowd_test {
namespace {

class TestWall : public game::WallTarget {
 public:
  int hits = 0;
  void TakeDamage() override {
    ++hits;
    --wallHp;
  }
};

class WallFlightTest : public CrowdTest {
 protected:
  TestWall* MakeWall(int hp, Vec3 at) {
    eng::Entity* e = engine->CreateEntity("Wall");
    e->GetTransform().SetPosition(at);
    TestWall* w = e->AddComponent<TestWall>();
    w->wallHp = hp;
    return w;
  }
  int Flying() const {
    int n = 0;
    for (auto& s : crowd->soldiers) n += s && s->IsFlying();
    return n;
  }
};

TEST_F(WallFlightTest, ACrowdAtLeastAsLargeAsTheWallThrowsOneSoldierPerHitPointAndClearsTheWallFlag) {
  game::WallSequenceFlag* flag = engine->CreateEntity("Portals")->AddComponent<game::WallSequenceFlag>();
  flag->wallSequence = true;
  MakeCrowd(10, 7);
  TestWall* wall = MakeWall(4, {0, 0, 10});
  crowd->SendSoldiersToWall(wall);
  EXPECT_EQ(Flying(), 4);
  Seconds(0.9);
  EXPECT_TRUE(flag->wallSequence);
  Seconds(0.2);
  EXPECT_FALSE(flag->wallSequence);
  Seconds(2.0);
  EXPECT_EQ(wall->hits, 4);
  EXPECT_EQ(wall->wallHp, 0);
  EXPECT_EQ(crowd->soldiers.size(), 3u);
  EXPECT_EQ(ExplosionsOut(), 4);
}

TEST_F(WallFlightTest, ASmallerCrowdThrowsEverySoldierAndLeavesTheFlagAlone) {
  game::WallSequenceFlag* flag = engine->CreateEntity("Portals")->AddComponent<game::WallSequenceFlag>();
  flag->wallSequence = true;
  MakeCrowd(10, 3);
  TestWall* wall = MakeWall(4, {0, 0, 10});
  crowd->SendSoldiersToWall(wall);
  EXPECT_EQ(Flying(), 3);
  Seconds(3);
  EXPECT_TRUE(flag->wallSequence);
  EXPECT_EQ(wall->wallHp, 1);
  EXPECT_TRUE(crowd->soldiers.empty());
}

TEST_F(WallFlightTest, AFlightIsStraightAtItsDrawnSpeedAndAimsJustInFrontOfTheWall) {
  MakeCrowd(1, 1);
  Seconds(1.1);
  TestWall* wall = MakeWall(1, {0, 0, 20.35f});
  game::Soldier* s = SoldierAt(0);
  eng::Random copy = engine->Rng();
  copy.Range(0, 1);  // the shuffle's one draw
  const int speed = copy.Range(8, 11);
  crowd->SendSoldiersToWall(wall);
  const double arrival = 20.0 / speed;
  Seconds(arrival - 0.05);
  ASSERT_TRUE(crowd->soldiers.size() == 1 && SoldierAt(0) == s);
  EXPECT_NEAR(s->GetTransform().Position().z, 20.0f * (arrival - 0.05) / arrival, 0.25f);
  EXPECT_NEAR(s->GetTransform().Position().x, 0, 1e-4);
  Seconds(0.1);
  EXPECT_TRUE(crowd->soldiers.empty());
  EXPECT_EQ(wall->hits, 1);
  EXPECT_EQ(pool->SourceObjects[0].clones[0]->GetTransform().Position().z, 20.35f - 0.4f);
}

TEST_F(WallFlightTest, SoldiersInFlightAreNotReformedNorChosenBySecondWall) {
  MakeCrowd(10, 5);
  Seconds(1.1);
  TestWall* first = MakeWall(3, {0, 0, 30});
  TestWall* second = MakeWall(5, {0, 0, 40});
  crowd->SendSoldiersToWall(first);
  crowd->InstantiateSoldiers(0);  // a blue gate's formation pass during the flights
  crowd->SendSoldiersToWall(second);
  EXPECT_EQ(Flying(), 5);  // the second wall got the two that were left
  Seconds(6);
  EXPECT_EQ(first->hits, 3);
  EXPECT_EQ(second->hits, 2);
}

TEST_F(WallFlightTest, AWallDestroyedBeforeTheSoldiersArriveTakesNoDamage) {
  MakeCrowd(4, 2);
  TestWall* wall = MakeWall(2, {0, 0, 10});
  crowd->SendSoldiersToWall(wall);
  Frames(2);
  engine->Destroy(&wall->GetEntity());
  Seconds(2);
  EXPECT_TRUE(crowd->soldiers.empty());  // they arrived, left the crowd and are gone
  EXPECT_EQ(ExplosionsOut(), 0);
}

TEST_F(WallFlightTest, ADisabledSoldierIsNotLaunchedAndStaysInTheList) {
  MakeCrowd(4, 2);
  SoldierAt(0)->SetEnabled(false);
  SoldierAt(1)->SetEnabled(false);
  TestWall* wall = MakeWall(1, {0, 0, 10});
  crowd->SendSoldiersToWall(wall);
  Seconds(2);
  EXPECT_EQ(crowd->soldiers.size(), 2u);
  EXPECT_EQ(wall->hits, 0);
}

}  // namespace
}  // namespace crowd_test
