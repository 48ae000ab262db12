// Test support for the game core: the managers made in code, an event recorder over the
// diagnostics channel's event reports, and a level-list data folder with small level scenes.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
#include "game/core/LevelManager.h"
#include "game/core/Managers.h"
#include "game/core/SceneController.h"
#include "support/DiagnosticsRecorder.h"
#include "support/EngineFixture.h"

namespace testing_support {

// Records every event raised while it lives: debug name, arguments and engine time.
class EventRecorder {
 public:
  struct Raised {
    std::string name;
    nlohmann::ordered_json args;
    double time;
  };
  EventRecorder() {
    id_ = eng::Diagnostics::AddListener([this](std::span<const eng::DiagnosticField> fields) {
      if (fields.empty() || fields[0].name != "event") return;
      eng::Engine* engine = eng::Engine::CurrentOrNull();
      const nlohmann::ordered_json report = eng::DiagnosticJson(fields);
      const nlohmann::ordered_json shown = report.contains("args") ? report["args"] : nlohmann::ordered_json();  // null when no argument shows
      raised.push_back({report["event"].get<std::string>(), shown, engine ? engine->Time() : 0});
    });
  }
  ~EventRecorder() { eng::Diagnostics::RemoveListener(id_); }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& r : raised) out.push_back(r.name);
    return out;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (auto& r : raised) n += r.name == name;
    return n;
  }
  const Raised* First(const std::string& name) const {
    for (auto& r : raised)
      if (r.name == name) return &r;
    return nullptr;
  }
  std::vector<Raised> raised;

 private:
  int id_ = 0;
};

struct CoreManagers {
  game::GameManager* game = nullptr;
  game::InputManager* input = nullptr;
  game::LevelManager* levels = nullptr;
  game::SceneController* scenes = nullptr;
};

// The managers on one root entity kept across loads, as the boot scene holds them. The manager
// root is added first (so the guarded managers find it) unless withRoot is false.
inline CoreManagers MakeCoreManagers(eng::Engine& engine, bool withRoot = true) {
  eng::Entity* root = engine.CreateEntity("Managers");
  engine.KeepAcrossLoads(root);
  if (withRoot) root->AddComponent<game::Managers>();
  CoreManagers m;
  m.scenes = engine.CreateEntity("SceneController", root)->AddComponent<game::SceneController>();
  m.game = engine.CreateEntity("GameManager", root)->AddComponent<game::GameManager>();
  m.input = engine.CreateEntity("InputManager", root)->AddComponent<game::InputManager>();
  m.levels = engine.CreateEntity("LevelManager", root)->AddComponent<game::LevelManager>();
  return m;
}

// Writes a build list of `names` (each scene an entity named after it, with a child "Marker") and a
// level list asset "Levels" naming `levels` in order.
inline void WriteLevelData(const TempData& data, const std::vector<std::string>& names,
                           const std::vector<std::string>& levels) {
  data.WriteBuildList(names);
  for (const auto& n : names)
    data.WriteScene(n, "{\"entities\": [{\"name\": \"" + n + "\", \"children\": [{\"name\": \"Marker\"}]}]}");
  std::string list;
  for (size_t i = 0; i < levels.size(); ++i)
    list += (i ? "," : "") + std::string("{\"LoadLevelID\": \"") + levels[i] + "\"}";
  data.Write("assets/Levels.json", "{\"type\": \"LevelData\", \"Levels\": [" + list + "]}");
}

}  // namespace testing_support
