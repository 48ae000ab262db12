// The command line of crowdrun: parsing and checking every option into the runner's options,
// without printing or exiting, so tests and the fuzz target can call it.
#pragma once

#include <optional>
#include <string>

#include "app/HeadlessRunner.h"

namespace app {

struct CommandLine {
  std::optional<HeadlessOptions> options;  // set when the game is to run
  bool headless = false;
  bool secondsGiven = false;  // --seconds was given (the window mode then ends after that long)
  bool checkData = false;     // --check-data: check the data folder instead of running the game
  std::string replayFile;     // --replay FILE (read by LoadReplay before the run)
  int exitCode = 0;    // without options: 0 after --help or --version, 2 for a usage error
  std::string output;  // without options: the help or version (for stdout) or the error line (for stderr)
};

// Reads the options and checks their values; touches no file.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Checks the folders of parsed options: the data folder (without --data, the one found beside the
// executable) has a build list, the save folder exists or can be made, and each screenshot's folder
// exists. Returns an empty string or the usage error (never throws).
std::string PrepareFolders(HeadlessOptions& options);
// Only the first of those steps: without --data, finds the data folder beside the executable.
// Writes nothing; an empty string or the usage error.
std::string ResolveDataFolder(HeadlessOptions& options);

// What a usage error prints after its line.
inline constexpr const char* kUsageHint = "run crowdrun --help for the options";

// Reads the --replay file into the options; an empty string or the error (exit 2). Prints one line
// to `note` when the replay was recorded on other data.
std::string LoadReplay(const std::string& file, HeadlessOptions& options, std::string& note);

}  // namespace app
