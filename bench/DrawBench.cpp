// Drawing benchmarks: the CPU side of a frame of a level-like scene (a track, gates and a crowd of
// running soldiers, each one figure instance whose limbs the vertex shader swings and a blob shadow,
// seen from a main camera) at 540 x 960 — the scene walk and
// draw-list build, then the submission to the offscreen OpenGL ES renderer (the GPU's own work is
// waited for outside the timing) — against a raw baseline of the same run that only computes the
// soldiers' model matrices into a flat array. submit_cpu_ms is the main thread's own CPU time in
// the submission (the software rasterizer's worker threads excluded). The build's heap allocations are reported (zero),
// and what a frame asks of the driver: draw calls, state changes, uploads, uniform sets, and the
// instances the main and the shadow pass draw.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/DriveScript.h"
#include "app/Driving.h"
#include "app/HeadlessRunner.h"
#include "bench/BenchLevel.h"
#include "game/GameTypes.h"
#include "platform/EngineModules.h"
#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/services/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/services/ComplianceService.h"

extern std::atomic<long> g_mallocs;  // PhysicsBench.cpp

namespace {

constexpr eng::Vec2 kScreen{540, 960};

eng::Vec3 SoldierPosition(int i) {
  return {static_cast<float>(i % 20) * 0.45f - 4.3f, 0.6f, 4 + static_cast<float>(i / 20) * 0.45f};
}

std::unique_ptr<eng::Engine> CrowdScene(int soldiers) {
  eng::EngineConfig config;
  config.dataDir.clear();  // no scenes to load
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = game::RegisterGameTypes;
  config.screenSize = kScreen;
  auto engine = std::make_unique<eng::Engine>(config);
  eng::Entity* cam = engine->CreateEntity("Camera");
  cam->GetTransform().SetPosition({0, 9, -6});
  cam->GetTransform().SetRotation(eng::Quat::FromEuler({26, 0, 0}));
  cam->AddComponent<eng::Camera>()->main = true;
  auto add = [&](const std::string& name, eng::Entity* parent, eng::Vec3 at, eng::Vec3 scale, eng::Primitive mesh, eng::Color c) {
    eng::Entity* e = engine->CreateEntity(name, parent);
    e->GetTransform().SetLocalPosition(at);
    e->GetTransform().SetLocalScale(scale);
    auto* r = e->AddComponent<eng::MeshRenderer>();
    r->mesh = mesh;
    r->color = c;
    return e;
  };
  add("Ground", nullptr, {0, -0.6f, 120}, {400, 1, 600}, eng::Primitive::Quad, {0.3f, 0.7f, 0.9f, 1});
  add("Track", nullptr, {0, 0, 100}, {10, 0.2f, 200}, eng::Primitive::Box, {0.95f, 0.93f, 0.88f, 1});
  for (int g = 0; g < 8; ++g) {
    add("Gate" + std::to_string(g), nullptr, {-2.5f, 1.2f, 20.0f + g * 15.0f}, {4.5f, 2.4f, 0.2f}, eng::Primitive::Box,
        {0.3f, 0.6f, 1, 0.6f});
    add("Wall" + std::to_string(g), nullptr, {2.5f, 1, 20.0f + g * 15.0f}, {4.5f, 2, 1}, eng::Primitive::Box, {0.6f, 0.4f, 0.3f, 1});
  }
  auto run = std::make_shared<eng::AnimatorController>();
  run->states.push_back({"Run", 0.6f, true, eng::AnimatorPose::Run, "", {}});
  for (int i = 0; i < soldiers; ++i) {
    eng::Entity* s = engine->CreateEntity("Soldier" + std::to_string(i));
    s->GetTransform().SetPosition(SoldierPosition(i));
    auto* animator = s->AddComponent<eng::Animator>();
    animator->controller = run;
    animator->cycleOffset = static_cast<float>(i % 7) / 7;
    add("Body", s, {0, 0, 0}, {0.85f, 0.85f, 0.85f}, eng::Primitive::Figure, {0.2f, 0.5f, 1, 1})
        ->Get<eng::MeshRenderer>()
        ->shadow = eng::ShadowCast::Blob;  // as the game's soldiers
  }
  engine->Step(1.0f / 60);
  return engine;
}

// The least a frame must do for its soldiers: one model matrix per soldier.
struct RawMatrices {
  std::vector<eng::Vec3> positions;
  std::vector<eng::Mat4> out;
  explicit RawMatrices(int soldiers) {
    for (int i = 0; i < soldiers; ++i) positions.push_back(SoldierPosition(i));
    out.resize(positions.size());
  }
  void Frame() {
    for (size_t i = 0; i < positions.size(); ++i) out[i] = eng::Mat4::TRS(positions[i], eng::Quat{}, {0.85f, 0.85f, 0.85f});
  }
};

// Times BuildFrame and the submission of `engine`'s frames; `between` runs untimed before each
// frame (a level's step). Reports the figures against `raw`, the least a frame must do. A steady
// scene reports its build's heap allocations per frame (which must be 0); a level, where new
// things keep coming into view and kept storage sometimes grows, their count over the whole run.
template <typename Between>
void MeasureFrames(benchmark::State& state, eng::Engine& engine, RawMatrices& raw, bool steady, Between between) {
  std::string error;
  auto renderer = eng::Renderer::Offscreen(540, 960, eng::RenderAssets::ForData(CROWDRUN_DATA_DIR), error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  eng::DrawList list;
  for (int i = 0; i < 3; ++i) {  // every buffer reaches its size
    eng::BuildFrame(engine, kScreen, list);
    renderer->Draw(list);
    renderer->Finish();
  }
  using Clock = std::chrono::steady_clock;
  // The main thread's own CPU time in the submission: with a software rasterizer the wall time
  // also waits for its worker threads, which a phone's GPU would do on its own.
  auto threadSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  double buildSeconds = 0, submitSeconds = 0, submitCpuSeconds = 0, finishSeconds = 0;
  long allocations = 0;
  eng::RenderStats most;
  for (auto _ : state) {
    state.PauseTiming();
    between();
    state.ResumeTiming();
    const long before = g_mallocs.load();
    const auto start = Clock::now();
    eng::BuildFrame(engine, kScreen, list);
    const auto built = Clock::now();
    allocations += g_mallocs.load() - before;
    const double cpuBefore = threadSeconds();
    renderer->Draw(list);
    const auto submitted = Clock::now();
    submitCpuSeconds += threadSeconds() - cpuBefore;
    state.PauseTiming();
    renderer->Finish();
    finishSeconds += std::chrono::duration<double>(Clock::now() - submitted).count();
    const eng::RenderStats s = renderer->LastFrameStats();
    if (s.drawCalls > most.drawCalls) most = s;
    state.ResumeTiming();
    buildSeconds += std::chrono::duration<double>(built - start).count();
    submitSeconds += std::chrono::duration<double>(submitted - built).count();
  }
  for (int i = 0; i < 10; ++i) raw.Frame();
  const auto rawStart = Clock::now();
  for (long i = 0; i < static_cast<long>(state.iterations()); ++i) {
    raw.Frame();
    benchmark::DoNotOptimize(raw.out.data());
  }
  const double rawSeconds = std::chrono::duration<double>(Clock::now() - rawStart).count();
  const double n = static_cast<double>(state.iterations());
  // What the busiest frame asked of the driver.
  state.counters["instances"] = static_cast<double>(list.InstanceCount());
  state.counters["draw_calls"] = most.drawCalls;
  state.counters["state_changes"] = most.stateChanges;
  state.counters["uploads"] = most.uploads;
  state.counters["uniform_sets"] = most.uniformSets;
  state.counters["drawn_main"] = most.mainInstances;
  state.counters["drawn_shadow"] = most.shadowInstances;
  if (steady) state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
  else state.counters["build_allocs"] = static_cast<double>(allocations);
  state.counters["build_ms"] = buildSeconds * 1e3 / n;
  state.counters["submit_ms"] = submitSeconds * 1e3 / n;
  state.counters["submit_cpu_ms"] = submitCpuSeconds * 1e3 / n;
  state.counters["cpu_ms"] = (buildSeconds + submitSeconds) * 1e3 / n;
  // The rest of the frame on this driver: waiting after the submission until the picture is done
  // (on a software rasterizer, its worker threads' shading; untimed above).
  state.counters["finish_ms"] = finishSeconds * 1e3 / n;
  state.counters["raw_ms"] = rawSeconds * 1e3 / n;
  state.counters["cpu_over_raw"] = (buildSeconds + submitSeconds) / rawSeconds;
}

void BM_FrameCpu(benchmark::State& state) {
  const int soldiers = static_cast<int>(state.range(0));
  auto engine = CrowdScene(soldiers);
  RawMatrices raw(soldiers);
  MeasureFrames(state, *engine, raw, true, [] {});
}
BENCHMARK(BM_FrameCpu)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// The game's own frame: Level30 started from the menu, its crowd raised to about 200 soldiers and
// steered by the bot; from 12 s of game time, each measured frame follows one untimed step.
void BM_LevelFrameCpu(benchmark::State& state) {
  eng::Engine engine(bench::GameSessionConfig(std::filesystem::temp_directory_path() / "crowdrun-draw-bench", kScreen));
  engine.SetCompliance(std::make_unique<eng::RecordingComplianceService>());
  engine.Prefs().SetInts({{"LastLevel", 29}});
  engine.LoadSceneInPlace(0);
  app::DriveScript script;
  for (const std::string& problem : {app::ParseTap("8=UI/UICanvas/MainPanel/Start", script),
                                     app::ParseCall("10=Level30/Player/Soldiers:InstantiateSoldiers=190", script)})
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
  app::Driver driver(engine, script);
  app::Autoplay bot(engine, app::AutoplayMode::Best, false);
  constexpr float kStep = 1.0f / 60;
  auto step = [&] {
    engine.Step(kStep);
    driver.Run();
    bot.Run();
  };
  std::optional<eng::Vec2> agree;
  for (int frame = 1; engine.Time() < 12; ++frame) {
    if (frame == 30 && (agree = app::FindControl(engine, "OnClickAgree"))) engine.Pointer().PushDown(*agree);
    if (frame == 31 && agree) engine.Pointer().PushUp(*agree);
    step();
  }
  RawMatrices raw(200);
  MeasureFrames(state, engine, raw, false, step);
}
BENCHMARK(BM_LevelFrameCpu)->Iterations(300)->Unit(benchmark::kMillisecond);

// The whole frame offscreen, GPU included (llvmpipe here), for reference.
void BM_FrameOffscreen(benchmark::State& state) {
  auto engine = CrowdScene(static_cast<int>(state.range(0)));
  std::string error;
  auto renderer = eng::Renderer::Offscreen(540, 960, eng::RenderAssets::ForData(CROWDRUN_DATA_DIR), error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  eng::DrawList list;
  for (auto _ : state) {
    eng::BuildFrame(*engine, kScreen, list);
    renderer->Draw(list);
    renderer->Finish();
  }
}
BENCHMARK(BM_FrameOffscreen)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
