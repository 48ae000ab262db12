// The poll mode of scene reads: while a scene file is still being read on its worker thread the
// frames go on without waiting, the load (and every scene operation asked for after it) stays
// pending in order, and both complete in the first scene stage after the read has finished. The
// read waits at a gate the test opens, so the test decides when the read can end.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "CoreTestSupport.h"

using namespace core_testing;

namespace {

class SceneReadModeTest : public CoreTest {};

TEST_F(SceneReadModeTest, InThePollModeFramesGoOnWhileAFileIsReadAndLaterOperationsKeepTheirTurn) {
  data.WriteBuildList({"Slow", "Quick"});
  data.WriteScene("Quick", R"({"entities": [{"name": "Q", "components": [{"type": "Recorder"}]}]})");
  // The slow scene's read waits on the worker until the test opens the gate.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  eng::EngineConfig config;
  config.dataDir = data.Dir();
  config.registerTypes = game::RegisterGameTypes;
  config.sceneReads = eng::SceneReadMode::Poll;
  config.readSceneFile = [opened](const std::filesystem::path& file, const std::string& label) {
    if (file.filename() == "Slow.json") opened.wait();
    return eng::ReadJsonFile(file, label);
  };
  data.WriteScene("Slow", R"({"entities": [{"name": "S", "components": [{"type": "Recorder"}]}]})");
  engine = std::make_unique<eng::Engine>(config);
  engine->Types().AddComponentType<Recorder>("Recorder");

  const eng::AsyncOp slow = engine->LoadSceneAdditive("Slow");
  const eng::AsyncOp quick = engine->LoadSceneAdditive("Quick");
  Frame(30);  // the worker is still waiting at the gate
  EXPECT_EQ(engine->FrameCount(), 30u);
  EXPECT_FALSE(slow.IsDone());
  EXPECT_FALSE(quick.IsDone());
  EXPECT_EQ(engine->LoadedSceneCount(), 0);

  gate.set_value();
  // The read ends on the worker in its own time; step until a scene stage finds it finished.
  for (int i = 0; i < 1000000 && !slow.IsDone(); ++i) {
    engine->Step(testing_support::kFrame);
    std::this_thread::yield();
  }
  ASSERT_TRUE(slow.IsDone());
  EXPECT_TRUE(quick.IsDone());
  EXPECT_FALSE(slow.Failed() || quick.Failed());
  EXPECT_EQ(testing_support::LoadedSceneNames(*engine), (std::vector<std::string>{"Slow", "Quick"}));
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

}  // namespace
