// Test support for the track: the crowd fixture with the track's pool effects added, and small
// builders for labelled encounters made in code.
#pragma once

#include <algorithm>
#include <string>

#include "platform/ui/Canvas.h"
#include "tests/game/crowd/CrowdTestSupport.h"

namespace track_test {

using eng::Vec3;

class TrackTest : public crowd_test::CrowdTest {
 protected:
  void SetUp() override {
    CrowdTest::SetUp();
    for (const char* id : {"BlueGateExplosion", "RedGateExplosion", "WallExplosion", "OrangeExplosionSplat"}) {
      data.Write(std::string("templates/") + id + ".json", std::string(R"({"entity": {"name": ")") + id + "\"}}");
      game::SourceObjects entry;
      entry.ID = id;
      entry.SourceTemplate = Load(id);
      entry.AllowGrow = true;
      pool->SourceObjects.push_back(entry);
    }
  }

  // Copies of a pool entry that are out (active), and where they stand.
  std::vector<Vec3> EffectsOut(const std::string& id) const {
    std::vector<Vec3> out;
    for (auto& entry : pool->SourceObjects)
      if (entry.ID == id)
        for (auto& c : entry.clones)
          if (c && c->ActiveInHierarchy()) out.push_back(c->GetTransform().Position());
    return out;
  }

  // An entity at `at` carrying T, with a child label when `labelled`.
  template <class T>
  T* MakeLabelled(const std::string& name, Vec3 at, bool labelled = true) {
    eng::Entity* e = engine->CreateEntity(name);
    e->GetTransform().SetPosition(at);
    if (labelled) engine->CreateEntity("Label", e)->AddComponent<eng::Label>()->text = "template";
    return e->AddComponent<T>();
  }

  // Starts the game and the level, so that a stage can be completed.
  void StartStage() {
    managers.game->StartGame();
    managers.levels->SetIsLevelStarted(true);
  }

  int InfoCount(const std::string& text) const {
    const auto infos = log.Infos();
    return static_cast<int>(std::count(infos.begin(), infos.end(), text));
  }
};

}  // namespace track_test
