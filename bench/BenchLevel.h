// What the benchmarks set up the same way: an engine for a whole game session (the game's data,
// every module, its types, a fresh save folder), and a running crowd built in code on a flat track
// (the managers, a kinematic crowd root with its box and animator, `soldiers` slots 20 to a row
// half a unit apart, the soldiers made and the level started, two seconds run).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/GameTypes.h"
#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
#include "game/core/LevelManager.h"
#include "game/core/Managers.h"
#include "game/crowd/PlayerMovement.h"
#include "game/crowd/PlayerSoldier.h"
#include "platform/EngineModules.h"
#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/Asset.h"
#include "platform/physics/Bodies.h"

namespace bench {

inline constexpr float kFrame = 1.0f / 60;

// A game session's engine saving into `saves` (emptied first), seeded with 1.
inline eng::EngineConfig GameSessionConfig(const std::filesystem::path& saves, eng::Vec2 screen) {
  std::filesystem::remove_all(saves);
  std::filesystem::create_directories(saves);
  eng::EngineConfig config;
  config.dataDir = CROWDRUN_DATA_DIR;
  config.saveDir = saves;
  config.seed = 1;
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = game::RegisterGameTypes;
  config.screenSize = screen;
  return config;
}

inline eng::Vec3 SlotOffset(int i) { return {(i % 20) * 0.5f - 5, 0, -(i / 20) * 0.5f}; }

struct CrowdLevel {
  std::unique_ptr<eng::Engine> engine;
  game::GameManager* game = nullptr;
  eng::Entity* root = nullptr;
  game::PlayerSoldier* crowd = nullptr;
};

// `scenery` adds what the benchmark runs the crowd through, before the crowd is made.
inline CrowdLevel MakeCrowdLevel(int soldiers, const std::function<void(eng::Engine&)>& scenery = {}) {
  eng::EngineConfig config;
  config.dataDir = CROWDRUN_DATA_DIR;
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = game::RegisterGameTypes;
  CrowdLevel level;
  level.engine = std::make_unique<eng::Engine>(config);
  eng::Engine& engine = *level.engine;
  eng::Entity* managers = engine.CreateEntity("Managers");
  engine.KeepAcrossLoads(managers);
  managers->AddComponent<game::Managers>();
  level.game = engine.CreateEntity("GameManager", managers)->AddComponent<game::GameManager>();
  engine.CreateEntity("InputManager", managers)->AddComponent<game::InputManager>();
  auto* levels = engine.CreateEntity("LevelManager", managers)->AddComponent<game::LevelManager>();
  if (scenery) scenery(engine);
  std::string error;
  level.root = engine.CreateEntity("Player");
  level.root->SetActiveSelf(false);
  auto* movement = level.root->AddComponent<game::PlayerMovement>();
  movement->clampXLeftMin = -3;
  movement->clampXLeftMax = 3;
  auto* body = level.root->AddComponent<eng::RigidBody>();
  body->SetKinematic(true);
  body->SetUseGravity(false);
  level.root->AddComponent<eng::BoxCollider>()->SetSize({1.2f, 1, 1.2f});
  level.root->AddComponent<eng::Animator>()->controller =
      engine.Assets().Load<eng::AnimatorController>("CrowdRootAnimator", error);
  level.crowd = engine.CreateEntity("Soldiers", level.root)->AddComponent<game::PlayerSoldier>();
  level.crowd->soldier = engine.Assets().Load<eng::Template>("Soldier", error);
  eng::Entity* formation = engine.CreateEntity("Formation", level.root);
  for (int i = 0; i < soldiers; ++i) {
    eng::Entity* slot = engine.CreateEntity("Slot" + std::to_string(i), formation);
    slot->GetTransform().SetLocalPosition(SlotOffset(i));
    level.crowd->allGrids.emplace_back(slot->AddComponent<game::GridItem>());
  }
  level.root->SetActiveSelf(true);
  level.crowd->InstantiateSoldiers(soldiers);
  levels->StartLevel();
  for (int i = 0; i < 120; ++i) engine.Step(kFrame);
  return level;
}

}  // namespace bench
