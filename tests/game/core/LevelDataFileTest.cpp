// A level list that names a scene which is no level fails the load of the scene that uses it with
// one clear error line, and the engine keeps running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace {

class LevelDataFileTest : public testing_support::EngineTest {};

TEST_F(LevelDataFileTest, ALevelListNamingANonLevelSceneFailsItsSceneWithOneClearError) {
  data.WriteBuildList({"Bad", "Good"});
  data.WriteScene("Bad", R"({"entities": [{"name": "M", "components": [{"type": "LevelManager", "LevelData": "Levels"}]}]})");
  data.WriteScene("Good", R"({"entities": [{"name": "Fine"}]})");
  data.Write("assets/Levels.json", R"({"type": "LevelData", "Levels": [{"LoadLevelID": "Level1"}, {"LoadLevelID": "Boot"}]})");
  Start();

  const eng::AsyncOp bad = engine->LoadSceneAdditive("Bad");
  Frames(1);
  EXPECT_TRUE(bad.Failed());
  const std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u);
  const std::string dir = data.Dir().generic_string();
  EXPECT_NE(errors[0].find(dir + "/scenes/Bad.json: /M: LevelManager.LevelData: " + dir +
                           "/assets/Levels.json: LevelData: Levels[1]: 'Boot' is not a level scene"),
            std::string::npos)
      << errors[0];
  EXPECT_EQ(engine->LoadedSceneCount(), 0);

  const eng::AsyncOp good = engine->LoadSceneAdditive("Good");
  Frames(1);
  EXPECT_FALSE(good.Failed());
  EXPECT_NE(Find("/Fine"), nullptr);
  EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
