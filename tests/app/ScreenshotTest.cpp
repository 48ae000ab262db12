// Screenshots of a headless run: the `--screenshot T=FILE.png` values that are accepted and refused
// (before anything runs), the frame a time falls on, and a run that writes the picture of the
// level's floor, or fails with exit code 1 when the picture cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/HeadlessRunner.h"
#include "app/Screenshot.h"
#include "platform/services/Log.h"
#include "support/EngineFixture.h"

namespace {

// Follows a screenshot request through the stages that can refuse it. The value's own form is
// checked by ParseScreenshot, its fit with the run's length by the command line, its folder by
// PrepareFolders, and the writing itself by RunHeadless. Parse stands in for the program's start:
// it puts a program name first and hands over pointers into its own copy of the arguments, which
// lives until the call returns.
app::CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "crowdrun");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  return app::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(ScreenshotTest, ValuesAreATimeAndAPngFile) {
  struct Case {
    std::string text;
    bool ok;
    std::string problem;  // part of the error
  };
  // The extension is matched without regard to case. 1e999 is too large for a double and counts as
  // no time, as do a negative number, nan and a leading space.
  const std::vector<Case> cases = {
      {"9=shot.png", true, ""},          {"0=a/b/Shot.PNG", true, ""},  {"2.5=x.png", true, ""},
      {"shot.png", false, "T=FILE.png"}, {"-1=x.png", false, "not a time"}, {"nan=x.png", false, "not a time"},
      {"1e999=x.png", false, "not a time"}, {" 1=x.png", false, "not a time"}, {"1=x.jpg", false, ".png"},
      {"1=", false, ".png"},             {"1=.png/", false, ".png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto request = app::ParseScreenshot(c.text, error);
    EXPECT_EQ(request.has_value(), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
  }
}

TEST(ScreenshotTest, APictureIsTakenAfterTheFrameThatReachesItsTime) {
  const float frame = 1.0f / 60.0f;
  // Time 0 still needs one frame, as there is no picture before the first.
  EXPECT_EQ(app::ScreenshotFrame(0, frame), 1);
  EXPECT_EQ(app::ScreenshotFrame(1.0 / 60.0, frame), 1);
  // 0.02 s is 1.2 frames, rounded up to 2; 9 s is 540 frames, and the rounding must not make it
  // 541.
  EXPECT_EQ(app::ScreenshotFrame(0.02, frame), 2);
  EXPECT_EQ(app::ScreenshotFrame(9, frame), 540);
}

TEST(ScreenshotTest, TheCommandLineRefusesPicturesItCannotTake) {
  testing_support::TempData folder;
  const std::string inFolder = (folder.Dir() / "shot.png").string();
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  // The first value is good in itself and fails only against the 5 seconds of the run; the second
  // fails by its extension.
  const std::vector<Case> cases = {{{"--headless", "--seconds", "5", "--screenshot", "6=" + inFolder}, "ends before"},
                                   {{"--headless", "--screenshot", "1=x.gif"}, ".png"}};
  for (const Case& c : cases) {
    const app::CommandLine line = Parse(c.args);
    EXPECT_FALSE(line.options);
    EXPECT_EQ(line.exitCode, 2);
    EXPECT_NE(line.output.find(c.problem), std::string::npos) << line.output;
  }
  // The parser accepts a path whose folder is missing; only PrepareFolders looks at the disk, so
  // the options must exist before that check can be made.
  app::CommandLine line = Parse({"--headless", "--data", testing_support::GameDataDir().string(), "--save-dir",
                                 folder.Dir().string(), "--screenshot", "1=" + (folder.Dir() / "none" / "x.png").string()});
  ASSERT_TRUE(line.options) << line.output;
  const std::string problem = app::PrepareFolders(*line.options);
  EXPECT_NE(problem.find("no folder"), std::string::npos) << problem;
  line = Parse({"--headless", "--data", testing_support::GameDataDir().string(), "--save-dir", folder.Dir().string(),
                "--screenshot", "1=" + inFolder});
  ASSERT_TRUE(line.options) << line.output;
  EXPECT_EQ(app::PrepareFolders(*line.options), "");
  ASSERT_EQ(line.options->screenshots.size(), 1u);
  EXPECT_EQ(line.options->screenshots[0].file, inFolder);
}

TEST(ScreenshotTest, ARunWritesTheLevelsPictureOrFailsWithExitCodeOne) {
  testing_support::TempData folder;
  eng::LogCapture log;
  app::HeadlessOptions options;
  options.dataDir = testing_support::GameDataDir();
  options.saveDir = folder.Dir() / "save";
  std::filesystem::create_directories(options.saveDir);
  options.agree = true;
  options.seconds = 7;
  // The options are filled in directly and PrepareFolders is not called, so the missing folder
  // "gone" is met only when the picture is written. The second time equals the run's length, which
  // is still within it.
  options.screenshots = {{6.5, folder.Dir() / "level.png"}, {7, folder.Dir() / "gone" / "level.png"}};
  const int code = app::RunHeadless(options);  // prints its one result line
  // One failed picture decides the exit code, even though the earlier one was written.
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.Dir() / "level.png"));
  // A size above 1000 bytes rules out an empty or barely started file without fixing the picture's
  // content.
  EXPECT_GT(std::filesystem::file_size(folder.Dir() / "level.png"), 1000u);
  std::vector<std::string> shotErrors;
  for (const std::string& e : log.Errors())
    if (e.find("--screenshot") != std::string::npos) shotErrors.push_back(e);
  // Only screenshot errors are counted, so other lines the run may log do not matter; the good
  // picture must add none.
  ASSERT_EQ(shotErrors.size(), 1u) << ::testing::PrintToString(log.Errors());
  EXPECT_NE(shotErrors[0].find("gone"), std::string::npos) << shotErrors[0];
}

}  // namespace
