// The browser's entry point. The page (web/index.html) passes its URL parameters as the command
// line and mounts the data package at /data and the browser's storage at /save; the browser then
// calls one frame per animation callback, in which the game takes the finger's events and steps
// fixed 1/60 s frames for the real time that has passed, then draws once. Two read-only probes let
// a test find a control on the screen and an entity in the world, as a player would see them.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Driving.h"
#include "app/WindowRunner.h"
#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/services/AtomicFile.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr double kLongestFrame = 0.1;  // seconds of real time one callback may catch up at most

struct Page {
  std::unique_ptr<app::WindowSession> session;
  double last = 0;  // seconds, of the previous callback
  double owed = 0;  // real time not yet stepped
};
Page page;

double Now() { return emscripten_get_now() / 1000.0; }

void Frame() {
  const double now = Now();
  page.owed += std::clamp(now - page.last, 0.0, kLongestFrame);
  page.last = now;
  app::WindowSession& session = *page.session;
  session.TakeEvents();
  for (; page.owed >= kStep && session.Running(); page.owed -= kStep) session.Step(static_cast<float>(kStep));
  session.Draw();
  if (!session.Running()) {
    emscripten_cancel_main_loop();
    const int code = session.Finish();
    EM_ASM({ if (Module.crowdrunEnded) Module.crowdrunEnded($0); }, code);
  }
}

// Tells the page that the game cannot run, with the one line saying why.
int Fail(const std::string& line) {
  std::cerr << line << "\n";
  EM_ASM({ if (Module.crowdrunFailed) Module.crowdrunFailed(UTF8ToString($0)); }, line.c_str());
  return 2;
}

bool Given(const std::vector<std::string>& args, const std::string& option) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a == option || a.rfind(option + "=", 0) == 0; });
}

std::string text;  // what the probes return, kept until the next call

}  // namespace

extern "C" {

// "x y": the screen centre, in drawing-area pixels, of the first interactable control bound to
// `operation` (e.g. "OnClickAgree"); empty when none is on screen.
EMSCRIPTEN_KEEPALIVE const char* crowdrun_control(const char* operation) {
  text.clear();
  if (eng::Engine* engine = eng::Engine::CurrentOrNull())
    if (auto at = app::FindControl(*engine, operation)) text = std::to_string(at->x) + " " + std::to_string(at->y);
  return text.c_str();
}

// "x y z": the world position of the entity at "Scene/entity/path"; empty when there is none.
EMSCRIPTEN_KEEPALIVE const char* crowdrun_position(const char* path) {
  text.clear();
  if (eng::Engine* engine = eng::Engine::CurrentOrNull())
    if (eng::Entity* entity = app::FindByScenePath(*engine, path)) {
      const eng::Vec3 p = entity->GetTransform().Position();
      text = std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
    }
  return text.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  // The data package and the stored saves are where the page put them, unless the URL says otherwise.
  std::vector<std::string> args(argv, argv + argc);
  if (!Given(args, "--data")) args.insert(args.begin() + 1, {"--data", "/data"});
  if (!Given(args, "--save-dir")) args.insert(args.begin() + 1, {"--save-dir", "/save"});
  std::vector<const char*> pointers;
  for (const std::string& a : args) pointers.push_back(a.c_str());
  app::CommandLine line = app::ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
  if (!line.options) {
    if (line.exitCode == 0) {
      std::cout << line.output;
      return 0;
    }
    return Fail(line.output.substr(0, line.output.find_last_not_of('\n') + 1) + " (from the page's URL parameters)");
  }
  if (line.headless || line.checkData || !line.replayFile.empty())
    return Fail("crowdrun: --headless, --check-data and --replay are for the command line; the page always plays in the page");
  if (const std::string problem = app::PrepareFolders(*line.options); !problem.empty()) return Fail("crowdrun: " + problem);
  // Each save is copied to the browser's storage as soon as it is complete.
  eng::SetSaveListener([](const std::filesystem::path&) { EM_ASM({ if (Module.crowdrunSaved) Module.crowdrunSaved(); }); });

  page.session = std::make_unique<app::WindowSession>(*line.options, line.secondsGiven);
  if (!page.session->Open()) return Fail("crowdrun: the page could not draw (WebGL 2 is needed)");
  page.last = Now();
  EM_ASM({ if (Module.crowdrunStarted) Module.crowdrunStarted(); });
  emscripten_set_main_loop(Frame, 0, false);
  return 0;
}
