// The crowd's count badge: the number of live soldiers over the crowd's centre, a punch when it
// changes, one "+n" / "-n" pop per change (changes close together add up), pops that rise, fade
// and free their slot, the number kept above the hit points of a wall just ahead, and nothing
// shown without a crowd or once the stage is over.
#include <gtest/gtest.h>

#include "game/track/Wall.h"
#include "game/ui/CrowdBadge.h"
#include "tests/game/crowd/CrowdTestSupport.h"

namespace crowd_test {
namespace {

class CrowdBadgeTest : public CrowdTest {
 protected:
  game::CrowdBadge& AddBadge() {
    eng::Entity* e = engine->CreateEntity("Badge");
    return *e->AddComponent<game::CrowdBadge>();
  }
  std::vector<const eng::Label*> PopLabels(game::CrowdBadge& badge) {
    std::vector<const eng::Label*> out;
    for (const auto& child : badge.GetEntity().Children())
      if (const eng::Label* l = child->Get<eng::Label>(); l && !l->text.empty()) out.push_back(l);
    return out;
  }
};

TEST_F(CrowdBadgeTest, ShowsTheCountOverTheCrowdAndPunchesWhenItChanges) {
  MakeCrowd(10, 4, {2, 0, 6});
  game::CrowdBadge& badge = AddBadge();
  Seconds(1.1);
  const eng::Label* label = badge.GetEntity().Get<eng::Label>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "4");
  EXPECT_EQ(badge.ActivePops(), 0) << "the first count is not a change";
  EXPECT_NEAR(badge.GetTransform().Position().y, badge.height, 0.01f);
  EXPECT_NEAR(label->fontSize, badge.fontSize, 1e-3f);

  crowd->InstantiateSoldiers(3);
  Frames(4);
  EXPECT_EQ(label->text, "7");
  EXPECT_GT(label->fontSize, badge.fontSize * 1.1f) << "punching";
  auto pops = PopLabels(badge);
  ASSERT_EQ(pops.size(), 1u);
  EXPECT_EQ(pops[0]->text, "+3");
  Seconds(badge.punchSeconds);
  EXPECT_NEAR(label->fontSize, badge.fontSize, 1e-3f) << "back to its size";
}

TEST_F(CrowdBadgeTest, LossesCloseTogetherMakeOnePopThatRisesFadesAndEnds) {
  MakeCrowd(10, 8);
  game::CrowdBadge& badge = AddBadge();
  Seconds(1.1);
  for (int i = 0; i < 3; ++i) {  // one soldier every few frames, as at a wall
    crowd->RemoveSoldier(1);
    Frames(5);
  }
  auto pops = PopLabels(badge);
  ASSERT_EQ(pops.size(), 1u);
  EXPECT_EQ(pops[0]->text, "-3");
  const eng::Entity& pop = pops[0]->GetEntity();
  const float startY = pop.GetTransform().Position().y;
  Seconds(badge.popSeconds * 0.8);
  EXPECT_GT(pop.GetTransform().Position().y, startY + 0.5f) << "it rises";
  EXPECT_LT(pops[0]->color.a, 1) << "and fades";
  Seconds(badge.popSeconds);
  EXPECT_EQ(badge.ActivePops(), 0);
  EXPECT_TRUE(PopLabels(badge).empty());
}

TEST_F(CrowdBadgeTest, TheNumberRisesOverTheHitPointsOfAWallJustAheadAndSettlesWhenItBursts) {
  MakeCrowd(4, 4);
  game::CrowdBadge& badge = AddBadge();
  // A wall with its hit points 2.4 over it, as the shipped walls show them.
  data.Write("templates/Wall.json", R"({"entity": {"name": "Wall", "components": [{"type": "Wall"}],
      "children": [{"name": "Label", "position": [0, 2.4, 0], "components": [{"type": "Label", "text": "0"}]}]}})");
  eng::Entity* wallEntity = engine->Instantiate(*Load("Wall"));
  wallEntity->GetTransform().SetPosition({1.5f, 0, 12});  // ahead, beyond the badge's reach
  Seconds(1.1);
  game::Wall* wall = wallEntity->Get<game::Wall>();
  ASSERT_TRUE(wall && wall->HpText());
  const float hpY = wall->HpText()->GetTransform().Position().y;
  EXPECT_NEAR(badge.GetTransform().Position().y, badge.height, 0.01f) << "a wall far ahead changes nothing";

  wallEntity->GetTransform().SetPosition({1.5f, 0, 3});  // the crowd at the wall
  Seconds(1.0);
  EXPECT_NEAR(badge.GetTransform().Position().y, hpY + badge.wallClearance, 0.05f);

  wall->wallHp = 0;  // burst: nothing to keep clear of
  Seconds(1.0);
  EXPECT_NEAR(badge.GetTransform().Position().y, badge.height, 0.05f);
}

TEST_F(CrowdBadgeTest, TheNumberGoesWhenTheStageIsWonOrLost) {
  for (const bool won : {true, false}) {
    SCOPED_TRACE(won ? "won" : "lost");
    managers.game->SetIsStageCompleted(false);
    managers.game->StartGame();
    managers.levels->SetIsLevelStarted(true);
    MakeCrowd(10, 5);
    game::CrowdBadge& badge = AddBadge();
    Seconds(1.1);
    EXPECT_EQ(badge.ShownCount(), 5);
    managers.game->CompleteStage(won);
    Frames(1);
    EXPECT_TRUE(badge.GetEntity().Get<eng::Label>()->text.empty()) << "the soldiers are still there, the number is not";
    engine->Destroy(&badge.GetEntity());
    engine->Destroy(&crowd->GetEntity());
    Frames(1);
  }
}

TEST_F(CrowdBadgeTest, WithoutACrowdNothingIsShown) {
  game::CrowdBadge& badge = AddBadge();
  Frames(3);
  const eng::Label* label = badge.GetEntity().Get<eng::Label>();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->text.empty());
  EXPECT_EQ(badge.ShownCount(), 0);
}

}  // namespace
}  // namespace crowd_test
