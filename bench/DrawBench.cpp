// Drawing benchmarks: building the draw list of a level-like scene (a track and a crowd of
// capsules seen from a main camera) and painting it with the software renderer at 540 x 960.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/GameTypes.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Painter.h"

namespace {

constexpr eng::Vec2 kScreen{540, 960};

std::unique_ptr<eng::Engine> CrowdScene(int soldiers) {
  eng::EngineConfig config;
  config.dataDir.clear();  // no scenes to load
  config.registerTypes = game::RegisterGameTypes;
  config.screenSize = kScreen;
  auto engine = std::make_unique<eng::Engine>(config);
  eng::Entity* cam = engine->CreateEntity("Camera");
  cam->GetTransform().SetPosition({0, 9, -6});
  cam->GetTransform().SetRotation(eng::Quat::FromEuler({26, 0, 0}));
  cam->AddComponent<eng::Camera>()->main = true;
  eng::Entity* track = engine->CreateEntity("Track");
  track->GetTransform().SetPosition({0, 0, 100});
  track->GetTransform().SetLocalScale({10, 0.2f, 200});
  track->AddComponent<eng::MeshRenderer>()->drawOrder = -1;
  for (int i = 0; i < soldiers; ++i) {
    eng::Entity* s = engine->CreateEntity("Soldier" + std::to_string(i));
    s->GetTransform().SetPosition({static_cast<float>(i % 10) * 0.6f - 2.7f, 0.6f, 4 + static_cast<float>(i / 10) * 0.6f});
    s->GetTransform().SetLocalScale({0.4f, 0.4f, 0.4f});
    auto* r = s->AddComponent<eng::MeshRenderer>();
    r->mesh = eng::Primitive::Capsule;
    r->color = {0.2f, 0.5f, 1, 1};
  }
  engine->Step(1.0f / 60);
  return engine;
}

void BM_BuildSceneDraw(benchmark::State& state) {
  auto engine = CrowdScene(static_cast<int>(state.range(0)));
  eng::DrawList list;
  for (auto _ : state) {
    eng::BuildFrame(*engine, kScreen, list);
    benchmark::DoNotOptimize(list.triangles.data());
  }
  state.counters["triangles"] = static_cast<double>(list.triangles.size() / 3);
}
BENCHMARK(BM_BuildSceneDraw)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_PaintOffscreen(benchmark::State& state) {
  auto engine = CrowdScene(static_cast<int>(state.range(0)));
  eng::DrawList list;
  eng::BuildFrame(*engine, kScreen, list);
  std::string error;
  auto painter = eng::Painter::Offscreen(540, 960, {}, error);
  if (!painter) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) painter->Draw(list);
}
BENCHMARK(BM_PaintOffscreen)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
