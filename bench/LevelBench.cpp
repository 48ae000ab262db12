// A whole level played by the autoplay bot with no window, as fast as it runs: the bot agrees,
// starts Level1 and steers it to the stage's end. Counters: simulated seconds per wall-clock
// second and per second of the process's CPU time (every thread: scene loading and navigation
// mesh builds run beside the frames) over the whole session, from the first frame to the stage's
// end, and the slowest single frame in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "app/Autoplay.h"
#include "bench/BenchLevel.h"
#include "game/GameTypes.h"
#include "game/core/GameManager.h"
#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/services/ComplianceService.h"

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr double kLongestSession = 60;  // simulated seconds; Level1 ends well before

void BM_LevelPlayedByBot(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::filesystem::path saves = std::filesystem::temp_directory_path() / "crowdrun-level-bench";
  double simulated = 0, wall = 0, cpu = 0, slowest = 0;
  auto cpuNow = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  long sessions = 0, unfinished = 0;
  for (auto _ : state) {
    state.PauseTiming();
    eng::Engine engine(bench::GameSessionConfig(saves, {540, 960}));
    engine.SetCompliance(std::make_unique<eng::RecordingComplianceService>());
    engine.LoadSceneInPlace(0);
    app::Autoplay bot(engine, app::AutoplayMode::Win, true);
    state.ResumeTiming();
    bool ended = false;
    // The process's CPU clock is read once at each end of the session: a read costs about a
    // microsecond here, two a frame would add a few per cent to a frame of about 50.
    const double cpuStart = cpuNow();
    const Clock::time_point sessionStart = Clock::now();
    while (!ended && engine.Time() < kLongestSession) {
      const Clock::time_point start = Clock::now();
      engine.Step(kFrameTime);
      bot.Run();
      slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - start).count());
      const game::GameManager* manager = engine.Live<game::GameManager>().First();
      ended = manager && manager->IsStageCompleted();
    }
    cpu += cpuNow() - cpuStart;
    wall += std::chrono::duration<double>(Clock::now() - sessionStart).count();
    simulated += engine.Time();
    ++sessions;
    if (!ended) ++unfinished;
    state.PauseTiming();
    engine.Quit();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(saves);
  state.counters["sim_seconds_per_wall_second"] = wall > 0 ? simulated / wall : 0;
  state.counters["sim_seconds_per_cpu_second"] = cpu > 0 ? simulated / cpu : 0;
  state.counters["slowest_frame_ms"] = slowest * 1000;
  state.counters["simulated_seconds"] = sessions ? simulated / static_cast<double>(sessions) : 0;
  state.counters["unfinished_sessions"] = static_cast<double>(unfinished);
}
BENCHMARK(BM_LevelPlayedByBot)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
