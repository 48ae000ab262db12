// crowdrun's entry point: parses the command line and runs the game.
#include <iostream>

#include "app/CommandLine.h"
#include "app/DataCheck.h"
#include "app/HeadlessRunner.h"
#include "app/WindowRunner.h"

namespace {

// The one line that says what was wrong, and where to read the options.
int UsageError(const std::string& message) {
  std::cerr << message << app::kUsageHint << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  app::CommandLine line = app::ParseCommandLine(argc, argv);
  if (!line.options) {
    if (line.exitCode == 0) {
      std::cout << line.output;
      return 0;
    }
    return UsageError(line.output);
  }
  if (const std::string problem = app::ResolveDataFolder(*line.options); !problem.empty())
    return UsageError("crowdrun: " + problem + "\n");
  if (line.checkData) return app::RunDataCheck(line.options->dataDir, std::cout);
  std::string note;
  if (const std::string problem = app::LoadReplay(line.replayFile, *line.options, note); !problem.empty()) {
    std::cerr << "crowdrun: " << problem << "\n";
    return 2;
  }
  std::cerr << note;
  if (const std::string problem = app::PrepareFolders(*line.options); !problem.empty())
    return UsageError("crowdrun: " + problem + "\n");
  if (!line.headless) return app::RunWindow(*line.options, line.secondsGiven);
  return app::RunHeadless(*line.options);
}
