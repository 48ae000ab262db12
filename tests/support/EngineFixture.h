// Test support: a fresh engine per test, a throwaway data folder to write scene, template and
// asset files into, fixed-step frame helpers and a capture of every log line.
//
// Starting from a clean slate: constructing an eng::Engine runs every reset registered with
// eng::AddClassStateReset (the game's global events lose their listeners) and every object of the
// previous engine is gone, so singleton caches read empty. A test needs nothing more than its own
// fixture object.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"
#include "support/SuiteTypes.h"

namespace testing_support {

inline constexpr float kFrame = 1.0f / 60.0f;

// A data folder under the system temp folder, removed when the test ends.
class TempData {
 public:
  TempData() {
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("crowdrun-test-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(counter++) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~TempData() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& Dir() const { return dir_; }
  void Write(const std::string& relative, const std::string& text) const {
    const auto file = dir_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  // Writes a build list naming scenes/<name>.json for each name, in order.
  void WriteBuildList(const std::vector<std::string>& names) const {
    std::string text = "{\"scenes\": [";
    for (size_t i = 0; i < names.size(); ++i)
      text += (i ? "," : "") + std::string("{\"name\": \"") + names[i] + "\", \"path\": \"scenes/" + names[i] + ".json\"}";
    Write("build_list.json", text + "]}");
  }
  void WriteScene(const std::string& name, const std::string& json) const { Write("scenes/" + name + ".json", json); }

 private:
  std::filesystem::path dir_;
};

// Makes an engine over a data folder with every module and the test binary's types (SuiteTypes.h).
inline std::unique_ptr<eng::Engine> MakeEngine(const std::filesystem::path& dataDir,
                                               const std::filesystem::path& saveDir = {}) {
  eng::EngineConfig config;
  config.dataDir = dataDir;
  config.saveDir = saveDir;
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = RegisterSuiteTypes;
  return std::make_unique<eng::Engine>(config);
}

// Steps `n` fixed frames.
inline void StepFrames(eng::Engine& engine, int n) {
  for (int i = 0; i < n; ++i) engine.Step(kFrame);
}
// How many fixed frames make `seconds` of simulated time.
inline int FramesIn(double seconds) { return static_cast<int>(seconds / kFrame + 0.5); }
// An entity of a loaded scene by absolute path (the first loaded scene that has one).
inline eng::Entity* FindLoaded(const eng::Engine& engine, std::string_view path) {
  for (int i = 0; i < engine.LoadedSceneCount(); ++i)
    if (eng::Entity* e = engine.LoadedSceneAt(i)->Find(path)) return e;
  return nullptr;
}

// The names of the loaded scenes in load order.
inline std::vector<std::string> LoadedSceneNames(const eng::Engine& engine) {
  std::vector<std::string> names;
  for (int i = 0; i < engine.LoadedSceneCount(); ++i) names.push_back(engine.LoadedSceneAt(i)->Name());
  return names;
}

// Fixture: `data` to write files into, then `Start()` to make the engine over it.
class EngineTest : public ::testing::Test {
 protected:
  // A folder without a build list gets an empty one, so tests that load no scene log nothing.
  eng::Engine& Start() {
    if (!std::filesystem::exists(data.Dir() / "build_list.json")) data.Write("build_list.json", "{\"scenes\": []}");
    engine = MakeEngine(data.Dir());
    return *engine;
  }
  void Frames(int n) { StepFrames(*engine, n); }
  // Steps fixed frames until `seconds` of simulated time have passed.
  void Seconds(double seconds) { Frames(FramesIn(seconds)); }
  eng::Entity* Find(std::string_view path) const { return FindLoaded(*engine, path); }

  TempData data;
  eng::LogCapture log;
  std::unique_ptr<eng::Engine> engine;
};

// Path of the game's real data folder in the source tree.
inline std::filesystem::path GameDataDir() { return std::filesystem::path(CROWDRUN_SOURCE_DIR) / "data"; }

}  // namespace testing_support
