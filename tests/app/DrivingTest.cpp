// Scripted driving of a headless run: the command-line texts of taps, holds, calls and snapshots
// are read or refused with a reason; at their time a tap presses a control through the pointer
// and the canvas, a hold gives its down and its up at their times, a call reaches the component
// that has the operation with its argument read to the operation's kind (or logs one error line),
// and a snapshot writes every scene, entity and registered field.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Driving.h"
#include "app/Snapshot.h"
#include "game/GameTypes.h"
#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace driving_test {
namespace {

// Notes each call with the frame it came in.
class Target : public eng::Component {
 public:
  // Public because the fixture reads the list and one test empties it between its cases.
  std::vector<std::string> notes;
  void Go() { Note("Go"); }
  void Count(int n) { Note("Count " + std::to_string(n)); }
  // std::to_string writes six decimals, so 0.25 is noted as "0.250000".
  void Speed(float f) { Note("Speed " + std::to_string(f)); }
  void Flag(bool b) { Note(b ? "Flag true" : "Flag false"); }
  void Say(std::string s) { Note("Say " + s); }

 private:
  // The frame number in front lets one string comparison check what was called, in which order and
  // when.
  void Note(const std::string& text) { notes.push_back(std::to_string(GetEngine().FrameCount()) + " " + text); }
};
// Registers no operations and stands before Target on Rec, so a call has to pass over it to find
// the component that has the operation. It also gives the snapshot a component without fields.
class Bystander : public eng::Component {};

// Holds one scene with a recorder, /Rec, and a canvas button whose down, up and press events call
// that recorder. Pointer input and direct calls thus end in the same list of notes.
class DrivingTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    data.WriteBuildList({"Main"});
    data.WriteScene("Main", R"({"entities": [
      {"name": "Rec", "components": [{"type": "Bystander"}, {"type": "Target"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectArea", "stretch": true}],
       "children": [{"name": "Button", "position": [200, -300, 0], "components": [
          {"type": "RectArea", "size": [200, 100]}, {"type": "Image"}, {"type": "CanvasGroup", "alpha": 0.5},
          {"type": "Control",
           "onDown": [{"target": "/Rec", "component": "Target", "operation": "Say", "argument": "down"}],
           "onUp": [{"target": "/Rec", "component": "Target", "operation": "Say", "argument": "up"}],
           "onPress": [{"target": "/Rec", "component": "Target", "operation": "Go"}]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Label", "text": "关卡 3"}]}]}]})");
    eng::EngineConfig config;
    config.dataDir = data.Dir();
    config.installModules = eng::InstallEngineModules;
    // Types have to be registered before the scene loads, because the scene names its components
    // by these strings.
    config.registerTypes = [](eng::TypeRegistry& types) {
      game::RegisterGameTypes(types);
      types.AddComponentType<Bystander>("Bystander");
      // Only a name and a method are given here, so the kind of argument an operation takes comes
      // from the method's parameter: int for Count, bool for Flag, none for Go.
      types.AddComponentType<Target>("Target")
          .Operation("Go", &Target::Go)
          .Operation("Count", &Target::Count)
          .Operation("Speed", &Target::Speed)
          .Operation("Flag", &Target::Flag)
          .Operation("Say", &Target::Say);
    };
    engine = std::make_unique<eng::Engine>(config);
    engine->LoadSceneInPlace(0);
    // The engine has already stepped one frame when a test begins. Script times are compared with
    // the engine's clock, not counted from the start of Drive, so 0.5 still falls on frame 30.
    Frames(1);
  }

  // Runs `script` for `seconds` of 1/60 s frames, the way the headless runner does.
  void Drive(const app::DriveScript& script, double seconds) {
    app::Driver driver(*engine, script);
    // The first run comes before any step, and each later one follows a step, so an action is made
    // between frames as soon as the clock has reached its time.
    driver.Run();
    for (int i = 0; i < testing_support::FramesIn(seconds); ++i) {
      engine->Step(testing_support::kFrame);
      driver.Run();
    }
  }
  // Returns a copy, so the result stays as it was if the engine steps on or the notes are cleared.
  std::vector<std::string> Notes() { return Find("/Rec")->Get<Target>()->notes; }
};

TEST(DriveScriptTest, CommandLineTextsAreReadOrRefusedWithAReason) {
  struct Case {
    // The four parsers share this signature: they add to the script and return an empty string, or
    // return the reason for refusing. That lets one table cover them all.
    std::string (*parse)(const std::string&, app::DriveScript&);
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {app::ParseTap, "2.5=UI/Canvas/MainPanel/Start", true},
      {app::ParseTap, "0=UI/Canvas", true},
      {app::ParseTap, "UI/Canvas", false},          // no time
      {app::ParseTap, "-1=UI/Canvas", false},       // negative
      {app::ParseTap, "1e3=UI/Canvas", false},      // not a plain number
      {app::ParseTap, "99999=UI/Canvas", false},    // past the longest run
      {app::ParseTap, "2=Canvas", false},           // no entity path
      {app::ParseTap, "2=UI/", false},
      {app::ParseTap, "2=/Canvas/Start", false},    // no scene
      {app::ParseTap, "2=UI//Start", false},
      {app::ParseHold, "1-2.5=UI/Canvas/Open", true},
      {app::ParseHold, "2-1=UI/Canvas/Open", false},  // up before down
      {app::ParseHold, "2-2=UI/Canvas/Open", false},
      {app::ParseHold, "2=UI/Canvas/Open", false},
      {app::ParseCall, "9=Boot/Managers/GameManager:CompleteStage=1", true},
      {app::ParseCall, "9.5=Boot/Managers/LevelManager:LoadNextLevel", true},
      {app::ParseCall, "9=Boot/Managers/LevelManager:Say=a:b=c", true},  // the argument is the rest
      {app::ParseCall, "9=Boot/Managers/LevelManager", false},         // no operation
      {app::ParseCall, "9=Boot/Managers/LevelManager:", false},
      {app::ParseCall, "9=Boot/Managers/LevelManager:Load Next", false},
      {app::ParseCall, "9=Managers:Go", false},
      {app::ParseSnapshot, "9=/tmp/s.json", true},
      {app::ParseSnapshot, "9=", false},
      {app::ParseSnapshot, "soon=/tmp/s.json", false},
  };
  for (const Case& c : cases) {
    // A new script for each case keeps an accepted text from affecting the next one.
    app::DriveScript script;
    const std::string error = c.parse(c.text, script);
    EXPECT_EQ(error.empty(), c.ok) << c.text << ": " << error;
  }
  app::DriveScript script;
  ASSERT_EQ(app::ParseCall("9=Boot/Managers/LevelManager:Say=a:b=c", script), "");
  // The path ends at the first colon and the operation at the first equals sign after it; later
  // ones belong to the argument.
  EXPECT_EQ(script.calls[0].path, "Boot/Managers/LevelManager");
  EXPECT_EQ(script.calls[0].operation, "Say");
  EXPECT_EQ(script.calls[0].argument, "a:b=c");
  ASSERT_EQ(app::ParseHold("1-4=UI/Canvas/Open", script), "");
  // The hold was read last but ends at 4, so the call at 9 still decides: the last time is the
  // largest, not the most recently added.
  EXPECT_DOUBLE_EQ(script.LastTime(), 9);
  ASSERT_EQ(app::ParseTap("9=UI/Canvas", script), "");
  EXPECT_GT(script.LastTime(), 9);  // its release comes a frame later
}

TEST(DriveScriptTest, TheCommandLineTakesRepeatedActionsAndRefusesABadOrLateOneAsAUsageError) {
  auto parse = [](std::vector<std::string> args) {
    // The program name goes in before the pointers are taken, since inserting can move the strings
    // and leave earlier pointers dangling.
    args.insert(args.begin(), "crowdrun");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return app::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  };
  const app::CommandLine good = parse({"--headless", "--seconds", "12", "--tap", "1=UI/Canvas/A", "--tap", "2=UI/Canvas/B",
                                       "--hold", "3-4=UI/Canvas/A", "--call", "5=Boot/Managers/LevelManager:LoadNextLevel",
                                       "--snapshot", "12=/tmp/s.json"});
  ASSERT_TRUE(good.options) << good.output;
  EXPECT_EQ(good.options->script.taps.size(), 2u);
  EXPECT_EQ(good.options->script.holds.size(), 1u);
  EXPECT_EQ(good.options->script.calls.size(), 1u);
  EXPECT_EQ(good.options->script.snapshots.size(), 1u);
  // Each pair is added to a run of 10 seconds. The first three are malformed in themselves; the
  // last two read well but do not fit, as a snapshot at 11 or the release of a tap at 10 falls
  // after the end.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--tap", "soon=UI/Canvas/A"}, {"--hold", "4-3=UI/Canvas/A"}, {"--call", "1=Boot/Managers"},
           {"--snapshot", "11=/tmp/s.json"}, {"--tap", "10=UI/Canvas/A"}}) {  // a tap's release would come after 10 s
    std::vector<std::string> args = {"--headless", "--seconds", "10"};
    args.insert(args.end(), bad.begin(), bad.end());
    const app::CommandLine line = parse(args);
    EXPECT_FALSE(line.options) << bad[1];
    EXPECT_EQ(line.exitCode, 2) << bad[1];
    // The two late actions must be explained by the run's end, the malformed ones by the name of
    // their option.
    EXPECT_NE(line.output.find(bad[0] == "--snapshot" || bad[1] == "10=UI/Canvas/A" ? "after the end" : bad[0]), std::string::npos)
        << line.output;
  }
}

TEST_F(DrivingTest, ATapPressesTheRectangleThroughThePointerAndAHoldReleasesAtItsTime) {
  app::DriveScript script;
  ASSERT_EQ(app::ParseTap("0.5=Main/Canvas/Button", script), "");
  // The clock reaches 1 at frame 60 and 1.5 at frame 90; the steps after them, 61 and 91, deliver
  // the down and the up.
  ASSERT_EQ(app::ParseHold("1-1.5=Main/Canvas/Button", script), "");
  Drive(script, 2);
  // The down is latched in the frame after its time, the tap's up one frame later.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"31 Say down", "32 Say up", "32 Go", "61 Say down", "91 Say up", "91 Go"}));
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(DrivingTest, ACallReachesTheComponentWithTheOperationWithItsArgumentReadToTheOperationsKind) {
  app::DriveScript script;
  // Calls due at the same time are expected in the order they were added, so the order of this
  // list matters to the comparison below.
  for (const char* text : {"0.5=Main/Rec:Go", "0.5=Main/Rec:Count=-7", "1=Main/Rec:Speed=0.25", "1=Main/Rec:Flag=true",
                           "1=Main/Rec:Say=two words"})
    ASSERT_EQ(app::ParseCall(text, script), "") << text;
  Drive(script, 1.5);
  // A call is made directly while the driver runs, not through the pointer, so it is noted in
  // frame 30 itself and not in frame 31 as a tap at 0.5 is.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"30 Go", "30 Count -7", "60 Speed 0.250000", "60 Flag true", "60 Say two words"}));
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(DrivingTest, ACallThatCannotBeMadeIsOneErrorLineAtItsTimeAndTheRunGoesOn) {
  struct Case {
    std::string text, error;
  };
  // The cases follow the steps of a call: find the entity, find the operation, read the argument.
  // A missing argument is reported without the "not '...'" part, since there is no text to quote.
  const std::vector<Case> cases = {
      {"0.5=Main/Nobody:Go", "no entity at Main/Nobody"},
      {"0.5=Elsewhere/Rec:Go", "no entity at Elsewhere/Rec"},
      {"0.5=Main/Rec:Fly", "no component of Main/Rec has the operation Fly"},
      {"0.5=Main/Rec:Count=many", "Count takes an integer, not 'many'"},
      {"0.5=Main/Rec:Count=1.5", "Count takes an integer, not '1.5'"},
      {"0.5=Main/Rec:Count", "Count takes an integer"},
      {"0.5=Main/Rec:Speed=fast", "Speed takes a number, not 'fast'"},
      {"0.5=Main/Rec:Flag=yes", "Flag takes true or false, not 'yes'"},
      {"0.5=Main/Rec:Go=now", "Go takes no argument, not 'now'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // All cases share one engine and one log, so errors and notes left by the case before have to
    // go first.
    log.Clear();
    app::DriveScript script;
    ASSERT_EQ(app::ParseCall(c.text, script), "");
    // This valid call, due a little later, shows that the failed one did not stop the script.
    ASSERT_EQ(app::ParseCall("0.6=Main/Rec:Go", script), "");
    Find("/Rec")->Get<Target>()->notes.clear();
    const double start = engine->Time();
    // The engine's clock runs on from case to case, so the parsed times are moved by the time
    // already passed. The second case starts near 1.02 s, which turns its 0.5 into about 1.52;
    // unmoved, both calls would already be due at the first run.
    for (auto& call : script.calls) call.at += start;
    Drive(script, 1);
    ASSERT_EQ(log.Errors().size(), 1u);
    // The line quotes the option as it was typed: it still says 0.5 although the call's time was
    // moved above.
    EXPECT_EQ(log.Errors()[0], "--call " + c.text + ": " + c.error);
    ASSERT_EQ(Notes().size(), 1u);  // the next call still runs
  }
}

TEST_F(DrivingTest, ATapOnAMissingEntityOrOneWithoutARectangleIsAnErrorLine) {
  app::DriveScript script;
  ASSERT_EQ(app::ParseTap("0.5=Main/Canvas/Nothing", script), "");
  // Rec exists but has no RectArea, which is a different failure from the missing entity of the
  // tap.
  ASSERT_EQ(app::ParseHold("0.5-1=Main/Rec", script), "");
  Drive(script, 1.5);
  // The hold is reported once although it has two times: its up at 1 adds no second line.
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"--tap 0.5=Main/Canvas/Nothing: no entity at Main/Canvas/Nothing",
                                                    "--hold 0.5-1=Main/Rec: Main/Rec has no RectArea to press"}));
  EXPECT_TRUE(Notes().empty());
}

TEST_F(DrivingTest, ASnapshotListsEveryEntityWithItsFlagsPlacementAndRegisteredFields) {
  const auto file = data.Dir() / "snap.json";
  app::DriveScript script;
  ASSERT_EQ(app::ParseSnapshot("0.5=" + file.string(), script), "");
  Drive(script, 1);
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  const nlohmann::json world = nlohmann::json::parse(in);
  EXPECT_DOUBLE_EQ(world["t"].get<double>(), 0.5);
  // Half a second at 60 frames a second is frame 30; the snapshot is taken between steps, as a
  // call is.
  EXPECT_EQ(world["frame"], 30);
  ASSERT_EQ(world["scenes"].size(), 1u);
  const nlohmann::json& scene = world["scenes"][0];
  EXPECT_EQ(scene["name"], "Main");
  EXPECT_EQ(scene["buildIndex"], 0);
  EXPECT_EQ(scene["active"], true);
  std::vector<std::string> paths;
  for (const auto& e : scene["entities"]) paths.push_back(e["path"]);
  // A parent comes before its children, and an inactive entity is listed too. The indices used
  // below rely on this order.
  EXPECT_EQ(paths, (std::vector<std::string>{"/Rec", "/Canvas", "/Canvas/Button", "/Canvas/Hidden"}));

  const nlohmann::json& button = scene["entities"][2];
  EXPECT_EQ(button["position"], nlohmann::json::parse("[200.0, -300.0, 0.0]"));
  EXPECT_EQ(button["scale"], nlohmann::json::parse("[1.0, 1.0, 1.0]"));
  ASSERT_EQ(button["components"].size(), 4u);
  EXPECT_EQ(button["components"][0]["type"], "RectArea");
  EXPECT_EQ(button["components"][0]["fields"]["size"], nlohmann::json::parse("[200.0, 100.0]"));
  // Components keep the scene's order: RectArea 0, Image 1, CanvasGroup 2, Control 3.
  EXPECT_EQ(button["components"][2]["fields"]["alpha"], 0.5);
  // The whole list is compared, so an event without an argument must be written without that key,
  // while onDown keeps its own.
  EXPECT_EQ(button["components"][3]["fields"]["onPress"],
            nlohmann::json::parse(R"([{"target": "/Rec", "component": "Target", "operation": "Go"}])"));
  EXPECT_EQ(button["components"][3]["fields"]["onDown"][0]["argument"], "down");

  const nlohmann::json& hidden = scene["entities"][3];
  EXPECT_EQ(hidden["activeSelf"], false);
  EXPECT_EQ(hidden["activeInHierarchy"], false);
  EXPECT_EQ(hidden["components"][0]["fields"]["text"], "关卡 3");
  EXPECT_EQ(scene["entities"][0]["components"][0]["type"], "Bystander");
  EXPECT_EQ(scene["entities"][0]["components"][0]["enabled"], true);
  // A type without registered fields still gets an empty object, not null or a missing key.
  EXPECT_EQ(scene["entities"][0]["components"][0]["fields"], nlohmann::json::object());
}

TEST_F(DrivingTest, ASnapshotThatCannotBeWrittenIsAnErrorLine) {
  app::DriveScript script;
  // The parent folders do not exist, so the text is accepted and the failure comes only when the
  // file is written during the run.
  ASSERT_EQ(app::ParseSnapshot("0.5=" + (data.Dir() / "no" / "such" / "folder.json").string(), script), "");
  Drive(script, 1);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("--snapshot 0.5="), std::string::npos) << log.Errors()[0];
}

}  // namespace
}  // namespace driving_test
