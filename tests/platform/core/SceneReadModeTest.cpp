// The poll mode of scene reads: while a scene file is still being read on its worker thread the
// frames go on without waiting, the load (and every scene operation asked for after it) stays
// pending in order, and each completes in a scene stage after its read has finished. The reader
// of "Slow" waits on the test's word, so the test decides when that read can end.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "CoreTestSupport.h"
#include "platform/EngineModules.h"
#include "platform/data/DataFile.h"
#include "platform/data/TypeRegistry.h"

using namespace core_testing;

namespace {

class SceneReadModeTest : public CoreTest {};

TEST_F(SceneReadModeTest, InThePollModeFramesGoOnWhileAFileIsReadAndLaterOperationsKeepTheirTurn) {
  data.WriteBuildList({"Slow", "Quick"});
  data.WriteScene("Slow", R"({"entities": [{"name": "S", "components": [{"type": "Recorder"}]}]})");
  data.WriteScene("Quick", R"({"entities": [{"name": "Q", "components": [{"type": "Recorder"}]}]})");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  eng::EngineConfig config;
  config.dataDir = data.Dir();
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = testing_support::RegisterSuiteTypes;
  config.sceneReads = eng::SceneReadMode::Poll;
  config.sceneFileReader = [released](const std::filesystem::path& file, const std::string& label) {
    if (file.stem() == "Slow") released.wait();  // on the worker thread
    return eng::ReadJsonFile(file, label);
  };
  engine = std::make_unique<eng::Engine>(config);
  engine->Types().AddComponentType<Recorder>("Recorder");

  const eng::AsyncOp slow = engine->LoadSceneAdditive("Slow");
  const eng::AsyncOp quick = engine->LoadSceneAdditive("Quick");
  Frame(30);  // the worker for "Slow" is still waiting
  EXPECT_EQ(engine->FrameCount(), 30u);
  EXPECT_FALSE(slow.IsDone());
  EXPECT_FALSE(quick.IsDone());
  EXPECT_EQ(engine->LoadedSceneCount(), 0);

  release.set_value();
  // The reads end on the workers in their own time; step until scene stages find both finished.
  // The later operation never completes before the earlier one.
  for (int i = 0; i < 1000000 && !(slow.IsDone() && quick.IsDone()); ++i) {
    engine->Step(testing_support::kFrame);
    ASSERT_TRUE(slow.IsDone() || !quick.IsDone());
    std::this_thread::yield();
  }
  ASSERT_TRUE(slow.IsDone() && quick.IsDone());
  EXPECT_FALSE(slow.Failed() || quick.Failed());
  EXPECT_EQ(testing_support::LoadedSceneNames(*engine), (std::vector<std::string>{"Slow", "Quick"}));
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

}  // namespace
