// The command line: one line per option, values checked as they are read (numbers must be
// numbers, in range; seeds whole and within 64 bits), folders checked with calls that never throw.
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/DataFolder.h"
#include "app/DriveScript.h"
#include "app/Screenshot.h"
#include "app/Version.h"
#include "platform/data/Asset.h"
#include "platform/data/FieldCodec.h"
#include "platform/render/ExecutableFolder.h"

namespace app {

namespace {

// A decimal number from `lo` to `hi` (not nan or infinite).
CLI::Validator NumberIn(double lo, double hi) {
  // The range text is built once and captured by value, because the validator outlives this call.
  // It serves both the error message and the type name shown in the help.
  const std::string range = CLI::detail::to_string(lo) + " to " + CLI::detail::to_string(hi);
  return CLI::Validator(
      [lo, hi, range](std::string& text) -> std::string {
        double value = 0;
        // from_chars skips no leading spaces and stops at the first character it cannot use, so
        // "12x" leaves end short of the text's end and is refused. It does read "inf" and "nan" as
        // numbers, which is why isfinite is tested as well.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
          return "'" + eng::Clip(text) + "' is not a number";
        if (value < lo || value > hi) return "'" + eng::Clip(text) + "' is not from " + range;
        // CLI11 takes an empty string from a validator as acceptance and any other text as the
        // error message.
        return {};
      },
      "NUMBER " + range);
}

// A whole number from 0 to the largest 64-bit value.
CLI::Validator WholeNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        uint64_t value = 0;
        // For an unsigned type from_chars accepts no minus sign, so "-1" is refused instead of
        // wrapping to a huge value. 18446744073709551616 is one too many and comes back as an
        // out-of-range error.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
          return "'" + eng::Clip(text) + "' is not a whole number from 0 to 18446744073709551615";
        return {};
      },
      "UINT64");
}

// KEY=INTEGER with a plain key and an int value; the pair or nothing.
std::optional<std::pair<std::string, int>> PrefValue(const std::string& text) {
  // The split is at the first equals sign: "a=b=3" gives the key "a" and the value text "b=3",
  // which then fails as a number.
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  const std::string key = text.substr(0, eq);
  int value = 0;
  const char* begin = text.data() + eq + 1;
  const char* end = text.data() + text.size();
  const auto [used, error] = std::from_chars(begin, end, value);
  // "coins=-5" gives the pair coins and -5. "coins=" has no digits, "coins=5x" stops before the
  // end, and "coins=3000000000" does not fit a 32-bit int, so these give nothing.
  if (!eng::IsPlainName(key) || begin == end || error != std::errc() || used != end) return std::nullopt;
  return std::make_pair(key, value);
}

// The first variable that is set and not empty wins. An empty one counts as unset, because joining
// onto an empty path would give a folder relative to wherever the game was started.
std::filesystem::path DefaultSaveDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "crowdrun";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "crowdrun";
  std::error_code ec;
  // With an error code current_path does not throw; on failure it returns an empty path, and the
  // result is then the relative ".crowdrun".
  return std::filesystem::current_path(ec) / ".crowdrun";
}

// CLI11 keeps references to these members from the constructor on and writes the values through
// them during Parse. The object therefore has to stay where it was built, and is used for one
// command line.
struct Parser {
  CLI::App cli{"crowdrun: a one-finger crowd-runner"};
  CommandLine result;
  HeadlessOptions options;
  std::string dataDir, saveDir, recordFile, replayFile;  // no --data: the folder beside the executable (DataFolder.h)
  std::vector<std::string> prefs, screenshots;
  bool autoplay = false, autoplayIntoRed = false, autoplayBest = false;
  int autoplayMistake = -1;

  // The scripted actions (DriveScript.h), each repeatable: name, help, parser, the texts given.
  struct ScriptOption {
    const char* name;
    const char* help;
    // Returns an empty string when the text was accepted, or the reason it was not, which Parse
    // puts into the usage message.
    std::string (*parse)(const std::string&, DriveScript&);
    std::vector<std::string> values;
  };
  ScriptOption scriptOptions[5] = {
      {"--tap", "At T seconds press the centre of the rectangle at PATH (Scene/entity/path), release a frame later (T=PATH)",
       ParseTap, {}},
      {"--hold", "Finger down on the rectangle at PATH at T1, up at T2 (T1-T2=PATH)", ParseHold, {}},
      {"--drag", "Finger down at the screen centre at T1, moved DX pixels sideways evenly, up at T2 (T1-T2=DX)",
       ParseDrag, {}},
      {"--call", "At T call a registered operation of the entity at PATH (T=PATH:Operation[=ARG])", ParseCall, {}},
      {"--snapshot", "At T write every loaded scene, entity and field as JSON (T=FILE)", ParseSnapshot, {}},
  };

  Parser() {
    cli.set_help_flag("-h,--help", "Show this help");
    cli.set_version_flag("--version", std::string(VersionText()), "Show the version and the commit it was built from");
    cli.add_flag("--headless", result.headless, "Run without a window, with fixed 1/60 s frames");
    cli.add_option("--data", dataDir,
                   "The game's data folder (default: the one installed with the game, or the build tree's)");
    cli.add_option("--save-dir", saveDir, "Where preferences and other saves go (default: the per-user data folder)");
    // The check sees the text as typed, before CLI11 converts it. capture_default_str copies the
    // default into the help at this moment, so a later change to the field would not show there.
    cli.add_option("--seed", options.seed, "Seed of the shared random generator")->capture_default_str()->check(WholeNumber());
    cli.add_option("--seconds", options.seconds, "Simulated seconds to run")->capture_default_str()->check(NumberIn(0, 86400));
    cli.add_flag("--until-stage-end", options.untilStageEnd,
                 "Headless: end the run in the frame after the stage is won or lost (at most --seconds)");
    cli.add_flag("--agree", options.agree, "Press the consent screen's agree control half a second in");
    cli.add_flag("--trace", options.trace,
                 "Print one JSON line per event, log line, scene change, service request, press and audio play");
    cli.add_flag("--trace-contacts", options.traceContacts,
                 "With --trace: also print every physics contact enter and exit");
    // A vector option would otherwise also take the plain words that follow it. With extra
    // arguments off, each --pref takes one value, and a second preference needs a second --pref.
    cli.add_option("--pref", prefs, "Store an integer preference before the game starts (KEY=VALUE); repeatable")
        ->allow_extra_args(false);
    cli.add_option("--screenshot", screenshots,
                   "Headless: at simulated time T draw the frame into a PNG file (T=FILE.png); repeatable")
        ->allow_extra_args(false);
    cli.add_flag("--autoplay", autoplay, "A bot steers the crowd toward blue gates, away from red gates and unbreakable walls; without --tap it also presses start, next level and retry");
    cli.add_flag("--autoplay-into-red", autoplayIntoRed, "Like --autoplay, but the bot steers into every red gate and every wall");
    cli.add_flag("--autoplay-best", autoplayBest, "Like --autoplay, but the bot plans its path through the rows it can see for the most soldiers");
    // The lower bound of 0 also keeps out -1, the value that stands for no mistake.
    cli.add_option("--autoplay-mistake", autoplayMistake, "With --autoplay-best: one mistake, running the other way through row N of gates and walls (0: the first)")
        ->check(NumberIn(0, 1000));
    // The loop variable must be a reference: CLI11 keeps the address of o.values, and a copy would
    // be gone after each pass.
    for (ScriptOption& o : scriptOptions) cli.add_option(o.name, o.values, o.help)->allow_extra_args(false);
    cli.add_option("--record", recordFile, "Write the session's replay (seed, data hash, actions, finger events) to FILE");
    cli.add_option("--replay", replayFile, "Play back the replay in FILE instead of the actions of the command line");
    cli.add_flag("--watch", options.watch, "Window: reload the level when its file or a template it uses changes");
    cli.add_flag("--check-data", result.checkData,
                 "Check the data folder (build list, level list, scenes, templates, assets) without playing; exit 1 on an error");
  }

  // The options reach the result only in the last step of Parse, so a result returned from here
  // still has its default options.
  CommandLine Usage(const std::string& message) {
    result.exitCode = 2;
    result.output = "crowdrun: " + message + "\n";
    return result;
  }

  CommandLine Parse(int argc, const char* const* argv) {
    // Help and version requests are thrown as exceptions derived from CLI::Error. Their handlers
    // must come first, or --help would end as a usage error with exit code 2.
    try {
      cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      result.exitCode = 0;
      result.output = cli.help();
      return result;
    } catch (const CLI::CallForVersion&) {
      result.exitCode = 0;
      result.output = std::string(VersionText()) + "\n";
      return result;
    } catch (const CLI::Error& e) {
      return Usage(e.what());
    }
    // The count tells an option given with an empty value from one not given at all. Without
    // --data the folder stays empty here, and ResolveDataFolder looks for it later.
    if (cli.count("--data") > 0 && dataDir.empty()) return Usage("--data: the folder name is empty");
    options.dataDir = dataDir;
    // An empty folder name must not quietly mean the real per-user saves.
    if (cli.count("--save-dir") > 0 && saveDir.empty()) return Usage("--save-dir: the folder name is empty");
    options.saveDir = saveDir.empty() ? DefaultSaveDir() : std::filesystem::path(saveDir);
    // The program name is skipped, and with an argc of 0 the range is simply empty.
    options.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    options.recordFile = recordFile;
    result.replayFile = replayFile;
    if (!recordFile.empty() && !replayFile.empty()) return Usage("--record and --replay: choose one");
    for (const std::string& p : prefs) {
      auto pref = PrefValue(p);
      if (!pref) return Usage("--pref '" + eng::Clip(p) + "': expected KEY=INTEGER");
      options.prefs.push_back(*pref);
    }
    // The texts are grouped by option, so the script receives all taps first, then all holds and
    // so on, whatever their order on the command line.
    for (const ScriptOption& o : scriptOptions)
      for (const std::string& value : o.values) {
        if (const std::string err = o.parse(value, options.script); !err.empty())
          return Usage(std::string(o.name) + " '" + eng::Clip(value) + "': " + err);
        // The string_view makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        if (std::string_view(o.name) == "--call") options.callTexts.push_back(value);
      }
    for (const std::string& text : screenshots) {
      std::string error;
      auto request = ParseScreenshot(text, error);
      if (!request) return Usage("--screenshot '" + eng::Clip(text) + "': " + error);
      // A screenshot exactly at the end is accepted: with --seconds 10, T=10 passes and T=12 is
      // refused.
      if (request->time > options.seconds) return Usage("--screenshot '" + eng::Clip(text) + "': the run ends before that time");
      options.screenshots.push_back(*request);
    }
    if (int{autoplay} + int{autoplayIntoRed} + int{autoplayBest} > 1)
      return Usage("--autoplay, --autoplay-into-red and --autoplay-best: choose one");
    if (autoplay) options.autoplay = AutoplayMode::Win;
    if (autoplayIntoRed) options.autoplay = AutoplayMode::IntoRed;
    if (autoplayBest) options.autoplay = AutoplayMode::Best;
    if (cli.count("--autoplay-mistake") > 0 && !autoplayBest) return Usage("--autoplay-mistake: only with --autoplay-best");
    options.autoplayMistake = autoplayMistake;
    // options.seconds holds a value either way, so this flag is what tells a typed default from an
    // absent option.
    result.secondsGiven = cli.count("--seconds") > 0;
    if (options.script.LastTime() > options.seconds)
      return Usage("a scripted action comes after the end of the run (--seconds " + CLI::detail::to_string(options.seconds) + ")");
    result.options = options;
    return result;
  }
};

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  try {
    return Parser().Parse(argc, argv);
  } catch (const std::exception& e) {  // out of memory, say
    // The parser and its partly filled result are already destroyed when the handler runs, so the
    // failure needs a result of its own.
    CommandLine failed;
    failed.exitCode = 2;
    failed.output = std::string("crowdrun: ") + e.what() + "\n";
    return failed;
  }
}

// Returns an empty string on success, otherwise the error. A folder that is already set is kept
// without looking at the disk, so calling this again does nothing more.
std::string ResolveDataFolder(HeadlessOptions& options) {
  if (!options.dataDir.empty()) return {};
  std::string error;
  options.dataDir = FindDataFolder(eng::ExecutableFolder(), error);
  return options.dataDir.empty() ? error : std::string();
}

// Returns the first problem found, or an empty string. The data folder is checked before the save
// folder is created, so a wrong --data leaves no new folder behind. The folders for the replay and
// the screenshots are not created; they have to exist.
std::string PrepareFolders(HeadlessOptions& options) {
  if (std::string error = ResolveDataFolder(options); !error.empty()) return error;
  std::error_code ec;
  const std::filesystem::path list = options.dataDir / "build_list.json";
  if (!std::filesystem::is_regular_file(list, ec))
    return "--data " + eng::Clip(options.dataDir.string()) + ": no build_list.json there" +
           (ec ? " (" + ec.message() + ")" : "");
  // The return value is no use as a test, since it is also false when the folder was already
  // there. If creation fails, the next condition stops at ec, so the message keeps that error.
  std::filesystem::create_directories(options.saveDir, ec);
  if (ec || !std::filesystem::is_directory(options.saveDir, ec))
    return "--save-dir " + eng::Clip(options.saveDir.string()) + ": cannot use it as a folder" +
           (ec ? " (" + ec.message() + ")" : "");
  if (!options.recordFile.empty()) {
    // A bare file name such as "run.json" has an empty parent path, which is_directory would not
    // accept; "." stands for the current folder instead.
    const std::filesystem::path folder = options.recordFile.parent_path().empty() ? "." : options.recordFile.parent_path();
    if (!std::filesystem::is_directory(folder, ec))
      return "--record " + eng::Clip(options.recordFile.string()) + ": no folder " + eng::Clip(folder.string()) +
             " to write it into";
  }
  for (const ScreenshotRequest& shot : options.screenshots) {
    const std::filesystem::path folder = shot.file.parent_path().empty() ? "." : shot.file.parent_path();
    if (!std::filesystem::is_directory(folder, ec))
      return "--screenshot " + eng::Clip(shot.file.string()) + ": no folder " + eng::Clip(folder.string()) +
             " to write it into";
  }
  return {};
}

// The data folder must be resolved before this call, since its hash is compared with the one in
// the replay. An error comes back as the return value, while different data only fills the note
// and the replay is still used.
std::string LoadReplay(const std::string& file, HeadlessOptions& options, std::string& note) {
  if (file.empty()) return {};
  Replay replay;
  std::string error;
  if (!ReadReplay(file, replay, error)) return "--replay: " + error;
  if (const std::string here = DataHash(options.dataDir); here != replay.dataHash)
    note = "crowdrun: --replay " + eng::Clip(file) + " was recorded on other data (hash " + eng::Clip(replay.dataHash, 20) +
           ", this folder " + here + "); playing on\n";
  // The move comes last because the note above still reads the replay's hash.
  options.replay = std::move(replay);
  return {};
}

}  // namespace app
