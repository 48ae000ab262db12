// The game's own data folder read by the engine with the game's types: its fixed start-up scenes
// are checked in place, and a shipped scene builds with its references.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace {

// Checks scene data at two points. One test starts an engine on a build list with the wrong first
// scene and expects an empty list and one logged error; the other copies a shipped scene and a
// template into a temporary folder, loads the scene and follows a button's press entry back to its
// target entity. Both write their files before the engine is made.
TEST(GameDataTest, TheEngineRefusesTheGameDataWithItsFixedScenesSwapped) {
  testing_support::TempData data;
  eng::LogCapture log;
  data.WriteBuildList({"Boot", "Consent"});
  auto engine = testing_support::MakeEngine(data.Dir());
  EXPECT_TRUE(engine->BuildList().empty());
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("build_list.json: scene 'Consent' must be at scenes[0]"), std::string::npos)
      << log.Errors()[0];
}

class GameSceneTest : public testing_support::EngineTest {};

TEST_F(GameSceneTest, ASceneOfTheRealDataFolderBuildsWithItsReferences) {
  auto read = [](const char* path) {
    std::ifstream in(testing_support::GameDataDir() / path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  data.WriteBuildList({"Scene"});
  // The copy takes the name on the build list, which is also the name the load below asks for.
  data.WriteScene("Scene", read("scenes/Consent.json"));
  data.Write("templates/Splash.json", read("templates/Splash.json"));  // the splash it places
  Start();
  const eng::AsyncOp op = engine->LoadSceneAdditive("Scene");
  Frames(1);
  ASSERT_FALSE(op.Failed()) << ::testing::PrintToString(log.Errors());
  // The message is built only on failure, so front() is not reached with an empty list.
  ASSERT_TRUE(log.Errors().empty()) << log.Errors().front();
  const auto* screen = Find("/ConsentScreen");
  ASSERT_NE(screen, nullptr);
  const eng::Control* agree = Find("/Canvas/AgreeForm/AgreeButton")->Get<eng::Control>();
  ASSERT_EQ(agree->onPress.size(), 1u);
  EXPECT_EQ(agree->onPress[0].target.Get(), screen);
  EXPECT_EQ(agree->onPress[0].component, "StartUiManage");
  EXPECT_EQ(agree->onPress[0].operation, "OnClickAgree");
  EXPECT_FALSE(agree->onPress[0].argument.has_value());
  EXPECT_FALSE(Find("/Canvas/SplashForm")->ActiveSelf());
}

}  // namespace
