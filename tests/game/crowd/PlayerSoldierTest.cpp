// The crowd: soldiers gliding into the slot of their list index, removals from the front of the
// list (never the first soldier), the formation filling from the centre out and growing past the
// designer's slots, the crowd cap, dead entries, weapons, and the finish release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/core/EventManager.h"
#include "platform/services/Random.h"
#include "tests/game/crowd/CrowdTestSupport.h"

namespace crowd_test {
namespace {

bool Near(Vec3 a, Vec3 b) { return (a - b).Length() < 1e-3f; }

TEST_F(CrowdTest, NewSoldiersTakeTheNextListPositionsAndGlideIntoTheirSlotsInOneSecond) {
  MakeCrowd(10, 2, {5, 0, 7});
  Seconds(1.1);
  game::Soldier* first = SoldierAt(0);
  crowd->InstantiateSoldiers(3);
  ASSERT_EQ(crowd->soldiers.size(), 5u);
  EXPECT_EQ(SoldierAt(0), first);
  Frames(1);
  EXPECT_FALSE(Near(SoldierAt(4)->GetTransform().Position(), {9, 0, 7}));  // still on its way
  Seconds(1.0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(SoldierAt(i)->GetEntity().Parent(), &crowd->allGrids[i]->GetEntity()) << i;
    EXPECT_TRUE(Near(SoldierAt(i)->GetTransform().Position(), {5.0f + i, 0, 7})) << i;
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(crowd->allGrids[i]->isAvailable, i >= 5) << i;
}

TEST_F(CrowdTest, ACrowdBeyondTheDesignersSlotsGetsNewSlotsCarryingTheirSpiralOnOutwards) {
  // The designer's ten slots on a spiral from the centre (slot i at 0.3 * sqrt(i), turned by the
  // golden angle each, the last at 0.9); forty soldiers fill it from the centre out and carry it on.
  MakeCrowd(0, 0, {1, 0, 3});
  constexpr float kStep = 0.3f, kGolden = 2.3999632f;
  for (int i = 0; i < 10; ++i) {
    eng::Entity* slot = engine->CreateEntity("Slot" + std::to_string(i), &crowd->GetEntity());
    const float r = kStep * std::sqrt(static_cast<float>(i)), a = kGolden * static_cast<float>(i);
    slot->GetTransform().SetLocalPosition({r * std::cos(a), 0, r * std::sin(a)});
    crowd->allGrids.emplace_back(slot->AddComponent<game::GridItem>());
  }
  crowd->InstantiateSoldiers(40);
  Seconds(1.1);
  ASSERT_EQ(crowd->allGrids.size(), 40u);
  std::vector<Vec3> at;
  for (int i = 0; i < 40; ++i) {
    game::GridItem* slot = crowd->allGrids[i].Get();
    ASSERT_TRUE(slot);
    EXPECT_EQ(SoldierAt(i)->GetEntity().Parent(), &slot->GetEntity()) << i;
    // Centre outwards: the designer's spiral, then on from its last slot at a closer step.
    const float r = i < 10 ? kStep * std::sqrt(static_cast<float>(i))
                           : kStep * 3 + game::PlayerSoldier::kDenserSpacing * kStep * (std::sqrt(static_cast<float>(i)) - 3);
    EXPECT_NEAR(slot->GetTransform().LocalPosition().Length(), r, 1e-3f) << i;
    at.push_back(SoldierAt(i)->GetTransform().Position());
  }
  for (size_t i = 0; i < at.size(); ++i)
    for (size_t j = i + 1; j < at.size(); ++j) EXPECT_GT((at[i] - at[j]).Length(), kStep * 0.5f) << i << " " << j;
}

TEST_F(CrowdTest, ACrowdOfSlotsInALineGetsNewSlotsFurtherOutThanTheLast) {
  MakeCrowd(2, 4, {1, 0, 3});
  Seconds(1.1);
  ASSERT_EQ(crowd->allGrids.size(), 4u);
  float previous = 1;  // slot 1's distance from slot 0
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(SoldierAt(i)->GetEntity().Parent(), &crowd->allGrids[i]->GetEntity());
    const float r = (SoldierAt(i)->GetTransform().Position() - Vec3{1, 0, 3}).Length();
    EXPECT_GT(r, previous) << i;
    previous = r;
  }
}

TEST_F(CrowdTest, RemovingSoldiersTakesPositionsFromAmountDownToOneWithABurstEach) {
  MakeCrowd(10, 5);
  Seconds(1.1);
  std::vector<game::Soldier*> before;
  for (int i = 0; i < 5; ++i) before.push_back(SoldierAt(i));
  crowd->RemoveSoldier(2);
  EXPECT_EQ(ExplosionsOut(), 2);
  ASSERT_EQ(crowd->soldiers.size(), 3u);
  EXPECT_EQ(SoldierAt(0), before[0]);
  EXPECT_EQ(SoldierAt(1), before[3]);
  EXPECT_EQ(SoldierAt(2), before[4]);
  EXPECT_TRUE(crowd->allGrids[1]->isAvailable);
  EXPECT_TRUE(crowd->allGrids[2]->isAvailable);
  EXPECT_FALSE(crowd->allGrids[3]->isAvailable);
  Frames(1);
  EXPECT_EQ(SoldierAt(1)->GetEntity().Parent(), &crowd->allGrids[3]->GetEntity());  // no re-formation
}

struct RemoveCase {
  int amount;
  size_t left;
  int bursts;
};
class RemoveAmountTest : public CrowdTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveAmountTest, AnAmountAtOrPastTheCrowdSizeEmptiesItAndNoneOrLessRemovesNothing) {
  MakeCrowd(10, 5);
  crowd->RemoveSoldier(GetParam().amount);
  EXPECT_EQ(crowd->soldiers.size(), GetParam().left);
  EXPECT_EQ(ExplosionsOut(), GetParam().bursts);
}
INSTANTIATE_TEST_SUITE_P(Cases, RemoveAmountTest,
                         ::testing::Values(RemoveCase{5, 0, 5}, RemoveCase{9, 0, 5}, RemoveCase{0, 5, 0},
                                           RemoveCase{-3, 5, 0}, RemoveCase{4, 1, 4}));

TEST_F(CrowdTest, ASoldierWithoutASlotParentIsStillRemoved) {
  MakeCrowd(0, 4);  // no slots at all: the soldiers stay children of the crowd
  crowd->RemoveSoldier(3);
  EXPECT_EQ(crowd->soldiers.size(), 1u);
  Frames(1);
  EXPECT_EQ(crowd->GetEntity().Children().size(), 1u);  // the first soldier
}

TEST_F(CrowdTest, DeadEntriesArePassedOverByEveryOperation) {
  MakeCrowd(4, 4);
  engine->Destroy(&SoldierAt(1)->GetEntity());
  Frames(1);
  EXPECT_EQ(crowd->SoldierCount(), 3);
  crowd->InstantiateSoldiers(0);
  crowd->EnableWeapon(1);
  crowd->RemoveSoldier(2);
  Frames(1);
  EXPECT_EQ(crowd->SoldierCount(), 2);
  EXPECT_EQ(ExplosionsOut(), 1);  // only the live one at position 2 burst
  crowd->RemoveSoldier(10);
  EXPECT_EQ(crowd->SoldierCount(), 0);
}

TEST_F(CrowdTest, ATemplateWithoutASoldierAddsNothing) {
  MakeCrowd(4, 0);
  crowd->soldier = Load("Plain");
  crowd->InstantiateSoldiers(3);
  EXPECT_TRUE(crowd->soldiers.empty());
  EXPECT_FALSE(log.Errors().empty());
  crowd->soldier = nullptr;
  crowd->InstantiateSoldiers(3);
  EXPECT_TRUE(crowd->soldiers.empty());
}

TEST_F(CrowdTest, TheCrowdStopsAtItsMaximumWithALogLine) {
  MakeCrowd(0, game::PlayerSoldier::kMaxSoldiers - 2);
  crowd->InstantiateSoldiers(5);
  EXPECT_EQ(crowd->SoldierCount(), game::PlayerSoldier::kMaxSoldiers);
  const auto infos = log.Infos();
  EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [](const std::string& l) { return l.find("capped") != std::string::npos; }));
}

TEST_F(CrowdTest, WeaponsAreShownOnEverySoldierAndNeverHidden) {
  MakeCrowd(3, 2);
  crowd->EnableWeapon(2);
  EXPECT_FALSE(SoldierAt(0)->axe->ActiveSelf());
  EXPECT_FALSE(SoldierAt(0)->sword->ActiveSelf());
  crowd->EnableWeapon(1);
  crowd->EnableWeapon(0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(SoldierAt(i)->axe->ActiveSelf());
    EXPECT_TRUE(SoldierAt(i)->sword->ActiveSelf());
  }
}

TEST_F(CrowdTest, TheFinishReleasesEverySoldierWhereItStandsAndEndsTheGlides) {
  MakeCrowd(3, 3, {0, 0, 20});
  Frames(10);  // mid-glide
  std::vector<Vec3> at;
  for (int i = 0; i < 3; ++i) at.push_back(SoldierAt(i)->GetTransform().Position());
  game::EventManager::OnFinish.Raise();
  Seconds(1.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SoldierAt(i)->GetEntity().Parent(), nullptr);
    EXPECT_TRUE(Near(SoldierAt(i)->GetTransform().Position(), at[i])) << i;  // nobody glides to the origin
  }
}

TEST_F(CrowdTest, ShuffleKeepsEveryItemAndDrawsOncePerPosition) {
  std::vector<int> list{1, 2, 3, 4, 5, 6};
  eng::Random copy = engine->Rng();
  game::PlayerSoldier::Shuffle(list);
  std::vector<int> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  for (int i = 0; i < 6; ++i) copy.Range(i, 6);
  EXPECT_EQ(copy.Range(0, 1000000), engine->Rng().Range(0, 1000000));  // six draws, the last one included
}

}  // namespace
}  // namespace crowd_test
