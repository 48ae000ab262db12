// The window loop: window events become pointer input (or go to an open compliance overlay), the
// engine steps by the real frame time (clamped, so a stall does not jump the game ahead), scripted
// actions of the command line run at their game times, and each frame's draw list is handed to
// the window (which draws it beside the next frame's step), paced to the engine's target frame
// rate (60 when none is set).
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
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"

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

struct WindowSession::State {
  using Clock = std::chrono::steady_clock;
  explicit State(const HeadlessOptions& given, bool timed)
      : options(ReplayedOptions(given)),
        timed(timed),
        replay(options.replay ? &*options.replay : nullptr),
        // Real time: the frame never waits for a scene file (a replay does; see RunConfig).
        engine(RunConfig(options, kWindowSize, eng::SceneReadMode::Poll)),
        trace(engine, stdout) {}

  const HeadlessOptions options;
  const bool timed;
  const Replay* replay;
  eng::Engine engine;
  Trace trace;
  eng::OverlayComplianceService* overlay = nullptr;
  std::unique_ptr<eng::Window> window;
  std::optional<Replay> recording;
  std::filesystem::path recordFile;
  std::optional<Driver> driver;      // scripted taps, calls and snapshots, by game time
  std::optional<Autoplay> autoplay;  // the bot, when asked for, steers with the same pointer
  std::optional<LevelWatch> watch;   // --watch: the level reloads when its files change
  size_t nextEvent = 0;              // of the replay
  std::unique_ptr<eng::Renderer> shotRenderer;  // --screenshot pictures, drawn offscreen as headless ones are
  eng::DrawList list;
  Clock::time_point start;
  bool running = true;
};

WindowSession::WindowSession(const HeadlessOptions& given, bool timed) : s_(std::make_unique<State>(given, timed)) {}
WindowSession::~WindowSession() = default;

bool WindowSession::Open() {
  State& s = *s_;
  const HeadlessOptions& options = s.options;
  eng::Engine& engine = s.engine;
  auto service = std::make_unique<eng::OverlayComplianceService>(Texts(options.dataDir));
  s.overlay = service.get();
  StartRun(engine, options, std::move(service), s.trace);

  std::string error;
  s.window = eng::Window::Open("crowdrun", kWindowSize, eng::RenderAssets::ForData(options.dataDir), error);
  if (!s.window) {
    eng::Log::Error(error);
    s.running = false;
    return false;
  }
  if (!s.replay) engine.SetScreenSize(s.window->Size());
  eng::Log::Info("drawing through " + s.window->Description() + ", " +
                 std::to_string(s.window->Samples()) + " samples per pixel");
  // Every session in the window keeps its replay (--record FILE, or the save folder's last one), so
  // that a bug report can carry it.
  s.recordFile = !options.recordFile.empty() ? options.recordFile
                                             : (options.saveDir.empty() ? std::filesystem::path() : options.saveDir / kLastSessionReplay);
  if (!s.replay && !s.recordFile.empty()) s.recording = NewRecording(options, engine.ScreenSize());
  // Sound through the mixer; with no output at all the game runs on, silent, on simulated voices.
  if (auto mixer = eng::MixerAudioBackend::Open(options.dataDir, error)) {
    eng::Log::Info("audio: playing through the " + mixer->DriverName() + " driver");
    engine.GetModule<eng::AudioModule>().SetBackend(std::move(mixer));
  } else {
    eng::Log::Error(error);
  }
  // Vibration where the device has it (a rumble device, the page's vibration); none otherwise.
  engine.SetHaptics(eng::OpenDeviceHaptics());
  eng::Log::Info(engine.Vibration().Available() ? "vibration: available" : "vibration: none on this device");
  if (s.recording) s.recording->prefs.assign(engine.Prefs().Values().begin(), engine.Prefs().Values().end());
  engine.LoadSceneInPlace(0);
  s.driver.emplace(engine, options.script);
  s.driver->Run();
  if (options.autoplay) s.autoplay.emplace(engine, *options.autoplay, options.script.taps.empty());
  if (s.autoplay) s.autoplay->SetMistakeRow(options.autoplayMistake);
  if (options.watch) s.watch.emplace(engine, options.dataDir);
  s.start = State::Clock::now();
  return true;
}

bool WindowSession::Running() const { return s_->running; }

void WindowSession::TakeEvents() {
  State& s = *s_;
  eng::Engine& engine = s.engine;
  eng::OverlayComplianceService& overlay = *s.overlay;
  eng::WindowEvent e;
  while (s.window->PollEvent(e)) {
    const eng::Vec2 screen = engine.ScreenSize();
    switch (e.kind) {
      case eng::WindowEvent::Kind::Close:
        s.running = false;
        break;
      case eng::WindowEvent::Kind::Escape:  // closes an open page first, then the game
        if (overlay.IsOpen()) overlay.Close();
        else s.running = false;
        break;
      case eng::WindowEvent::Kind::PointerDown:
        if (!s.replay && !overlay.PointerDown(e.position, screen)) engine.Pointer().PushDown(e.position);
        break;
      case eng::WindowEvent::Kind::PointerMove:
        if (!s.replay && !overlay.PointerMove()) engine.Pointer().PushMove(e.position);
        break;
      case eng::WindowEvent::Kind::PointerUp:
        if (!s.replay && !overlay.PointerUp(e.position, screen)) engine.Pointer().PushUp(e.position);
        break;
      case eng::WindowEvent::Kind::Resized:
        if (!s.replay) engine.SetScreenSize(e.position);
        break;
    }
  }
}

void WindowSession::Step(float dt) {
  State& s = *s_;
  eng::Engine& engine = s.engine;
  if (s.replay) {
    const uint64_t frame = engine.FrameCount() + 1;
    for (; s.nextEvent < s.replay->events.size() && s.replay->events[s.nextEvent].frame == frame; ++s.nextEvent)
      PushEvent(engine, s.replay->events[s.nextEvent]);
    dt = s.replay->FrameTime(frame);
  }
  engine.Step(dt);
  if (s.recording) RecordFrame(*s.recording, engine, dt, true);
  if (s.replay && engine.FrameCount() >= s.replay->frames) s.running = false;
  s.driver->Run();
  if (s.autoplay) s.autoplay->Run();
  if (s.watch) s.watch->Poll();
  for (const ScreenshotRequest& shot : s.options.screenshots) {
    std::string error;
    if (engine.Time() >= shot.time && engine.Time() - engine.DeltaTime() < shot.time && !SaveScreenshot(engine, s.shotRenderer, shot.file, error))
      eng::Log::Error("--screenshot: " + error);
  }
  if (!s.replay && s.timed && std::chrono::duration<double>(State::Clock::now() - s.start).count() >= s.options.seconds)
    s.running = false;
}

void WindowSession::Draw() {
  State& s = *s_;
  eng::BuildFrame(s.engine, s.engine.ScreenSize(), s.list);
  s.overlay->AppendDraw(s.list, s.engine.ScreenSize());
  if (s.watch) s.watch->AppendDraw(s.list, s.engine.ScreenSize().x);
  s.window->Present(s.list);
}

int WindowSession::TargetFrameRate() const {
  return s_->engine.TargetFrameRate() > 0 ? s_->engine.TargetFrameRate() : 60;
}

int WindowSession::Finish() {
  State& s = *s_;
  eng::Engine& engine = s.engine;
  engine.Quit();
  if (s.recording) {
    if (auto error = eng::WriteFileAtomically(s.recordFile, ReplayText(*s.recording))) eng::Log::Error("replay: " + *error);
    else eng::Log::Info("replay of this session: " + s.recordFile.generic_string());
  }
  const double elapsed = std::chrono::duration<double>(State::Clock::now() - s.start).count();
  eng::Log::Info("window closed after " + std::to_string(engine.FrameCount()) + " frames in " +
                 std::to_string(elapsed) + " s");
  s.trace.Detach();
  return s.driver->Failed() ? 1 : 0;
}

int RunWindow(const HeadlessOptions& given, bool timed) {
  using Clock = std::chrono::steady_clock;
  WindowSession session(given, timed);
  if (!session.Open()) return 1;
  Clock::time_point last = Clock::now();
  while (session.Running()) {
    session.TakeEvents();
    const Clock::time_point now = Clock::now();
    const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, kLongestFrame);
    last = now;
    session.Step(dt);
    session.Draw();
    std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / session.TargetFrameRate())));
  }
  return session.Finish();
}

}  // namespace app
