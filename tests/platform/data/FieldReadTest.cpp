// Scene files that build: every field kind is read into its component, entity keys are applied,
// and references by path land on the right entity or component of the same load.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "DataTestSupport.h"

namespace data_test {
namespace {

// Each test writes scene JSON into the fixture's throwaway data folder, starts an engine over it
// with the probe types, loads the scene, runs one frame so that it is built, and then compares the
// component's members with the text. LoadOnly carries that path for tests with a single scene;
// tests that load several times take the same steps themselves. The file has to be in place before
// the load, and the engine, log and data folder are shared through the fixture. A failed ASSERT
// inside LoadOnly returns from LoadOnly alone, so the calling test goes on and checks what it
// looks up before using it.
class FieldReadTest : public DataTest {
 protected:
  // Writes `json` as the only scene, loads it and expects no error.
  void LoadOnly(const std::string& json) {
    // Written before StartWithProbes, which puts an empty build list in the folder when it finds
    // none; with this one present, "Scene" stays listed.
    data.WriteBuildList({"Scene"});
    data.WriteScene("Scene", json);
    StartWithProbes();
    const eng::AsyncOp op = Load("Scene");
    ASSERT_FALSE(op.Failed()) << ::testing::PrintToString(log.Errors());
    // Asked separately from Failed(), so an error logged during a load that still succeeds also
    // counts. The streamed front() is evaluated only when the assertion fails, that is, when the
    // list has an entry.
    ASSERT_TRUE(log.Errors().empty()) << log.Errors().front();
  }
};

// The enum values mix names and numbers on purpose: "modes" holds "Jump", 1, "Walk", where 1 must
// become Run, and the second stage's mode 5 must become Jump, just as the names would.
TEST_F(FieldReadTest, EveryValueKindIsReadIntoItsField) {
  LoadOnly(R"({"entities": [{"name": "P", "components": [{
      "type": "Probe", "flag": true, "count": -42, "speed": 2.5, "title": "héllo ✓",
      "spot": [1.5, -2], "offset": [1, 2, 3], "counts": [3, 1, 2], "modes": ["Jump", 1, "Walk"], "mode": "Jump",
      "stage": {"lives": 3, "title": "one", "mode": "Run", "range": {"min": -1, "max": 2.5}, "weights": [0.25, 1]},
      "stages": [{"lives": 1}, {"lives": 2, "mode": 5}],
      "tint": "#ff000080"}]}]})");
  const Probe* p = ProbeAt("/P");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, -42);
  // Exact comparison works here because 2.5, like the other fractions in this scene's number
  // fields, has an exact binary form.
  EXPECT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->title, "héllo ✓");
  EXPECT_EQ(p->spot, (eng::Vec2{1.5f, -2}));
  EXPECT_EQ(p->offset, (eng::Vec3{1, 2, 3}));
  EXPECT_EQ(p->counts, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(p->modes, (std::vector<ProbeMode>{ProbeMode::Jump, ProbeMode::Run, ProbeMode::Walk}));
  EXPECT_EQ(p->mode, ProbeMode::Jump);
  EXPECT_EQ(p->stage.lives, 3);
  EXPECT_EQ(p->stage.title, "one");
  EXPECT_EQ(p->stage.mode, ProbeMode::Run);
  EXPECT_EQ(p->stage.range.min, -1.0f);
  EXPECT_EQ(p->stage.range.max, 2.5f);
  EXPECT_EQ(p->stage.weights, (std::vector<float>{0.25f, 1.0f}));
  ASSERT_EQ(p->stages.size(), 2u);
  EXPECT_EQ(p->stages[0].lives, 1);
  EXPECT_EQ(p->stages[0].mode, ProbeMode::Walk);  // not given: the record's default
  EXPECT_EQ(p->stages[1].lives, 2);
  EXPECT_EQ(p->stages[1].mode, ProbeMode::Jump);
  // The hex digits are red, green, blue, alpha: ff gives 255/255 = 1, 00 gives 0, and 80 is 128,
  // so alpha is 128/255, about 0.502.
  EXPECT_EQ(p->tint, (eng::Color{1, 0, 0, 128 / 255.0f}));
}

TEST_F(FieldReadTest, FieldsTheFileDoesNotSetKeepTheirDefaults) {
  LoadOnly(R"({"entities": [{"name": "P", "components": [{"type": "Probe", "count": 1}]}]})");
  const Probe* p = ProbeAt("/P");
  ASSERT_NE(p, nullptr);
  // A probe built outside any entity supplies the expected values, so the test follows the class
  // if its initialisers change.
  const Probe fresh;
  EXPECT_EQ(p->count, 1);
  EXPECT_EQ(p->flag, fresh.flag);
  EXPECT_EQ(p->speed, fresh.speed);
  EXPECT_EQ(p->title, fresh.title);
  EXPECT_EQ(p->mode, fresh.mode);
  EXPECT_EQ(p->tint, fresh.tint);
  EXPECT_FALSE(p->other);
  EXPECT_EQ(p->asset, nullptr);
}

// Values at the edges of what a field takes.
struct EdgeValue {
  const char* field;
  // Raw JSON text pasted into the scene, so a string value has to bring its own quotes, as
  // "\"#00FF00\"" does.
  const char* json;
  std::function<bool(const Probe&)> holds;
  // Names the case in failure messages, since a lambda cannot print what it checked.
  const char* shows;
};

TEST_F(FieldReadTest, ValuesAtTheEdgesOfTheirTypeAreTaken) {
  const std::vector<EdgeValue> cases = {
      {"count", "2147483647", [](const Probe& p) { return p.count == INT_MAX; }, "INT_MAX"},
      {"count", "-2147483648", [](const Probe& p) { return p.count == INT_MIN; }, "INT_MIN"},
      {"speed", "3", [](const Probe& p) { return p.speed == 3.0f; }, "an integer into a float"},
      {"speed", "-3.0e38", [](const Probe& p) { return p.speed == -3.0e38f; }, "a large float"},
      {"mode", "5", [](const Probe& p) { return p.mode == ProbeMode::Jump; }, "an enum by number"},
      {"tint", "[0, 0.5, 1]", [](const Probe& p) { return p.tint == eng::Color{0, 0.5f, 1, 1}; }, "a colour without alpha"},
      {"tint", "\"#00FF00\"", [](const Probe& p) { return p.tint == eng::Color{0, 1, 0, 1}; }, "upper-case hex"},
      {"counts", "[]", [](const Probe& p) { return p.counts.empty(); }, "an empty list"},
      {"asset", "null", [](const Probe& p) { return p.asset == nullptr; }, "no asset"},
      {"spawn", "null", [](const Probe& p) { return p.spawn == nullptr; }, "no template"},
      {"other", "null", [](const Probe& p) { return !p.other; }, "no entity"},
      {"peer", "null", [](const Probe& p) { return !p.peer; }, "no component"},
  };
  data.WriteBuildList({"Scene"});
  // One engine serves all cases: the scene file is rewritten under the same listed name and loaded
  // again, so each load must read the new text.
  StartWithProbes();
  for (const EdgeValue& c : cases) {
    // The first piece ends with the opening quote of the key and the next literal starts with its
    // closing quote. For the first case the component reads {"type": "Probe", "count":
    // 2147483647}.
    data.WriteScene("Scene", std::string(R"({"entities": [{"name": "P", "components": [{"type": "Probe", ")") + c.field +
                                 "\": " + c.json + "}]}]}");
    // Earlier cases stay loaded and each has its own "/P". The count before the load is the index
    // of the new scene, so the lookup goes through that scene and cannot meet an older probe.
    const int before = engine->LoadedSceneCount();
    ASSERT_FALSE(Load("Scene").Failed()) << c.shows << ": " << ::testing::PrintToString(log.Errors());
    ASSERT_EQ(engine->LoadedSceneCount(), before + 1);
    const Probe* p = engine->LoadedSceneAt(before)->Find("/P")->Get<Probe>();
    EXPECT_TRUE(c.holds(*p)) << c.shows;
  }
  // Checked once for all cases, as the log gathers errors across the loads.
  EXPECT_TRUE(log.Errors().empty());
}

// Three probes are built but two creations are expected. The counter is static, so the exact
// number relies on the DataTest constructor setting it to zero before each test.
TEST_F(FieldReadTest, EntityKeysSetTheActiveFlagTheTransformAndComponentEnabling) {
  LoadOnly(R"({"entities": [{"name": "Root", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
      "children": [{"name": "Off", "active": false, "components": [{"type": "Probe"}]},
                   {"name": "On", "components": [{"type": "Probe", "enabled": false}, {"type": "Probe"}]}]}]})");
  eng::Entity* root = Find("/Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetTransform().LocalPosition(), (eng::Vec3{1, 2, 3}));
  // The rotation is compared with a tolerance because turning angles into a quaternion rounds; the
  // small whole numbers of position and scale are compared exactly.
  EXPECT_TRUE(eng::ApproxEqual(root->GetTransform().LocalRotation(), eng::Quat::FromEuler({0, 90, 0})));
  EXPECT_EQ(root->GetTransform().LocalScale(), (eng::Vec3{2, 2, 2}));

  eng::Entity* off = Find("/Root/Off");
  ASSERT_NE(off, nullptr);
  EXPECT_FALSE(off->ActiveSelf());
  // This probe's own "enabled" key is absent; the entity's inactive flag alone makes it report
  // false.
  EXPECT_FALSE(off->Get<Probe>()->IsActiveAndEnabled());

  // GetAll is expected in file order, so index 0 is the probe with "enabled": false.
  const std::vector<Probe*> on = Find("/Root/On")->GetAll<Probe>();
  ASSERT_EQ(on.size(), 2u);
  EXPECT_FALSE(on[0]->Enabled());
  EXPECT_FALSE(on[0]->IsActiveAndEnabled());
  EXPECT_TRUE(on[1]->IsActiveAndEnabled());
  // Created: the two probes of the active entity (the disabled one too), not the inactive one's.
  EXPECT_EQ(Probe::createdCount, 2);
}

TEST_F(FieldReadTest, ReferencesByPathLandOnTheNamedEntityOrItsFirstComponentOfTheFieldsType) {
  // "/Target" comes after the entity that refers to it.
  LoadOnly(R"({"entities": [
      {"name": "Root", "components": [{"type": "Probe", "other": "/Root/Arm/Hand", "peer": "/Target",
                                       "label": "/Target", "base": "/Target", "others": ["/Target", "/Root", null]}],
       "children": [{"name": "Arm", "children": [{"name": "Hand"}]}]},
      {"name": "Target", "components": [{"type": "Label", "text": "t"}, {"type": "Probe", "count": 1},
                                        {"type": "Probe", "count": 2}, {"type": "DerivedProbe", "baseValue": 4}]}]})");
  const Probe* p = ProbeAt("/Root");
  eng::Entity* target = Find("/Target");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(p->other.Get(), Find("/Root/Arm/Hand"));
  // The target's first component is a Label and it has two probes, so the reference must skip by
  // type and then stop at the first match, the one with count 1 and not 2.
  EXPECT_EQ(p->peer.Get(), target->GetAll<Probe>()[0]);
  EXPECT_EQ(p->peer->count, 1);
  EXPECT_EQ(p->label.Get(), target->Get<eng::Label>());
  // A field of a base type takes a component of a derived type.
  ASSERT_NE(p->base.Get(), nullptr);
  EXPECT_EQ(p->base.Get(), target->Get<DerivedProbe>());
  ASSERT_EQ(p->others.size(), 3u);
  EXPECT_EQ(p->others[0].Get(), target);
  EXPECT_EQ(p->others[1].Get(), Find("/Root"));
  // A null in the list keeps its place as an empty reference, which is why the size is 3.
  EXPECT_FALSE(p->others[2]);
}

TEST_F(FieldReadTest, OfEntitiesSharingAPathTheFirstIsReferenced) {
  LoadOnly(R"({"entities": [
      {"name": "Twin", "components": [{"type": "Probe", "count": 1}]},
      {"name": "Twin", "components": [{"type": "Probe", "count": 2}]},
      {"name": "User", "components": [{"type": "Probe", "peer": "/Twin"}]}]})");
  const Probe* user = ProbeAt("/User");
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(user->peer);
  EXPECT_EQ(user->peer->count, 1);
  // Compares identity as well as the count: the first root in the file must be the very object
  // referred to.
  EXPECT_EQ(user->peer.Get(), engine->ActiveScene()->Roots()[0]->Get<Probe>());
}

TEST_F(FieldReadTest, EachLoadOfAFileRefersToItsOwnEntities) {
  data.WriteBuildList({"Pair"});
  data.WriteScene("Pair", R"({"entities": [{"name": "A", "components": [{"type": "Probe", "peer": "/B", "other": "/B"}]},
                                           {"name": "B", "components": [{"type": "Probe"}]}]})");
  StartWithProbes();
  // The results are not looked at here; the scene count of 2 below shows that both loads went
  // through.
  Load("Pair");
  Load("Pair");
  ASSERT_EQ(engine->LoadedSceneCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const eng::Scene* scene = engine->LoadedSceneAt(i);
    const Probe* a = scene->Find("/A")->Get<Probe>();
    // Both scenes hold the same paths, so the expected entity is looked up within the scene being
    // checked. A reference that resolved across loads would differ for one of them.
    EXPECT_EQ(a->other.Get(), scene->Find("/B")) << "load " << i;
    EXPECT_EQ(a->peer.Get(), scene->Find("/B")->Get<Probe>()) << "load " << i;
  }
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(FieldReadTest, ADerivedComponentTakesTheFieldsAndOperationsOfItsBase) {
  LoadOnly(R"({"entities": [{"name": "D", "components": [
      {"type": "DerivedProbe", "baseValue": 4, "ownValue": 5},
      {"type": "Control", "onPress": [{"target": "/D", "component": "ProbeBase", "operation": "Ping"},
                                      {"target": "/D", "component": "DerivedProbe", "operation": "Ping"}]}]}]})");
  eng::Entity* d = Find("/D");
  ASSERT_NE(d, nullptr);
  const DerivedProbe* derived = d->Get<DerivedProbe>();
  EXPECT_EQ(derived->baseValue, 4);
  EXPECT_EQ(derived->ownValue, 5);
  EXPECT_EQ(derived->TypeName(), "DerivedProbe");
  // One press runs both entries. Ping is registered on ProbeBase alone, so naming either class
  // must reach the same component, taking pings from 0 to 2.
  d->Get<eng::Control>()->Press();
  EXPECT_EQ(derived->pings, 2);
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
}  // namespace data_test
