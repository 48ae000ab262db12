// The command line: good options reach the runner's options; every bad value is a usage error
// (exit 2) that names the option, and nothing exits the process or throws.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "support/EngineFixture.h"

namespace {

// Puts a program name in front, since the parser gets an argv whose first entry is the program, so
// each test lists only its real arguments.
app::CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "crowdrun");
  std::vector<const char*> argv;
  // The pointers borrow the strings in `args`, so the name is inserted before this loop; an
  // insertion afterwards would move the strings and leave the pointers dangling.
  for (const auto& a : args) argv.push_back(a.c_str());
  return app::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineTest, GoodOptionsReachTheRunnerOptions) {
  // The numbers sit on the edge of their types: 18446744073709551615 is 2^64 - 1, the largest
  // 64-bit seed, and 2147483647 the largest 32-bit int. The bad cases below go one past each.
  const app::CommandLine line = Parse({"--headless", "--seed", "18446744073709551615", "--seconds", "2.5", "--agree",
                                       "--pref", "LastLevel=-3", "--pref", "Coin=2147483647"});
  // An assertion rather than an expectation, because the lines below dereference `options`.
  ASSERT_TRUE(line.options) << line.output;
  EXPECT_TRUE(line.headless);
  EXPECT_EQ(line.options->seed, 18446744073709551615ULL);
  EXPECT_DOUBLE_EQ(line.options->seconds, 2.5);
  EXPECT_TRUE(line.options->agree);
  EXPECT_FALSE(line.options->trace);
  // A repeated `--pref` adds an entry each time, kept in command-line order.
  const std::vector<std::pair<std::string, int>> prefs = {{"LastLevel", -3}, {"Coin", 2147483647}};
  EXPECT_EQ(line.options->prefs, prefs);
}

TEST(CommandLineTest, HelpAndVersionAreNoErrorAndRunNothing) {
  app::CommandLine line = Parse({"--help"});
  EXPECT_FALSE(line.options);
  EXPECT_EQ(line.exitCode, 0);
  EXPECT_NE(line.output.find("--seconds"), std::string::npos);
  EXPECT_EQ(line.output.find(CROWDRUN_SOURCE_DIR), std::string::npos) << "the help shows a folder of the build machine";
  // `--version` wins over `--headless`: no options come back, so there is nothing to run.
  line = Parse({"--headless", "--version"});
  EXPECT_FALSE(line.options);
  EXPECT_EQ(line.exitCode, 0);
  // `rfind` with position 0 can match only at the start, so this checks that the output begins
  // with the program name.
  EXPECT_EQ(line.output.rfind("crowdrun ", 0), 0u) << line.output;
}

TEST(CommandLineTest, WithoutDataTheFolderIsLeftForTheSearchBesideTheExecutable) {
  const app::CommandLine line = Parse({"--headless"});
  ASSERT_TRUE(line.options) << line.output;
  // An empty `dataDir` stands for "no --data given", which is why an explicit empty `--data` is
  // refused in the cases below.
  EXPECT_TRUE(line.options->dataDir.empty());
}

// `name` becomes the suffix of the generated test's name, so it must be unique and made of letters
// and digits.
struct BadArgs {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // part of the output
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `BadArgs`; without it a failure would show the parameter as raw bytes.
void PrintTo(const BadArgs& c, std::ostream* out) { *out << c.name; }

class BadCommandLineTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(BadCommandLineTest, IsAUsageErrorNamingTheProblem) {
  const app::CommandLine line = Parse(GetParam().args);
  EXPECT_FALSE(line.options);
  EXPECT_EQ(line.exitCode, 2);
  EXPECT_NE(line.output.find(GetParam().message), std::string::npos) << line.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLineTest,
    ::testing::Values(BadArgs{"NegativeSeed", {"--seed", "-1"}, "'-1' is not a whole number"},
                      BadArgs{"SeedPast64Bits", {"--seed", "18446744073709551616"}, "is not a whole number"},
                      BadArgs{"SecondsNotANumber", {"--seconds", "nan"}, "'nan' is not a number"},
                      BadArgs{"SecondsInfinite", {"--seconds", "inf"}, "'inf' is not a number"},
                      BadArgs{"SecondsInWords", {"--seconds", "ten"}, "'ten' is not a number"},
                      BadArgs{"SecondsNegative", {"--seconds", "-1"}, "'-1' is not from 0"},
                      BadArgs{"SecondsTooMany", {"--seconds", "86401"}, "is not from 0"},
                      BadArgs{"UnknownOption", {"--bogus"}, "--bogus"},
                      BadArgs{"EmptyDataFolder", {"--data", ""}, "--data: the folder name is empty"},
                      BadArgs{"PrefWithoutValue", {"--pref", "LastLevel"}, "expected KEY=INTEGER"},
                      BadArgs{"PrefPastInt", {"--pref", "Coin=2147483648"}, "expected KEY=INTEGER"},
                      BadArgs{"PrefKeyIsAPath", {"--pref", "../x=1"}, "expected KEY=INTEGER"},
                      BadArgs{"SaveDirEmpty", {"--save-dir", ""}, "--save-dir: the folder name is empty"},
                      BadArgs{"SaveDirEmptyWithEquals", {"--save-dir="}, "--save-dir"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, FoldersThatCannotBeUsedAreUsageErrorsNotThrows) {
  testing_support::TempData dir;
  app::HeadlessOptions options;
  options.saveDir = dir.Dir() / "save";
  // A build list that is a symlink loop, and a data path past the system's length limit.
  std::filesystem::create_symlink(dir.Dir() / "build_list.json", dir.Dir() / "build_list.json");
  options.dataDir = dir.Dir();
  EXPECT_NE(app::PrepareFolders(options).find("no build_list.json there"), std::string::npos);
  options.dataDir = std::string(5000, 'd');
  EXPECT_NE(app::PrepareFolders(options).find("no build_list.json there"), std::string::npos);

  // `remove` deletes the link itself without following it. It has to go first, as a write through
  // a link to itself cannot open a file.
  std::filesystem::remove(dir.Dir() / "build_list.json");
  dir.Write("build_list.json", "{}");
  options.dataDir = dir.Dir();
  // An empty string means success; any other result is the error text. The test never creates
  // `save` itself, so the next check shows that the call does.
  EXPECT_EQ(app::PrepareFolders(options), "");
  EXPECT_TRUE(std::filesystem::is_directory(options.saveDir));
  dir.Write("blocker", "");
  // `blocker` is a regular file, so no folder can be made below it, whatever the user's
  // permissions.
  options.saveDir = dir.Dir() / "blocker" / "save";
  EXPECT_NE(app::PrepareFolders(options).find("--save-dir"), std::string::npos);

  // A replay is written only into a folder that is there.
  options.saveDir = dir.Dir() / "save";
  // `saveDir` is usable again at this point, so only the missing parent of the replay file can
  // cause the error.
  options.recordFile = dir.Dir() / "missing" / "r.json";
  EXPECT_NE(app::PrepareFolders(options).find("--record"), std::string::npos);
  // The refused call must not have created the parent folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir.Dir() / "missing"));
  // The replay file itself need not exist yet, only its folder.
  options.recordFile = dir.Dir() / "r.json";
  EXPECT_EQ(app::PrepareFolders(options), "");
}

TEST(CommandLineTest, ARecordingAndAReplayAtOnceIsAUsageError) {
  const char* argv[] = {"crowdrun", "--headless", "--record", "a.json", "--replay", "b.json"};
  // The count must match the entries of `argv` above, program name included.
  const app::CommandLine line = app::ParseCommandLine(6, argv);
  EXPECT_FALSE(line.options);
  EXPECT_EQ(line.exitCode, 2);
  EXPECT_NE(line.output.find("--record and --replay: choose one"), std::string::npos) << line.output;
}

}  // namespace
