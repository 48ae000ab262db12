// Navigation benchmarks: building the mesh of a 10 x 200 floor, and 200 agents walking from a
// block at one end of it to a target, through the engine's navigation module and through a bare
// crowd loop over the same mesh with the same agent settings, in the same run. The counters give
// the main thread's CPU time per frame of each and their ratio (module / bare). The bare loop
// never halts an agent; the module halts those that arrive, so with a near target it saves work.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <time.h>

#include <vector>

#include "game/GameTypes.h"
#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/nav/NavMeshBuild.h"
#include "platform/nav/Navigation.h"

namespace {

constexpr int kAgents = 200;
constexpr int kWalkFrames = 900;  // 15 s
constexpr float kDt = 1.0f / 60.0f;
constexpr float kWidth = 10, kLength = 200;
constexpr float kStoppingDistance = 2.0f;
// Near: the front rows arrive and the rest crowd round them, as soldiers round a boss. Far: in
// 15 s nobody gets there, so both loops steer every agent every frame.
const eng::Vec3 kTargets[2] = {{0, 0, 60}, {0, 0, 195}};

// Eight abreast, twenty-five deep, from z = 5, 1.1 apart (agents of radius 0.5 do not overlap).
eng::Vec3 StartOf(int i) { return {-3.85f + 1.1f * static_cast<float>(i % 8), 0, 5.0f + 1.1f * static_cast<float>(i / 8)}; }

eng::nav::NavGeometry FloorGeometry() {
  eng::nav::NavGeometry g;
  eng::Vec3 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = {(i & 1 ? 0.5f : -0.5f) * kWidth, (i & 2 ? 0.0f : -0.2f), (i & 4 ? kLength : 0.0f)};
  eng::nav::AppendBox(g, corners);
  return g;
}

// CPU time of this thread: the walk runs on it alone, and other work on the machine does not count.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// An engine with the game's types and no data folder.
eng::EngineConfig BenchConfig() {
  eng::EngineConfig config;
  config.dataDir.clear();
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = game::RegisterGameTypes;
  return config;
}

// The walkable floor, kWidth x kLength from z = 0, as a surface entity.
void AddFloor(eng::Engine& engine) {
  eng::Entity* floor = engine.CreateEntity("Floor");
  floor->GetTransform().SetLocalPosition({0, -0.1f, kLength / 2});
  floor->GetTransform().SetLocalScale({kWidth, 0.2f, kLength});
  floor->AddComponent<eng::NavSurface>();
}

// The same walk through the engine: a floor entity with a surface and 200 entities with agents.
double WalkWithModule(eng::Vec3 target) {
  eng::Engine engine(BenchConfig());
  AddFloor(engine);
  std::vector<eng::NavAgent*> agents;
  for (int i = 0; i < kAgents; ++i) {
    eng::Entity* e = engine.CreateEntity("Soldier");
    e->GetTransform().SetLocalPosition(StartOf(i));
    auto* a = e->AddComponent<eng::NavAgent>();
    a->stoppingDistance = kStoppingDistance;
    agents.push_back(a);
  }
  engine.Step(kDt);
  engine.Step(kDt);  // the mesh is ready and the agents are in its crowd
  for (eng::NavAgent* a : agents) a->SetDestination(target);
  const double start = ThreadSeconds();
  for (int f = 0; f < kWalkFrames; ++f) engine.Step(kDt);
  const double seconds = ThreadSeconds() - start;
  benchmark::DoNotOptimize(agents.front()->GetTransform().Position());
  return seconds;
}

// The bare loop: the same tile, crowd settings and agent parameters as the module uses, the
// crowd stepped and every position read out each frame.
double WalkWithBareCrowd(eng::Vec3 goal) {
  eng::nav::NavTile tile = eng::nav::BuildNavTile(FloorGeometry());
  dtNavMesh* nav = dtAllocNavMesh();
  nav->init(tile.data.data(), static_cast<int>(tile.data.size()), 0);
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(512, 2.0f, nav);
  dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  crowd->setObstacleAvoidanceParams(0, &avoidance);

  dtCrowdAgentParams p{};
  p.radius = 0.5f;
  p.height = 2.0f;
  p.maxSpeed = 3.5f;
  p.maxAcceleration = 8.0f;
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  const float extents[3] = {4, 8, 4};
  dtQueryFilter filter;
  const dtNavMeshQuery* query = crowd->getNavMeshQuery();
  float target[3] = {goal.x, goal.y, goal.z}, targetOnMesh[3];
  dtPolyRef targetRef = 0;
  query->findNearestPoly(target, extents, &filter, &targetRef, targetOnMesh);
  std::vector<int> ids;
  for (int i = 0; i < kAgents; ++i) {
    const eng::Vec3 s = StartOf(i);
    const float pos[3] = {s.x, s.y, s.z};
    ids.push_back(crowd->addAgent(pos, &p));
  }
  crowd->update(kDt, nullptr);  // as in the module, one step in the crowd before the walk begins
  for (int id : ids) crowd->requestMoveTarget(id, targetRef, targetOnMesh);
  std::vector<eng::Vec3> positions(kAgents);
  const double start = ThreadSeconds();
  for (int f = 0; f < kWalkFrames; ++f) {
    crowd->update(kDt, nullptr);
    for (int i = 0; i < kAgents; ++i) {
      const float* n = crowd->getAgent(ids[i])->npos;
      positions[i] = {n[0], n[1], n[2]};
    }
  }
  const double seconds = ThreadSeconds() - start;
  benchmark::DoNotOptimize(positions.data());
  dtFreeCrowd(crowd);
  dtFreeNavMesh(nav);
  return seconds;
}

void BM_NavFloorMeshBuild(benchmark::State& state) {
  const eng::nav::NavGeometry geometry = FloorGeometry();
  int polygons = 0;
  for (auto _ : state) {
    eng::nav::NavTile tile = eng::nav::BuildNavTile(geometry);
    polygons = tile.polygons;
    benchmark::DoNotOptimize(tile.data.data());
  }
  state.counters["polygons"] = polygons;
}
BENCHMARK(BM_NavFloorMeshBuild)->Unit(benchmark::kMillisecond);

// The main thread's share of making a scene's mesh: gathering the surfaces and starting the
// worker in one frame, setting up the mesh and its crowd in the next (the worker's build, timed
// above, is not on this thread; a wait for it would not count as CPU time here either).
void BM_NavFloorMeshMainThread(benchmark::State& state) {
  double main = 0;
  for (auto _ : state) {
    eng::Engine engine(BenchConfig());
    AddFloor(engine);
    const double start = ThreadSeconds();
    engine.Step(kDt);
    engine.Step(kDt);
    main += ThreadSeconds() - start;
    benchmark::DoNotOptimize(engine.GetModule<eng::NavModule>().PolygonCount(*engine.ActiveScene()));
  }
  state.counters["main_thread_ms"] = main / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_NavFloorMeshMainThread)->Unit(benchmark::kMillisecond);

void BM_NavCrowdModuleVsBare(benchmark::State& state) {
  const eng::Vec3 target = kTargets[state.range(0)];
  double module = 0, bare = 0;
  for (auto _ : state) {
    module += WalkWithModule(target);
    bare += WalkWithBareCrowd(target);
  }
  const double runs = static_cast<double>(state.iterations()) * kWalkFrames;
  state.counters["module_ms_per_frame"] = module / runs * 1e3;
  state.counters["bare_ms_per_frame"] = bare / runs * 1e3;
  state.counters["ratio"] = module / bare;
}
BENCHMARK(BM_NavCrowdModuleVsBare)->ArgName("far")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
