// Scene files that cannot be built: every problem fails that one load with a single error line
// naming the file, the entity path and the component or field, builds nothing of the scene and
// leaves the engine running (the next frame steps and a later good load works).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/data/DataFile.h"
#include "DataTestSupport.h"

namespace data_test {
namespace {

// A scene whose root "/Root" (with a Label and no Probe) holds "/Root/Child" with `components`.
std::string ChildWith(const std::string& components) {
  // The argument is pasted between the list's brackets, so callers pass one object or several
  // joined by commas. Root's Label lets a case point at an entity that exists but lacks the wanted
  // component, as TargetLacksTheOwnType does with /Root.
  return R"({"entities": [{"name": "Root", "components": [{"type": "Label"}], "children": [{"name": "Child", "components": [)" +
         components + "]}]}]}";
}
// A Probe on "/Root/Child" with one more field.
std::string ProbeWith(const std::string& field) { return ChildWith(R"({"type": "Probe", )" + field + "}"); }
// A Control on "/Root/Child" (which also holds a Probe) with one binding.
std::string BindingOf(const std::string& binding) {
  // The Probe next to the Control gives bindings a valid target at /Root/Child, so a case can fail
  // for the one thing it gets wrong. The binding is the only item of its list, which is why the
  // expected errors read "onPress: [0]".
  return ChildWith(R"({"type": "Probe"}, {"type": "Control", "onPress": [)" + binding + "]}");
}

// A scene whose root "/Root" holds "/Root/Child", an instance with the given keys.
std::string InstanceOf(const std::string& keys) {
  // The keys follow the name inside the same object, so callers pass bare pairs without braces,
  // such as "template": "Crate".
  return R"({"entities": [{"name": "Root", "children": [{"name": "Child", )" + keys + "}]}]}";
}

// One row of the table: a scene that must fail, the files it needs and the fragments its error
// must hold. The name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
struct ErrorCase {
  std::string name;
  std::string scene;                                        // scenes/Bad.json
  // Each pair is a path relative to the data folder and the file's whole text. The list stays
  // empty when the scene alone carries the fault, or when the absent file is the point, as in
  // MissingAsset.
  std::vector<std::pair<std::string, std::string>> files;  // further files of the data folder
  // Every one must be part of the error line; "{data}" stands for the data folder.
  std::vector<std::string> expected;
};

// GoogleTest picks this up by the type's namespace when it prints a parameter, so a failure shows
// the short case name and not the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

// The marker stays in the text because the folder's real path comes from the fixture's data
// member, which does not exist yet when the table is built; Expand fills it in while the test
// runs.
const std::string kBad = "{data}/scenes/Bad.json: ";
// Objects at namespace scope in one source file are initialised in the order they are written. So
// kBad must stay above kChild, and both of them and kCrate above kCases; moved below the table
// they would be read before they are built.
const std::string kChild = kBad + "/Root/Child: ";
// A template "Crate" with a Probe and one child "Lid" with a Probe.
const std::vector<std::pair<std::string, std::string>> kCrate = {
    {"templates/Crate.json", R"({"entity": {"name": "Crate", "components": [{"type": "Probe"}],
        "children": [{"name": "Lid", "components": [{"type": "Probe"}]}]}})"}};

// A row's fault must be the first one the loader meets, because one problem ends the load: in
// OnlyTheFirstOfTwoProblems, Nope1 on /Root hides Nope2 on /Later. Lines and columns count from 1:
// in SingleQuotes two spaces, the brace, the quoted key, the colon and a space fill eleven
// columns, so the bad quote is at column 12. IntAboveRange and IntBelowRange sit one past each end
// of a 32-bit integer; the two larger values pass the signed 64-bit limit or reach the unsigned
// one, and must be refused without wrapping round.
const std::vector<ErrorCase> kCases = {
    // ---- JSON syntax, located by line and column
    {"TrailingComma",
     "{\"entities\": [\n  {\"name\": \"Root\",\n   \"components\": [{\"type\": \"Probe\", \"count\": 1,}]}\n]}",
     {},
     {kBad + "line 3, column 48: ", "unexpected '}'"}},
    {"SingleQuotes", "{\"entities\": [\n  {\"name\": 'Root'}\n]}", {}, {kBad + "line 2, column 12: "}},
    {"CutShort", "{\"entities\": [\n  {\"name\": \"Root\"", {}, {kBad + "line 2, column 18: ", "unexpected end of input"}},

    // ---- file and entity structure
    {"UnknownTopLevelKey", R"({"entities": [], "entitys": []})", {}, {kBad + "unknown key 'entitys'"}},
    {"NoEntityList", R"({"entities": {"name": "Root"}})", {}, {kBad + "expected an object with a list \"entities\""}},
    {"UnknownEntityKey",
     R"({"entities": [{"name": "Root", "children": [{"name": "Child", "posiiton": [0, 0, 0]}]}]})",
     {},
     {kChild + "unknown key 'posiiton'"}},
    {"EntityWithoutName", R"({"entities": [{"name": "Root", "children": [{"active": true}]}]})", {},
     {kBad + "/Root: an entity needs a \"name\""}},
    {"NameWithSlash", R"({"entities": [{"name": "Root", "children": [{"name": "A/B"}]}]})", {},
     {kBad + "/Root: an entity needs a \"name\""}},
    {"ActiveNotBool", R"({"entities": [{"name": "Root", "children": [{"name": "Child", "active": "no"}]}]})", {},
     {kChild + "active: expected true or false, got \"no\""}},
    {"PositionTooShort", R"({"entities": [{"name": "Root", "children": [{"name": "Child", "position": [1, 2]}]}]})", {},
     {kChild + "position: expected a list of 3 numbers"}},
    {"ComponentsNotAList", R"({"entities": [{"name": "Root", "children": [{"name": "Child", "components": {}}]}]})", {},
     {kChild + "components: expected a list"}},
    {"ComponentWithoutType", ChildWith(R"({"count": 1})"), {}, {kChild + "a component needs a \"type\""}},
    {"OnlyTheFirstOfTwoProblems",
     R"({"entities": [{"name": "Root", "components": [{"type": "Nope1"}]}, {"name": "Later", "components": [{"type": "Nope2"}]}]})",
     {},
     {kBad + "/Root: unknown component 'Nope1'"}},

    // ---- component types and fields
    {"UnknownComponent", ChildWith(R"({"type": "Probe"}, {"type": "Nope"})"), {}, {kChild + "unknown component 'Nope'"}},
    {"AssetTypeUsedAsComponent", ChildWith(R"({"type": "ProbeAsset"})"), {}, {kChild + "unknown component 'ProbeAsset'"}},
    {"RecordTypeUsedAsComponent", ChildWith(R"({"type": "ProbeStage"})"), {}, {kChild + "unknown component 'ProbeStage'"}},
    {"UnknownField", ProbeWith(R"("cuont": 1)"), {}, {kChild + "Probe: unknown field 'cuont'"}},
    {"EnabledNotBool", ProbeWith(R"("enabled": 0)"), {}, {kChild + "Probe.enabled: expected true or false, got 0"}},
    {"InheritedFieldOnTheBase", ChildWith(R"({"type": "ProbeBase", "ownValue": 1})"), {},
     {kChild + "ProbeBase: unknown field 'ownValue'"}},

    // ---- wrong field types
    {"IntGivenAString", ProbeWith(R"("count": "3")"), {}, {kChild + "Probe.count: expected an integer, got \"3\""}},
    {"IntGivenAFraction", ProbeWith(R"("count": 1.5)"), {}, {kChild + "Probe.count: expected an integer, got 1.5"}},
    {"BoolGivenANumber", ProbeWith(R"("flag": 1)"), {}, {kChild + "Probe.flag: expected true or false, got 1"}},
    {"FloatGivenAString", ProbeWith(R"("speed": "fast")"), {}, {kChild + "Probe.speed: expected a number"}},
    {"StringGivenANumber", ProbeWith(R"("title": 5)"), {}, {kChild + "Probe.title: expected a string, got 5"}},
    {"Vec2TooLong", ProbeWith(R"("spot": [1, 2, 3])"), {}, {kChild + "Probe.spot: expected a list of 2 numbers"}},
    {"Vec3WithAString", ProbeWith(R"("offset": [1, "2", 3])"), {}, {kChild + "Probe.offset: [1]: expected a number"}},
    {"ListGivenANumber", ProbeWith(R"("counts": 3)"), {}, {kChild + "Probe.counts: expected a list, got 3"}},
    {"ListItemOfTheWrongType", ProbeWith(R"("counts": [1, "2"])"), {}, {kChild + "Probe.counts: [1]: expected an integer"}},
    {"RecordGivenANumber", ProbeWith(R"("stage": 3)"), {}, {kChild + "Probe.stage: expected an object (ProbeStage), got 3"}},
    {"RecordFieldOfTheWrongType", ProbeWith(R"("stage": {"lives": "x"})"), {},
     {kChild + "Probe.stage: ProbeStage.lives: expected an integer"}},
    {"RecordUnknownField", ProbeWith(R"("stage": {"livez": 1})"), {}, {kChild + "Probe.stage: ProbeStage: unknown field 'livez'"}},
    {"NestedRecordInAList", ProbeWith(R"("stages": [{}, {"range": {"min": "a"}}])"), {},
     {kChild + "Probe.stages: [1]: ProbeStage.range: ProbeRange.min: expected a number"}},
    {"ColourNotHex", ProbeWith(R"("tint": "#12345")"), {}, {kChild + "Probe.tint: expected a colour"}},
    {"ColourComponentAboveOne", ProbeWith(R"("tint": [2, 0, 0])"), {}, {kChild + "Probe.tint: colour components are numbers from 0 to 1"}},

    // ---- values out of range
    {"IntAboveRange", ProbeWith(R"("count": 2147483648)"), {}, {kChild + "Probe.count: integer 2147483648 is out of range"}},
    {"IntBelowRange", ProbeWith(R"("count": -2147483649)"), {}, {kChild + "Probe.count: integer -2147483649 is out of range"}},
    {"IntFarAboveRange", ProbeWith(R"("count": 9223372036854775808)"), {}, {kChild + "Probe.count: integer 9223372036854775808 is out of range"}},
    {"IntAtTheTopOf64Bits", ProbeWith(R"("count": 18446744073709551615)"), {},
     {kChild + "Probe.count: integer 18446744073709551615 is out of range"}},
    {"FloatAboveRange", ProbeWith(R"("speed": 1e39)"), {}, {kChild + "Probe.speed: number", "is out of range"}},
    {"EnumNameNotKnown", ProbeWith(R"("mode": "Sideways")"), {}, {kChild + "Probe.mode: 'Sideways' is not a value of ProbeMode"}},
    {"EnumNumberNotKnown", ProbeWith(R"("mode": 2)"), {}, {kChild + "Probe.mode: 2 is not a value of ProbeMode"}},
    {"EnumGivenAList", ProbeWith(R"("mode": [])"), {}, {kChild + "Probe.mode: expected a value name of ProbeMode"}},
    {"EnumInAList", ProbeWith(R"("modes": ["Run", "Fly"])"), {}, {kChild + "Probe.modes: [1]: 'Fly' is not a value of ProbeMode"}},

    // ---- entity and component references
    {"DanglingPath", ProbeWith(R"("other": "/Root/Missing")"), {}, {kChild + "Probe.other: no entity at path '/Root/Missing'"}},
    {"RelativePath", ProbeWith(R"("other": "Child")"), {}, {kChild + "Probe.other: no entity at path 'Child'"}},
    {"PathGivenANumber", ProbeWith(R"("other": 5)"), {}, {kChild + "Probe.other: expected an entity path, got 5"}},
    {"DanglingPathInAList", ProbeWith(R"("others": ["/Root", "/Nope"])"), {}, {kChild + "Probe.others: [1]: no entity at path '/Nope'"}},
    {"TargetLacksTheComponent", ProbeWith(R"("label": "/Root/Child")"), {},
     {kChild + "Probe.label: the entity at '/Root/Child' has no component of the field's type"}},
    {"TargetLacksTheOwnType", ProbeWith(R"("peer": "/Root")"), {},
     {kChild + "Probe.peer: the entity at '/Root' has no component of the field's type"}},

    // ---- assets by name
    {"MissingAsset", ProbeWith(R"("asset": "Nowhere")"), {}, {kChild + "Probe.asset: {data}/assets/Nowhere.json: cannot read the file"}},
    {"AssetNameIsAPath", ProbeWith(R"("asset": "../build_list")"), {},
     {kChild + "Probe.asset: asset name '../build_list' is not a plain name"}},
    {"AssetOfTheWrongType", ProbeWith(R"("asset": "Other")"), {{"assets/Other.json", R"({"type": "OtherAsset"})"}},
     {kChild + "Probe.asset: {data}/assets/Other.json: asset 'Other' is a OtherAsset, not a ProbeAsset"}},
    {"AssetOfAnUnknownType", ProbeWith(R"("asset": "Potion")"), {{"assets/Potion.json", R"({"type": "Potion"})"}},
     {kChild + "Probe.asset: {data}/assets/Potion.json: unknown asset type 'Potion'"}},
    {"AssetTypeNamesAComponent", ProbeWith(R"("asset": "Potion")"), {{"assets/Potion.json", R"({"type": "Probe"})"}},
     {kChild + "Probe.asset: {data}/assets/Potion.json: unknown asset type 'Probe'"}},
    {"AssetWithoutType", ProbeWith(R"("asset": "Potion")"), {{"assets/Potion.json", R"({"amount": 1})"}},
     {kChild + "Probe.asset: {data}/assets/Potion.json: an asset file is an object with a \"type\""}},
    {"AssetFieldOfTheWrongType", ProbeWith(R"("asset": "Potion")"), {{"assets/Potion.json", R"({"type": "ProbeAsset", "amount": "x"})"}},
     {kChild + "Probe.asset: {data}/assets/Potion.json: ProbeAsset.amount: expected an integer"}},
    {"AssetUnknownField", ProbeWith(R"("asset": "Potion")"), {{"assets/Potion.json", R"({"type": "ProbeAsset", "amuont": 1})"}},
     {kChild + "Probe.asset: {data}/assets/Potion.json: ProbeAsset: unknown field 'amuont'"}},
    {"AssetSyntaxError", ProbeWith(R"("asset": "Potion")"), {{"assets/Potion.json", "{\"type\": \"ProbeAsset\",\n\"amount\": }"}},
     {kChild + "Probe.asset: {data}/assets/Potion.json: line 2, column 11: "}},
    {"AssetNamesItself", ProbeWith(R"("asset": "Loop")"), {{"assets/Loop.json", R"({"type": "ProbeAsset", "next": "Loop"})"}},
     {kChild + "Probe.asset: {data}/assets/Loop.json: ProbeAsset.next: ", "asset 'Loop' refers to itself"}},

    // ---- templates by name
    {"MissingTemplate", ProbeWith(R"("spawn": "Nowhere")"), {}, {kChild + "Probe.spawn: {data}/templates/Nowhere.json: cannot read the file"}},
    {"TemplateWithTwoKeys", ProbeWith(R"("spawn": "Enemy")"), {{"templates/Enemy.json", R"({"entity": {"name": "Enemy"}, "extra": 1})"}},
     {kChild + "Probe.spawn: {data}/templates/Enemy.json: expected an object with one key \"entity\""}},
    {"TemplateWithAnUnknownComponent", ProbeWith(R"("spawn": "Enemy")"),
     {{"templates/Enemy.json", R"({"entity": {"name": "Enemy", "children": [{"name": "Weapon", "components": [{"type": "Sword"}]}]}})"}},
     {kChild + "Probe.spawn: {data}/templates/Enemy.json: /Enemy/Weapon: unknown component 'Sword'"}},
    {"TemplateReachingIntoTheScene", ProbeWith(R"("spawn": "Enemy")"),
     {{"templates/Enemy.json", R"({"entity": {"name": "Enemy", "components": [{"type": "Probe", "other": "/Root"}]}})"}},
     {kChild + "Probe.spawn: {data}/templates/Enemy.json: /Enemy: Probe.other: no entity at path '/Root'"}},
    {"TemplateSyntaxError", ProbeWith(R"("spawn": "Enemy")"), {{"templates/Enemy.json", "{\"entity\": {\"name\": \"Enemy\"}"}},
     {kChild + "Probe.spawn: {data}/templates/Enemy.json: line 1, column 29: ", "unexpected end of input"}},
    {"TemplateNamesItself", ProbeWith(R"("spawn": "Loop")"),
     {{"templates/Loop.json", R"({"entity": {"name": "Loop", "components": [{"type": "Probe", "spawn": "Loop"}]}})"}},
     {kChild + "Probe.spawn: {data}/templates/Loop.json: ", "refers to itself"}},

    // ---- control bindings
    {"BindingUnknownOperation", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Explode"})"), {},
     {kChild + "Control.onPress: [0]: Probe has no operation 'Explode'"}},
    {"BindingOperationOfAnotherComponent", BindingOf(R"({"target": "/Root", "component": "Label", "operation": "Hit"})"), {},
     {kChild + "Control.onPress: [0]: Label has no operation 'Hit'"}},
    {"BindingUnknownComponent", BindingOf(R"({"target": "/Root/Child", "component": "Nope", "operation": "Hit"})"), {},
     {kChild + "Control.onPress: [0]: unknown component 'Nope'"}},
    {"BindingTargetLacksTheComponent", BindingOf(R"({"target": "/Root", "component": "Probe", "operation": "Hit"})"), {},
     {kChild + "Control.onPress: [0]: the entity '/Root' has no Probe"}},
    {"BindingDanglingTarget", BindingOf(R"({"target": "/Nope", "component": "Probe", "operation": "Hit"})"), {},
     {kChild + "Control.onPress: [0]: target: no entity at path '/Nope'"}},
    {"BindingWithoutOperation", BindingOf(R"({"target": "/Root/Child", "component": "Probe"})"), {},
     {kChild + "Control.onPress: [0]: a binding needs \"target\", \"component\" and \"operation\""}},
    {"BindingUnknownKey", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Add", "argumnet": 1})"), {},
     {kChild + "Control.onPress: [0]: unknown binding key 'argumnet'"}},
    {"BindingBothCallsAndActivates", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Hit", "activate": "/Root"})"), {},
     {kChild + "Control.onPress: [0]: a binding either calls an operation or activates an entity, not both"}},
    {"BindingMissingArgument", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Add"})"), {},
     {kChild + "Control.onPress: [0]: Probe.Add takes an integer, not no argument"}},
    {"BindingArgumentToAPlainOperation", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Hit", "argument": 1})"), {},
     {kChild + "Control.onPress: [0]: Probe.Hit takes no argument, not an integer"}},
    {"BindingStringForAnInt", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Add", "argument": "three"})"), {},
     {kChild + "Control.onPress: [0]: Probe.Add takes an integer, not a string"}},
    {"BindingFractionForAnInt", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Add", "argument": 1.5})"), {},
     {kChild + "Control.onPress: [0]: Probe.Add takes an integer, not a number"}},
    {"BindingBoolForAString", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Say", "argument": true})"), {},
     {kChild + "Control.onPress: [0]: Probe.Say takes a string, not true or false"}},
    {"BindingObjectArgument", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Say", "argument": {}})"), {},
     {kChild + "Control.onPress: [0]: argument: expected a number, a bool or a string"}},
    {"BindingIntArgumentOutOfRange", BindingOf(R"({"target": "/Root/Child", "component": "Probe", "operation": "Add", "argument": 4294967297})"), {},
     {kChild + "Control.onPress: [0]: argument: ", "out of range"}},
    {"BindingActivatesADanglingPath", BindingOf(R"({"activate": "/Nope"})"), {},
     {kChild + "Control.onPress: [0]: activate: no entity at path '/Nope'"}},
    {"BindingActivateValueNotBool", BindingOf(R"({"activate": "/Root", "value": "off"})"), {},
     {kChild + "Control.onPress: [0]: value: expected true or false"}},
    {"BindingNotAnObject", BindingOf(R"("Hit")"), {}, {kChild + "Control.onPress: [0]: expected a binding object"}},

    // ---- templates placed in the scene: the file, the instance's path, the template, the field
    // and what to do
    {"InstanceOfAnUnknownTemplate", InstanceOf(R"("template": "Ghost")"), {},
     {kChild + "template 'Ghost': cannot be placed: ", "Ghost.json", "; fix that file or name another template"}},
    {"InstanceTemplateNotAName", InstanceOf(R"("template": 3)"), {}, {kChild + "template: expected a template name"}},
    {"TemplatePlacingItself", InstanceOf(R"("template": "Loop")"),
     {{"templates/Loop.json", R"({"entity": {"name": "Loop", "children": [{"name": "Again", "template": "Loop"}]}})"}},
     {kChild + "template 'Loop': cannot be placed: ", "/Loop/Again: template 'Loop'", "refers to itself"}},
    {"TemplatesPlacingEachOther", InstanceOf(R"("template": "Ping")"),
     {{"templates/Ping.json", R"({"entity": {"name": "Ping", "children": [{"name": "P", "template": "Pong"}]}})"},
      {"templates/Pong.json", R"({"entity": {"name": "Pong", "children": [{"name": "Q", "template": "Ping"}]}})"}},
     {kChild + "template 'Ping': cannot be placed: ", "template 'Ping' refers to itself"}},
    {"OverrideOfAnUnknownField", InstanceOf(R"("template": "Crate", "fields": {"Probe": {"cuont": 1}})"), kCrate,
     {kChild + "template 'Crate': fields: Probe.cuont: Probe has no such field; check the name"}},
    {"OverrideOfAMissingComponent", InstanceOf(R"("template": "Crate", "fields": {"Label": {"text": "x"}})"), kCrate,
     {kChild + "template 'Crate': fields: Label: the entity has no such component; override one of its components (Probe)"}},
    {"OverrideOfAMissingChild", InstanceOf(R"("template": "Crate", "overrides": {"Lid/Hinge": {"active": false}})"), kCrate,
     {kChild + "template 'Crate': overrides: 'Lid/Hinge': the template has no child at that path", "its children: Lid"}},
    {"OverrideOfAChildFieldWithTheWrongType",
     InstanceOf(R"("template": "Crate", "overrides": {"Lid": {"fields": {"Probe": {"count": "two"}}}})"), kCrate,
     {kChild + "template 'Crate': overrides: 'Lid': fields: Probe.count: expected an integer"}},
    {"OverrideWithAnUnknownKey", InstanceOf(R"("template": "Crate", "overrides": {"Lid": {"colour": 1}})"), kCrate,
     {kChild + "template 'Crate': overrides: 'Lid': unknown key 'colour'"}},
    {"InstanceWithAnUnknownKey", InstanceOf(R"("template": "Crate", "override": {})"), kCrate,
     {kChild + "template 'Crate': unknown key 'override'"}},
    {"InstanceOfABrokenTemplate", InstanceOf(R"("template": "Broken")"),
     {{"templates/Broken.json", R"({"entity": {"name": "Broken", "components": [{"type": "Probe", "count": true}]}})"}},
     {kChild + "template 'Broken': cannot be placed: ", "Broken.json: /Broken: Probe.count: "}},
};

// DataTest already is a GoogleTest fixture, so only the parameter interface is added. Deriving
// from TestWithParam as well would bring in a second testing::Test base.
class DataErrorTest : public DataTest, public ::testing::WithParamInterface<ErrorCase> {
 protected:
  // Works on its own copy of the text, so the shared table row keeps its marker. Text without a
  // marker comes back unchanged, which lets every fragment pass through here.
  std::string Expand(std::string text) const {
    // The generic form has forward slashes on every platform, as the expected texts do.
    const std::string dir = data.Dir().generic_string();
    // The search goes on behind the inserted path, so the loop ends even if the folder's own name
    // held the marker. With the folder /tmp/run, a marker at 0 is replaced by 8 characters and the
    // next search starts at 8; the 6 below is the marker's length.
    for (size_t at = text.find("{data}"); at != std::string::npos; at = text.find("{data}", at + dir.size()))
      text.replace(at, 6, dir);
    return text;
  }
};

// Runs one row in a fixed order: write the files, start, load the bad scene, check its error and
// the empty engine, then step a frame and load a good scene. Both loads share one engine, so
// anything the failed one left behind would spoil the counts at the end.
TEST_P(DataErrorTest, FailsThatLoadWithOneLocatedErrorAndTheEngineKeepsRunning) {
  const ErrorCase& c = GetParam();
  // Good is listed before the start so that it can be loaded later in the same run.
  data.WriteBuildList({"Bad", "Good"});
  data.WriteScene("Bad", c.scene);
  data.WriteScene("Good", R"({"entities": [{"name": "Fine", "components": [{"type": "Probe", "count": 7}]}]})");
  for (const auto& [file, text] : c.files) data.Write(file, text);
  StartWithProbes();

  const eng::AsyncOp bad = Load("Bad");
  // A failed load counts as finished too. Code that waits for IsDone therefore gets an answer, and
  // has to ask Failed to tell how the load ended.
  EXPECT_TRUE(bad.IsDone());
  EXPECT_TRUE(bad.Failed());
  const std::vector<std::string> errors = log.Errors();
  // An assertion that stops the test, because errors[0] is read next and would be out of bounds on
  // an empty list. More than one line would mean that a single problem was reported twice or that
  // loading went on after it.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  // Each fragment is looked for on its own, so neither their order nor the text between them is
  // checked. EXPECT lets the loop go on, so one run lists all the missing fragments next to the
  // full line.
  for (const std::string& fragment : c.expected) EXPECT_NE(errors[0].find(Expand(fragment)), std::string::npos)
      << "missing: " << Expand(fragment) << "\nin:      " << errors[0];
  // All or nothing: no scene, no entity and no component hook of the bad file.
  EXPECT_EQ(engine->LoadedSceneCount(), 0);
  // Null is right here because nothing was loaded before. After a failed in-place load the earlier
  // scene stays active instead, as the first test below the table checks.
  EXPECT_EQ(engine->ActiveScene(), nullptr);
  // This holds even where a valid Probe stands before the fault. In UnknownComponent the Child
  // lists a Probe ahead of Nope, so creation hooks have to wait until the whole file has been
  // accepted.
  EXPECT_EQ(Probe::createdCount, 0);

  // Steps the engine while no scene is loaded; work still queued from the failed load would run
  // here and show in the counts and the log below.
  Frames(1);
  const eng::AsyncOp good = Load("Good");
  EXPECT_TRUE(good.IsDone());
  EXPECT_FALSE(good.Failed());
  ASSERT_NE(ProbeAt("/Fine"), nullptr);
  EXPECT_EQ(ProbeAt("/Fine")->count, 7);
  // The one probe is Good's own; the bad scene must not add to the count even now, a frame and a
  // load later.
  EXPECT_EQ(Probe::createdCount, 1);
  // Still the single line from Bad, so neither the empty frame nor the good load logged an error.
  EXPECT_EQ(log.Errors().size(), 1u);
}

// The lambda uses the row's name as the test's suffix, so a failure names its case and a filter
// can pick a single row. By default GoogleTest would number the rows, and the numbers would shift
// with each insertion.
INSTANTIATE_TEST_SUITE_P(Cases, DataErrorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- around the table

class DataLoadFailureTest : public DataTest {};

// Here a scene is already running when the bad load comes, so the check turns round: instead of an
// empty engine, the old scene must come through whole.
TEST_F(DataLoadFailureTest, AFailedInPlaceLoadKeepsTheScenesThatAreLoaded) {
  // The order sets the indices: Good is 0 and Bad is 1, the number passed to LoadSceneInPlace
  // below. With the names swapped, that call would ask for Good.
  data.WriteBuildList({"Good", "Bad"});
  data.WriteScene("Good", R"({"entities": [{"name": "Fine", "components": [{"type": "Probe"}]}]})");
  // The JSON itself is valid; the string where Probe.count takes an integer makes the load fail
  // while the scene is being built, later than a syntax error would.
  data.WriteScene("Bad", ProbeWith(R"("count": "x")"));
  StartWithProbes();
  Load("Good");
  eng::Scene* good = engine->ActiveScene();
  // Without this check, the comparison of the active scene with good further down would also hold
  // for two null pointers.
  ASSERT_NE(good, nullptr);

  // Requested straight from the engine by index, so the frame that follows gives the load its
  // chance to run before the result is read.
  const eng::AsyncOp op = engine->LoadSceneInPlace(1);
  Frames(1);
  EXPECT_TRUE(op.Failed());
  EXPECT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(engine->LoadedSceneCount(), 1);
  // Compared with the pointer taken before the load, so a replacement scene at another address
  // fails here even if it has the same contents.
  EXPECT_EQ(engine->ActiveScene(), good);
  ASSERT_NE(ProbeAt("/Fine"), nullptr);
  // Being found is not enough: the failed load must not have switched the old scene's components
  // off on its way.
  EXPECT_TRUE(ProbeAt("/Fine")->IsActiveAndEnabled());
}

// Loads one scene twice and repairs the asset file in between. A failed asset must leave no entry
// in the store, or the second load would be given the old failure.
TEST_F(DataLoadFailureTest, AFailedAssetIsNotRememberedSoTheFixedFileLoads) {
  data.WriteBuildList({"Uses"});
  data.WriteScene("Uses", R"({"entities": [{"name": "User", "components": [{"type": "Probe", "asset": "Potion"}]}]})");
  data.Write("assets/Potion.json", R"({"type": "ProbeAsset", "amount": "lots"})");
  StartWithProbes();
  EXPECT_TRUE(Load("Uses").Failed());

  // Replaced while the engine runs, with no restart and no call that clears anything, so the
  // success below can only come from reading the file again.
  data.Write("assets/Potion.json", R"({"type": "ProbeAsset", "amount": 4})");
  EXPECT_FALSE(Load("Uses").Failed());
  ASSERT_NE(ProbeAt("/User"), nullptr);
  ASSERT_NE(ProbeAt("/User")->asset, nullptr);
  // The amount 4 stands only in the repaired text, which shows that the new file was read and that
  // no half-built asset from the first try was handed out.
  EXPECT_EQ(ProbeAt("/User")->asset->amount, 4);
  // The one line belongs to the first attempt; the second load added none.
  EXPECT_EQ(log.Errors().size(), 1u);
}

// The asset's type has to be checked on each use, not just when its file is read. Coin is a valid
// asset and already in the store, so a lookup by name alone would hand an OtherAsset to a field
// that holds a ProbeAsset. AssetOfTheWrongType in the table covers the same mismatch on a first
// read.
TEST_F(DataLoadFailureTest, AnAssetCachedAsAnotherTypeIsStillRefused) {
  // The first scene loads "Coin" as an OtherAsset; the second names it where a ProbeAsset goes.
  data.WriteBuildList({"First", "Second"});
  data.Write("assets/Coin.json", R"({"type": "OtherAsset", "amount": 1})");
  data.WriteScene("First", R"({"entities": [{"name": "A", "components": [{"type": "Probe"}]}]})");
  data.WriteScene("Second", R"({"entities": [{"name": "B", "components": [{"type": "Probe", "asset": "Coin"}]}]})");
  StartWithProbes();
  std::string error;
  // This direct load is what puts Coin into the store as an OtherAsset. It must succeed, or the
  // scene load below would fail for another reason and prove nothing about stored assets.
  ASSERT_NE(engine->Assets().Load<OtherAsset>("Coin", error), nullptr) << error;

  EXPECT_TRUE(Load("Second").Failed());
  ASSERT_EQ(log.Errors().size(), 1u);
  // The place must be given in full, with file, entity and field, while the reason is only
  // required to mention Coin, so its wording is left open.
  EXPECT_NE(log.Errors()[0].find(Label("scenes/Second.json") + ": /B: Probe.asset: "), std::string::npos) << log.Errors()[0];
  EXPECT_NE(log.Errors()[0].find("Coin"), std::string::npos) << log.Errors()[0];
}

// Ghost is in the build list but no file is written for it, so the failure comes from opening the
// file and not from an unknown scene name.
TEST_F(DataLoadFailureTest, ASceneFileThatIsNotThereFailsWithOneError) {
  data.WriteBuildList({"Ghost"});
  StartWithProbes();
  EXPECT_TRUE(Load("Ghost").Failed());
  // Comparing the whole list fixes both the count and the full text. The last part is the system's
  // usual message for a file that does not exist.
  EXPECT_EQ(log.Errors(), std::vector<std::string>{Label("scenes/Ghost.json") + ": cannot read the file: No such file or directory"});
  // A frame later the failed request must not have turned into a loaded scene.
  Frames(1);
  EXPECT_EQ(engine->LoadedSceneCount(), 0);
}

// Calls the parsing function directly, with no engine and no files; the second argument is only a
// label that opens the error text.
TEST(ParseJsonTextTest, LocatesTheErrorByLineAndColumnAndKeepsTheParsersReason) {
  const eng::ParsedFile ok = eng::ParseJsonText(R"({"a": [1, 2]})", "ok.json");
  EXPECT_TRUE(ok.error.empty());
  // An empty error is the sign of success, and the document is then ready to use: index 1 of the
  // list [1, 2] holds 2.
  EXPECT_EQ(ok.doc["a"][1], 2);

  const eng::ParsedFile bad = eng::ParseJsonText("{\n\n    \"a\": @\n}", "x/bad.json");
  // Matching from position 0 makes this a prefix test: label, line and column have to open the
  // message, with nothing in front of them.
  EXPECT_EQ(bad.error.rfind("x/bad.json: line 3, column 10: ", 0), 0u) << bad.error;
  EXPECT_NE(bad.error.find("invalid literal"), std::string::npos) << bad.error;
  // The parser's own location prefix is not repeated.
  EXPECT_EQ(bad.error.find("parse error at"), std::string::npos) << bad.error;
}

}  // namespace
}  // namespace data_test
