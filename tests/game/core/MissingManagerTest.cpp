// Operations that reach a manager that is not there end at that point: the start press without a
// GameManager starts no level, and the boot step without a LevelManager does not remove itself.
#include <gtest/gtest.h>

#include "game/core/InitManager.h"
#include "support/GameFixture.h"

using namespace testing_support;

namespace {

class MissingManagerTest : public EngineTest {};

TEST_F(MissingManagerTest, TheStartPressWithoutAGameManagerStartsNoLevel) {
  Start();
  CoreManagers m = MakeCoreManagers(*engine);
  m.scenes->OnSceneLoaded.Raise();
  engine->Destroy(&m.game->GetEntity());
  Frames(1);
  EventRecorder events;
  m.input->StartGame();
  EXPECT_FALSE(m.levels->IsLevelStarted());
  EXPECT_EQ(events.raised.size(), 0u);
}

TEST_F(MissingManagerTest, TheBootStepWithoutALevelManagerLoadsTheMenuAndStaysInPlace) {
  WriteLevelData(data, {"UI"}, {});
  Start();
  eng::Entity* boot = engine->CreateEntity("Init");
  boot->AddComponent<game::InitManager>();
  const eng::Ref<eng::Entity> bootRef = boot;
  Seconds(2);
  EXPECT_NE(engine->LoadedSceneByName("UI"), nullptr);
  EXPECT_TRUE(bootRef);
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
