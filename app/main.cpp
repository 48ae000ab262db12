// crowdrun's entry point: parses the command line and runs the game.
#include <iostream>

#include "app/CommandLine.h"
#include "app/HeadlessRunner.h"
#include "app/WindowRunner.h"

namespace {

int UsageError(const std::string& message) {
  std::cerr << "crowdrun: " << message << "\n\n" << app::UsageText();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  app::CommandLine line = app::ParseCommandLine(argc, argv);
  if (!line.options) {
    (line.exitCode == 0 ? std::cout : std::cerr) << line.output;
    return line.exitCode;
  }
  if (const std::string problem = app::PrepareFolders(*line.options); !problem.empty()) return UsageError(problem);
  if (!line.headless) return app::RunWindow(*line.options, line.secondsGiven);
  return app::RunHeadless(*line.options);
}
