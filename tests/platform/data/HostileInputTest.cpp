// Data files as a hostile or careless user leaves them: numbers past a double, nesting past the
// limit, keys named twice, huge names, files that are folders, FIFOs or endless devices. Each
// fails its load with one clear error line and the engine keeps running.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "platform/data/DataFile.h"

namespace data_test {
namespace {

namespace fs = std::filesystem;

// `depth` entities, each the only child of the one before.
std::string NestedEntities(int depth) {
  // The outer object and its list are two levels and each entity adds two more, so the text nests
  // 2 + 2 * depth levels, with an empty children list innermost.
  std::string text = R"({"entities": [)";
  for (int i = 0; i < depth; ++i) text += R"({"name": "E", "children": [)";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

// One bad input with the error it must cause. The name is also the suffix of the generated test,
// so it has to be unique and made of letters and digits.
struct HostileCase {
  std::string name;
  std::function<void(const testing_support::TempData&)> arrange;  // writes scenes/Bad.json and more
  std::vector<std::string> expected;  // parts of the error line; "{data}" is the data folder
};
// GoogleTest finds this overload through the argument's type and prints the case name in its
// messages instead of the bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

void Scene(const testing_support::TempData& d, const std::string& text) { d.WriteScene("Bad", text); }
// Splices `fields` in as raw text, so repeated keys and overflowing numbers reach the parser
// unchanged. Pass one or more `"key": value` pairs with no comma at the end; the comma after the
// type is already there.
std::string ProbeScene(const std::string& fields) {
  return R"({"entities": [{"name": "Root", "components": [{"type": "Probe", )" + fields + "}]}]}";
}
// Must stay above the case table: both are built during static initialization, which within one
// source file runs in order of definition.
const std::string kBad = "{data}/scenes/Bad.json: ";

// "{data}" is a placeholder because the temporary folder is known only once a test runs. 1e400
// overflows since a double ends near 1.8e308. For a bad asset the expected text names the scene,
// the entity and field that asked for the asset, and then the asset file.
const std::vector<HostileCase> kHostileCases = {
    {"NumberPastADouble", [](auto& d) { Scene(d, ProbeScene(R"("speed": 1e400)")); },
     {kBad + "line 1, column ", "number overflow parsing '1e400'"}},
    {"NegativeNumberPastADouble", [](auto& d) { Scene(d, ProbeScene(R"("speed": -1e400)")); },
     {kBad + "line 1, column ", "number overflow"}},
    {"NumberPastADoubleInAnAsset",
     [](auto& d) {
       Scene(d, ProbeScene(R"("asset": "Potion")"));
       d.Write("assets/Potion.json", R"({"type": "ProbeAsset", "amount": 1e400})");
     },
     {kBad + "/Root: Probe.asset: {data}/assets/Potion.json: line 1, column ", "number overflow"}},
    {"EntitiesNestedThousandsDeep", [](auto& d) { Scene(d, NestedEntities(3000)); },
     {kBad + "objects and lists nest deeper than 128 levels at /entities/0/children/0/"}},
    {"FieldValueNestedThousandsDeep",
     [](auto& d) { Scene(d, ProbeScene(R"("counts": )" + std::string(20000, '[') + std::string(20000, ']'))); },
     {kBad + "objects and lists nest deeper than 128 levels at /entities/0/components/0/counts/0/0/"}},
    {"KeyNamedTwice", [](auto& d) { Scene(d, ProbeScene(R"("count": "x", "count": 2)")); },
     {kBad + "the key 'count' appears twice in the object at /entities/0/components/0"}},
    {"TopKeyNamedTwice", [](auto& d) { Scene(d, R"({"entities": [], "entities": []})"); },
     {kBad + "the key 'entities' appears twice in the object at the top"}},
    {"HugeUnknownComponentNameIsCut",
     [](auto& d) { Scene(d, R"({"entities": [{"name": "Root", "components": [{"type": ")" + std::string(1 << 22, 'Z') + R"("}]}]})"); },
     {kBad + "/Root: unknown component 'ZZZZ", "... (4194304 bytes)'"}},
    {"HugeUnknownFieldNameIsCut", [](auto& d) { Scene(d, ProbeScene("\"" + std::string(1 << 22, 'f') + "\": 1")); },
     {kBad + "/Root: Probe: unknown field 'ffff", "... (4194304 bytes)'"}},
    {"SceneFileIsAFolder", [](auto& d) { fs::create_directories(d.Dir() / "scenes/Bad.json"); },
     {kBad + "is a folder, not a file"}},
    {"SceneFileIsAFifo",
     [](auto& d) {
       fs::create_directories(d.Dir() / "scenes");
       // Opening a FIFO for reading normally blocks until a writer appears, so a loader that
       // opened it the plain way would hang here instead of failing. An ASSERT that fails in this
       // lambda leaves only the lambda, not the test body.
       ASSERT_EQ(::mkfifo((d.Dir() / "scenes/Bad.json").c_str(), 0600), 0);
     },
     {kBad + "is not a regular file"}},
    {"SceneFileLinksToAnEndlessDevice",
     [](auto& d) {
       fs::create_directories(d.Dir() / "scenes");
       // /dev/zero never reports an end, so reading it to the end would not finish. The expected
       // message shows that the link is refused for where it leads.
       fs::create_symlink("/dev/zero", d.Dir() / "scenes/Bad.json");
     },
     {kBad + "leads outside the folder {data} (to /dev/zero)"}},
    {"SceneFileLinksToAFileOutsideTheDataFolder",
     [](auto& d) {
       fs::create_directories(d.Dir() / "scenes");
       // The target is this source file, so it is where the link leads that gets it refused, not
       // the kind of file. The path is made absolute because a relative link target is resolved
       // from the folder that holds the link.
       fs::create_symlink(fs::absolute(__FILE__), d.Dir() / "scenes/Bad.json");
     },
     {kBad + "leads outside the folder {data}"}},
    {"AFolderOnTheWayLinksOutsideTheDataFolder",
     [](auto& d) {
       fs::create_directories(d.Dir() / "scenes");
       fs::create_directory_symlink(fs::absolute(__FILE__).parent_path(), d.Dir() / "linked");
       // Read as text, this target stays inside the data folder: from scenes/ it is {data}/linked/
       // and a file name. Only following `linked` itself shows that it leads out, so comparing
       // unresolved paths would miss it.
       fs::create_symlink("../linked/" + fs::path(__FILE__).filename().string(), d.Dir() / "scenes/Bad.json");
     },
     {kBad + "leads outside the folder {data}"}},
    {"AssetFileLinksOutsideTheDataFolder",
     [](auto& d) {
       Scene(d, ProbeScene(R"("asset": "Potion")"));
       fs::create_directories(d.Dir() / "assets");
       fs::create_symlink(fs::absolute(__FILE__), d.Dir() / "assets/Potion.json");
     },
     {kBad + "/Root: Probe.asset: {data}/assets/Potion.json: leads outside the folder {data}"}},
    {"SceneFileLinksToAFifoInsideTheDataFolder",
     [](auto& d) {
       fs::create_directories(d.Dir() / "scenes");
       ASSERT_EQ(::mkfifo((d.Dir() / "fifo").c_str(), 0600), 0);
       // Resolves to {data}/fifo, which lies inside the folder, so the check on where links lead
       // has no objection and the check on the kind of file must refuse it.
       fs::create_symlink("../fifo", d.Dir() / "scenes/Bad.json");
     },
     {kBad + "is not a regular file"}},
    {"SceneFilePastTheSizeLimit",
     [](auto& d) {
       Scene(d, "{}");
       // Grows the two-byte file to 16777217 bytes, one past the limit, without writing that much
       // from the test. The file has to exist first, as resize_file does not create it.
       fs::resize_file(d.Dir() / "scenes/Bad.json", eng::kMaxDataFileBytes + 1);
     },
     {kBad + "is larger than the limit of 16777216 bytes"}},
    {"AssetFileIsAFifo",
     [](auto& d) {
       Scene(d, ProbeScene(R"("asset": "Potion")"));
       fs::create_directories(d.Dir() / "assets");
       ASSERT_EQ(::mkfifo((d.Dir() / "assets/Potion.json").c_str(), 0600), 0);
     },
     {kBad + "/Root: Probe.asset: {data}/assets/Potion.json: is not a regular file"}},
};

class HostileInputTest : public DataTest, public ::testing::WithParamInterface<HostileCase> {};

// Loads the bad scene and then a good one in the same engine. The files are all in place before
// the engine starts, and `arrange` runs last so that it can add to what the test wrote.
TEST_P(HostileInputTest, FailsThatLoadWithOneClearErrorAndTheEngineKeepsRunning) {
  const HostileCase& c = GetParam();
  data.WriteBuildList({"Bad", "Good"});
  data.WriteScene("Good", R"({"entities": [{"name": "Fine", "components": [{"type": "Probe", "count": 7}]}]})");
  c.arrange(data);
  StartWithProbes();

  const eng::AsyncOp bad = Load("Bad");
  EXPECT_TRUE(bad.Failed());
  // A copy, so the checks below work on the log as it stood right after the bad load. The bound of
  // 1000 characters is what forces the four-megabyte names to be cut.
  const std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_LT(errors[0].size(), 1000u);
  std::string expectedDir = data.Dir().generic_string();
  // Each fragment is taken by value because the case is const and the placeholder is replaced in
  // place; 6 is the length of "{data}".
  for (std::string fragment : c.expected) {
    for (size_t at = fragment.find("{data}"); at != std::string::npos; at = fragment.find("{data}"))
      fragment.replace(at, 6, expectedDir);
    EXPECT_NE(errors[0].find(fragment), std::string::npos) << "missing: " << fragment << "\nin:      "
                                                           << errors[0].substr(0, 1000);
  }
  EXPECT_EQ(engine->LoadedSceneCount(), 0);

  // The second load shows that the failure left nothing behind that blocks later scenes. The error
  // count must still be 1, so the good load logged nothing.
  const eng::AsyncOp good = Load("Good");
  EXPECT_FALSE(good.Failed());
  ASSERT_NE(ProbeAt("/Fine"), nullptr);
  EXPECT_EQ(log.Errors().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInputTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST_F(DataTest, EntitiesNestedJustInsideTheLimitStillLoad) {
  // Each entity level takes two levels of nesting (its object and its children list).
  data.WriteBuildList({"Deep"});
  // 63 entities give 2 + 2 * 63 = 128 levels, exactly the limit; 64 would give 130 and fail.
  data.WriteScene("Deep", NestedEntities(63));
  StartWithProbes();
  EXPECT_FALSE(Load("Deep").Failed()) << ::testing::PrintToString(log.Errors());
  std::string path;
  for (int i = 0; i < 63; ++i) path += "/E";
  EXPECT_NE(Find(path), nullptr);
}

TEST(ParseJsonTextTest, KeysNamedTwiceAreFoundAtAnyDepthAndListPositionsAreNamed) {
  // The repeated key sits in the object under "b" in the second item of "a". List positions count
  // from 0, which makes the path /a/1/b.
  const eng::ParsedFile nested = eng::ParseJsonText(R"({"a": [{}, {"b": {"c": 1, "c": 2}}]})", "x.json");
  EXPECT_EQ(nested.error, "x.json: the key 'c' appears twice in the object at /a/1/b");
  // The same key in sibling objects is fine.
  EXPECT_TRUE(eng::ParseJsonText(R"({"a": [{"k": 1}, {"k": 2}], "b": {"k": 3}})", "x.json").error.empty());
}

TEST(ReadContextTest, ACopiedContextDecodesNestedRecordsWithItsOwnResolver) {
  struct Holder {
    eng::Ref<eng::Entity> target;
  };
  struct Outer {
    Holder inner;
  };
  eng::TypeRegistry types;
  types.AddRecordType<Holder>("Holder").Field("target", &Holder::target);
  types.AddRecordType<Outer>("Outer").Field("inner", &Outer::inner);
  eng::AssetStore assets("", types);
  eng::Entity first("First"), second("Second");
  const eng::ReadContext original = eng::MakeReadContext(types, assets, [&](std::string_view) { return &first; });
  eng::ReadContext copy = original;
  // Replaces the resolver in the copy only. The reference sits two records down, so decoding has
  // to hand the copy's resolver on through Outer and Holder; a resolver still tied to the original
  // would yield `first`.
  copy.resolveEntity = [&](std::string_view) { return &second; };

  Outer out;
  const std::string error = eng::FieldCodec<Outer>::Decode(nlohmann::json::parse(R"({"inner": {"target": "/X"}})"), out, copy);
  EXPECT_EQ(error, "");
  EXPECT_EQ(out.inner.target.Get(), &second);
}

TEST(ReadRegularFileTest, ReadsAFileThroughALinkAndRefusesOnePastTheLimit) {
  testing_support::TempData dir;
  dir.Write("a.json", "12345");
  fs::create_symlink(dir.Dir() / "a.json", dir.Dir() / "link.json");
  std::string text;
  // An empty result means success. The limit is inclusive: five bytes pass a limit of 5, and the
  // same five are refused at 4.
  EXPECT_EQ(eng::ReadRegularFile(dir.Dir() / "link.json", 5, text), "");
  EXPECT_EQ(text, "12345");
  EXPECT_EQ(eng::ReadRegularFile(dir.Dir() / "a.json", 4, text), "is larger than the limit of 4 bytes");
  EXPECT_EQ(eng::ReadRegularFile(dir.Dir() / "none.json", 4, text), "cannot read the file: No such file or directory");
}

// ---------------------------------------------------------------- type registration

class Base : public eng::Component {
 public:
  void Poke() {}
};
class Derived : public Base {};

TEST(TypeRegistryTest, RegistrationMistakesFailLoudlyInsteadOfStoringNullOrOverwriting) {
  {
    // Naming a base is accepted at once, since it may be registered later; the missing one is
    // reported by ResolveBases.
    eng::TypeRegistry types;
    types.AddComponentType<Derived>("Derived").Base<Base>();
    EXPECT_THROW(types.ResolveBases(), std::logic_error);
  }
  {
    // A base listed after the class that names it is found once all are listed.
    eng::TypeRegistry types;
    types.AddComponentType<Derived>("Derived").Base<Base>();
    types.AddComponentType<Base>("Base").Operation("Poke", &Base::Poke);
    types.ResolveBases();
    ASSERT_NE(types.Find("Derived")->base, nullptr);
    EXPECT_EQ(types.Find("Derived")->base->name, "Base");
    // Poke was registered on Base alone, so finding it from Derived shows that the lookup goes on
    // through the resolved base.
    EXPECT_NE(types.Find("Derived")->FindOperation("Poke"), nullptr);
  }
  {
    eng::TypeRegistry types;
    types.AddComponentType<Base>("Thing");
    // A name can be taken only once, and the refused call leaves the first entry as it was, still
    // bound to Base.
    EXPECT_THROW(types.AddComponentType<Derived>("Thing"), std::logic_error);
    EXPECT_EQ(types.Find("Thing")->type, std::type_index(typeid(Base)));
    // A class can be registered only once too: a second name for Base throws, and no entry is left
    // under that name.
    EXPECT_THROW(types.AddComponentType<Base>("Other"), std::logic_error);
    EXPECT_EQ(types.Find("Other"), nullptr);
  }
  {
    eng::TypeRegistry types;
    // Enums follow the same rule. The count of 1 shows that the refused call did not merge its
    // value into the first list.
    types.AddEnumType<ProbeMode>("Mode", {{"Walk", 0}});
    EXPECT_THROW(types.AddEnumType<ProbeMode>("Mode2", {{"Run", 1}}), std::logic_error);
    EXPECT_EQ(types.FindEnum(typeid(ProbeMode))->values.size(), 1u);
  }
  // Written as try and catch rather than EXPECT_THROW because the message is checked as well: it
  // must name both the class and its missing base.
  try {
    eng::TypeRegistry types;
    types.AddComponentType<Derived>("Derived").Base<Base>();
    types.ResolveBases();
    ADD_FAILURE() << "a base that is never registered was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("'Derived' names the base Base, which is never registered"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace data_test
