// Gates: the labels and amounts of blue and red gates, firing once per gate however many contacts
// arrive, weapon gates, the burst effects, gates without a crowd or label, and the placement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "game/track/Gate.h"
#include "game/track/LevelSeed.h"
#include "tests/game/track/TrackTestSupport.h"

namespace track_test {
namespace {

// Takes gates through their short life: a gate is made, draws its number and writes its label in
// its first frame, changes the crowd on the first contact and is gone a frame later. Contacts are
// simulated by calling TriggerEnter, often repeatedly within one frame, while the gate still
// exists. Ranges are set before that first frame, since the number is fixed then. The second
// fixture covers the manager that places gates along the track as soon as it is activated,
// including its limits and its use of a level seed.
class GateTest : public TrackTest {};

TEST_F(GateTest, BlueGatesReadPlusFiveToPlusFourteenAndAddThatManySoldiersOnceHoweverManyContactsArrive) {
  MakeCrowd(40, 2);
  std::set<std::string> seen;
  // Sixty draws for ten possible labels, since by the end every one of them must have turned up.
  for (int round = 0; round < 60; ++round) {
    game::BlueGate* gate = MakeLabelled<game::BlueGate>("Blue", {0, 0, 10});
    Frames(1);
    const int n = gate->AmountToOperate();
    ASSERT_GE(n, 5);
    ASSERT_LE(n, 14);
    EXPECT_EQ(gate->GateText()->text, "+" + std::to_string(n));
    seen.insert(gate->GateText()->text);
    const int before = crowd->SoldierCount();
    eng::Entity& other = crowd->GetEntity();
    // All three contacts come before the next frame, while the gate still exists, so it has to
    // remember that it has fired. Without that, a +5 gate would add 15.
    for (int i = 0; i < 3; ++i) gate->TriggerEnter(other);
    EXPECT_EQ(crowd->SoldierCount(), before + n);
    Frames(1);
    EXPECT_EQ(engine->FindFirstOfType<game::BlueGate>(), nullptr) << "the gate removes itself";
    // Asking for more soldiers than there are empties the crowd. Starting each round from 2 keeps
    // it at 16 or fewer, so rounds do not build on each other.
    crowd->RemoveSoldier(1000);
    crowd->InstantiateSoldiers(2);
  }
  EXPECT_EQ(seen.size(), 10u) << "every label from +5 to +14 shows up";
}

TEST_F(GateTest, RedGatesReadMinusOneToMinusFiveAndEmptyASmallerCrowdWithoutEndingTheStage) {
  MakeCrowd(40, 20);
  StartStage();
  testing_support::EventRecorder events;
  std::set<std::string> seen;
  for (int round = 0; round < 40; ++round) {
    game::RedGate* gate = MakeLabelled<game::RedGate>("Red", {0, 0, 10});
    Frames(1);
    const int n = gate->AmountToOperate();
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 5);
    EXPECT_EQ(gate->GateText()->text, "-" + std::to_string(n));
    seen.insert(gate->GateText()->text);
    // The first round covers the edge where the crowd reaches exactly 0, and the second contact
    // must not go below it. The other rounds take 1 to 5 from ten soldiers and leave 5 to 9.
    if (round == 0) {
      crowd->RemoveSoldier(1000);
      crowd->InstantiateSoldiers(n);  // exactly n soldiers: the gate empties the crowd
      gate->TriggerEnter(crowd->GetEntity());
      gate->TriggerEnter(crowd->GetEntity());
      EXPECT_EQ(crowd->SoldierCount(), 0);
    } else {
      crowd->RemoveSoldier(1000);
      crowd->InstantiateSoldiers(10);
      gate->TriggerEnter(crowd->GetEntity());
      EXPECT_EQ(crowd->SoldierCount(), 10 - n);
    }
    Frames(1);
  }
  EXPECT_EQ(seen.size(), 5u);
  // A crowd emptied by a gate is not a defeat in itself; the stage goes on with no soldiers.
  EXPECT_EQ(events.Count("GameManager.OnStageFail"), 0);
}

TEST_F(GateTest, TheBurstShowsOneAndAHalfAboveBlueAndRedGatesAndWeaponGatesHaveNone) {
  MakeCrowd(40, 10);
  // The gates differ in x and z, so the position of a burst tells which gate it belongs to.
  game::BlueGate* blue = MakeLabelled<game::BlueGate>("Blue", {-2, 0, 10});
  game::RedGate* red = MakeLabelled<game::RedGate>("Red", {2, 0, 20});
  game::WeaponGate* weapon = MakeLabelled<game::WeaponGate>("Weapon", {0, 0, 30});
  Frames(1);
  blue->TriggerEnter(crowd->GetEntity());
  red->TriggerEnter(crowd->GetEntity());
  weapon->TriggerEnter(crowd->GetEntity());
  ASSERT_EQ(EffectsOut("BlueGateExplosion").size(), 1u);
  ASSERT_EQ(EffectsOut("RedGateExplosion").size(), 1u);
  // The height of 1.5 is added to the gate's own position, here at height 0, while x and z are
  // kept.
  EXPECT_TRUE(eng::ApproxEqual(EffectsOut("BlueGateExplosion")[0], Vec3{-2, 1.5f, 10}));
  EXPECT_TRUE(eng::ApproxEqual(EffectsOut("RedGateExplosion")[0], Vec3{2, 1.5f, 20}));
  EXPECT_EQ(weapon->GateText()->text, "template") << "a weapon gate keeps its template's label";
}

TEST_F(GateTest, AWeaponGateArmsTheCrowdWithItsWeaponOnceEvenWhenSeveralContactsBeginInItsFrame) {
  struct Case {
    int weaponIndex;
    bool axe, sword;
  };
  // Index 0 shows the axe and index 1 the sword, with the other weapon hidden in each case.
  for (const Case& c : {Case{0, true, false}, Case{1, false, true}}) {
    SCOPED_TRACE(c.weaponIndex);
    MakeCrowd(10, 3);
    eng::Entity* axe = crowd->soldiers[0]->axe.Get();
    eng::Entity* sword = crowd->soldiers[0]->sword.Get();
    ASSERT_TRUE(axe && sword);
    game::WeaponGate* gate = MakeLabelled<game::WeaponGate>("Weapon", {0, 0, 10});
    gate->weaponIndex = c.weaponIndex;
    Frames(1);
    gate->TriggerEnter(crowd->GetEntity());
    EXPECT_TRUE(gate->HasCollided());
    EXPECT_EQ(axe->ActiveSelf(), c.axe);
    EXPECT_EQ(sword->ActiveSelf(), c.sword);
    // Both weapons are hidden by hand, so a second arming would show itself by turning one of them
    // on again.
    axe->SetActiveSelf(false);
    sword->SetActiveSelf(false);
    gate->TriggerEnter(crowd->GetEntity());  // a second contact in the same frame does nothing
    EXPECT_FALSE(axe->ActiveSelf());
    EXPECT_FALSE(sword->ActiveSelf());
    Frames(1);
    // The next case makes its own crowd, so this one has to be gone before a new gate looks for
    // one.
    engine->Destroy(&crowd->GetEntity());
    Frames(1);
  }
}

TEST_F(GateTest, AGateWithoutACrowdOrWithoutALabelStillShowsWhatItCanAndFiresHarmlessly) {
  game::BlueGate* noCrowd = MakeLabelled<game::BlueGate>("Blue", {0, 0, 10});
  game::RedGate* noLabel = MakeLabelled<game::RedGate>("Red", {0, 0, 20}, false);
  Frames(1);
  EXPECT_EQ(noCrowd->GateText()->text, "+" + std::to_string(noCrowd->AmountToOperate()));
  EXPECT_EQ(noLabel->GateText(), nullptr);
  // There is no crowd to pass, so the gate's own entity serves as the other party of the contact.
  noCrowd->TriggerEnter(noCrowd->GetEntity());
  noLabel->TriggerEnter(noLabel->GetEntity());
  Frames(1);
  // Searching by the base type covers both gates: each has to remove itself even if it had no
  // crowd to change or no label to write.
  EXPECT_EQ(engine->FindFirstOfType<game::Gate>(), nullptr);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(GateTest, ALevelCanSetTheRangeOfAGatesNumber) {
  struct Case {
    bool red;
    int amountMin, amountMax, lo, hi;
  };
  // A pair of zeros means the gate's own range, 5 to 14 for blue and 1 to 5 for red. Equal bounds
  // fix the number, a reversed pair such as 30 and 20 is taken as 20 to 30, and a lower bound of
  // -4 is raised to 1, so a gate never has a zero or negative amount.
  for (const Case& c : {Case{false, 7, 7, 7, 7}, Case{true, 12, 12, 12, 12}, Case{false, 0, 0, 5, 14}, Case{true, 0, 0, 1, 5},
                        Case{false, 30, 20, 20, 30}, Case{true, -4, 2, 1, 2}}) {
    SCOPED_TRACE(std::to_string(c.amountMin) + ".." + std::to_string(c.amountMax));
    game::Gate* gate = c.red ? static_cast<game::Gate*>(MakeLabelled<game::RedGate>("R", {0, 0, 10}))
                             : static_cast<game::Gate*>(MakeLabelled<game::BlueGate>("B", {0, 0, 10}));
    // Has to be set before the first frame, in which the gate draws its number and writes the
    // label.
    gate->amountMin = c.amountMin;
    gate->amountMax = c.amountMax;
    Frames(1);
    EXPECT_GE(gate->AmountToOperate(), c.lo);
    EXPECT_LE(gate->AmountToOperate(), c.hi);
    EXPECT_EQ(gate->GateText()->text, (c.red ? "-" : "+") + std::to_string(gate->AmountToOperate()));
    engine->Destroy(&gate->GetEntity());
    Frames(1);
  }
}

TEST_F(GateTest, MultiplierGatesMultiplyOrDivideTheCrowdTheyMeetAndReadXOrSlash) {
  struct Case {
    int count, factor;
    bool divide;
    int change;
  };
  // The result is the change, not the new count. Halving rounds in the crowd's favour: 7 loses 3
  // and keeps 4, and a single soldier stays. 900 times 3 would add 1800, which is cut to the
  // maximum.
  for (const Case& c : {Case{10, 2, false, 10}, Case{10, 3, false, 20}, Case{10, 2, true, -5}, Case{7, 2, true, -3},
                        Case{1, 2, true, 0}, Case{0, 3, false, 0}, Case{5, 1, false, 0},
                        Case{900, 3, false, game::PlayerSoldier::kMaxSoldiers}}) {
    SCOPED_TRACE(std::to_string(c.count) + (c.divide ? "/" : "x") + std::to_string(c.factor));
    EXPECT_EQ(game::MultiplierGate::Change(c.count, c.factor, c.divide), c.change);
  }

  MakeCrowd(60, 6);
  game::MultiplierGate* times = MakeLabelled<game::MultiplierGate>("Times", {0, 0, 10});
  // Equal bounds fix the factor at 3. The other gate keeps its default range, which gives the 2 in
  // its label.
  times->factorMin = times->factorMax = 3;
  game::MultiplierGate* half = MakeLabelled<game::MultiplierGate>("Half", {4, 0, 20});
  half->divide = true;
  Frames(1);
  EXPECT_EQ(times->GateText()->text, "x3");
  EXPECT_EQ(half->GateText()->text, "/2");
  times->TriggerEnter(crowd->GetEntity());
  times->TriggerEnter(crowd->GetEntity());
  EXPECT_EQ(crowd->SoldierCount(), 18) << "the crowd it meets, multiplied once";
  // The factor applies to the crowd as it is on contact, not when the gate was made: 6 becomes 18,
  // and half of that is 9.
  half->TriggerEnter(crowd->GetEntity());
  EXPECT_EQ(crowd->SoldierCount(), 9);
  // Multiplying uses the blue burst and dividing the red one. Comparing whole lists also shows
  // that the repeated contact added no second burst.
  EXPECT_EQ(EffectsOut("BlueGateExplosion"), (std::vector<Vec3>{Vec3{0, 1.5f, 10}}));
  EXPECT_EQ(EffectsOut("RedGateExplosion"), (std::vector<Vec3>{Vec3{4, 1.5f, 20}}));
}

class GateManagerTest : public TrackTest {
 protected:
  void SetUp() override {
    TrackTest::SetUp();
    // One template stands in for the three kinds of gate, so whichever kind the manager picks,
    // Placed finds it as a BlueGate. Its height of 0.25 lets a test see that placement keeps it.
    data.Write("templates/G.json", R"({"entity": {"name": "G", "position": [0, 0.25, 0], "components": [{"type": "BlueGate"}]}})");
  }
  // Every setting has to be made before the entity is activated, because the gates are placed at
  // that moment and later changes would come too late.
  game::GateManager* MakeManager(float count, bool withTemplates = true) {
    eng::Entity* e = engine->CreateEntity("Gates");
    e->SetActiveSelf(false);
    auto* m = e->AddComponent<game::GateManager>();
    m->amountOfGates = count;
    m->distanceBetweenGates = 10;
    m->leftXPosition = -2;
    m->rightXPosition = 2;
    m->doubleXPosition = 0;
    if (withTemplates) m->blueGate = m->redGate = m->doubleGate = Load("G");
    e->SetActiveSelf(true);  // creation places the gates
    return m;
  }
  // The test of three gates compares these by index, so it relies on the search returning them in
  // the order they were placed.
  std::vector<eng::Entity*> Placed() const {
    std::vector<eng::Entity*> out;
    for (auto* g : engine->FindAllOfType<game::BlueGate>()) out.push_back(&g->GetEntity());
    return out;
  }
};

TEST_F(GateManagerTest, GateCountsAreRoundedUpAndCappedAndNothingOrNotANumberPlacesNone) {
  struct Case {
    float count;
    int placed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Fractions round up, so 2.5 gives 3, while negative values and NaN give 0. NaN and infinity
  // have no valid conversion to int in C++, so they have to be dealt with before the count is
  // converted.
  for (const Case& c : {Case{0, 0}, Case{-3, 0}, Case{nan, 0}, Case{-inf, 0}, Case{1, 1}, Case{2.5f, 3},
                        Case{1e9f, game::GateManager::kMaxGates}, Case{inf, game::GateManager::kMaxGates}}) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(game::GateManager::GateCount(c.count), c.placed);
  }
  MakeManager(inf);
  EXPECT_EQ(static_cast<int>(Placed().size()), game::GateManager::kMaxGates);
}

TEST_F(GateManagerTest, ThreeGatesStandAtThirteenAndOneAndTwoSpacingsOnInTheManagersOwnScene) {
  game::GateManager* m = MakeManager(3);
  const auto placed = Placed();
  ASSERT_EQ(placed.size(), 3u);
  std::set<float> xs{-2, 0, 2};
  for (int i = 0; i < 3; ++i) {
    const Vec3 p = placed[i]->GetTransform().Position();
    // The gates stand at 13, 23 and 33. The side is drawn at random, so x is only checked to be
    // one of the three configured places.
    EXPECT_FLOAT_EQ(p.z, 13 + 10.0f * i);
    EXPECT_FLOAT_EQ(p.y, 0.25f) << "the template's own height";
    EXPECT_TRUE(xs.count(p.x));
    // The gates are roots and not children of the manager, so destroying the manager leaves them
    // standing; sharing its scene is what ties them to the level.
    EXPECT_EQ(placed[i]->Parent(), nullptr);
    EXPECT_EQ(placed[i]->GetScene(), m->GetEntity().GetScene());
  }
  // One spacing past the last gate: 13 + 3 * 10.
  EXPECT_FLOAT_EQ(m->currentZ, 43);
}

TEST_F(GateManagerTest, MissingTemplatesPlaceNothingButThePlacementStillMovesOn) {
  game::GateManager* m = MakeManager(4, false);
  EXPECT_TRUE(Placed().empty());
  // 13 + 4 * 10: the position advances for each gate asked for, whether or not one could be made.
  EXPECT_FLOAT_EQ(m->currentZ, 53);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(GateManagerTest, ALevelWithASeedDrawsTheSameGatesOnEveryAttemptWhateverTheGameSeed) {
  // Placements and gate numbers of one attempt; the engine's seed stands for a new attempt.
  auto attempt = [&](uint64_t gameSeed, bool levelSeeded) {
    engine->Rng().Seed(gameSeed);
    eng::Entity* seedRoot = nullptr;
    // The seed has to be in the scene before the manager is made, since the manager draws the
    // places on activation. The gates' own numbers follow a frame later and have to depend on the
    // same seed.
    if (levelSeeded) (seedRoot = engine->CreateEntity("Level"))->AddComponent<game::LevelSeed>()->seed = 42;
    game::GateManager* m = MakeManager(12);
    Frames(1);  // the gates start and draw their numbers
    std::vector<std::pair<float, int>> layout;
    for (eng::Entity* g : Placed()) layout.emplace_back(g->GetTransform().Position().x, g->Get<game::BlueGate>()->AmountToOperate());
    // The gates are destroyed one by one because they are not children of the manager. Any left
    // over would be counted in the layout of the next attempt.
    for (eng::Entity* g : Placed()) engine->Destroy(g);
    engine->Destroy(&m->GetEntity());
    if (seedRoot) engine->Destroy(seedRoot);
    Frames(1);
    return layout;
  };
  const auto first = attempt(1, true);
  ASSERT_EQ(first.size(), 12u);
  // The engine's seed changes from 1 to 2 and 3, and both the places and the numbers have to stay
  // the same.
  EXPECT_EQ(attempt(2, true), first);
  EXPECT_EQ(attempt(3, true), first);
  EXPECT_NE(attempt(1, false), attempt(2, false)) << "without a level seed every attempt draws anew";
}

}  // namespace
}  // namespace track_test
