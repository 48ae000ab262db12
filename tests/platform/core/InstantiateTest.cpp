// Copies of templates: a template is decoded once into its prototype and copies are built from it
// (a type without a usable copy constructor is decoded again for each copy); references to the
// template's own entities point into each copy, also inside lists; a copy can start inactive and
// can be built into a given scene, which it then leaves with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "platform/data/TypeRegistry.h"

using namespace core_testing;

namespace {
// A field type that counts how often it is decoded.
struct Counted {
  int value = 0;
  static inline int decodes = 0;
};
}  // namespace

template <>
struct eng::FieldCodec<Counted> {
  static std::string Decode(const nlohmann::json& v, Counted& out, eng::ReadContext&) {
    ++Counted::decodes;
    if (!v.is_number_integer()) return "expected an integer";
    out.value = v.get<int>();
    return {};
  }
  static nlohmann::json Encode(const Counted& value, const eng::WriteContext&) { return value.value; }
};

namespace {

class Crate : public eng::Component {
 public:
  Counted counted;
  eng::Ref<eng::Entity> lid;
  std::vector<eng::Ref<eng::Entity>> parts;
  eng::Ref<Recorder> recorder;
};
// Not copyable (a unique_ptr member): decoded for each copy.
class Sealed : public eng::Component {
 public:
  Counted counted;
  eng::Ref<eng::Entity> lid;
  std::unique_ptr<int> runtime;
};

class InstantiateTest : public CoreTest {
 protected:
  void SetUp() override {
    Counted::decodes = 0;
    data.WriteBuildList({"Level"});
    data.WriteScene("Level", R"({"entities": [{"name": "Spawner", "components": [{"type": "Recorder"}]}]})");
    data.Write("templates/Box.json", R"({"entity": {"name": "Box", "position": [1, 2, 3],
        "components": [{"type": "Crate", "counted": 7, "lid": "/Box/Lid", "parts": ["/Box/Lid", "/Box"], "recorder": "/Box/Lid"},
                       {"type": "Sealed", "counted": 9, "lid": "/Box/Lid"}],
        "children": [{"name": "Lid", "components": [{"type": "Recorder"}]}]}})");
    StartCore();
    engine->Types()
        .AddComponentType<Crate>("Crate")
        .Field("counted", &Crate::counted)
        .Field("lid", &Crate::lid)
        .Field("parts", &Crate::parts)
        .Field("recorder", &Crate::recorder);
    engine->Types().AddComponentType<Sealed>("Sealed").Field("counted", &Sealed::counted).Field("lid", &Sealed::lid);
    std::string error;
    box = engine->Assets().Load<eng::Template>("Box", error);
    ASSERT_NE(box, nullptr) << error;
  }
  std::shared_ptr<eng::Template> box;
};

TEST_F(InstantiateTest, CopiesAreBuiltFromThePrototypeWithTheirReferencesPointingIntoThemselves) {
  EXPECT_EQ(Counted::decodes, 2);  // the prototype: one Crate, one Sealed
  std::vector<eng::Entity*> copies;
  for (int i = 0; i < 3; ++i) copies.push_back(engine->Instantiate(*box));
  EXPECT_EQ(Counted::decodes, 2 + 3);  // only the Sealed fields are decoded again
  for (eng::Entity* copy : copies) {
    ASSERT_NE(copy, nullptr);
    eng::Entity* lid = copy->FindChild("Lid");
    const Crate* crate = copy->Get<Crate>();
    const Sealed* sealed = copy->Get<Sealed>();
    EXPECT_EQ(crate->counted.value, 7);
    EXPECT_EQ(sealed->counted.value, 9);
    EXPECT_EQ(crate->lid.Get(), lid);
    EXPECT_EQ(crate->parts.size(), 2u);
    EXPECT_EQ(crate->parts[0].Get(), lid);
    EXPECT_EQ(crate->parts[1].Get(), copy);
    EXPECT_EQ(crate->recorder.Get(), lid->Get<Recorder>());
    EXPECT_EQ(sealed->lid.Get(), lid);
    EXPECT_TRUE(crate->IsActiveAndEnabled());
    EXPECT_EQ(copy->GetTransform().Position(), (eng::Vec3{1, 2, 3}));
  }
  // The prototype itself stays out of every scene and never runs a hook.
  EXPECT_EQ(box->Prototype().GetScene(), nullptr);
  EXPECT_FALSE(box->Prototype().ActiveInHierarchy());
  EXPECT_EQ(journal.Count("Lid.Created"), 3);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(InstantiateTest, ACopyThatStartsInactiveRunsNoHookUntilItIsActivated) {
  Frame();
  journal.Take();
  eng::Entity* copy = engine->Instantiate(*box, nullptr, {.active = false});
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->ActiveSelf());
  EXPECT_FALSE(copy->FindChild("Lid")->ActiveInHierarchy());
  Frame();
  EXPECT_EQ(journal.Take(), (Lines{"frame 2"}));
  copy->SetActiveSelf(true);
  EXPECT_EQ(journal.Take(), (Lines{"Lid.Created", "Lid.Enabled"}));
}

TEST_F(InstantiateTest, ACopyBuiltIntoAGivenSceneLeavesWithIt) {
  engine->CreateEntity("Boot");  // the active scene
  engine->LoadSceneAdditive("Level");
  Frame();
  eng::Scene* level = engine->LoadedSceneByName("Level");
  ASSERT_NE(level, nullptr);
  ASSERT_NE(engine->ActiveScene(), level);
  eng::Entity* copy = engine->Instantiate(*box, nullptr, {.scene = level});
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetScene(), level);
  EXPECT_EQ(level->Find("/Box/Lid"), copy->FindChild("Lid"));
  const eng::Ref<eng::Entity> ref = copy;

  // A spawner of the level asking while its scene is unloaded gets nothing, with one error line.
  eng::Entity* result = copy;
  Find("/Spawner")->Get<Recorder>()->When("Disabled", [&] { result = engine->Instantiate(*box, nullptr, {.scene = level}); });
  engine->UnloadScene(0);
  Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"cannot build a copy of template 'Box' into scene 'Level': it is not loaded"}));
}

}  // namespace
