// The headless runner: boots the consent scene, steps fixed frames, presses controls through the
// pointer as a finger would, runs the scripted actions between frames, and reports the final state
// as one JSON line.
#include "app/HeadlessRunner.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/Autoplay.h"
#include "app/Driving.h"
#include "app/Trace.h"
#include "game/GameTypes.h"
#include "game/core/GameManager.h"
#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "platform/ui/Canvas.h"

namespace app {

namespace {

// Plays one game session from start to end without a window, from the given options or a recorded
// replay. RunHeadless settles the options first, since the engine's configuration, the preferences
// and the script are all taken from them, then builds the engine and calls StartRun before the
// first scene loads. Each frame then pushes input, steps the engine, and lets the recorder,
// script, autoplay and screenshots work on the result.
constexpr float kFrameTime = 1.0f / 60.0f;

}  // namespace

// A matching control without a RectArea has no point to press, so the search goes on past it. The
// result is empty when nothing fits.
std::optional<eng::Vec2> FindControl(eng::Engine& engine, std::string_view operation) {
  for (eng::Control* control : engine.FindAllOfType<eng::Control>()) {
    if (!control->IsInteractable()) continue;
    for (const auto& binding : control->onPress)
      if (binding.operation == operation)
        if (auto* area = control->GetEntity().Get<eng::RectArea>()) return area->ScreenCenter(engine.ScreenSize());
  }
  return std::nullopt;
}

// Fills in what is known before the first frame; RecordFrame adds the frames, events and scene
// operations as the run goes.
Replay NewRecording(const HeadlessOptions& options, eng::Vec2 screen) {
  Replay replay;
  replay.seed = options.seed;
  replay.dataHash = DataHash(options.dataDir);
  replay.arguments = options.arguments;
  replay.prefs = options.prefs;
  replay.calls = options.callTexts;
  replay.screen = screen;
  return replay;
}

HeadlessOptions ReplayedOptions(const HeadlessOptions& given) {
  HeadlessOptions options = given;
  if (!given.replay) return options;
  const Replay& replay = *given.replay;
  options.seed = replay.seed;
  options.prefs = replay.prefs;
  // The recorded finger events already contain the presses these actions made, so leaving them on
  // would press twice. Snapshots and screenshots are kept.
  options.agree = false;
  options.autoplay.reset();
  options.script.taps.clear();
  options.script.holds.clear();
  options.script.drags.clear();
  options.script.calls.clear();
  options.callTexts = replay.calls;
  // Calls leave no finger events, so they are parsed again from their recorded text. One that does
  // not parse is logged and left out.
  for (const std::string& call : replay.calls)
    if (std::string err = ParseCall(call, options.script); !err.empty()) eng::Log::Error("--replay: --call '" + call + "': " + err);
  return options;
}

eng::EngineConfig RunConfig(const HeadlessOptions& options, eng::Vec2 screenSize, eng::SceneReadMode reads) {
  const Replay* replay = options.replay ? &*options.replay : nullptr;
  eng::EngineConfig config;
  config.dataDir = options.dataDir;
  config.saveDir = replay ? std::filesystem::path() : options.saveDir;  // a replay saves nothing
  config.seed = options.seed;
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = game::RegisterGameTypes;
  config.screenSize = replay ? replay->screen : screenSize;
  config.sceneReads = reads;
  // A replay completes its scene operations in the frames the recorded session did.
  if (replay) {
    config.sceneReads = eng::SceneReadMode::Wait;
    // The lambda holds a pointer into the caller's options, which must therefore outlive the
    // engine using this configuration. RunHeadless declares its options before the engine for that
    // order of destruction.
    config.sceneOpLimit = [replay](uint64_t frame) { return replay->SceneOpsBy(frame); };
  }
  return config;
}

void StartRun(eng::Engine& engine, const HeadlessOptions& options,
              std::unique_ptr<eng::RecordingComplianceService> service, Trace& trace) {
  // Taken before the move, because the service pointer must not be used afterwards while the trace
  // still needs the object.
  eng::RecordingComplianceService& recorder = *service;
  engine.SetCompliance(std::move(service));
  if (options.trace) trace.Attach(recorder);
  // Contacts are traced only if the trace itself is on.
  if (options.trace && options.traceContacts) trace.AttachContacts();
  engine.Prefs().SetInts(options.prefs);
}

int RunHeadless(const HeadlessOptions& given) {
  const HeadlessOptions options = ReplayedOptions(given);
  const Replay* replay = options.replay ? &*options.replay : nullptr;
  eng::Engine engine(RunConfig(options, {kHeadlessScreenWidth, kHeadlessScreenHeight}, eng::SceneReadMode::Wait));
  Trace trace(engine, stdout);
  StartRun(engine, options, std::make_unique<eng::RecordingComplianceService>(), trace);
  std::optional<Replay> recording;
  if (!options.recordFile.empty()) {
    recording = NewRecording(options, engine.ScreenSize());
    // Takes the values the engine holds after StartRun instead of just those on the command line,
    // because a replay runs without a save folder.
    recording->prefs.assign(engine.Prefs().Values().begin(), engine.Prefs().Values().end());
  }

  engine.LoadSceneInPlace(0);
  Driver driver(engine, options.script);
  // Runs the actions due at time 0, which need the scene loaded above to find their entities.
  driver.Run();
  std::optional<Autoplay> autoplay;
  if (options.autoplay) autoplay.emplace(engine, *options.autoplay, options.script.taps.empty());
  if (autoplay) autoplay->SetMistakeRow(options.autoplayMistake);
  // Rounded because 1/60 is not exact as a float: 10 s divided by it comes out just under 600, and
  // cutting off would lose a frame.
  const long frames = replay ? static_cast<long>(replay->frames) : std::lround(options.seconds / kFrameTime);
  size_t nextEvent = 0;  // of the replay
  // Half a second is frame 30, so the press goes in before frame 30 and the release before frame
  // 31.
  const long agreeFrame = std::lround(0.5 / kFrameTime);
  std::optional<eng::Vec2> agreeAt;
  bool failed = false;  // a picture that was asked for could not be written (or a snapshot, below)
  std::unique_ptr<eng::Renderer> renderer;  // made for the first picture, kept for the others
  bool stageEnded = false;  // with --until-stage-end: the run ends after the next frame
  for (long frame = 1; frame <= frames; ++frame) {
    if (options.agree && frame == agreeFrame) {
      agreeAt = FindControl(engine, "OnClickAgree");
      if (agreeAt) engine.Pointer().PushDown(*agreeAt);
      else eng::Log::Error("autoplay: no agree control on screen");
    }
    if (agreeAt && frame == agreeFrame + 1) engine.Pointer().PushUp(*agreeAt);
    // Sends the events recorded for this frame before it is stepped. Comparing for equality relies
    // on ParseReplay having checked that event frames ascend and start at 1 or later.
    if (replay)
      for (; nextEvent < replay->events.size() && replay->events[nextEvent].frame == static_cast<uint64_t>(frame); ++nextEvent)
        PushEvent(engine, replay->events[nextEvent]);
    const float dt = replay ? replay->FrameTime(static_cast<uint64_t>(frame)) : kFrameTime;
    engine.Step(dt);
    // Must follow the step, since it reads the frame count and the pointer events of the frame
    // just run. With false no frame times are stored, and FrameTime then answers 1/60 s.
    if (recording) RecordFrame(*recording, engine, dt, false);
    // Input pushed here or by autoplay reaches the next step.
    driver.Run();
    if (autoplay) autoplay->Run();
    for (const ScreenshotRequest& shot : options.screenshots) {
      std::string error;
      if (ScreenshotFrame(shot.time, kFrameTime) == frame && !SaveScreenshot(engine, renderer, shot.file, error)) {
        eng::Log::Error("--screenshot: " + error);
        failed = true;
      }
    }
    if (options.untilStageEnd) {
      // Tested before the flag is updated, which gives the one extra frame: a stage completed in
      // frame 500 ends the run after frame 501.
      if (stageEnded) break;
      for (const game::GameManager* manager : engine.Live<game::GameManager>()) stageEnded = stageEnded || manager->IsStageCompleted();
    }
  }
  engine.Quit();
  if (recording)
    if (auto error = eng::WriteFileAtomically(options.recordFile, ReplayText(*recording))) {
      eng::Log::Error("--record: " + *error);
      failed = true;
    }

  nlohmann::ordered_json result;
  nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
  for (int i = 0; i < engine.LoadedSceneCount(); ++i) scenes.push_back(engine.LoadedSceneAt(i)->Name());
  result["scenes"] = scenes;
  result["activeScene"] = engine.ActiveScene() ? engine.ActiveScene()->Name() : "";
  trace.Write({{"result", result}});
  trace.Detach();
  // Pictures, the recording and snapshots decide the exit code; a tap or call that found no target
  // does not.
  return failed || driver.Failed() ? 1 : 0;
}

}  // namespace app
