// Navigation meshes from surfaces: built from the boxes marked walkable (however they are placed),
// ready on the second frame, one clear error for a surface that gives nothing walkable, rebuilt
// when the surfaces change, and gone with their scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "NavTestSupport.h"

using namespace nav_testing;

namespace {

TEST_F(NavTest, AFloorSurfaceBecomesAMeshInTheSecondFrameAndAgentsStandOnItsTop) {
  Start();
  Floor();
  eng::NavAgent* agent = Agent({0, 0.5f, 10});
  Frames(1);
  EXPECT_EQ(Nav().PolygonCount(*engine->ActiveScene()), 0);
  EXPECT_FALSE(agent->IsOnMesh());
  EXPECT_TRUE(ApproxEqual(Pos(*agent), eng::Vec3{0, 0.5f, 10}));  // untouched while it waits

  Frames(1);
  EXPECT_GT(Nav().PolygonCount(*engine->ActiveScene()), 0);
  EXPECT_EQ(Nav().MeshCount(), 1);
  EXPECT_TRUE(agent->IsOnMesh());
  EXPECT_EQ(Nav().AgentCount(), 1);
  EXPECT_NEAR(Pos(*agent).y, 0.0f, 0.25f);  // on the floor's top face, within a voxel
  EXPECT_NEAR(Pos(*agent).x, 0.0f, 1e-3f);
  EXPECT_NEAR(Pos(*agent).z, 10.0f, 1e-3f);
  EXPECT_TRUE(log.Errors().empty());
}

struct SurfaceCase {
  std::string name;
  eng::Vec3 size;
  eng::Vec3 scale;
  eng::Vec3 rotation;  // Euler degrees
  std::string error;   // empty: a mesh is built
};

class NavSurfaceShapeTest : public NavTest, public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(NavSurfaceShapeTest, ABoxGivesAMeshOnItsUpwardFacesOrOneErrorAndNoMesh) {
  Start();
  const SurfaceCase& c = GetParam();
  eng::Entity* e = engine->CreateEntity("Ground");
  e->GetTransform().SetLocalPosition({0, 0, 20});
  e->GetTransform().SetLocalScale(c.scale);
  e->GetTransform().SetLocalRotation(eng::Quat::FromEuler(c.rotation));
  e->AddComponent<eng::NavSurface>()->size = c.size;
  eng::NavAgent* agent = Agent({0, 1, 20});
  Frames(kBuildFrames + 5);

  if (c.error.empty()) {
    EXPECT_GT(Nav().PolygonCount(*engine->ActiveScene()), 0);
    EXPECT_TRUE(agent->IsOnMesh());
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
  } else {
    EXPECT_EQ(Nav().PolygonCount(*engine->ActiveScene()), 0);
    EXPECT_EQ(Nav().MeshCount(), 0);
    EXPECT_FALSE(agent->IsOnMesh());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("/Ground"), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find(c.error), std::string::npos) << log.Errors()[0];
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const SurfaceCase kSurfaces[] = {
    {"UnitBoxOnAScaledEntity", {1, 1, 1}, {10, 0.2f, 30}, {0, 0, 0}, ""},
    {"FlatQuadWithoutThickness", {10, 0, 30}, {1, 1, 1}, {0, 0, 0}, ""},
    {"UpsideDownBox", {10, 0.2f, 30}, {1, 1, 1}, {180, 0, 0}, ""},
    {"MirroredBox", {1, 1, 1}, {-10, 0.2f, 30}, {0, 0, 0}, ""},
    {"TurnedAboutTheUpAxis", {10, 0.2f, 30}, {1, 1, 1}, {0, 37, 0}, ""},
    {"ZeroWidth", {0, 0.2f, 30}, {1, 1, 1}, {0, 0, 0}, "NavSurface size"},
    {"NegativeLength", {10, 0.2f, -30}, {1, 1, 1}, {0, 0, 0}, "NavSurface size"},
    {"NotANumber", {10, kNaN, 30}, {1, 1, 1}, {0, 0, 0}, "NavSurface size"},
    {"ZeroScale", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, "no navigation mesh"},
    {"AThinWallStoodOnItsSide", {10, 0.5f, 30}, {1, 1, 1}, {0, 0, 90}, "nothing is walkable"},
};

INSTANTIATE_TEST_SUITE_P(NavSurfaces, NavSurfaceShapeTest, ::testing::ValuesIn(kSurfaces),
                         [](const auto& info) { return info.param.name; });

TEST_F(NavTest, ASurfaceAddedLaterRebuildsTheMeshAndItsAgentsWalkOnOverIt) {
  Start();
  // Two floors with a gap between them; the agent cannot reach the far one until a bridge is added.
  eng::Entity* near = Floor(10, 20, "Near");
  eng::Entity* far = Floor(10, 20, "Far");
  far->GetTransform().SetLocalPosition({0, -0.1f, 40});
  eng::NavAgent* agent = Agent({0, 0, 5});
  Frames(kBuildFrames);
  const int before = Nav().PolygonCount(*engine->ActiveScene());
  const eng::NavAgentHandle first = agent->Handle();
  ASSERT_TRUE(agent->SetDestination({0, 0, 40}));
  Frames(300);
  EXPECT_FALSE(agent->HasArrived());
  EXPECT_LT(Pos(*agent).z, 20.5f);  // stuck at the near floor's end

  eng::Entity* bridge = Floor(4, 12, "Bridge");
  bridge->GetTransform().SetLocalPosition({0, -0.1f, 25});
  Frames(kBuildFrames);
  EXPECT_NE(Nav().PolygonCount(*engine->ActiveScene()), 0);
  EXPECT_FALSE(Nav().IsLive(first));  // the old mesh and its crowd are gone
  EXPECT_TRUE(agent->IsOnMesh());
  EXPECT_NE(Nav().PolygonCount(*engine->ActiveScene()), before);
  EXPECT_LT(UntilArrived(*agent, 900), 900);
  EXPECT_LT(Flat(Pos(*agent), {0, 0, 40}), 0.1f);

  // Taking every surface away leaves no mesh; the agent waits where it is.
  near->SetActiveSelf(false);
  far->SetActiveSelf(false);
  bridge->SetActiveSelf(false);
  const eng::Vec3 at = Pos(*agent);
  Frames(3);
  EXPECT_EQ(Nav().MeshCount(), 0);
  EXPECT_FALSE(agent->IsOnMesh());
  EXPECT_EQ(Pos(*agent), at);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NavTest, ADestinationOffTheMeshIsRefusedAndAnAgentOffTheMeshIsReportedOnce) {
  Start();
  ReadyFloor(10, 50);
  eng::NavAgent* walker = Agent({0, 0, 5}, "Walker");
  Frames(1);
  EXPECT_FALSE(walker->SetDestination({100, 0, 25}));
  Frames(30);
  EXPECT_EQ(walker->Velocity(), eng::Vec3{});
  EXPECT_TRUE(ApproxEqual(Pos(*walker), eng::Vec3{0, Pos(*walker).y, 5}, 1e-3f));

  eng::NavAgent* lost = Agent({100, 0, 25}, "Lost");
  Frames(30);
  EXPECT_FALSE(lost->IsOnMesh());
  EXPECT_EQ(Pos(*lost), (eng::Vec3{100, 0, 25}));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("/Lost: navigation agent is not on or near the navigation mesh"), std::string::npos)
      << log.Errors()[0];
}

// A level as a designer writes it: a floor, a runner whose agent is off during the run, and a boss.
const char* kLevel = R"({"entities": [
  {"name": "Floor", "position": [0, -0.1, 100], "scale": [10, 0.2, 200],
   "components": [{"type": "NavSurface"}]},
  {"name": "Runner", "position": [0, 0, 5],
   "components": [{"type": "NavAgent", "enabled": false, "speed": 5, "acceleration": 20,
                   "stoppingDistance": 1.5, "radius": 0.4, "angularSpeed": 720},
                  {"type": "Walker", "movementSpeed": 5}]},
  {"name": "Soldier1", "position": [1, 0, 3], "components": [{"type": "NavAgent"}]},
  {"name": "Soldier2", "position": [-1, 0, 3], "components": [{"type": "NavAgent"}]},
  {"name": "Boss", "position": [0, 0, 60]}
]})";

TEST_F(NavTest, ALevelSceneBuildsItsMeshOnLoadAndUnloadingItFreesTheMeshAndTheAgents) {
  data.WriteBuildList({"Level"});
  data.WriteScene("Level", kLevel);
  Start();
  engine->LoadSceneAdditive("Level");
  Frames(1);
  eng::Scene* scene = engine->LoadedSceneByName("Level");
  ASSERT_NE(scene, nullptr);
  eng::NavAgent* runner = Find("/Runner")->Get<eng::NavAgent>();
  EXPECT_EQ(runner->speed, 5.0f);
  EXPECT_EQ(runner->stoppingDistance, 1.5f);
  EXPECT_EQ(runner->radius, 0.4f);
  EXPECT_EQ(Find("/Runner")->Get<eng::Walker>()->movementSpeed, 5.0f);

  // A destination given before the mesh exists is walked to once it does.
  eng::NavAgent* soldier = Find("/Soldier1")->Get<eng::NavAgent>();
  EXPECT_TRUE(soldier->SetDestination({1, 0, 20}));
  Frames(kBuildFrames);
  EXPECT_GT(Nav().PolygonCount(*scene), 0);
  EXPECT_EQ(Nav().AgentCount(), 2);  // the runner's agent is off
  runner->SetEnabled(true);
  EXPECT_TRUE(runner->SetDestination(Find("/Boss")->GetTransform().Position()));
  EXPECT_EQ(Nav().AgentCount(), 3);
  Frames(60);
  EXPECT_GT(Pos(*soldier).z, 5.0f);
  EXPECT_GT(Pos(*runner).z, 5.0f);

  const eng::NavAgentHandle handle = runner->Handle();
  ASSERT_TRUE(Nav().IsLive(handle));
  engine->UnloadScene(0);
  Frames(1);
  EXPECT_EQ(engine->LoadedSceneByName("Level"), nullptr);
  EXPECT_EQ(Nav().MeshCount(), 0);
  EXPECT_EQ(Nav().AgentCount(), 0);
  EXPECT_FALSE(Nav().IsLive(handle));
  Frames(3);

  // Loaded again, it gets a mesh of its own again.
  engine->LoadSceneAdditive("Level");
  Frames(1 + kBuildFrames);
  ASSERT_NE(engine->LoadedSceneByName("Level"), nullptr);
  EXPECT_GT(Nav().PolygonCount(*engine->LoadedSceneByName("Level")), 0);
  EXPECT_EQ(Nav().AgentCount(), 2);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NavTest, UnloadingASceneWhileItsMeshIsStillBuildingLeavesNothingBehind) {
  data.WriteBuildList({"Level"});
  data.WriteScene("Level", kLevel);
  Start();
  engine->LoadSceneAdditive("Level");
  Frames(1);
  ASSERT_NE(engine->LoadedSceneByName("Level"), nullptr);
  // The next frame starts the build in its input stage and unloads the scene in its scene stage.
  engine->UnloadScene(0);
  Frames(1);
  EXPECT_EQ(engine->LoadedSceneByName("Level"), nullptr);
  Frames(3);
  EXPECT_EQ(Nav().MeshCount(), 0);
  EXPECT_EQ(Nav().AgentCount(), 0);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NavTest, EachLoadedSceneHasItsOwnMeshAndItsAgentsWalkOnIt) {
  data.WriteBuildList({"Level", "Other"});
  data.WriteScene("Level", kLevel);
  data.WriteScene("Other", R"({"entities": [
    {"name": "Pad", "position": [500, -0.1, 0], "scale": [6, 0.2, 6], "components": [{"type": "NavSurface"}]},
    {"name": "Guard", "position": [500, 0, 0], "components": [{"type": "NavAgent"}]}]})");
  Start();
  engine->LoadSceneAdditive("Level");
  engine->LoadSceneAdditive("Other");
  Frames(1 + kBuildFrames);
  EXPECT_EQ(Nav().MeshCount(), 2);
  EXPECT_EQ(Nav().AgentCount(), 3);  // two soldiers and the guard; the runner's agent is off
  eng::NavAgent* guard = Find("/Guard")->Get<eng::NavAgent>();
  EXPECT_TRUE(guard->IsOnMesh());
  EXPECT_FALSE(guard->SetDestination({0, 0, 50}));  // another scene's floor is not its mesh

  engine->UnloadScene(0);
  Frames(1);
  EXPECT_EQ(Nav().MeshCount(), 1);
  EXPECT_EQ(Nav().AgentCount(), 1);
  EXPECT_TRUE(guard->IsOnMesh());
  EXPECT_TRUE(guard->SetDestination({501, 0, 1}));
  EXPECT_LT(UntilArrived(*guard, 300), 300);
}

}  // namespace
