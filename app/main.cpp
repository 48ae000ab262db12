// crowdrun's entry point: parses the command line and runs the game.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/HeadlessRunner.h"
#include "app/WindowRunner.h"
#include "platform/data/Asset.h"

#ifndef CROWDRUN_DEFAULT_DATA_DIR
#define CROWDRUN_DEFAULT_DATA_DIR "data"
#endif

namespace {

std::filesystem::path DefaultSaveDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "crowdrun";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "crowdrun";
  return std::filesystem::current_path() / ".crowdrun";
}

int UsageError(const CLI::App& cli, const std::string& message) {
  std::cerr << "crowdrun: " << message << "\n\n" << cli.help();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"crowdrun: a one-finger crowd-runner"};
  cli.set_help_flag("-h,--help", "Show this help");
  bool headless = false;
  std::string dataDir = CROWDRUN_DEFAULT_DATA_DIR;
  std::string saveDir;
  uint64_t seed = 1;
  double seconds = 10;
  bool agree = false, trace = false;
  std::vector<std::string> prefs;
  cli.add_flag("--headless", headless, "Run without a window, with fixed 1/60 s frames");
  cli.add_option("--data", dataDir, "The game's data folder")->capture_default_str();
  cli.add_option("--save-dir", saveDir, "Where preferences and other saves go (default: the per-user data folder)");
  cli.add_option("--seed", seed, "Seed of the shared random generator")->capture_default_str();
  cli.add_option("--seconds", seconds, "Simulated seconds to run")->capture_default_str()->check(CLI::Range(0.0, 86400.0));
  cli.add_flag("--agree", agree, "Press the consent screen's agree control half a second in");
  cli.add_flag("--trace", trace, "Print one JSON line per event, log line, scene change and service request");
  cli.add_option("--pref", prefs, "Store an integer preference before the game starts (KEY=VALUE); repeatable")
      ->allow_extra_args(false);
  std::vector<std::string> screenshots;
  cli.add_option("--screenshot", screenshots,
                 "Headless: at simulated time T draw the frame into a PNG file (T=FILE.png); repeatable")
      ->allow_extra_args(false);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    return UsageError(cli, e.what());
  }

  app::HeadlessOptions options;
  options.seed = seed;
  options.seconds = seconds;
  options.agree = agree;
  options.trace = trace;
  options.dataDir = dataDir;
  if (!std::filesystem::is_regular_file(options.dataDir / "build_list.json"))
    return UsageError(cli, "--data " + dataDir + ": no build_list.json there");
  options.saveDir = saveDir.empty() ? DefaultSaveDir() : std::filesystem::path(saveDir);
  std::error_code ec;
  std::filesystem::create_directories(options.saveDir, ec);
  if (ec || !std::filesystem::is_directory(options.saveDir))
    return UsageError(cli, "--save-dir " + options.saveDir.string() + ": cannot use it as a folder");

  for (const std::string& p : prefs) {
    const size_t eq = p.find('=');
    const std::string key = p.substr(0, eq);
    bool ok = eq != std::string::npos && eng::IsPlainName(key) && eq + 1 < p.size();
    long long value = 0;
    if (ok) {
      try {
        size_t used = 0;
        value = std::stoll(p.substr(eq + 1), &used);
        ok = used == p.size() - eq - 1 && value >= INT32_MIN && value <= INT32_MAX;
      } catch (const std::exception&) {
        ok = false;
      }
    }
    if (!ok) return UsageError(cli, "--pref '" + p + "': expected KEY=INTEGER");
    options.prefs.emplace_back(key, static_cast<int>(value));
  }

  for (const std::string& s : screenshots) {
    std::string error;
    auto request = app::ParseScreenshot(s, error);
    if (!request) return UsageError(cli, "--screenshot '" + s + "': " + error);
    if (request->time > seconds) return UsageError(cli, "--screenshot '" + s + "': the run ends before that time");
    options.screenshots.push_back(*request);
  }
  if (!headless && !screenshots.empty()) return UsageError(cli, "--screenshot needs --headless");

  if (!headless) return app::RunWindow(options, cli.count("--seconds") > 0);
  return app::RunHeadless(options);
}
