// The window loop: window events become pointer input (or go to an open compliance overlay), the
// engine steps by the real frame time (clamped, so a stall does not jump the game ahead), scripted
// actions of the command line run at their game times, and each frame is drawn and shown, paced
// to the engine's target frame rate (60 when none is set).
#include "app/WindowRunner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <thread>

#include "app/Autoplay.h"
#include "app/Driving.h"
#include "app/LevelWatch.h"
#include "app/Screenshot.h"
#include "app/Trace.h"
#include "game/GameTypes.h"
#include "game/core/ConstantData.h"
#include "platform/audio/Audio.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/data/DataFile.h"
#include "platform/render/ComplianceOverlay.h"
#include "platform/render/DrawList.h"
#include "platform/render/Window.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/Log.h"

namespace app {

namespace {

constexpr eng::Vec2 kWindowSize{540, 960};
constexpr float kLongestFrame = 0.1f;  // seconds of game time one frame may advance at most

// The overlay's texts come from data/texts/compliance.json (the privacy text is the game's
// agreement text). A file that cannot be read, or an entry that is not a string, gives one error
// line naming the file and the entry, and the overlay keeps its own text for that entry.
eng::OverlayTexts Texts(const std::filesystem::path& dataDir) {
  eng::OverlayTexts texts;
  texts.privacy = game::ConstantData::AgreeString;
  const std::filesystem::path file = dataDir / "texts" / "compliance.json";
  const std::string label = file.generic_string();
  eng::ParsedFile parsed = eng::ReadJsonFileInside(dataDir, file, label);
  if (!parsed.error.empty()) {
    eng::Log::Error(parsed.error);
    return texts;
  }
  if (!parsed.doc.is_object()) {
    eng::Log::Error(label + ": must be an object of texts");
    return texts;
  }
  const std::pair<const char*, std::string*> entries[] = {{"privacyTitle", &texts.privacyTitle},
                                                           {"serviceTitle", &texts.serviceTitle},
                                                           {"service", &texts.service},
                                                           {"close", &texts.close}};
  for (const auto& [key, target] : entries) {
    const auto it = parsed.doc.find(key);
    if (it == parsed.doc.end()) continue;
    if (!it->is_string()) {
      eng::Log::Error(label + ": /" + key + ": must be a string");
      continue;
    }
    *target = it->get<std::string>();
  }
  return texts;
}

}  // namespace

int RunWindow(const HeadlessOptions& given, bool timed) {
  using Clock = std::chrono::steady_clock;
  const HeadlessOptions options = ReplayedOptions(given);
  const Replay* replay = options.replay ? &*options.replay : nullptr;
  // Real time: the frame never waits for a scene file (a replay does; see RunConfig).
  eng::Engine engine(RunConfig(options, kWindowSize, eng::SceneReadMode::Poll));
  Trace trace(engine, stdout);
  auto service = std::make_unique<eng::OverlayComplianceService>(Texts(options.dataDir));
  eng::OverlayComplianceService& overlay = *service;
  StartRun(engine, options, std::move(service), trace);

  eng::RenderAssets assets;
  assets.imageDir = options.dataDir / "images";
  std::string error;
  std::unique_ptr<eng::Window> window = eng::Window::Open("crowdrun", kWindowSize, assets, error);
  if (!window) {
    eng::Log::Error(error);
    return 1;
  }
  if (!replay) engine.SetScreenSize(window->Size());
  eng::Log::Info("drawing through " + window->GetRenderer().Description() + ", " +
                 std::to_string(window->GetRenderer().Samples()) + " samples per pixel");
  // Every session in the window keeps its replay (--record FILE, or the save folder's last one), so
  // that a bug report can carry it.
  std::optional<Replay> recording;
  const std::filesystem::path recordFile =
      !options.recordFile.empty() ? options.recordFile
                                  : (options.saveDir.empty() ? std::filesystem::path() : options.saveDir / kLastSessionReplay);
  if (!replay && !recordFile.empty()) recording = NewRecording(options, engine.ScreenSize());
  // Sound through the mixer; with no output at all the game runs on, silent, on simulated voices.
  if (auto mixer = eng::MixerAudioBackend::Open(options.dataDir, error)) {
    eng::Log::Info("audio: playing through the " + mixer->DriverName() + " driver");
    engine.GetModule<eng::AudioModule>().SetBackend(std::move(mixer));
  } else {
    eng::Log::Error(error);
  }
  if (recording) recording->prefs.assign(engine.Prefs().Values().begin(), engine.Prefs().Values().end());
  engine.LoadSceneInPlace(0);
  Driver driver(engine, options.script);  // scripted taps, calls and snapshots, by game time
  driver.Run();
  std::optional<Autoplay> autoplay;  // the bot, when asked for, steers with the same pointer
  if (options.autoplay) autoplay.emplace(engine, *options.autoplay, options.script.taps.empty());
  if (autoplay) autoplay->SetMistakeRow(options.autoplayMistake);

  std::optional<LevelWatch> watch;  // --watch: the level reloads when its files change
  if (options.watch) watch.emplace(engine, options.dataDir);
  size_t nextEvent = 0;  // of the replay
  std::unique_ptr<eng::Renderer> shotRenderer;  // --screenshot pictures, drawn offscreen as headless ones are
  eng::DrawList list;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  bool running = true;
  while (running) {
    eng::WindowEvent e;
    while (window->PollEvent(e)) {
      const eng::Vec2 screen = engine.ScreenSize();
      switch (e.kind) {
        case eng::WindowEvent::Kind::Close:
          running = false;
          break;
        case eng::WindowEvent::Kind::Escape:  // closes an open page first, then the game
          if (overlay.IsOpen()) overlay.Close();
          else running = false;
          break;
        case eng::WindowEvent::Kind::PointerDown:
          if (!replay && !overlay.PointerDown(e.position, screen)) engine.Pointer().PushDown(e.position);
          break;
        case eng::WindowEvent::Kind::PointerMove:
          if (!replay && !overlay.PointerMove()) engine.Pointer().PushMove(e.position);
          break;
        case eng::WindowEvent::Kind::PointerUp:
          if (!replay && !overlay.PointerUp(e.position, screen)) engine.Pointer().PushUp(e.position);
          break;
        case eng::WindowEvent::Kind::Resized:
          if (!replay) engine.SetScreenSize(e.position);
          break;
      }
    }
    const Clock::time_point now = Clock::now();
    float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, kLongestFrame);
    last = now;
    if (replay) {
      const uint64_t frame = engine.FrameCount() + 1;
      for (; nextEvent < replay->events.size() && replay->events[nextEvent].frame == frame; ++nextEvent)
        PushEvent(engine, replay->events[nextEvent]);
      dt = replay->FrameTime(frame);
    }
    engine.Step(dt);
    if (recording) RecordFrame(*recording, engine, dt, true);
    if (replay && engine.FrameCount() >= replay->frames) running = false;
    driver.Run();
    if (autoplay) autoplay->Run();
    if (watch) watch->Poll();
    for (const ScreenshotRequest& shot : options.screenshots) {
      std::string error;
      if (engine.Time() >= shot.time && engine.Time() - engine.DeltaTime() < shot.time && !SaveScreenshot(engine, shotRenderer, shot.file, error))
        eng::Log::Error("--screenshot: " + error);
    }
    if (!replay && timed && std::chrono::duration<double>(Clock::now() - start).count() >= options.seconds) running = false;

    eng::BuildFrame(engine, engine.ScreenSize(), list);
    overlay.AppendDraw(list, engine.ScreenSize());
    if (watch) watch->AppendDraw(list, engine.ScreenSize().x);
    window->Present(list);

    const int fps = engine.TargetFrameRate() > 0 ? engine.TargetFrameRate() : 60;
    std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps)));
  }
  engine.Quit();
  if (recording) {
    if (auto error = eng::WriteFileAtomically(recordFile, ReplayText(*recording))) eng::Log::Error("replay: " + *error);
    else eng::Log::Info("replay of this session: " + recordFile.generic_string());
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  eng::Log::Info("window closed after " + std::to_string(engine.FrameCount()) + " frames in " +
                 std::to_string(elapsed) + " s");
  trace.Detach();
  return driver.Failed() ? 1 : 0;
}

}  // namespace app
