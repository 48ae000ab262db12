// Engine scene operations: additive loads built in the first scene stage after they are asked
// for, in-place loads replacing every loaded scene, unloads running their entities' hooks, the
// active scene and where it falls back to, entities kept across loads, several operations in one
// frame, requests the build list does not allow, and build lists that cannot be read.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CoreTestSupport.h"

using namespace core_testing;

namespace {

// Writes small scene files and a build list into a data folder, runs an engine over them and
// checks scene requests through the operation they return, the loaded and active scenes, and one
// shared journal. Recorder hooks and the scene observer both write to that journal, so a test can
// compare their order line by line. The usual path is to ask, check that nothing has changed yet,
// step a frame and check again. The build list has to be on disk before the engine is made. The
// tables of unloads, batches and refusals share the same three listed scenes; the build list tests
// bring their own lists.
class SceneLoadTest : public CoreTest {
 protected:
  void SetUp() override {
    // The positions are the build indexes the tests count on: Menu 0, Level 1, Extra 2. Adding or
    // moving an entry also changes the refusal cases, which quote index 1, index 3 and "3 scenes".
    data.WriteBuildList({"Menu", "Level", "Extra"});
    // The only scene with a child entity, so it is the one that shows parents and children taking
    // turns in the hook order.
    data.WriteScene("Menu", R"({"entities": [{"name": "Title", "components": [{"type": "Recorder"}],
                                              "children": [{"name": "Play", "components": [{"type": "Recorder"}]}]}]})");
    data.WriteScene("Level", R"({"entities": [{"name": "Track", "components": [{"type": "Recorder"}]}]})");
    data.WriteScene("Extra", R"({"entities": [{"name": "Popup", "components": [{"type": "Recorder"}]},
                                               {"name": "Hidden", "active": false, "components": [{"type": "Recorder"}]}]})");
    // In the data folder but not on the build list.
    data.WriteScene("Secret", R"({"entities": [{"name": "Vault", "components": [{"type": "Recorder"}]}]})");
    StartCore();
    // The observer writes to the journal the recorders use, which fixes where it is called:
    // "loaded" comes before the first Created of the scene, "unloaded" after its last Destroyed.
    engine->SetSceneObserver([this](const eng::Scene& scene, bool loaded) {
      journal.lines.push_back((loaded ? "loaded " : "unloaded ") + scene.Name());
    });
  }

  // Asks for an additive load and steps the frame that builds it.
  void Load(const std::string& name) {
    // Uses up exactly one frame, and the expected "frame N" lines depend on that: after two calls
    // from a fresh engine the next frame is frame 3. The new scene's Started hooks have not run
    // yet on return; they come in the following frame.
    const eng::AsyncOp op = engine->LoadSceneAdditive(name);
    Frame();
    EXPECT_TRUE(op.IsDone() && !op.Failed()) << name;
  }
  std::vector<std::string> LoadedNames() const { return testing_support::LoadedSceneNames(*engine); }
  std::string ActiveName() const { return engine->ActiveScene() ? engine->ActiveScene()->Name() : "none"; }
  // The journal since the last call, without the per-frame lines.
  Lines Hooks() {
    // Only the recorders' lines end in ".Frame"; the "frame 3" markers do not match and stay, so
    // the expected lists can tell in which frame a hook ran.
    Lines lines = journal.Take();
    std::erase_if(lines, [](const std::string& l) { return l.ends_with(".Frame"); });
    return lines;
  }
};

using Names = std::vector<std::string>;

// Covers a first load into an empty engine, then a second next to it. The journal at the end shows
// the split over frames: a scene is built, created and enabled in one frame, and its Started hooks
// run early in the next, ahead of that frame's own scene loads.
TEST_F(SceneLoadTest, AnAdditiveLoadIsBuiltInTheSceneStageOfTheNextFrameNextToWhatIsLoaded) {
  const eng::AsyncOp menu = engine->LoadSceneAdditive("Menu");
  EXPECT_FALSE(menu.IsDone());
  EXPECT_EQ(engine->LoadedSceneByName("Menu"), nullptr);
  EXPECT_EQ(engine->LoadedSceneCount(), 0);
  EXPECT_EQ(engine->ActiveScene(), nullptr);
  // Asking alone runs no hook and no observer; the work waits for the frame.
  EXPECT_TRUE(journal.lines.empty());

  Frame();
  EXPECT_TRUE(menu.IsDone());
  EXPECT_FALSE(menu.Failed());
  eng::Scene* scene = engine->LoadedSceneByName("Menu");
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->IsLoaded());
  EXPECT_EQ(scene->BuildIndex(), 0);
  EXPECT_EQ(engine->LoadedSceneByBuildIndex(0), scene);
  EXPECT_EQ(engine->ActiveScene(), scene);  // the first loaded scene becomes the active one
  ASSERT_NE(scene->Find("/Title/Play"), nullptr);
  EXPECT_TRUE(scene->Find("/Title/Play")->ActiveInHierarchy());

  const eng::AsyncOp extra = engine->LoadSceneAdditive("Extra");
  EXPECT_FALSE(extra.IsDone());
  EXPECT_EQ(engine->LoadedSceneByName("Extra"), nullptr);
  // The first of these frames builds Extra, the second is there for Popup.Started, which closes
  // the expected journal.
  Frame(2);
  EXPECT_TRUE(extra.IsDone());
  EXPECT_FALSE(extra.Failed());
  ASSERT_NE(engine->LoadedSceneByName("Extra"), nullptr);
  EXPECT_EQ(engine->LoadedSceneByName("Extra")->BuildIndex(), 2);
  EXPECT_EQ(LoadedNames(), (Names{"Menu", "Extra"}));
  EXPECT_EQ(engine->ActiveScene(), scene);
  // The inactive "Hidden" gets no hook at all.
  EXPECT_EQ(Hooks(), (Lines{"frame 1", "loaded Menu", "Title.Created", "Play.Created", "Title.Enabled", "Play.Enabled",  //
                            "frame 2", "Title.Started", "Play.Started", "loaded Extra", "Popup.Created", "Popup.Enabled",  //
                            "frame 3", "Popup.Started"}));
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(SceneLoadTest, AnAdditiveLoadAskedDuringAFrameIsNotThereForTheRestOfThatFrame) {
  // With no scene loaded, these two entities end up in a scene named "Untitled", which is why that
  // name stands before "Level" in the final list.
  auto* asker = engine->CreateEntity("Asker")->AddComponent<Recorder>("Asker");
  auto* later = engine->CreateEntity("Later")->AddComponent<Recorder>("Later");
  Frame();
  eng::AsyncOp op;
  bool asked = false;
  bool seen = false;  // the load looked done, or its scene was there, before the scene stage
  // Only ever turns `seen` on, so a single early sighting at any of the places that call it is
  // enough to fail the test.
  auto look = [&] { seen = seen || op.IsDone() || engine->LoadedSceneByName("Level") != nullptr; };
  asker->When("Frame", [&] {
    // Clears its own handler so that the load is asked for once. Otherwise the next frame would
    // ask again, and `op` would stand for a newer request than the one being checked.
    asker->When("Frame", nullptr);
    op = engine->LoadSceneAdditive("Level");
    asked = true;
    look();
    asker->RunLater(0, look);  // the timed-sequence stage of this frame
  });
  // Looks from a second component in the same frame step. The `asked` guard keeps it from looking
  // before `op` holds a real request.
  later->When("Frame", [&] {
    if (asked) look();
  });
  Frame();
  ASSERT_TRUE(asked);
  // Has to be checked before the next Frame: the handler on `later` stays in place and may rightly
  // see the finished load from then on.
  EXPECT_FALSE(seen);
  Frame();
  EXPECT_TRUE(op.IsDone());
  EXPECT_FALSE(op.Failed());
  EXPECT_EQ(LoadedNames(), (Names{"Untitled", "Level"}));
}

TEST_F(SceneLoadTest, AnInPlaceLoadReplacesEveryLoadedScene) {
  Load("Menu");
  Load("Extra");
  // Held as references that turn false once their target is gone. Plain pointers could not be
  // tested after the load has destroyed the scenes.
  const eng::SceneRef menu = engine->LoadedSceneByName("Menu");
  const eng::SceneRef extra = engine->LoadedSceneByName("Extra");
  const eng::Ref<eng::Entity> play = menu->Find("/Title/Play");
  const eng::Ref<eng::Entity> hidden = extra->Find("/Hidden");
  journal.Take();

  // In-place loads take a build index, where additive loads take a name.
  const eng::AsyncOp op = engine->LoadSceneInPlace(engine->BuildIndexOf("Level"));
  EXPECT_FALSE(op.IsDone());
  EXPECT_EQ(LoadedNames(), (Names{"Menu", "Extra"}));
  Frame();
  EXPECT_TRUE(op.IsDone());
  EXPECT_FALSE(op.Failed());
  EXPECT_EQ(LoadedNames(), (Names{"Level"}));
  EXPECT_EQ(ActiveName(), "Level");
  EXPECT_FALSE(menu);
  EXPECT_FALSE(extra);
  EXPECT_FALSE(play);
  EXPECT_FALSE(hidden);
  // One recorder is left, the one on Track. The ones from Menu and Extra no longer turn up in a
  // search.
  EXPECT_EQ(engine->FindAllOfType<Recorder>().size(), 1u);
  // Each scene is disabled and then destroyed as a whole, in load order; then the new one is built.
  EXPECT_EQ(Hooks(), (Lines{"frame 3", "Popup.Started", "Title.Disabled", "Play.Disabled", "Title.Destroyed", "Play.Destroyed", "unloaded Menu",
                            "Popup.Disabled", "Popup.Destroyed", "unloaded Extra",  //
                            "loaded Level", "Track.Created", "Track.Enabled"}));
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// ---------------------------------------------------------------- unloading and the active scene

struct UnloadCase {
  // One row of the unload table. `loads` are loaded one frame each, in order, so the first of them
  // is active unless `setActive` names another.
  const char* name;
  Names loads;
  const char* setActive;  // nullptr: the first scene loaded stays active
  const char* unload;
  Lines hooks;  // what the unload runs, ending with the scene observer's line
  Names left;
  const char* activeAfter;  // "none": no scene is active
};
// GoogleTest finds this overload by argument type and prints the case name in its output, instead
// of the bytes of the struct.
void PrintTo(const UnloadCase& c, std::ostream* out) { *out << c.name; }

class SceneLoadUnloadTest : public SceneLoadTest, public ::testing::WithParamInterface<UnloadCase> {};

TEST_P(SceneLoadUnloadTest, UnloadingRunsTheScenesHooksAndTheActiveSceneFallsBackToALoadedOne) {
  const UnloadCase& c = GetParam();
  for (const std::string& name : c.loads) Load(name);
  if (c.setActive) {
    ASSERT_TRUE(engine->SetActiveScene(engine->LoadedSceneByName(c.setActive)));
  }
  const eng::SceneRef gone = engine->LoadedSceneByName(c.unload);
  ASSERT_TRUE(gone);
  // Roots and their direct children are enough, as no scene of this fixture nests deeper. "Hidden"
  // is included although it never ran a hook, so its destruction is checked too.
  std::vector<eng::Ref<eng::Entity>> entities;
  for (auto& root : gone->Roots()) {
    entities.emplace_back(root.get());
    for (auto& child : root->Children()) entities.emplace_back(child.get());
  }
  // Lets the last loaded scene run its Started hooks, which are then thrown away with the rest.
  // Without this frame they would appear in the journal of the unload.
  Frame();
  journal.Take();

  const eng::AsyncOp op = engine->UnloadScene(engine->BuildIndexOf(c.unload));
  EXPECT_FALSE(op.IsDone());
  EXPECT_TRUE(gone->IsLoaded());
  Frame();
  EXPECT_TRUE(op.IsDone());
  EXPECT_FALSE(op.Failed());
  EXPECT_FALSE(gone);
  for (size_t i = 0; i < entities.size(); ++i) EXPECT_FALSE(entities[i]) << "entity " << i;
  EXPECT_EQ(engine->LoadedSceneByName(c.unload), nullptr);
  EXPECT_EQ(LoadedNames(), c.left);
  EXPECT_EQ(ActiveName(), c.activeAfter);
  // The frame number depends on how many scenes the case loads: two loads, the settling frame and
  // the unloading one give "frame 4", a single load gives "frame 3".
  Lines expected{"frame " + std::to_string(engine->FrameCount())};
  expected.insert(expected.end(), c.hooks.begin(), c.hooks.end());
  EXPECT_EQ(Hooks(), expected);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// The whole scene is disabled before anything in it is destroyed, parents ahead of children in
// both passes, and the observer hears of it last.
const Lines kMenuGoes{"Title.Disabled", "Play.Disabled", "Title.Destroyed", "Play.Destroyed", "unloaded Menu"};
const Lines kLevelGoes{"Track.Disabled", "Track.Destroyed", "unloaded Level"};
const Lines kExtraGoes{"Popup.Disabled", "Popup.Destroyed", "unloaded Extra"};  // "Hidden" was never created

// The rows pin the fallback to the first scene still loaded. With Menu, Level and Extra loaded,
// unloading an active Level leads to Menu, not to the next one, Extra, and unloading an active
// Extra also leads to Menu, not to its neighbour Level.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoadUnloadTest,
    ::testing::Values(UnloadCase{"TheActiveOfTwo", {"Menu", "Extra"}, nullptr, "Menu", kMenuGoes, {"Extra"}, "Extra"},
                      UnloadCase{"NotTheActiveOne", {"Menu", "Extra"}, nullptr, "Extra", kExtraGoes, {"Menu"}, "Menu"},
                      UnloadCase{"TheActiveSetByHand", {"Menu", "Level", "Extra"}, "Extra", "Extra", kExtraGoes,
                                 {"Menu", "Level"}, "Menu"},
                      UnloadCase{"TheActiveInTheMiddle", {"Menu", "Level", "Extra"}, "Level", "Level", kLevelGoes,
                                 {"Menu", "Extra"}, "Menu"},
                      UnloadCase{"TheOnlyOne", {"Level"}, nullptr, "Level", kLevelGoes, {}, "none"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneLoadTest, OnlyALoadedSceneCanBeMadeActiveAndNewEntitiesGoToTheActiveScene) {
  Load("Menu");
  Load("Extra");
  eng::Scene* menu = engine->LoadedSceneByName("Menu");
  eng::Scene* extra = engine->LoadedSceneByName("Extra");
  EXPECT_TRUE(engine->SetActiveScene(extra));
  EXPECT_EQ(engine->CreateEntity("Made")->GetScene(), extra);
  // A refused request returns false and leaves the active scene as it was; the persistent scene is
  // refused just like null.
  EXPECT_FALSE(engine->SetActiveScene(&engine->PersistentScene()));
  EXPECT_FALSE(engine->SetActiveScene(nullptr));
  EXPECT_EQ(engine->ActiveScene(), extra);
  EXPECT_TRUE(engine->SetActiveScene(menu));
  EXPECT_EQ(engine->CreateEntity("Made")->GetScene(), menu);
  // Changing the active scene does not reorder the loaded ones.
  EXPECT_EQ(LoadedNames(), (Names{"Menu", "Extra"}));
}

TEST_F(SceneLoadTest, EntitiesKeptAcrossLoadsLiveInThePersistentSceneAndOutliveInPlaceLoads) {
  Load("Menu");
  eng::Scene* menu = engine->LoadedSceneByName("Menu");
  eng::Entity* title = menu->Find("/Title");
  ASSERT_NE(title, nullptr);
  eng::Entity* play = title->FindChild("Play");
  const eng::Ref<eng::Entity> titleRef = title;
  const eng::Ref<eng::Entity> playRef = play;
  // Moving the root takes its child along and leaves Menu without roots. That is why the journal
  // later shows "unloaded Menu" with no hook in front of it.
  engine->KeepAcrossLoads(title);

  eng::Scene& kept = engine->PersistentScene();
  EXPECT_EQ(kept.Name(), "Persistent");
  // Also the value BuildIndexOf gives for an unknown name, so this scene cannot be reached through
  // a build index.
  EXPECT_EQ(kept.BuildIndex(), -1);
  EXPECT_EQ(title->GetScene(), &kept);
  EXPECT_EQ(play->GetScene(), &kept);
  EXPECT_TRUE(menu->Roots().empty());
  // The kept scene is not one of the loaded scenes.
  EXPECT_EQ(LoadedNames(), (Names{"Menu"}));
  EXPECT_EQ(engine->LoadedSceneByName("Persistent"), nullptr);
  EXPECT_TRUE(play->ActiveInHierarchy());
  Frame();
  journal.Take();

  engine->LoadSceneInPlace(engine->BuildIndexOf("Level"));
  Frame();
  engine->LoadSceneInPlace(engine->BuildIndexOf("Extra"));
  Frame();
  // Stops the test here if either entity is gone, because the lines below go through the plain
  // pointers `title` and `play`.
  ASSERT_TRUE(titleRef);
  ASSERT_TRUE(playRef);
  EXPECT_EQ(title->GetScene(), &kept);
  EXPECT_TRUE(play->ActiveInHierarchy());
  EXPECT_TRUE(play->Get<Recorder>()->IsActiveAndEnabled());
  EXPECT_EQ(play->Get<Recorder>()->frames, 3);  // frames 2 to 4: the loads never paused it
  EXPECT_EQ(LoadedNames(), (Names{"Extra"}));
  EXPECT_EQ(ActiveName(), "Extra");
  // Nothing of Title or Play runs a hook.
  EXPECT_EQ(Hooks(), (Lines{"frame 3", "unloaded Menu", "loaded Level", "Track.Created", "Track.Enabled",  //
                            "frame 4", "Track.Started", "Track.Disabled", "Track.Destroyed", "unloaded Level",
                            "loaded Extra", "Popup.Created", "Popup.Enabled"}));
}

// ---------------------------------------------------------------- several operations in one frame

struct Ask {
  char kind;  // 'A' additive load, 'I' in-place load, 'U' unload
  const char* scene;
};

// One row of the batch table: all `asks` are made between two frames and have to complete together
// in the next one.
struct BatchCase {
  const char* name;
  Names before;  // loaded additively first, one frame each
  std::vector<Ask> asks;
  Names after;
  const char* active;
};
void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

class SceneLoadBatchTest : public SceneLoadTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(SceneLoadBatchTest, OperationsAskedInOneFrameCompleteInTheOrderTheyWereAskedFor) {
  const BatchCase& c = GetParam();
  for (const std::string& name : c.before) Load(name);
  std::vector<eng::AsyncOp> ops;
  for (const Ask& ask : c.asks) {
    const int index = engine->BuildIndexOf(ask.scene);
    // Any kind other than 'A' and 'I' counts as an unload.
    ops.push_back(ask.kind == 'A'   ? engine->LoadSceneAdditive(ask.scene)
                  : ask.kind == 'I' ? engine->LoadSceneInPlace(index)
                                    : engine->UnloadScene(index));
  }
  for (const eng::AsyncOp& op : ops) EXPECT_FALSE(op.IsDone());
  Frame();
  // An operation succeeds even when a later one undoes it: in "AdditiveThenInPlace" the load of
  // Extra is done and not failed, though only Level is left.
  for (const eng::AsyncOp& op : ops) {
    EXPECT_TRUE(op.IsDone());
    EXPECT_FALSE(op.Failed());
  }
  EXPECT_EQ(LoadedNames(), c.after);
  EXPECT_EQ(ActiveName(), c.active);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// The order of asking decides the result. In "UnloadThenLoadAgain" Menu leaves, Extra becomes
// active, and the new Menu joins at the end, giving Extra, Menu with Extra still active.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoadBatchTest,
    ::testing::Values(BatchCase{"TwoAdditiveLoads", {}, {{'A', "Menu"}, {'A', "Extra"}}, {"Menu", "Extra"}, "Menu"},
                      BatchCase{"AdditiveThenInPlace", {}, {{'A', "Extra"}, {'I', "Level"}}, {"Level"}, "Level"},
                      BatchCase{"InPlaceThenAdditive", {"Menu"}, {{'I', "Level"}, {'A', "Extra"}}, {"Level", "Extra"}, "Level"},
                      BatchCase{"InPlaceTwice", {"Menu"}, {{'I', "Extra"}, {'I', "Level"}}, {"Level"}, "Level"},
                      BatchCase{"UnloadThenLoadAgain", {"Menu", "Extra"}, {{'U', "Menu"}, {'A', "Menu"}}, {"Extra", "Menu"},
                                "Extra"},
                      BatchCase{"UnloadEverythingThenLoad", {"Menu", "Extra"}, {{'U', "Menu"}, {'U', "Extra"}, {'A', "Level"}},
                                {"Level"}, "Level"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneLoadTest, AnOperationAskedWhileOperationsCompleteWaitsForTheNextFrame) {
  eng::AsyncOp extra;
  engine->SetSceneObserver([&](const eng::Scene& scene, bool loaded) {
    // Asks from inside the scene stage, while Menu's own load is being carried out. The name check
    // keeps the arrival of Extra from asking for yet another load.
    if (loaded && scene.Name() == "Menu") extra = engine->LoadSceneAdditive("Extra");
  });
  Load("Menu");
  EXPECT_FALSE(extra.IsDone());
  EXPECT_EQ(LoadedNames(), (Names{"Menu"}));
  Frame();
  EXPECT_TRUE(extra.IsDone());
  EXPECT_FALSE(extra.Failed());
  EXPECT_EQ(LoadedNames(), (Names{"Menu", "Extra"}));
}

// ---------------------------------------------------------------- requests the build list refuses

struct RefusedCase {
  // `ask` is a plain function pointer, so the lambdas in the table cannot capture anything and get
  // the engine as their argument. `error` is the complete message, not a prefix.
  const char* name;
  eng::AsyncOp (*ask)(eng::Engine&);
  std::string error;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class SceneLoadRefusedTest : public SceneLoadTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SceneLoadRefusedTest, FailsAtOnceWithOneErrorAndChangesNothing) {
  const RefusedCase& c = GetParam();
  Load("Menu");
  Frame();
  journal.Take();

  // No frame is stepped before the checks: a refused request comes back already done and failed.
  const eng::AsyncOp op = c.ask(*engine);
  EXPECT_TRUE(op.IsDone());
  EXPECT_TRUE(op.Failed());
  EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
  Frame(2);
  EXPECT_EQ(LoadedNames(), (Names{"Menu"}));
  EXPECT_EQ(ActiveName(), "Menu");
  EXPECT_EQ(engine->PersistentScene().Roots().size(), 0u);
  // Two bare frame markers mean that no hook ran and no scene came or went. Loading Menu and the
  // settling frame took frames 1 and 2.
  EXPECT_EQ(Hooks(), (Lines{"frame 3", "frame 4"}));
  EXPECT_EQ(log.Errors().size(), 1u);
}

// With three scenes the valid indexes are 0 to 2, so 3 is the first one past the end. Requests by
// index report the number, so an unknown name passed through BuildIndexOf shows up as -1. Level is
// on the list but not loaded, so only its unload is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoadRefusedTest,
    ::testing::Values(
        RefusedCase{"UnknownName", [](eng::Engine& e) { return e.LoadSceneAdditive("Nope"); },
                    "scene load: 'Nope' is not on the build list"},
        RefusedCase{"NameInAnotherCase", [](eng::Engine& e) { return e.LoadSceneAdditive("level"); },
                    "scene load: 'level' is not on the build list"},
        RefusedCase{"FileInTheDataFolderButNotOnTheList", [](eng::Engine& e) { return e.LoadSceneAdditive("Secret"); },
                    "scene load: 'Secret' is not on the build list"},
        RefusedCase{"PathInsteadOfAName", [](eng::Engine& e) { return e.LoadSceneAdditive("scenes/Level.json"); },
                    "scene load: 'scenes/Level.json' is not on the build list"},
        RefusedCase{"EmptyName", [](eng::Engine& e) { return e.LoadSceneAdditive(""); },
                    "scene load: '' is not on the build list"},
        RefusedCase{"InPlaceByAnUnknownName", [](eng::Engine& e) { return e.LoadSceneInPlace(e.BuildIndexOf("Nope")); },
                    "scene load: build index -1 is not on the build list (3 scenes)"},
        RefusedCase{"InPlacePastTheEnd", [](eng::Engine& e) { return e.LoadSceneInPlace(3); },
                    "scene load: build index 3 is not on the build list (3 scenes)"},
        RefusedCase{"UnloadOfASceneNotLoaded", [](eng::Engine& e) { return e.UnloadScene(e.BuildIndexOf("Level")); },
                    "scene unload: no loaded scene has build index 1"},
        RefusedCase{"UnloadOfThePersistentScene",
                    [](eng::Engine& e) { return e.UnloadScene(e.PersistentScene().BuildIndex()); },
                    "scene unload: no loaded scene has build index -1"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the build list

class SceneLoadBuildListTest : public testing_support::EngineTest {
 protected:
  // Makes the engine over whatever the data folder holds (Start would add an empty build list).
  void MakeEngine() { engine = testing_support::MakeEngine(data.Dir()); }
  // The start of every message about the list. The generic form uses forward slashes on every
  // platform.
  std::string Label() const { return (data.Dir() / "build_list.json").generic_string(); }
};

TEST_F(SceneLoadBuildListTest, EachSceneOfTheListHasItsPositionAsBuildIndex) {
  data.WriteBuildList({"Menu", "Level"});
  MakeEngine();
  ASSERT_EQ(engine->BuildList().size(), 2u);
  EXPECT_EQ(engine->BuildList()[1].name, "Level");
  EXPECT_EQ(engine->BuildList()[1].path, "scenes/Level.json");
  EXPECT_EQ(engine->BuildIndexOf("Menu"), 0);
  EXPECT_EQ(engine->BuildIndexOf("Level"), 1);
  EXPECT_EQ(engine->BuildIndexOf("level"), -1);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// One row of the bad list table. `error` only has to match the start of what follows the file
// name, so a row may stop early: "NotJson" leaves the column number open.
struct BuildListCase {
  const char* name;
  std::optional<std::string> text;  // none: there is no build list
  std::string error;  // what follows "<data>/build_list.json: "
};
void PrintTo(const BuildListCase& c, std::ostream* out) { *out << c.name; }

// A list whose first entry is good and whose second is `entry`.
std::string WithSecond(const std::string& entry) {
  // The added entry is always at index 1, so the errors of these rows name scenes[1], for example
  // for {"name": "Level"}, which lacks a path.
  return R"({"scenes": [{"name": "Menu", "path": "scenes/Menu.json"}, )" + entry + "]}";
}

// Has to stay above kBuildListCases, which joins it into its messages while being initialised;
// within one source file such objects are initialised in the order they are defined.
const std::string kPlainAndInside = "must have a plain name and a .json path inside the data folder";

const std::vector<BuildListCase> kBuildListCases = {
    {"NoFile", std::nullopt, "cannot read the file"},
    {"NotJson", R"({"scenes": [)", "line 1, column "},
    {"AListAtTheTop", R"([{"name": "Menu", "path": "scenes/Menu.json"}])", "expected an object with a list \"scenes\""},
    {"NoSceneList", R"({"scene": []})", "expected an object with a list \"scenes\""},
    {"ScenesNotAList", R"({"scenes": {"name": "Menu", "path": "scenes/Menu.json"}})",
     "expected an object with a list \"scenes\""},
    {"EntryNotAnObject", R"({"scenes": ["scenes/Menu.json"]})", "scenes[0]: expected {\"name\": ..., \"path\": ...}"},
    {"EntryWithoutPath", WithSecond(R"({"name": "Level"})"), "scenes[1]: expected {\"name\": ..., \"path\": ...}"},
    {"NameNotText", WithSecond(R"({"name": 2, "path": "scenes/Level.json"})"),
     "scenes[1]: expected {\"name\": ..., \"path\": ...}"},
    {"NameWithASlash", WithSecond(R"({"name": "Levels/One", "path": "scenes/Level.json"})"),
     "scenes[1]: scene 'Levels/One' " + kPlainAndInside},
    {"EmptyName", WithSecond(R"({"name": "", "path": "scenes/Level.json"})"), "scenes[1]: scene '' " + kPlainAndInside},
    {"NameOfDots", WithSecond(R"({"name": "..", "path": "scenes/Level.json"})"),
     "scenes[1]: scene '..' " + kPlainAndInside},
    {"PathLeavingTheDataFolder", WithSecond(R"({"name": "Level", "path": "../Level.json"})"),
     "scenes[1]: scene 'Level' " + kPlainAndInside},
    {"AbsolutePath", WithSecond(R"({"name": "Level", "path": "/tmp/Level.json"})"),
     "scenes[1]: scene 'Level' " + kPlainAndInside},
    {"PathNotJson", WithSecond(R"({"name": "Level", "path": "scenes/Level.txt"})"),
     "scenes[1]: scene 'Level' " + kPlainAndInside},
    {"EmptyPath", WithSecond(R"({"name": "Level", "path": ""})"), "scenes[1]: scene 'Level' " + kPlainAndInside},
    {"NameListedTwice", WithSecond(R"({"name": "Menu", "path": "scenes/Other.json"})"),
     "scenes[1]: scene 'Menu' is already listed at scenes[0]"},
};

class SceneLoadBadBuildListTest : public SceneLoadBuildListTest, public ::testing::WithParamInterface<BuildListCase> {};

TEST_P(SceneLoadBadBuildListTest, IsRefusedWholeWithOneErrorNamingTheFile) {
  const BuildListCase& c = GetParam();
  // A case without text writes nothing, which is how "NoFile" gets a data folder with no list in
  // it.
  if (c.text) data.Write("build_list.json", *c.text);
  // The scene file itself is good, so the refusal of Menu further down can only come from the
  // list.
  data.WriteScene("Menu", R"({"entities": [{"name": "Title"}]})");
  MakeEngine();
  const std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(errors[0].rfind(Label() + ": " + c.error, 0), 0u) << "expected: " << Label() << ": " << c.error
                                                               << "\ngot:      " << errors[0];
  // Nothing of a bad list is used, not even its good entries.
  EXPECT_TRUE(engine->BuildList().empty());
  EXPECT_EQ(engine->BuildIndexOf("Menu"), -1);
  EXPECT_TRUE(engine->LoadSceneAdditive("Menu").Failed());
  Frames(2);
  EXPECT_EQ(engine->LoadedSceneCount(), 0);
  // One error for the list and one for the load; the two frames in between add none.
  EXPECT_EQ(log.Errors().size(), 2u);  // the refused load
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneLoadBadBuildListTest, ::testing::ValuesIn(kBuildListCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
