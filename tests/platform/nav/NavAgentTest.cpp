// Navigation agents: walking to a destination and halting within the stopping distance, stopping
// and resuming, leaving the crowd when disabled or destroyed, handles that go stale when a crowd
// slot is reused, entities moved by game code, and the walker's measured speed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NavTestSupport.h"

using namespace nav_testing;

namespace {

struct ArrivalCase {
  std::string name;
  float stoppingDistance;
  float speed;
  eng::Vec3 start, destination;
  int frames;  // enough for the walk at that speed, with room to accelerate and settle
};

class NavArrivalTest : public NavTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(NavArrivalTest, AnAgentArrivesWithinItsStoppingDistanceAndHaltsThere) {
  const ArrivalCase& c = GetParam();
  Start();
  ReadyFloor();
  eng::NavAgent* agent = Agent(c.start);
  agent->speed = c.speed;
  agent->stoppingDistance = c.stoppingDistance;
  Frames(1);
  ASSERT_TRUE(agent->SetDestination(c.destination));
  EXPECT_FALSE(agent->HasArrived());
  EXPECT_NEAR(agent->RemainingDistance(), Flat(c.start, c.destination), 0.3f);

  float fastest = 0;
  int frames = 0;
  while (!agent->HasArrived() && frames < c.frames) {
    Frames(1);
    ++frames;
    fastest = std::max(fastest, agent->Velocity().Length());
  }
  ASSERT_TRUE(agent->HasArrived()) << "after " << frames << " frames at " << Pos(*agent);
  EXPECT_LE(fastest, c.speed * 1.01f);
  EXPECT_LE(agent->RemainingDistance(), c.stoppingDistance + 0.05f);
  EXPECT_LE(Flat(Pos(*agent), c.destination), c.stoppingDistance + 0.05f);
  EXPECT_GE(Flat(Pos(*agent), c.destination), c.stoppingDistance - 0.5f);  // not walked on past it
  // It faces where it walked.
  const eng::Vec3 way = (c.destination - c.start).Normalized();
  EXPECT_GT(eng::Dot(agent->GetTransform().Forward(), way), 0.95f);

  // Arrived, it stays put: no creeping on (a crowd agent never rests on its own).
  const eng::Vec3 there = Pos(*agent);
  Frames(120);
  EXPECT_TRUE(agent->HasArrived());
  EXPECT_EQ(agent->Velocity(), eng::Vec3{});
  EXPECT_EQ(Pos(*agent), there);
}

const ArrivalCase kArrivals[] = {
    {"StraightAheadToThePoint", 0, 3.5f, {0, 0, 5}, {0, 0, 25}, 500},
    {"StraightAheadStoppingShort", 2, 3.5f, {0, 0, 5}, {0, 0, 25}, 500},
    {"AcrossTheFloorFast", 1, 8, {-4, 0, 10}, {4, 0, 60}, 500},
    {"ToAPointAboveTheFloor", 0.5f, 3.5f, {0, 0, 5}, {2, 3, 15}, 500},
};

INSTANTIATE_TEST_SUITE_P(NavAgents, NavArrivalTest, ::testing::ValuesIn(kArrivals),
                         [](const auto& info) { return info.param.name; });

TEST_F(NavTest, AStoppedAgentStandsStillAtOnceWhileAZeroVelocityOnlySlowsItForAMoment) {
  Start();
  ReadyFloor();
  eng::NavAgent* agent = Agent({0, 0, 5});
  Frames(1);
  ASSERT_TRUE(agent->SetDestination({0, 0, 100}));
  Frames(60);
  ASSERT_GT(agent->Velocity().Length(), 3.0f);

  // A zero velocity is not a stop: steering picks up again from there.
  agent->SetVelocity({});
  EXPECT_EQ(agent->Velocity(), eng::Vec3{});
  Frames(30);
  EXPECT_GT(agent->Velocity().Length(), 1.0f);

  agent->Stop();
  EXPECT_TRUE(agent->IsStopped());
  EXPECT_EQ(agent->Velocity(), eng::Vec3{});
  const eng::Vec3 held = Pos(*agent);
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    ASSERT_EQ(agent->Velocity(), eng::Vec3{}) << "frame " << i;
    ASSERT_EQ(Pos(*agent), held) << "frame " << i;
  }
  // A new destination while stopped is kept, not walked to.
  EXPECT_TRUE(agent->SetDestination({0, 0, 30}));
  Frames(30);
  EXPECT_EQ(Pos(*agent), held);
  EXPECT_FALSE(agent->HasArrived());

  agent->Resume();
  EXPECT_FALSE(agent->IsStopped());
  EXPECT_LT(UntilArrived(*agent, 600), 600);
  EXPECT_LT(Flat(Pos(*agent), {0, 0, 30}), 0.06f);
}

TEST_F(NavTest, ADisabledAgentLeavesTheCrowdAndJoinsAgainWhereItsEntityIsWhenEnabled) {
  Start();
  ReadyFloor();
  eng::NavAgent* agent = Agent({0, 0, 5});
  Frames(1);
  ASSERT_TRUE(agent->SetDestination({0, 0, 100}));
  Frames(30);
  const eng::NavAgentHandle first = agent->Handle();
  ASSERT_TRUE(Nav().IsLive(first));

  agent->SetEnabled(false);
  EXPECT_FALSE(agent->IsOnMesh());
  EXPECT_FALSE(Nav().IsLive(first));
  EXPECT_EQ(Nav().AgentCount(), 0);
  EXPECT_EQ(agent->Velocity(), eng::Vec3{});
  EXPECT_FALSE(agent->HasDestination());
  EXPECT_FALSE(agent->SetDestination({0, 0, 50}));
  // The entity is the game's again: moved by hand, it stays where it was put.
  agent->GetTransform().SetPosition({3, 0, 40});
  Frames(30);
  EXPECT_EQ(Pos(*agent), (eng::Vec3{3, 0, 40}));

  agent->SetEnabled(true);
  EXPECT_TRUE(agent->IsOnMesh());
  EXPECT_EQ(Nav().AgentCount(), 1);
  EXPECT_NE(agent->Handle(), first);
  EXPECT_NEAR(Flat(Pos(*agent), {3, 0, 40}), 0, 1e-3f);
  Frames(30);
  EXPECT_NEAR(Flat(Pos(*agent), {3, 0, 40}), 0, 1e-3f);  // no old destination is remembered
  ASSERT_TRUE(agent->SetDestination({3, 0, 50}));
  EXPECT_LT(UntilArrived(*agent, 400), 400);

  // Deactivating the entity takes the agent out just the same.
  agent->GetEntity().SetActiveSelf(false);
  EXPECT_EQ(Nav().AgentCount(), 0);
  agent->GetEntity().SetActiveSelf(true);
  EXPECT_EQ(Nav().AgentCount(), 1);
}

TEST_F(NavTest, AHandleToAnAgentThatLeftReadsAsGoneWhenItsCrowdSlotIsReused) {
  Start();
  ReadyFloor();
  eng::NavAgent* first = Agent({-2, 0, 5}, "First");
  eng::NavAgent* second = Agent({2, 0, 5}, "Second");
  second->SetEnabled(false);
  Frames(1);
  const eng::NavAgentHandle old = first->Handle();
  ASSERT_TRUE(Nav().IsLive(old));
  ASSERT_TRUE(Nav().AgentPosition(old).has_value());

  first->SetEnabled(false);
  second->SetEnabled(true);
  const eng::NavAgentHandle reused = second->Handle();
  ASSERT_EQ(reused.mesh, old.mesh);
  ASSERT_EQ(reused.index, old.index);  // Detour hands out the freed slot again
  EXPECT_NE(reused.generation, old.generation);
  EXPECT_FALSE(Nav().IsLive(old));
  EXPECT_FALSE(Nav().AgentPosition(old).has_value());
  EXPECT_TRUE(Nav().IsLive(reused));
  EXPECT_NEAR(Flat(*Nav().AgentPosition(reused), {2, 0, 5}), 0, 1e-3f);

  // The agent that left cannot steer the slot's new occupant.
  EXPECT_FALSE(first->SetDestination({-2, 0, 50}));
  first->Stop();
  first->SetVelocity({0, 0, 9});
  ASSERT_TRUE(second->SetDestination({2, 0, 20}));
  Frames(30);
  EXPECT_GT(Pos(*second).z, 6.0f);
  EXPECT_LT(second->Velocity().Length(), 3.6f);

  // Coming back, the first agent gets a slot and handle of its own.
  first->SetEnabled(true);
  EXPECT_TRUE(Nav().IsLive(first->Handle()));
  EXPECT_NE(first->Handle(), old);
  EXPECT_NE(first->Handle().index, second->Handle().index);
  EXPECT_FALSE(Nav().IsLive(old));
}

TEST_F(NavTest, AnAgentDestroyedMidWalkLeavesTheCrowdAndTheOthersWalkOn) {
  Start();
  ReadyFloor();
  std::vector<eng::NavAgent*> agents;
  for (int i = 0; i < 4; ++i) agents.push_back(Agent({-3.0f + 2.0f * i, 0, 5}, "A" + std::to_string(i)));
  Frames(1);
  for (eng::NavAgent* a : agents) ASSERT_TRUE(a->SetDestination({a->GetTransform().Position().x, 0, 40}));
  Frames(60);

  const eng::NavAgentHandle gone = agents[1]->Handle();
  eng::Ref<eng::NavAgent> ref = agents[1];
  engine->Destroy(&agents[1]->GetEntity());
  // Only the agent component of another one: its entity stays and is no longer moved.
  eng::Entity& kept = agents[2]->GetEntity();
  engine->Destroy(agents[2]);
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(Nav().IsLive(gone));
  EXPECT_EQ(Nav().AgentCount(), 2);
  const eng::Vec3 keptAt = kept.GetTransform().Position();
  Frames(60);
  EXPECT_EQ(kept.GetTransform().Position(), keptAt);
  EXPECT_LT(UntilArrived(*agents[0], 600), 600);
  EXPECT_LT(UntilArrived(*agents[3], 600), 600);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NavTest, AnEntityMovedByGameCodeTakesItsAgentAlongOnTheSameHandle) {
  Start();
  ReadyFloor();
  eng::NavAgent* agent = Agent({0, 0, 5});
  Frames(1);
  ASSERT_TRUE(agent->SetDestination({0, 0, 150}));
  Frames(30);
  const eng::NavAgentHandle handle = agent->Handle();

  agent->GetTransform().SetPosition({-3, 0, 140});
  Frames(1);
  EXPECT_EQ(agent->Handle(), handle);
  EXPECT_TRUE(Nav().IsLive(handle));
  EXPECT_LT(Flat(Pos(*agent), {-3, 0, 140}), 0.2f);  // continued from where it was put
  EXPECT_LT(UntilArrived(*agent, 400), 400);
  EXPECT_LT(Flat(Pos(*agent), {0, 0, 150}), 0.06f);

  // Put off the mesh, it leaves the crowd with one error and the entity stays where it was put.
  agent->GetTransform().SetPosition({50, 0, 100});
  Frames(5);
  EXPECT_FALSE(agent->IsOnMesh());
  EXPECT_FALSE(Nav().IsLive(handle));
  EXPECT_EQ(Pos(*agent), (eng::Vec3{50, 0, 100}));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("/Agent: navigation agent moved off the navigation mesh"), std::string::npos);
}

TEST_F(NavTest, AWalkerReportsTheGroundSpeedOfWhateverMovesItsEntity) {
  Start();
  ReadyFloor();
  eng::NavAgent* agent = Agent({0, 0, 5});
  auto* walker = agent->GetEntity().AddComponent<eng::Walker>();
  EXPECT_EQ(walker->movementSpeed, 6.0f);
  Frames(1);
  EXPECT_EQ(walker->CurrentSpeed(), 0.0f);
  ASSERT_TRUE(agent->SetDestination({0, 0, 150}));
  Frames(120);  // up to speed
  EXPECT_NEAR(walker->CurrentSpeed(), agent->Velocity().Length(), 0.05f);
  EXPECT_NEAR(walker->CurrentSpeed(), agent->speed, 0.05f);

  // Moved by game code at 3 across and 4 forward (and 7 up) per second: 5 over the ground.
  agent->SetEnabled(false);
  eng::Entity& e = agent->GetEntity();
  for (int i = 0; i < 10; ++i) {
    e.GetTransform().SetPosition(e.GetTransform().Position() + eng::Vec3{3, 7, 4} * testing_support::kFrame);
    Frames(1);
  }
  EXPECT_NEAR(walker->CurrentSpeed(), 5.0f, 1e-2f);
  Frames(1);
  EXPECT_EQ(walker->CurrentSpeed(), 0.0f);

  walker->SetEnabled(false);
  EXPECT_EQ(walker->CurrentSpeed(), 0.0f);
}

}  // namespace
