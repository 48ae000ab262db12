// The canvas user interface through the pointer: a press needs the finger down and up on the same
// control, the topmost raycast target under the finger decides which control that is (canvas sort
// order, sibling order, canvas groups, inactive entities), and a control's bindings read from a
// scene file call operations with their argument or show and hide entities, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace canvas_test {
namespace {

// What the test's recorders were told and its watchers saw, in order.
std::vector<std::string>& Journal() {
  // A function-local static, so one journal serves the whole test process and is built on first
  // use. It outlives each test and each engine, which is why the fixture's constructor and Open
  // both empty it.
  static std::vector<std::string> journal;
  return journal;
}

// The target of control bindings: each operation notes its call (and argument) in the journal.
class Recorder : public eng::Component {
 public:
  // Kept per instance, unlike the journal, so a test with two recorders can tell which of them a
  // binding reached.
  std::vector<std::string> calls;  // this recorder's own notes

  void Hit() { Note("Hit"); }
  void Add(int n) { Note("Add " + std::to_string(n)); }
  void Scale(float f) {
    // A stream drops trailing zeros, so 0.5 is noted as "Scale 0.5" and 2 as "Scale 2";
    // std::to_string would give "0.500000" and the expected notes would no longer match.
    std::ostringstream text;
    text << "Scale " << f;
    Note(text.str());
  }
  void Flag(bool b) { Note(b ? "Flag true" : "Flag false"); }
  void Say(std::string s) { Note(std::move(s)); }  // notes the text itself

 private:
  void Note(std::string text) {
    // Copy into this recorder's list first and move into the journal second; the other way round
    // would copy from a string that had already been moved from.
    calls.push_back(text);
    Journal().push_back(std::move(text));
  }
};

// Notes "<entity> shown" / "<entity> hidden" when its entity is activated or deactivated.
class Watcher : public eng::Component {
 protected:
  // Notes made while a scene is still loading never reach a test's expectations, because Open
  // clears the journal as its last step.
  void OnEnabled() override { Journal().push_back(GetEntity().Name() + " shown"); }
  void OnDisabled() override { Journal().push_back(GetEntity().Name() + " hidden"); }
};

// Handed to the engine as config.registerTypes. The strings are the names that scene files use in
// "type", "component" and "operation", so renaming one here means changing the JSON in the tests
// as well.
void RegisterTestTypes(eng::TypeRegistry& types) {
  testing_support::RegisterSuiteTypes(types);
  types.AddComponentType<Recorder>("Recorder")
      .Operation("Hit", &Recorder::Hit)
      .Operation("Add", &Recorder::Add)
      .Operation("Scale", &Recorder::Scale)
      .Operation("Flag", &Recorder::Flag)
      .Operation("Say", &Recorder::Say);
  types.AddComponentType<Watcher>("Watcher");
}

// ---------------------------------------------------------------- building scenes

std::string Join(const std::vector<std::string>& pieces) {
  std::string out;
  // The separator goes before each piece except the first, so no comma trails, and an empty list
  // gives "", which its callers turn into the valid JSON array "[]".
  for (size_t i = 0; i < pieces.size(); ++i) out += (i ? ", " : "") + pieces[i];
  return out;
}

// One entity of a scene file.
struct Node {
  // The constructor takes just the name, components and children, so the helpers can build nodes
  // from nested braces. Active state, position and scale start at their defaults and are changed
  // afterwards by Off, Placed and Scaled.
  Node(std::string n, std::vector<std::string> c, std::vector<Node> kids = {})
      : name(std::move(n)), components(std::move(c)), children(std::move(kids)) {}

  std::string name;
  std::vector<std::string> components;  // JSON objects
  std::vector<Node> children;
  bool active = true;
  int x = 0, y = 0;  // the rectangle's centre in its parent's rectangle
  float scale = 1;   // its local scale (x and y)

  // Builds the entity's JSON by recursing through its children in order, which is also the sibling
  // order the stacking tests rely on. Strings are pasted in without escaping, so names must hold
  // no quotes or backslashes, and each component must already be a complete JSON object.
  std::string Json() const {
    std::string s = "{\"name\": \"" + name + "\"";
    if (!active) s += ", \"active\": false";
    // A node at (0, 0) gets no "position" at all and so relies on the loader's default. One at
    // (-300, 0) writes [-300, 0, 0], since a single non-zero coordinate is enough.
    if (x || y) s += ", \"position\": [" + std::to_string(x) + ", " + std::to_string(y) + ", 0]";
    // std::to_string writes six decimals, so 0.25 becomes 0.250000. A scale of 0 differs from 1
    // and is therefore written, which the zero-scale cases need. The z scale stays 1.
    if (scale != 1) s += ", \"scale\": [" + std::to_string(scale) + ", " + std::to_string(scale) + ", 1]";
    s += ", \"components\": [" + Join(components) + "]";
    if (!children.empty()) {
      std::vector<std::string> pieces;
      for (const Node& child : children) pieces.push_back(child.Json());
      s += ", \"children\": [" + Join(pieces) + "]";
    }
    return s + "}";
  }
};

// A 200×200 rectangle (its centre is its entity's position).
const std::string kRect = R"({"type": "RectArea", "size": [200, 200]})";
// The case tables further down are built at start-up by helpers that read these strings.
// Initialisation within one source file follows the order of definition, so the strings must stay
// above the tables.
const std::string kImage = R"({"type": "Image"})";
const std::string kStretch = R"({"type": "RectArea", "stretch": true})";

// A control that says `word` to the recorder "/Rec" when pressed; `fields` are more of its fields.
std::string Says(const std::string& word, const std::string& fields = "") {
  // The raw literal ends with the quote that opens the argument string, and the ordinary literal
  // after the word closes that string, the binding, the list and the control. Extra fields bring
  // their own comma only when there are some, which keeps the JSON valid for an empty `fields`.
  // The word is not escaped.
  return R"({"type": "Control", )" + (fields.empty() ? "" : fields + ", ") +
         R"("onPress": [{"target": "/Rec", "component": "Recorder", "operation": "Say", "argument": ")" + word + "\"}]}";
}
std::string Group(const std::string& fields = "") {
  // With no fields the group keeps its defaults; the while-held test starts from such a group and
  // then switches off one flag at a time.
  return R"({"type": "CanvasGroup")" + (fields.empty() ? "" : ", " + fields) + "}";
}

// A 200×200 button with an image at (x, y) that says its own name when pressed.
Node Button(const std::string& name, int x = 0, int y = 0, const std::string& controlFields = "") {
  // The spoken word is the entity's name, so the journal shows directly which button was pressed.
  // A button at x = -300 covers x from -400 to -200.
  Node button{name, {kRect, kImage, Says(name, controlFields)}};
  button.x = x;
  button.y = y;
  return button;
}
// A 200×200 image over the centre: a raycast target unless `imageFields` say otherwise.
Node Cover(const std::string& imageFields = "") {
  // It carries no control, so a hit on it presses nothing unless an entity above it in the tree
  // has one. The name is fixed, and the while-held cases find it as "/Canvas/Cover".
  return {"Cover", {kRect, R"({"type": "Image")" + (imageFields.empty() ? "" : ", " + imageFields) + "}"}};
}
// A 200×200 label over the centre.
Node Text(const std::string& labelFields = "") {
  // Without fields the label leaves "raycastTarget" unset, and the stacking cases expect such a
  // label to let the tap through; they pass the field as true to make it stop one.
  return {"Text", {kRect, R"({"type": "Label", "text": "t")" + (labelFields.empty() ? "" : ", " + labelFields) + "}"}};
}
// A rectangle filling its parent, with no raycast target of its own.
Node Panel(const std::string& name, std::vector<Node> children) { return {name, {kStretch}, std::move(children)}; }
// The stretched rectangle gives the root the canvas's full reference size, so stretched panels
// below it span 1080×1920 as well and children can be placed relative to the canvas centre.
Node CanvasRoot(const std::string& name, int sortOrder, std::vector<Node> children) {
  return {name,
          {R"({"type": "Canvas", "referenceResolution": [1080, 1920], "sortOrder": )" + std::to_string(sortOrder) + "}",
           kStretch},
          std::move(children)};
}

// This helper and the ones after it take the node by value and return the changed copy, so calls
// can be nested inside a scene description, as in Scaled(Placed(node, 200, 0), 2), without
// touching the node passed in.
Node Scaled(Node node, float scale) {
  node.scale = scale;
  return node;
}
Node Placed(Node node, int x, int y) {
  node.x = x;
  node.y = y;
  return node;
}
// The component goes after those the node already has, and nothing is replaced, so adding a Group
// to a Button keeps its rectangle, image and control.
Node With(Node node, const std::string& component) {
  node.components.push_back(component);
  return node;
}
// New children go behind the existing ones and so are drawn above them. Moving out of the list is
// fine because `children` is this function's own copy.
Node Holding(Node node, std::vector<Node> children) {
  for (Node& child : children) node.children.push_back(std::move(child));
  return node;
}
Node Off(Node node) {
  node.active = false;
  return node;
}

// A scene file of `roots` after the root "Rec" with the recorder the buttons talk to.
std::string Scene(const std::vector<Node>& roots) {
  std::vector<std::string> pieces = {R"({"name": "Rec", "components": [{"type": "Recorder"}]})"};
  for (const Node& root : roots) pieces.push_back(root.Json());
  return "{\"entities\": [" + Join(pieces) + "]}";
}

using Notes = std::vector<std::string>;

// ---------------------------------------------------------------- fixture

// Screens are 1080×1920 pixels over canvases of the same reference resolution unless a test says
// otherwise, so one canvas unit is one pixel and the canvas centre is the screen centre.
class CanvasTest : public testing_support::EngineTest {
 protected:
  // The journal may still hold notes from the test before, so it is emptied even before Open runs.
  CanvasTest() { Journal().clear(); }

  // Starts an engine and loads each scene file additively, in order; the journal starts empty.
  void Open(const std::vector<std::string>& scenes, eng::Vec2 screen = {1080, 1920}) {
    // File names follow the position in `scenes` (Screen0, Screen1 and so on). The scenes and the
    // build list naming them are written to the data directory before the new engine is built to
    // read from it.
    std::vector<std::string> names;
    for (size_t i = 0; i < scenes.size(); ++i) {
      names.push_back("Screen" + std::to_string(i));
      data.WriteScene(names.back(), scenes[i]);
    }
    data.WriteBuildList(names);
    // Some tests call Open once per case. The engine of the previous case is destroyed before its
    // successor is created, so the two never exist side by side, and anything its components note
    // on the way out falls to the clear at the end.
    engine.reset();
    eng::EngineConfig config;
    config.dataDir = data.Dir();
    config.installModules = eng::InstallEngineModules;
    config.registerTypes = RegisterTestTypes;
    config.screenSize = screen;
    engine = std::make_unique<eng::Engine>(config);
    for (const std::string& name : names) {
      // Each load is given one frame and must be finished before the next is requested. That makes
      // the load order certain, and the cases where an equal sort order is decided by the later
      // scene depend on it.
      const eng::AsyncOp op = engine->LoadSceneAdditive(name);
      Frames(1);
      ASSERT_TRUE(op.IsDone()) << name;
      ASSERT_FALSE(op.Failed()) << name << ": " << ::testing::PrintToString(log.Errors());
    }
    // Errors logged during loading stop Open here, so a malformed scene shows up with its messages
    // rather than as a puzzling journal later in the test.
    ASSERT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    // This has to come after the loads: an active Watcher may have noted "shown" by now, and the
    // tests compare the journal exactly.
    Journal().clear();
  }

  template <class T>
  T* Get(const std::string& path) const {
    // A wrong path is reported and gives null. EXPECT is used because gtest's ASSERT macros can
    // only be used in functions that return void. Tests that need the component guard the result
    // with their own ASSERT_NE before using it.
    eng::Entity* e = Find(path);
    EXPECT_NE(e, nullptr) << path;
    return e ? e->Get<T>() : nullptr;
  }

  // The screen pixel of a point of a 1080×1920 canvas on the 1080×1920 screen (y up to y down).
  static eng::Vec2 At(float x, float y) { return {540 + x, 960 - y}; }

  // A finger down and, one frame later, up at the same pixel.
  void Tap(eng::Vec2 screen) {
    // The frame between the events lets the engine handle the down on its own, and the frame after
    // the up lets the press run, so the journal can be checked as soon as Tap returns. Taps and
    // drags within one frame are covered by the gesture cases instead.
    engine->Pointer().PushDown(screen);
    Frames(1);
    engine->Pointer().PushUp(screen);
    Frames(1);
  }
};

// ---------------------------------------------------------------- down and up

// Frames of pointer events: each string is one frame's events in order, as pairs of a kind (down,
// up, move) and a place (A, B, or none for empty canvas); "" is a frame without events.
struct GestureCase {
  // Becomes the last part of the gtest name, so it must be unique within its table and consist of
  // letters, digits and underscores.
  std::string name;
  std::vector<std::string> frames;
  Notes pressed;  // what the controls said, in order
};
// gtest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct. It must stay in the same namespace as the type.
void PrintTo(const GestureCase& c, std::ostream* out) { *out << c.name; }

// Only the ends of a gesture count. In HeldForFramesAndSlidOffAndBack the finger goes down on A,
// passes over B and empty canvas and is lifted on A again, which gives one "A"; lifting it on B
// after the same start gives nothing at all.
const std::vector<GestureCase> kGestures = {
    {"DownAndUpOnTheSameControl", {"down A", "up A"}, {"A"}},
    {"DownOnOneControlUpOnAnother", {"down A", "up B"}, {}},
    {"DownOnTheOtherUpOnTheFirst", {"down B", "up A"}, {}},
    {"UpOnEmptyCanvas", {"down A", "up none"}, {}},
    {"DownOnEmptyCanvas", {"down none", "up A"}, {}},
    {"UpWithoutADown", {"up A", "", "up A"}, {}},
    {"HeldWithoutRelease", {"down A", "", "", "move A", ""}, {}},
    {"HeldForFramesAndSlidOffAndBack", {"down A", "", "move B", "move none", "move A", "", "up A"}, {"A"}},
    {"SlidOffAndReleasedOnTheOther", {"down A", "move B", "up B"}, {}},
    {"SeveralTapsEachPressOnce", {"down A", "up A", "down B", "up B", "", "down A", "up A"}, {"A", "B", "A"}},
    {"DownAndUpOnTheSameControlInOneFrame", {"down A up A"}, {"A"}},
    {"DownAndUpOnDifferentControlsInOneFrame", {"down A up B"}, {}},
    // The release of one press and the start of the next arrive in the same frame.
    {"ReleaseAndNextDownInOneFrame", {"down A", "up A down B", "up B"}, {"A", "B"}},
};

// WithParamInterface adds only the parameter, because the gtest base class already comes in
// through CanvasTest; TestWithParam would bring in a second one.
class CanvasGestureTest : public CanvasTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(CanvasGestureTest, APressNeedsTheDownAndTheUpOnTheSameControl) {
  // A covers x -400..-200 and B covers 200..400, both at y -100..100. The "none" place at (0,
  // -700) is well clear of both but still on the canvas, whose lower edge is at -960.
  Open({Scene({CanvasRoot("Canvas", 0, {Button("A", -300, 0), Button("B", 300, 0)})})});
  auto place = [](const std::string& where) {
    if (where == "A") return At(-300, 0);
    if (where == "B") return At(300, 0);
    EXPECT_EQ(where, "none");
    return At(0, -700);
  };
  for (const std::string& frame : GetParam().frames) {
    std::istringstream events(frame);
    std::string kind, where;
    // Reads kind and place in pairs until the string runs out. All events of one string are pushed
    // before the single frame below, so "down A up A" arrives within one frame, while "" pushes
    // nothing and just lets a frame pass.
    while (events >> kind >> where) {
      if (kind == "down") engine->Pointer().PushDown(place(where));
      else if (kind == "up") engine->Pointer().PushUp(place(where));
      else if (kind == "move") engine->Pointer().PushMove(place(where));
      else ADD_FAILURE() << "unknown event " << kind;
    }
    Frames(1);
  }
  // Two more frames without events give a late or repeated press the chance to show up in the
  // journal, which matters most for the cases that expect no press.
  Frames(2);
  EXPECT_EQ(Journal(), GetParam().pressed);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// The prefix, suite, test and case name make up the full test name, so a single case can be picked
// with a gtest filter ending in its name. Other suites in this file can reuse the CanvasPointer
// prefix because their suite names differ.
INSTANTIATE_TEST_SUITE_P(CanvasPointer, CanvasGestureTest, ::testing::ValuesIn(kGestures),
                         [](const ::testing::TestParamInfo<GestureCase>& info) { return info.param.name; });

// A control that stops being pressable while the finger is down on it takes no press on release.
struct WhileHeldCase {
  std::string name;
  // Runs between two frames while the finger is down. It receives the engine as well as the scene
  // because destroying an entity goes through the engine.
  std::function<void(eng::Engine&, eng::Scene&)> change;
};
void PrintTo(const WhileHeldCase& c, std::ostream* out) { *out << c.name; }

// The paths match the tree that the test below builds, and the lambdas use what they find without
// checking it, so the tree and these paths have to change together. Each case alters one thing
// only, leaving the others in a state that would allow the press.
const std::vector<WhileHeldCase> kWhileHeld = {
    {"ControlMadeNonInteractable", [](eng::Engine&, eng::Scene& s) { s.Find("/Canvas/Panel/A")->Get<eng::Control>()->interactable = false; }},
    {"ControlDisabled", [](eng::Engine&, eng::Scene& s) { s.Find("/Canvas/Panel/A")->Get<eng::Control>()->SetEnabled(false); }},
    {"ControlDeactivated", [](eng::Engine&, eng::Scene& s) { s.Find("/Canvas/Panel/A")->SetActiveSelf(false); }},
    {"ParentDeactivated", [](eng::Engine&, eng::Scene& s) { s.Find("/Canvas/Panel")->SetActiveSelf(false); }},
    {"CanvasDeactivated", [](eng::Engine&, eng::Scene& s) { s.Find("/Canvas")->SetActiveSelf(false); }},
    {"GroupMadeNonInteractable", [](eng::Engine&, eng::Scene& s) { s.Find("/Canvas/Panel")->Get<eng::CanvasGroup>()->interactable = false; }},
    {"GroupStopsBlockingRaycasts", [](eng::Engine&, eng::Scene& s) { s.Find("/Canvas/Panel")->Get<eng::CanvasGroup>()->blocksRaycasts = false; }},
    {"CoveredByAnImage", [](eng::Engine&, eng::Scene& s) { s.Find("/Canvas/Cover")->SetActiveSelf(true); }},
    {"ControlDestroyed", [](eng::Engine& e, eng::Scene& s) { e.Destroy(s.Find("/Canvas/Panel/A")); }},
};

class CanvasWhileHeldTest : public CanvasTest, public ::testing::WithParamInterface<WhileHeldCase> {};

TEST_P(CanvasWhileHeldTest, AControlThatStopsBeingPressableWhileHeldTakesNoPress) {
  // The cover is a later sibling of the panel, so it lies over A as soon as it is activated; it
  // starts inactive to let the finger go down on A first. The panel's group starts with default
  // flags for the group cases to switch off.
  Open({Scene({CanvasRoot("Canvas", 0, {With(Panel("Panel", {Button("A")}), Group()), Off(Cover())})})});
  engine->Pointer().PushDown(At(0, 0));
  Frames(1);
  // The down has been handled by now, so the change meets a control that is already held. The
  // frame that follows lets it take effect, a destruction included, before the finger is lifted at
  // the same pixel.
  GetParam().change(*engine, *engine->LoadedSceneAt(0));
  Frames(1);
  engine->Pointer().PushUp(At(0, 0));
  Frames(2);
  EXPECT_EQ(Journal(), Notes{});
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

INSTANTIATE_TEST_SUITE_P(CanvasPointer, CanvasWhileHeldTest, ::testing::ValuesIn(kWhileHeld),
                         [](const ::testing::TestParamInfo<WhileHeldCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- which control is on top

// Scenes loaded in order (each gets its own "/Rec"); a tap at the centre of the screen.
struct TopmostCase {
  std::string name;
  // The outer list is the scene files in load order, and each inner list is the roots of one file
  // in file order. Two canvases in one inner list test the order within a file; two inner lists
  // test the order between scenes.
  std::vector<std::vector<Node>> scenes;
  Notes pressed;
};
void PrintTo(const TopmostCase& c, std::ostream* out) { *out << c.name; }

// The expected list holds the name of the button that should win, or is empty when the topmost
// target leads to no control. With an image on a higher canvas the tap does not fall through to A
// below, yet the same image as a child of A presses A, because the control is then found above the
// image in the tree.
const std::vector<TopmostCase> kStacking = {
    // ---- between canvases: the higher sortOrder is on top, whatever the file or load order
    {"HigherSortOrderLaterInTheFile", {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {Button("B")})}}, {"B"}},
    {"HigherSortOrderEarlierInTheFile", {{CanvasRoot("High", 10, {Button("A")}), CanvasRoot("Low", 0, {Button("B")})}}, {"A"}},
    {"NegativeSortOrderBelowTheDefault", {{CanvasRoot("Default", 0, {Button("A")}), CanvasRoot("Below", -5, {Button("B")})}}, {"A"}},
    {"EqualSortOrderLaterCanvasOnTop", {{CanvasRoot("First", 0, {Button("A")}), CanvasRoot("Second", 0, {Button("B")})}}, {"B"}},
    {"HigherSortOrderInAnEarlierScene", {{CanvasRoot("High", 10, {Button("A")})}, {CanvasRoot("Low", 0, {Button("B")})}}, {"A"}},
    {"EqualSortOrderLaterSceneOnTop", {{CanvasRoot("First", 0, {Button("A")})}, {CanvasRoot("Second", 0, {Button("B")})}}, {"B"}},
    {"HigherCanvasMissesSoTheLowerTakesIt", {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {Button("B", 300, 0)})}}, {"A"}},
    {"ImageOnAHigherCanvasSwallowsThePress", {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {Cover()})}}, {}},
    {"ImageThatIsNoRaycastTargetLetsItThrough",
     {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {Cover(R"("raycastTarget": false)")})}}, {"A"}},
    {"LabelThatIsARaycastTargetSwallowsThePress",
     {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {Text(R"("raycastTarget": true)")})}}, {}},
    {"PlainLabelLetsItThrough", {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {Text()})}}, {"A"}},
    {"RawImageOnAHigherCanvasSwallowsThePress",
     {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {Node{"Raw", {kRect, R"({"type": "RawImage", "texture": "t"})"}}})}}, {}},
    {"RawImageThatIsNoRaycastTargetLetsItThrough",
     {{CanvasRoot("Low", 0, {Button("A")}),
       CanvasRoot("High", 10, {Node{"Raw", {kRect, R"({"type": "RawImage", "raycastTarget": false})"}}})}},
     {"A"}},
    {"ImageScaledToNothingLetsItThrough",
     {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {Scaled(Cover(), 0)})}}, {"A"}},

    // ---- inside one canvas: later siblings and children are drawn over what comes before
    {"LaterSiblingOnTop", {{CanvasRoot("Canvas", 0, {Button("A"), Button("B")})}}, {"B"}},
    {"EarlierSiblingBelow", {{CanvasRoot("Canvas", 0, {Button("B"), Button("A")})}}, {"A"}},
    {"ChildOverItsParent", {{CanvasRoot("Canvas", 0, {Holding(Button("A"), {Button("B")})})}}, {"B"}},
    {"DeepChildOfAnEarlierSiblingBelow", {{CanvasRoot("Canvas", 0, {Panel("Panel", {Panel("Inner", {Button("A")})}), Button("B")})}}, {"B"}},
    {"DeepChildOfALaterSiblingOnTop", {{CanvasRoot("Canvas", 0, {Button("B"), Panel("Panel", {Panel("Inner", {Button("A")})})})}}, {"A"}},
    {"ImageInsideAControlPressesThatControl", {{CanvasRoot("Canvas", 0, {Holding(Button("A"), {Cover()})})}}, {"A"}},
    {"LabelInsideAControlPressesThatControl", {{CanvasRoot("Canvas", 0, {Holding(Button("A"), {Text(R"("raycastTarget": true)")})})}}, {"A"}},
    {"ImageAfterAControlSwallowsThePress", {{CanvasRoot("Canvas", 0, {Button("A"), Cover()})}}, {}},
    {"ImageBeforeAControlIsBelowIt", {{CanvasRoot("Canvas", 0, {Cover(), Button("A")})}}, {"A"}},
};

// The two flags act differently. A non-interactable group still catches the tap and gives nothing,
// even with a working button below it, while a non-blocking group is passed over and the button
// below is pressed. An outer group's false wins: setting the flag to true on an inner group does
// not bring it back.
const std::vector<TopmostCase> kGroups = {
    {"NonInteractableGroupOnTheControl", {{CanvasRoot("Canvas", 0, {With(Button("A"), Group(R"("interactable": false)"))})}}, {}},
    {"NonInteractableGroupAbove", {{CanvasRoot("Canvas", 0, {With(Panel("Panel", {Button("A")}), Group(R"("interactable": false)"))})}}, {}},
    {"NonInteractableGroupAboveTheCanvas", {{With(CanvasRoot("Canvas", 0, {Button("A")}), Group(R"("interactable": false)"))}}, {}},
    {"NonInteractableGroupStillBlocksWhatIsBelow",
     {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {With(Panel("Panel", {Button("B")}), Group(R"("interactable": false)"))})}},
     {}},
    {"NonBlockingGroupLetsThePressThrough",
     {{CanvasRoot("Low", 0, {Button("A")}), CanvasRoot("High", 10, {With(Panel("Panel", {Button("B")}), Group(R"("blocksRaycasts": false)"))})}},
     {"A"}},
    {"NonBlockingGroupOnAnImageInTheSameCanvas",
     {{CanvasRoot("Canvas", 0, {Button("A"), With(Cover(), Group(R"("blocksRaycasts": false)"))})}}, {"A"}},
    {"NonBlockingNonInteractableGroupLetsThePressThrough",
     {{CanvasRoot("Canvas", 0, {Button("A"), With(Panel("Panel", {Button("B")}), Group(R"("blocksRaycasts": false, "interactable": false)"))})}},
     {"A"}},
    {"InnerGroupCannotSwitchInteractionBackOn",
     {{CanvasRoot("Canvas", 0, {With(Panel("Outer", {With(Panel("Inner", {Button("A")}), Group(R"("interactable": true)"))}),
                                     Group(R"("interactable": false)"))})}},
     {}},
    {"InnerGroupCannotBlockAgain",
     {{CanvasRoot("Canvas", 0, {Button("A"), With(Panel("Outer", {With(Panel("Inner", {Button("B")}), Group(R"("blocksRaycasts": true)"))}),
                                                 Group(R"("blocksRaycasts": false)"))})}},
     {"A"}},
    {"DisabledGroupHasNoEffect",
     {{CanvasRoot("Canvas", 0, {With(Panel("Panel", {Button("A")}), Group(R"("enabled": false, "interactable": false, "blocksRaycasts": false)"))})}},
     {"A"}},
    {"GroupOnASiblingHasNoEffect",
     {{CanvasRoot("Canvas", 0, {With(Panel("Panel", {}), Group(R"("interactable": false, "blocksRaycasts": false)")), Button("A")})}}, {"A"}},
};

// What counts is whether the entity is still a target. An inactive entity or a disabled rectangle
// is passed over and A is pressed, but a non-interactable B still covers A, so the expected list
// is empty. A disabled control on A gives no press either, although its image is still there.
const std::vector<TopmostCase> kInactive = {
    {"InactiveControlLetsThePressThrough", {{CanvasRoot("Canvas", 0, {Button("A"), Off(Button("B"))})}}, {"A"}},
    {"ControlUnderAnInactiveEntity", {{CanvasRoot("Canvas", 0, {Button("A"), Off(Panel("Panel", {Button("B")}))})}}, {"A"}},
    {"InactiveHigherCanvas", {{CanvasRoot("Low", 0, {Button("A")}), Off(CanvasRoot("High", 10, {Button("B")}))}}, {"A"}},
    {"DisabledCanvasComponent",
     {{CanvasRoot("Low", 0, {Button("A")}),
       Node{"High", {R"({"type": "Canvas", "enabled": false, "sortOrder": 10})", kStretch}, {Button("B")}}}},
     {"A"}},
    {"NonInteractableControlStillBlocksWhatIsBelow",
     {{CanvasRoot("Canvas", 0, {Button("A"), Button("B", 0, 0, R"("interactable": false)")})}}, {}},
    {"DisabledControlComponent", {{CanvasRoot("Canvas", 0, {Button("A", 0, 0, R"("enabled": false)")})}}, {}},
    {"DisabledRectAreaIsNoTarget",
     {{CanvasRoot("Canvas", 0, {Button("A"), Node{"B", {R"({"type": "RectArea", "enabled": false, "size": [200, 200]})", kImage, Says("B")}}})}},
     {"A"}},
    {"DisabledImageOverAControl", {{CanvasRoot("Canvas", 0, {Button("A"), Cover(R"("enabled": false)")})}}, {"A"}},
    {"InactiveImageOverAControl", {{CanvasRoot("Canvas", 0, {Button("A"), Off(Cover())})}}, {"A"}},
};

class CanvasTopmostTest : public CanvasTest, public ::testing::WithParamInterface<TopmostCase> {};

TEST_P(CanvasTopmostTest, TheTopmostTargetUnderTheFingerDecidesThePress) {
  std::vector<std::string> files;
  // One file per inner list, in order, so Open loads the scenes in the order the case gives.
  for (const std::vector<Node>& roots : GetParam().scenes) files.push_back(Scene(roots));
  Open(files);
  Tap(At(0, 0));
  Frames(1);
  EXPECT_EQ(Journal(), GetParam().pressed);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// Shared by the three instantiations below. They run the same test body over different tables, so
// each needs its own prefix to keep the full test names apart.
auto TopmostName = [](const ::testing::TestParamInfo<TopmostCase>& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(CanvasStacking, CanvasTopmostTest, ::testing::ValuesIn(kStacking), TopmostName);
INSTANTIATE_TEST_SUITE_P(CanvasGroups, CanvasTopmostTest, ::testing::ValuesIn(kGroups), TopmostName);
INSTANTIATE_TEST_SUITE_P(CanvasInactive, CanvasTopmostTest, ::testing::ValuesIn(kInactive), TopmostName);

// ---------------------------------------------------------------- screen pixels to canvas units

TEST_F(CanvasTest, TapsAreMappedFromScreenPixelsIntoTheFittedCentredCanvas) {
  // "Target" covers x 200..400, y 550..650 of the canvas: 100, 100 from the centre of a panel at
  // 200, 500. The canvas keeps its proportions, fits the screen and is centred on it; pixels grow down.
  const std::string scene = R"({"entities": [
      {"name": "Rec", "components": [{"type": "Recorder"}]},
      {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1080, 1920]}, {"type": "RectArea", "stretch": true}],
       "children": [{"name": "Panel", "position": [200, 500, 0], "components": [{"type": "RectArea", "size": [400, 400]}],
                     "children": [{"name": "Target", "position": [100, 100, 0], "components": [{"type": "RectArea", "size": [200, 100]},
                                   )" + Says("hit") + "]}]}]}]}";
  // The target here has a rectangle and a control but no image, so each hit also shows that a
  // control can be tapped without any graphic on it.
  struct Case {
    eng::Vec2 screen, tap;
    bool hits;
  };
  // The scale is the smaller of the two screen-to-reference ratios. On 540×960 it is 0.5, so the
  // tap (420, 180) lies (150, 300) pixels from the centre, which is (300, 600) in canvas units and
  // a hit. On 1080×2340 the ratio stays 1 and the centre moves to y = 1170, so a tap at y = 570 is
  // at 600 and hits, while 360 is at 810 and misses.
  const std::vector<Case> cases = {
      {{1080, 1920}, {840, 360}, true},    // one pixel per unit: the centre of the target
      {{1080, 1920}, {741, 409}, true},    // just inside the lower left corner
      {{1080, 1920}, {739, 360}, false},   // just left of it
      {{1080, 1920}, {840, 411}, false},   // just below it
      {{1080, 1920}, {840, 1560}, false},  // where it would be if y pointed down
      {{540, 960}, {420, 180}, true},      // half a pixel per unit
      {{540, 960}, {468, 203}, true},
      {{540, 960}, {472, 180}, false},
      {{2160, 3840}, {1680, 720}, true},   // two pixels per unit
      {{2160, 3840}, {840, 360}, false},
      {{1080, 2340}, {840, 570}, true},    // a taller screen: the canvas is centred vertically
      {{1080, 2340}, {840, 360}, false},
      {{1440, 1920}, {1020, 360}, true},   // a wider screen: the canvas is centred horizontally
      {{1440, 1920}, {840, 360}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "screen " << c.screen.x << "x" << c.screen.y << ", tap " << c.tap.x << "," << c.tap.y);
    // The screen size is part of the engine's configuration, so each case starts a new engine on
    // the same scene. Open also empties the journal, so a hit in one case cannot be mistaken for
    // one in the next.
    Open({scene}, c.screen);
    Tap(c.tap);
    EXPECT_EQ(Journal(), c.hits ? Notes{"hit"} : Notes{});
  }
}

// ---------------------------------------------------------------- bindings

TEST_F(CanvasTest, BindingsDeliverTheirArgumentsAndRunInOrderOnEveryPress) {
  // 2147483647 is the largest 32-bit int; passing it through a float would round it to 2147483648,
  // so the note shows that integers arrive exactly. The whole number 2 must be accepted by an
  // operation that takes a float, and an empty string has to count as an argument rather than a
  // missing one.
  Open({R"({"entities": [
      {"name": "Rec", "components": [{"type": "Recorder"}]},
      {"name": "Other", "components": [{"type": "Recorder"}]},
      {"name": "Panel", "components": [{"type": "Watcher"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectArea", "stretch": true}], "children": [
        {"name": "Go", "components": [{"type": "RectArea", "size": [200, 200]}, {"type": "Image"}, {"type": "Control", "onPress": [
          {"target": "/Rec", "component": "Recorder", "operation": "Hit"},
          {"target": "/Rec", "component": "Recorder", "operation": "Add", "argument": 3},
          {"target": "/Rec", "component": "Recorder", "operation": "Add", "argument": -7},
          {"target": "/Rec", "component": "Recorder", "operation": "Add", "argument": 2147483647},
          {"target": "/Rec", "component": "Recorder", "operation": "Scale", "argument": 0.5},
          {"target": "/Rec", "component": "Recorder", "operation": "Scale", "argument": 2},
          {"target": "/Rec", "component": "Recorder", "operation": "Scale", "argument": -1.25},
          {"target": "/Rec", "component": "Recorder", "operation": "Flag", "argument": true},
          {"target": "/Rec", "component": "Recorder", "operation": "Flag", "argument": false},
          {"target": "/Rec", "component": "Recorder", "operation": "Say", "argument": "hi there"},
          {"target": "/Rec", "component": "Recorder", "operation": "Say", "argument": "同意"},
          {"target": "/Rec", "component": "Recorder", "operation": "Say", "argument": ""},
          {"target": "/Other", "component": "Recorder", "operation": "Say", "argument": "to the other"},
          {"activate": "/Panel", "value": false},
          {"target": "/Rec", "component": "Recorder", "operation": "Say", "argument": "while hidden"},
          {"activate": "/Panel"}
        ]}]}]}]})"});
  // The journal collects notes from both recorders and the watcher, so this one list checks the
  // order across targets. "while hidden" between "Panel hidden" and "Panel shown" shows that
  // activation takes effect at its place in the list and is not put off to the end of the press.
  const Notes once = {"Hit",        "Add 3",      "Add -7",       "Add 2147483647", "Scale 0.5",    "Scale 2",
                      "Scale -1.25", "Flag true", "Flag false",   "hi there",       "同意",         "",
                      "to the other", "Panel hidden", "while hidden", "Panel shown"};
  Tap(At(0, 0));
  EXPECT_EQ(Journal(), once);
  // The journal cannot tell who spoke, so the recorders' own lists show that the call went to
  // "/Other" and did not reach "/Rec".
  EXPECT_EQ(Get<Recorder>("/Other")->calls, Notes{"to the other"});
  EXPECT_EQ(std::count(Get<Recorder>("/Rec")->calls.begin(), Get<Recorder>("/Rec")->calls.end(), "to the other"), 0);

  // The first press ends with the panel shown again, just as it began, so a second press must add
  // exactly the same notes.
  Tap(At(0, 0));
  Notes twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Journal(), twice);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(CanvasTest, ActivateBindingsShowAndHideAPanelAndWithItItsControls) {
  // The buttons are kept apart: Show and Hide cover y -700..-500, and Inner covers y 200..400
  // around x = 0. The panel fills the canvas but is no raycast target, so showing it does not
  // block the two buttons before it.
  Open({Scene({
      CanvasRoot("Canvas", 0,
                 {Placed(Node{"Show", {kRect, kImage, R"({"type": "Control", "onPress": [{"activate": "/Canvas/Panel"}]})"}}, -300, -600),
                  Placed(Node{"Hide", {kRect, kImage, R"({"type": "Control", "onPress": [{"activate": "/Canvas/Panel", "value": false}]})"}}, 300, -600),
                  Off(With(Panel("Panel", {Button("Inner", 0, 300)}), R"({"type": "Watcher"})"))}),
  })});
  const eng::Vec2 show = At(-300, -600), hide = At(300, -600), inner = At(0, 300);
  // The panel starts inactive, so its button must not respond although the tap is at the right
  // place.
  Tap(inner);
  EXPECT_EQ(Journal(), Notes{});
  Tap(show);
  EXPECT_EQ(Journal(), (Notes{"Panel shown"}));
  EXPECT_TRUE(Find("/Canvas/Panel")->ActiveSelf());
  Tap(show);  // already shown
  Tap(inner);
  // There is one "Panel shown" after two taps on Show: activating an entity that is already active
  // gives its components no second OnEnabled. The hidden state is checked the same way below.
  EXPECT_EQ(Journal(), (Notes{"Panel shown", "Inner"}));
  Tap(hide);
  Tap(hide);  // already hidden
  Tap(inner);
  EXPECT_EQ(Journal(), (Notes{"Panel shown", "Inner", "Panel hidden"}));
  EXPECT_FALSE(Find("/Canvas/Panel")->ActiveSelf());
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(CanvasTest, AControlThatHidesItsOwnPanelStillRunsItsLaterBindings) {
  // The first binding deactivates the very entity whose control is running. The second must still
  // follow, so a press has to go through its whole list even when the control becomes inactive
  // halfway.
  Open({Scene({CanvasRoot(
      "Canvas", 0,
      {With(Panel("Panel", {Node{"Close",
                                 {kRect, kImage,
                                  R"({"type": "Control", "onPress": [{"activate": "/Canvas/Panel", "value": false},
                                     {"target": "/Rec", "component": "Recorder", "operation": "Say", "argument": "closed"}]})"}}}),
            R"({"type": "Watcher"})")})})});
  Tap(At(0, 0));
  Tap(At(0, 0));  // the control is gone with its panel
  EXPECT_EQ(Journal(), (Notes{"Panel hidden", "closed"}));
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(CanvasTest, ABindingWhoseTargetIsGoneLogsAnErrorAndTheOthersStillRun) {
  Open({R"({"entities": [
      {"name": "Rec", "components": [{"type": "Recorder"}]},
      {"name": "Other", "components": [{"type": "Recorder"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectArea", "stretch": true}], "children": [
        {"name": "Go", "components": [{"type": "RectArea", "size": [200, 200]}, {"type": "Control", "onPress": [
          {"target": "/Rec", "component": "Recorder", "operation": "Say", "argument": "first"},
          {"target": "/Other", "component": "Recorder", "operation": "Say", "argument": "gone"},
          {"target": "/Rec", "component": "Recorder", "operation": "Say", "argument": "last"}
        ]}]}]}]})"});
  // The scene loads with a valid target, so Open sees no error. The entity is destroyed afterwards
  // and given a frame to go, which leaves the binding pointing at something that no longer exists
  // by the time of the tap.
  engine->Destroy(Find("/Other"));
  Frames(1);
  Tap(At(0, 0));
  EXPECT_EQ(Journal(), (Notes{"first", "last"}));
  const std::vector<std::string> errors = log.Errors();
  // Exactly one error is allowed, for the one dead binding. The next checks want the path of the
  // control and the component name in it, so that whoever reads the log can find the entry in the
  // scene file.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("/Canvas/Go"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Recorder"), std::string::npos) << errors[0];
}

// ---------------------------------------------------------------- reading a screen from a file

TEST_F(CanvasTest, AScreenFileReadsTheCanvasItsAreasAndItsControlBindings) {
  // "/Game" comes after the controls that name it.
  Open({R"({"entities": [
      {"name": "Screen", "components": [
         {"type": "Canvas", "referenceResolution": [720, 1280], "sortOrder": 3},
         {"type": "RectArea", "stretch": true},
         {"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": false, "interactable": false}],
       "children": [
         {"name": "Play", "position": [-100, 250.5, 0], "components": [
            {"type": "RectArea", "size": [300, 90]},
            {"type": "Image", "color": "#ff000080", "sprite": "button", "filled": true, "fillAmount": 0.25, "raycastTarget": false},
            {"type": "Control", "interactable": false, "onPress": [
               {"target": "/Game", "component": "Recorder", "operation": "Hit"},
               {"target": "/Game", "component": "Recorder", "operation": "Add", "argument": 3},
               {"target": "/Game", "component": "Recorder", "operation": "Scale", "argument": 0.5},
               {"target": "/Game", "component": "Recorder", "operation": "Flag", "argument": false},
               {"target": "/Game", "component": "Recorder", "operation": "Say", "argument": "go"},
               {"activate": "/Screen/Menu"},
               {"activate": "/Screen/Menu", "value": false}]}],
          "children": [
            {"name": "Text", "components": [
               {"type": "RectArea", "stretch": true},
               {"type": "Label", "text": "开始", "fontSize": 40, "color": [1, 1, 1], "alignment": "left", "raycastTarget": true},
               {"type": "LayoutElement", "preferredWidth": 300, "flexibleHeight": 1}]}]},
         {"name": "Menu", "active": false, "components": [{"type": "RectArea"}, {"type": "Control"}]}]},
      {"name": "Game", "components": [{"type": "Recorder"}]}]})"});

  // The pointers are checked with ASSERT_NE before use throughout this test, so a component
  // missing from the scene ends the test with a message instead of a crash.
  const eng::Canvas* canvas = Get<eng::Canvas>("/Screen");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->referenceResolution, (eng::Vec2{720, 1280}));
  EXPECT_EQ(canvas->sortOrder, 3);
  const eng::CanvasGroup* group = Get<eng::CanvasGroup>("/Screen");
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
  EXPECT_FALSE(group->blocksRaycasts);
  EXPECT_FALSE(group->interactable);
  EXPECT_TRUE(Get<eng::RectArea>("/Screen")->stretch);

  const eng::RectArea* area = Get<eng::RectArea>("/Screen/Play");
  ASSERT_NE(area, nullptr);
  // The position is a field of the entity and ends up in its transform; the rectangle itself only
  // holds size and stretch.
  EXPECT_EQ(area->GetTransform().LocalPosition(), (eng::Vec3{-100, 250.5f, 0}));
  EXPECT_EQ(area->size, (eng::Vec2{300, 90}));
  EXPECT_FALSE(area->stretch);
  const eng::Image* image = Get<eng::Image>("/Screen/Play");
  ASSERT_NE(image, nullptr);
  // Two hex digits per channel, alpha last: ff is 255/255 = 1, and 80 is 128/255, a little over
  // one half.
  EXPECT_EQ(image->color, (eng::Color{1, 0, 0, 128 / 255.0f}));
  EXPECT_EQ(image->sprite, "button");
  EXPECT_TRUE(image->filled);
  EXPECT_FLOAT_EQ(image->FillAmount(), 0.25f);
  EXPECT_FALSE(image->raycastTarget);
  const eng::Label* label = Get<eng::Label>("/Screen/Play/Text");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "开始");
  EXPECT_FLOAT_EQ(label->fontSize, 40);
  // The file gives three components for this colour, and alpha is then expected to be 1.
  EXPECT_EQ(label->color, (eng::Color{1, 1, 1, 1}));
  EXPECT_EQ(label->alignment, "left");
  EXPECT_TRUE(label->raycastTarget);
  const eng::LayoutElement* layout = Get<eng::LayoutElement>("/Screen/Play/Text");
  ASSERT_NE(layout, nullptr);
  EXPECT_FLOAT_EQ(layout->preferredWidth, 300);
  EXPECT_FLOAT_EQ(layout->flexibleHeight, 1);
  // The file does not set minWidth, so this pins its default of -1.
  EXPECT_FLOAT_EQ(layout->minWidth, -1);

  const eng::Control* play = Get<eng::Control>("/Screen/Play");
  ASSERT_NE(play, nullptr);
  EXPECT_FALSE(play->interactable);
  const eng::Entity* game = Find("/Game");
  const eng::Entity* menu = Find("/Screen/Menu");
  ASSERT_NE(game, nullptr);
  ASSERT_NE(menu, nullptr);
  const std::vector<eng::ControlBinding>& b = play->onPress;
  ASSERT_EQ(b.size(), 7u);
  const std::vector<std::string> operations = {"Hit", "Add", "Scale", "Flag", "Say"};
  // The first five bindings stand in the same order as `operations`. Comparing entity pointers
  // shows that the path was resolved to the actual entity, although "/Game" is defined last in the
  // file.
  for (size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(operations[i]);
    EXPECT_EQ(b[i].target.Get(), game);
    EXPECT_EQ(b[i].component, "Recorder");
    EXPECT_EQ(b[i].operation, operations[i]);
    EXPECT_EQ(b[i].activate.Get(), nullptr);
  }
  // Hit has no "argument" in the file, and that must stay distinguishable from an argument that is
  // present but false or empty, hence an optional.
  EXPECT_FALSE(b[0].argument.has_value());
  EXPECT_EQ(b[1].argument, eng::OpArg{3});
  EXPECT_EQ(b[2].argument, eng::OpArg{0.5f});
  EXPECT_EQ(b[3].argument, eng::OpArg{false});
  EXPECT_EQ(b[4].argument, eng::OpArg{std::string("go")});
  // The last two entries use the other form of binding. A binding either calls an operation on a
  // target or switches an entity, and the fields of the unused form stay empty.
  for (size_t i = 5; i < 7; ++i) {
    EXPECT_EQ(b[i].activate.Get(), menu);
    EXPECT_EQ(b[i].target.Get(), nullptr);
    EXPECT_TRUE(b[i].operation.empty());
  }
  EXPECT_TRUE(b[5].value);  // showing is the default
  EXPECT_FALSE(b[6].value);

  // This control is declared with its type alone, so it shows the defaults: interactable, with
  // nothing bound. Its entity is inactive in the file and is still found by path.
  const eng::Control* plain = menu->Get<eng::Control>();
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->interactable);
  EXPECT_TRUE(plain->onPress.empty());
}

// ---------------------------------------------------------------- finger down and up bindings

// A 200×200 button that says "down X", "up X" and "X" on finger down, finger up and press.
Node Fingered(const std::string& name, int x, const std::string& controlFields = "") {
  // Returns a whole JSON list with one binding, so the same lambda serves onDown, onUp and
  // onPress. As in Says, the word is pasted in without escaping.
  auto says = [](const std::string& word) {
    return R"([{"target": "/Rec", "component": "Recorder", "operation": "Say", "argument": ")" + word + "\"}]";
  };
  return Placed(Node{name,
                     {kRect, kImage,
                      R"({"type": "Control", )" + (controlFields.empty() ? "" : controlFields + ", ") +
                          R"("onDown": )" + says("down " + name) + R"(, "onUp": )" + says("up " + name) +
                          R"(, "onPress": )" + says(name) + "}"}},
                x, 0);
}

struct FingerCase {
  std::string name;
  std::vector<std::string> frames;  // as in the gesture cases; "off A" makes A non-interactable, "hide A" deactivates it
  Notes said;
};
void PrintTo(const FingerCase& c, std::ostream* out) { *out << c.name; }

// The up belongs to the control that took the down, wherever the finger is by then: "down A", "up
// B" gives "down A" and "up A", with no press and nothing from B. On a full press the up is noted
// before the press. Losing interactability while held costs only the press, while deactivation
// costs the up as well.
const std::vector<FingerCase> kFinger = {
    {"DownUpAndPressOnTheSameControl", {"down A", "up A"}, {"down A", "up A", "A"}},
    {"TheUpGoesToTheControlOfTheDownWhenTheFingerLeftIt", {"down A", "move none", "up none"}, {"down A", "up A"}},
    {"TheUpGoesToTheControlOfTheDownNotTheOneUnderTheFinger", {"down A", "up B"}, {"down A", "up A"}},
    {"ADownOnEmptyCanvasGivesNoUp", {"down none", "up A"}, {}},
    {"AControlMadeNonInteractableWhileHeldGetsItsUpButNoPress", {"down A", "off A", "up A"}, {"down A", "up A"}},
    {"AControlDeactivatedWhileHeldGetsNoUp", {"down A", "hide A", "up A"}, {"down A"}},
    {"DownAndUpInOneFrame", {"down B up B"}, {"down B", "up B", "B"}},
};

class CanvasFingerTest : public CanvasTest, public ::testing::WithParamInterface<FingerCase> {};

TEST_P(CanvasFingerTest, DownAndUpBindingsFollowTheFinger) {
  // C sits between A and B and covers x -100..100 without touching either. Empty canvas is again
  // the point (0, -700).
  Open({Scene({CanvasRoot("Canvas", 0, {Fingered("A", -300), Fingered("B", 300), Fingered("C", 0, R"("interactable": false)")})})});
  auto place = [](const std::string& where) {
    if (where == "A") return At(-300, 0);
    if (where == "B") return At(300, 0);
    return At(0, -700);
  };
  for (const std::string& frame : GetParam().frames) {
    std::istringstream events(frame);
    std::string kind, where;
    // Pointer events are pushed for the coming frame, whereas "off" and "hide" change the scene as
    // soon as they are read. The cases give them a frame string of their own, so the change falls
    // after the frame of the down and before that of the up.
    while (events >> kind >> where) {
      if (kind == "down") engine->Pointer().PushDown(place(where));
      else if (kind == "up") engine->Pointer().PushUp(place(where));
      else if (kind == "move") engine->Pointer().PushMove(place(where));
      else if (kind == "off") Get<eng::Control>("/Canvas/" + where)->interactable = false;
      else if (kind == "hide") Find("/Canvas/" + where)->SetActiveSelf(false);
    }
    Frames(1);
  }
  EXPECT_EQ(Journal(), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(CanvasPointer, CanvasFingerTest, ::testing::ValuesIn(kFinger),
                         [](const ::testing::TestParamInfo<FingerCase>& info) { return info.param.name; });

// The finger cases hold a control that loses its interactability after the down; here it never had
// any, so the down is not taken and no up can follow from it.
TEST_F(CanvasTest, ANonInteractableControlGetsNoDownAndNoUp) {
  Open({Scene({CanvasRoot("Canvas", 0, {Fingered("C", 0, R"("interactable": false)")})})});
  Tap(At(0, 0));
  EXPECT_TRUE(Journal().empty());
}

// ---------------------------------------------------------------- local scale and placement

// A 200×200 button "A" under a panel at (200, 0) with the panel's and the button's scales; a tap
// at canvas x from the canvas centre (y 0).
struct ScaleCase {
  std::string name;
  // Applied to x and y alike. The button's effective scale is the product of the two, while the
  // panel's own position is not affected by its scale.
  float panelScale, buttonScale;
  int buttonX;  // in the panel's units
  float tapX;
  bool hits;
};
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

// The button's centre is 200 + panelScale × buttonX and its half width is 100 × panelScale ×
// buttonScale. With 2, 0.25 and 0 that is 200 ± 50, so 249 hits and 251 misses. With 2, 0.25 and
// 100 the centre is 400 and the span 350..450, so 300, the place it would have without the
// parent's scale, misses.
const std::vector<ScaleCase> kScales = {
    {"UnscaledEdge", 1, 1, 0, 299, true},
    {"UnscaledOutside", 1, 1, 0, 301, false},
    {"HalfScaleShrinksTheTarget", 1, 0.5f, 0, 260, false},
    {"HalfScaleInside", 1, 0.5f, 0, 249, true},
    {"DoubleScaleGrowsTheTarget", 1, 2, 0, 399, true},
    {"ParentScaleGrowsTheChild", 2, 1, 0, 399, true},
    {"ParentScaleMovesTheChild", 2, 1, 100, 400, true},  // centre at 200 + 2 * 100
    {"ParentScaleMovesTheChildAwayFromItsUnscaledPlace", 2, 0.25f, 100, 300, false},
    {"ScalesMultiply", 2, 0.25f, 0, 249, true},
    {"ScalesMultiplyOutside", 2, 0.25f, 0, 251, false},
    {"ZeroScaleIsNoTarget", 1, 0, 0, 200, false},
    {"NegativeScaleMirrorsButKeepsTheSize", 1, -1, 0, 299, true},
};

class CanvasScaleTest : public CanvasTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaleTest, HitTestsHonourTheLocalScaleOfTheEntityAndItsParents) {
  const ScaleCase& c = GetParam();
  // The inner Scaled acts on the button and the outer one on the panel. The panel is no raycast
  // target itself, so a note can only come from the button.
  Node panel = Scaled(Placed(Panel("Panel", {Scaled(Button("A", c.buttonX, 0), c.buttonScale)}), 200, 0), c.panelScale);
  Open({Scene({CanvasRoot("Canvas", 0, {panel})})});
  Tap(At(c.tapX, 0));
  EXPECT_EQ(Journal(), c.hits ? Notes{"A"} : Notes{});
}

INSTANTIATE_TEST_SUITE_P(CanvasScale, CanvasScaleTest, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST_F(CanvasTest, ThePlacementGivesCentreSizeScaleAndTheScreenMapping) {
  // A 540×960 screen: half a pixel per canvas unit.
  Open({Scene({CanvasRoot("Canvas", 0,
                          {Scaled(Placed(Panel("Panel", {Scaled(Placed(Node{"Box", {R"({"type": "RectArea", "size": [100, 40]})"}}, 50, -20), 3),
                                                         Node{"Fill", {kStretch}}}),
                                         100, 200),
                                  2)})})},
       {540, 960});
  const eng::RectPlacement box = eng::CanvasPlacement(*Get<eng::RectArea>("/Canvas/Panel/Box"), {540, 960});
  EXPECT_EQ(box.canvas, Get<eng::Canvas>("/Canvas"));
  EXPECT_EQ(box.center, (eng::Vec2{200, 160}));  // (100, 200) + 2 × (50, -20)
  // The size stays in the rectangle's own units, and the scale beside it is the product along the
  // tree, 2 × 3 = 6. Bounds combines them: 100 × 6 = 600 wide and 40 × 6 = 240 high.
  EXPECT_EQ(box.size, (eng::Vec2{100, 40}));
  EXPECT_EQ(box.scale, (eng::Vec2{6, 6}));
  EXPECT_EQ(box.Bounds().size, (eng::Vec2{600, 240}));
  EXPECT_FLOAT_EQ(box.pixelsPerUnit, 0.5f);
  // At half a pixel per unit the screen centre is (270, 480), so x is 270 + 200 × 0.5 = 370 and y
  // is 480 - 160 × 0.5 = 400, with the minus turning y up into y down. The line after it checks
  // the way back.
  EXPECT_EQ(box.ToScreen(box.center), (eng::Vec2{370, 400}));
  EXPECT_EQ(box.ToCanvas({370, 400}), box.center);
  EXPECT_EQ(Get<eng::RectArea>("/Canvas/Panel/Box")->ScreenCenter({540, 960}), (eng::Vec2{370, 400}));

  // A stretched rectangle takes its parent's size (the canvas's reference resolution here) and
  // its parent's scale.
  const eng::RectPlacement fill = eng::CanvasPlacement(*Get<eng::RectArea>("/Canvas/Panel/Fill"), {540, 960});
  EXPECT_EQ(fill.size, (eng::Vec2{1080, 1920}));
  EXPECT_EQ(fill.center, (eng::Vec2{100, 200}));
  // The parent's scale of 2 doubles the stretched size, so the fill reaches beyond the canvas; the
  // bounds are not cut off at its edges.
  EXPECT_EQ(fill.Bounds().size, (eng::Vec2{2160, 3840}));
}

TEST_F(CanvasTest, AScreenPointMapsToARectanglesLocalPointAndBackToWorld) {
  Open({Scene({CanvasRoot("Canvas", 0,
                          {Scaled(Placed(Panel("Panel", {Placed(Node{"Box", {kRect}}, 10, 20)}), 200, 500), 2),
                           Scaled(Node{"Flat", {kRect}}, 0)})})});
  eng::Entity* canvasEntity = Find("/Canvas");
  // Moving the canvas entity must not change which canvas point a pixel hits, but must move the
  // world points. The offset of 1000 in x and 5 in z makes a result that mixes up the two spaces
  // easy to spot.
  canvasEntity->GetTransform().SetLocalPosition({1000, 0, 5});  // the canvas somewhere in the world
  const eng::RectArea* box = Get<eng::RectArea>("/Canvas/Panel/Box");
  const eng::Canvas* canvas = Get<eng::Canvas>("/Canvas");

  // The box's centre is at canvas (220, 540); 100 screen pixels to its right is 50 of its units.
  const std::optional<eng::Vec2> local = box->ScreenToLocalPoint(At(320, 540), {1080, 1920});
  ASSERT_TRUE(local.has_value());
  EXPECT_NEAR(local->x, 50, 1e-3);
  EXPECT_NEAR(local->y, 0, 1e-3);
  // The local point leads back to canvas (320, 540), and the canvas entity's position is added on
  // top: 1000 + 320 in x, 540 in y, and 5 in z.
  const eng::Vec3 world = box->LocalPointToWorld(*local);
  EXPECT_NEAR(world.x, 1000 + 320, 1e-3);
  EXPECT_NEAR(world.y, 540, 1e-3);
  EXPECT_NEAR(world.z, 5, 1e-3);
  const eng::Vec2 back = canvas->WorldToCanvas(world);
  EXPECT_NEAR(back.x, 320, 1e-3);
  EXPECT_NEAR(back.y, 540, 1e-3);
  // With a scale of 0 there is no way to divide back from the canvas to local units, so the result
  // must be empty rather than infinite or NaN.
  EXPECT_FALSE(Get<eng::RectArea>("/Canvas/Flat")->ScreenToLocalPoint(At(0, 0), {1080, 1920}).has_value());
}

TEST_F(CanvasTest, AnEntityFromOutsideParentedIntoTheCanvasKeepingItsWorldPlacementIsWhereThatPointLies) {
  Open({Scene({CanvasRoot("Canvas", 0, {Placed(Panel("Counter", {}), -400, 800)})})});
  // The canvas is moved off the world origin so that canvas and world coordinates differ;
  // otherwise a missing conversion would go unnoticed.
  Find("/Canvas")->GetTransform().SetLocalPosition({30, 40, 0});
  // A pooled copy waits elsewhere in the world, then is placed at the world point of canvas (300, 200).
  eng::Entity* copy = engine->CreateEntity("Copy");
  copy->AddComponent<eng::RectArea>()->size = {200, 200};
  copy->AddComponent<eng::Image>();
  // The fields are given in order: target, component, operation, argument, the entity to activate
  // (none here), and the activation value. This builds in code the same binding that Says writes
  // as JSON.
  copy->AddComponent<eng::Control>()->onPress.push_back(
      eng::ControlBinding{Find("/Rec"), "Recorder", "Say", eng::OpArg{std::string("copy")}, {}, true});
  // The world position has to be set before the change of parent, because SetParent with true
  // keeps the world placement. Under the counter at (-400, 800) the copy then sits at local (700,
  // -600), which is canvas (300, 200) again.
  copy->GetTransform().SetPosition(Get<eng::Canvas>("/Canvas")->CanvasToWorld({300, 200}));
  copy->SetParent(Find("/Canvas/Counter"), true);

  EXPECT_EQ(eng::CanvasPlacement(*copy->Get<eng::RectArea>(), {1080, 1920}).center, (eng::Vec2{300, 200}));
  Tap(At(300, 200));
  EXPECT_EQ(Journal(), Notes{"copy"});
}

// ---------------------------------------------------------------- filled images

TEST_F(CanvasTest, TheFillAmountStaysWithinZeroAndOneFromCodeAndFromData) {
  // The file asks for 1.5, so the limit must hold on the way in from data as well as in
  // SetFillAmount.
  Open({Scene({CanvasRoot("Canvas", 0, {Node{"Bar", {kRect, R"({"type": "Image", "filled": true, "fillAmount": 1.5})"}}})})});
  eng::Image* bar = Get<eng::Image>("/Canvas/Bar");
  EXPECT_FLOAT_EQ(bar->FillAmount(), 1);
  // NaN compares false with both limits, so a simple check against 0 and 1 would let it through;
  // here it has to become 0. The valid value after it shows that the image still accepts ordinary
  // amounts.
  for (auto [given, kept] : std::vector<std::pair<float, float>>{{0.3f, 0.3f}, {-0.5f, 0}, {1.01f, 1}, {NAN, 0}, {0.7f, 0.7f}}) {
    bar->SetFillAmount(given);
    EXPECT_FLOAT_EQ(bar->FillAmount(), kept) << given;
  }
  // Adding a tenth at a time stops at a full bar.
  bar->SetFillAmount(0.95f);
  bar->SetFillAmount(bar->FillAmount() + 0.1f);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 1);
}

TEST_F(CanvasTest, AFilledImageShowsThePartThatGrowsFromItsOrigin) {
  struct Case {
    eng::FillMethod method;
    eng::FillOrigin origin;
    eng::Vec2 center, size;  // of the part shown of a 200×100 image at (0, 0), a quarter full
  };
  // A Rect is a centre and a size, so these bounds run from -100 to 100 in x and from -50 to 50 in
  // y.
  const eng::RectArea::Rect bounds{{0, 0}, {200, 100}};
  // A quarter of the width is 50, so from the left the part spans -100..-50 with its centre at
  // -75. A quarter of the height is 25, so from the bottom it spans -50..-25 with its centre at
  // -37.5. The opposite origins mirror the sign. These values are exact in binary, so plain
  // equality is enough.
  for (const Case& c : {Case{eng::FillMethod::Horizontal, eng::FillOrigin::Left, {-75, 0}, {50, 100}},
                        Case{eng::FillMethod::Horizontal, eng::FillOrigin::Right, {75, 0}, {50, 100}},
                        Case{eng::FillMethod::Vertical, eng::FillOrigin::Bottom, {0, -37.5f}, {200, 25}},
                        Case{eng::FillMethod::Vertical, eng::FillOrigin::Top, {0, 37.5f}, {200, 25}}}) {
    // The image belongs to no entity: ShownPart works from the fill settings and the bounds passed
    // in, so no engine or canvas is needed here.
    eng::Image image;
    image.filled = true;
    image.fillMethod = c.method;
    image.fillOrigin = c.origin;
    image.SetFillAmount(0.25f);
    const eng::RectArea::Rect part = image.ShownPart(bounds);
    EXPECT_EQ(part.center, c.center) << static_cast<int>(c.origin);
    EXPECT_EQ(part.size, c.size) << static_cast<int>(c.origin);
    // Without `filled` the amount, still 0.25, must have no effect and the whole rectangle is
    // shown.
    image.filled = false;
    EXPECT_EQ(image.ShownPart(bounds).size, bounds.size);
  }
}

// ---------------------------------------------------------------- layout groups

// A 1000×1000 rectangle "Row" laying out squares of 100, 200 and 300 (the middle one's layout
// element may give it another width or keep it out), and an inactive one that takes no room.
TEST_F(CanvasTest, ALayoutGroupPlacesItsActiveChildrenInOrder) {
  struct Case {
    std::string name, group, middle;  // the group's fields; the middle child's extra component
    std::vector<float> at;            // x (row) or y (column) of the three children
  };
  // The first row starts at -500 + 20 = -480, so A is centred at -430, B begins at -370 and is
  // centred at -270, and C begins at -160 and is centred at -10. Centred, the three take 600 + 2 ×
  // 10 = 620 and start at -310; counting the hidden child would make that 730 and shift them all.
  // The column runs down from 500.
  const std::vector<Case> cases = {
      {"RowFromTheStart", R"("spacing": 10, "padding": 20)", "", {-430, -270, -10}},
      {"RowCentred", R"("spacing": 10, "alignment": "Center")", "", {-260, -100, 160}},
      {"RowAtTheEnd", R"("spacing": 10, "padding": 20, "alignment": "End")", "", {-90, 70, 330}},
      {"PreferredWidthOfALayoutElement", R"("spacing": 10, "padding": 20)", R"({"type": "LayoutElement", "preferredWidth": 50})", {-430, -345, -160}},
      {"IgnoredChildKeepsItsPlace", R"("spacing": 10, "padding": 20)", R"({"type": "LayoutElement", "ignoreLayout": true})", {-430, 7, -220}},
      {"ColumnFromTheTop", R"("direction": "Vertical", "spacing": 10)", "", {450, 290, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Children start at x = 7, a place the layout gives to none of them. A child that ends up
    // elsewhere in a row was therefore moved by the group, and the ignored one is recognised by
    // still being at 7.
    auto child = [](const std::string& name, int width, const std::string& extra, int y = 0) {
      Node n{name, {R"({"type": "RectArea", "size": [)" + std::to_string(width) + ", " + std::to_string(width) + "]}"}};
      if (!extra.empty()) n.components.push_back(extra);
      n.x = 7;
      n.y = y;
      return n;
    };
    Node row{"Row",
             {R"({"type": "RectArea", "size": [1000, 1000]})", R"({"type": "LayoutGroup", )" + c.group + "}"},
             {child("A", 100, ""), child("B", 200, c.middle), child("C", 300, ""), Off(child("Hidden", 100, ""))}};
    Open({Scene({CanvasRoot("Canvas", 0, {row})})});
    // The direction is read from the group's own JSON text, so a case needs no separate flag to
    // say which axis its expected numbers are for.
    const bool column = c.group.find("Vertical") != std::string::npos;
    int i = 0;
    for (const char* name : {"A", "B", "C"}) {
      const eng::Vec3 p = Find(std::string("/Canvas/Row/") + name)->GetTransform().LocalPosition();
      EXPECT_FLOAT_EQ(column ? p.y : p.x, c.at[i++]) << name;
    }
  }
}

TEST_F(CanvasTest, ALayoutGroupFollowsAChildShownLaterAtTheEndOfTheFrameOrAtOnceOnRebuild) {
  Node row{"Row",
           {R"({"type": "RectArea", "size": [1000, 100]})", R"({"type": "LayoutGroup"})"},
           {Node{"A", {R"({"type": "RectArea", "size": [100, 100]})"}}, Off(Node{"B", {R"({"type": "RectArea", "size": [100, 100]})"}}),
            Node{"C", {R"({"type": "RectArea", "size": [100, 100]})"}}}};
  Open({Scene({CanvasRoot("Canvas", 0, {row})})});
  eng::Transform& c = Find("/Canvas/Row/C")->GetTransform();
  // With B hidden, A takes -500..-400 and C follows directly at -400..-300, centred at -350. Once
  // B has its 100 units, C moves on to -250.
  EXPECT_FLOAT_EQ(c.LocalPosition().x, -350);
  Find("/Canvas/Row/B")->SetActiveSelf(true);
  EXPECT_FLOAT_EQ(c.LocalPosition().x, -350);  // not yet
  // Called on the canvas rather than on the row, so the rebuild has to reach layout groups further
  // down the tree. No frame runs between this call and the check.
  eng::RebuildLayout(*Find("/Canvas"));
  EXPECT_FLOAT_EQ(c.LocalPosition().x, -250);
  Find("/Canvas/Row/A")->SetActiveSelf(false);
  // This time there is no explicit rebuild, so the frame alone must close the gap left by A: B
  // moves to the front and C returns to -350.
  Frames(1);
  EXPECT_FLOAT_EQ(c.LocalPosition().x, -350);
}

}  // namespace
}  // namespace canvas_test
