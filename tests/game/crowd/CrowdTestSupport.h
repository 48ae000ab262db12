// Test support for the crowd: the managers and a pool with "OrangeExplosion", a small soldier
// template, and a crowd (PlayerSoldier with slots) built in code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/crowd/PlayerSoldier.h"
#include "game/crowd/Soldier.h"
#include "game/pooling/PoolingSystem.h"
#include "support/GameFixture.h"

namespace crowd_test {

using eng::Vec3;

class CrowdTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    data.Write("templates/Soldier.json",
               R"({"entity": {"name": "Soldier", "components": [{"type": "Soldier", "axe": "/Soldier/Axe", "sword": "/Soldier/Sword"}],
                   "children": [{"name": "Axe", "active": false}, {"name": "Sword", "active": false}]}})");
    data.Write("templates/Plain.json", R"({"entity": {"name": "Plain"}})");
    data.Write("templates/OrangeExplosion.json", R"({"entity": {"name": "OrangeExplosion"}})");
    Start();
    managers = testing_support::MakeCoreManagers(*engine);
    pool = engine->CreateEntity("PoolingSystem", engine->PersistentScene().Roots().front().get())
               ->AddComponent<game::PoolingSystem>();
    game::SourceObjects entry;
    entry.ID = "OrangeExplosion";
    entry.SourceTemplate = Load("OrangeExplosion");
    entry.AllowGrow = true;
    pool->SourceObjects.push_back(entry);
    Frames(1);  // the pool fills its entries
  }

  std::shared_ptr<eng::Template> Load(const std::string& name) {
    std::string error;
    auto t = engine->Assets().Load<eng::Template>(name, error);
    EXPECT_TRUE(t) << error;
    return t;
  }

  // A crowd at `at` with `slots` slots one unit apart along x (slot i at x = i), as children of
  // the crowd entity, and `count` soldiers made from the template.
  game::PlayerSoldier* MakeCrowd(int slots, int count, Vec3 at = {0, 0, 0}) {
    eng::Entity* root = engine->CreateEntity("Crowd");
    root->GetTransform().SetPosition(at);
    crowd = root->AddComponent<game::PlayerSoldier>();
    crowd->soldier = Load("Soldier");
    for (int i = 0; i < slots; ++i) {
      eng::Entity* slot = engine->CreateEntity("Slot" + std::to_string(i), root);
      slot->GetTransform().SetLocalPosition({static_cast<float>(i), 0, 0});
      crowd->allGrids.emplace_back(slot->AddComponent<game::GridItem>());
    }
    crowd->InstantiateSoldiers(count);
    return crowd;
  }

  game::Soldier* SoldierAt(int i) const { return crowd->soldiers[static_cast<size_t>(i)].Get(); }
  // Copies of the pool's "OrangeExplosion" handed out (active).
  int ExplosionsOut() const {
    int n = 0;
    for (auto& c : pool->SourceObjects[0].clones)
      if (c && c->ActiveInHierarchy()) ++n;
    return n;
  }

  testing_support::CoreManagers managers;
  game::PoolingSystem* pool = nullptr;
  game::PlayerSoldier* crowd = nullptr;
};

}  // namespace crowd_test
