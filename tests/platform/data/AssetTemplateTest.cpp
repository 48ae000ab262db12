// Assets and templates found by name: an asset is read once and shared by every field and scene
// that names it; a template is checked when it is first named and builds independent copies whose
// inner references point into the copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestSupport.h"

namespace data_test {
namespace {

// Writes a small data folder, starts the engine with the probe types, loads the Arena scene and
// checks how the names in it were resolved. SetUp chains Gold to Silver and gives Enemy references
// that run both ways, so each fixture test starts with Arena loaded and arena pointing at its
// first root. The tests reach assets and templates through probe fields and through the asset
// store, and compare pointers to prove sharing. Probe::createdCount counts across scenes and
// copies, so the expected values include the scene's own two probes. The name test at the end
// needs no engine.
class AssetTemplateTest : public DataTest {
 protected:
  void SetUp() override {
    data.Write("assets/Gold.json", R"({"type": "ProbeAsset", "amount": 10, "note": "shiny", "next": "Silver"})");
    data.Write("assets/Silver.json", R"({"type": "ProbeAsset", "amount": 5})");
    // The enemy's probe refers to its own weapon and the weapon back to the enemy.
    data.Write("templates/Enemy.json", R"({"entity": {"name": "Enemy", "position": [0, 0, 5],
        "components": [{"type": "Probe", "count": 3, "other": "/Enemy/Weapon", "peer": "/Enemy/Weapon", "asset": "Gold"}],
        "children": [{"name": "Weapon", "components": [{"type": "Probe", "count": 1, "other": "/Enemy"}]}]}})");
    data.WriteBuildList({"Arena", "Shop"});
    data.WriteScene("Arena", R"({"entities": [
        {"name": "Arena", "components": [{"type": "Probe", "spawn": "Enemy", "asset": "Gold"}]},
        {"name": "Spare", "components": [{"type": "Probe", "spawn": "Enemy", "asset": "Gold"}]}]})");
    data.WriteScene("Shop", R"({"entities": [{"name": "Till", "components": [{"type": "Probe", "asset": "Gold"}]}]})");
    StartWithProbes();
    // The load has to succeed before the lookup below can mean anything; the logged errors are
    // printed because Failed() alone gives no reason.
    ASSERT_FALSE(Load("Arena").Failed()) << ::testing::PrintToString(log.Errors());
    arena = Find("/Arena");
    ASSERT_NE(arena, nullptr);
  }
  // Runs after each test body, so a test passes only if none of its loads, copies and frames
  // logged an error.
  void TearDown() override { EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors()); }

  // Takes the template from the spawn field that the scene load filled in. Nothing is checked on
  // the way, so arena must be set and its probe must have a template.
  const eng::Template& EnemyTemplate() const { return *arena->Get<Probe>()->spawn; }

  eng::Entity* arena = nullptr;
};

TEST_F(AssetTemplateTest, AnAssetIsReadOnceAndSharedByEveryFieldAndSceneThatNamesIt) {
  const std::shared_ptr<ProbeAsset> gold = ProbeAt("/Arena")->asset;
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->Name(), "Gold");
  EXPECT_EQ(gold->amount, 10);
  EXPECT_EQ(gold->note, "shiny");
  EXPECT_EQ(gold->loadedCalls, 1);
  EXPECT_EQ(ProbeAt("/Spare")->asset, gold);

  // The local gold pointer keeps the asset alive across this load, so equality below means the
  // same object and not a new one at a reused address.
  ASSERT_FALSE(Load("Shop").Failed());
  EXPECT_EQ(ProbeAt("/Till")->asset, gold);
  std::string error;
  EXPECT_EQ(engine->Assets().Load<ProbeAsset>("Gold", error), gold);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(gold->loadedCalls, 1);

  // An asset named by another asset is the same shared object too.
  ASSERT_NE(gold->next, nullptr);
  EXPECT_EQ(gold->next->amount, 5);
  EXPECT_EQ(engine->Assets().Load<ProbeAsset>("Silver", error), gold->next);
}

TEST_F(AssetTemplateTest, ATemplateIsSharedByName) {
  const std::shared_ptr<eng::Template> spawn = ProbeAt("/Arena")->spawn;
  ASSERT_NE(spawn, nullptr);
  EXPECT_EQ(ProbeAt("/Spare")->spawn, spawn);
  std::string error;
  // Templates come out of the same store call as assets; the type argument selects which kind is
  // wanted.
  EXPECT_EQ(engine->Assets().Load<eng::Template>("Enemy", error), spawn);
  EXPECT_EQ(spawn->Name(), "Enemy");
  EXPECT_EQ(spawn->File(), Label("templates/Enemy.json"));
}

TEST_F(AssetTemplateTest, CheckingATemplateRunsNoHooksAndLeavesNoEntities) {
  // Enemy holds two probes of its own, so a check that ran creation hooks would push this count
  // above 2.
  EXPECT_EQ(Probe::createdCount, 2);  // the scene's two probes only
  // Arena and Spare are the two roots; a trial Enemy left behind by the check would show up as a
  // third.
  EXPECT_EQ(engine->ActiveScene()->Roots().size(), 2u);
  EXPECT_TRUE(arena->Children().empty());
}

TEST_F(AssetTemplateTest, EachInstanceIsAnIndependentCopyWhoseReferencesPointIntoItself) {
  std::vector<eng::Entity*> copies;
  for (int i = 0; i < 3; ++i) copies.push_back(engine->Instantiate(EnemyTemplate(), arena));
  ASSERT_EQ(arena->Children().size(), 3u);
  // The scene's two probes plus three copies of two probes each (Enemy and Weapon) give 8.
  EXPECT_EQ(Probe::createdCount, 2 + 3 * 2);

  for (size_t i = 0; i < copies.size(); ++i) {
    eng::Entity* copy = copies[i];
    ASSERT_NE(copy, nullptr);
    SCOPED_TRACE("copy " + std::to_string(i));
    EXPECT_EQ(arena->Children()[i].get(), copy);
    // Siblings may share a name: all three copies have this same path, so they are told apart by
    // their index among the children.
    EXPECT_EQ(copy->Path(), "/Arena/Enemy");
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(copy->GetTransform().LocalPosition(), (eng::Vec3{0, 0, 5}));
    eng::Entity* weapon = copy->FindChild("Weapon");
    ASSERT_NE(weapon, nullptr);
    const Probe* body = copy->Get<Probe>();
    EXPECT_EQ(body->count, 3);
    // The template says /Enemy/Weapon while this copy lives under /Arena/Enemy, so inner paths are
    // resolved from the template's own root, not from the scene.
    EXPECT_EQ(body->other.Get(), weapon);
    EXPECT_EQ(body->peer.Get(), weapon->Get<Probe>());
    EXPECT_EQ(weapon->Get<Probe>()->other.Get(), copy);
    // Assets are not copied with the entity: each copy points at the same Gold as the scene's
    // probe.
    EXPECT_EQ(body->asset, ProbeAt("/Arena")->asset);
    EXPECT_TRUE(body->IsActiveAndEnabled());
  }
  EXPECT_NE(copies[0], copies[1]);
  EXPECT_NE(copies[0]->Get<Probe>(), copies[1]->Get<Probe>());

  // Changing or destroying one copy leaves the others as they were.
  copies[0]->Get<Probe>()->count = 99;
  EXPECT_EQ(copies[1]->Get<Probe>()->count, 3);
  const eng::Ref<Probe> firstBody = copies[0]->Get<Probe>();
  engine->Destroy(copies[0]);
  // The handle and the child count are read after a frame, so the checks hold whether removal
  // happens at once or during the frame.
  Frames(1);
  EXPECT_FALSE(firstBody);
  ASSERT_EQ(arena->Children().size(), 2u);
  EXPECT_EQ(copies[1]->Get<Probe>()->other.Get(), copies[1]->FindChild("Weapon"));
  EXPECT_EQ(copies[2]->FindChild("Weapon")->Get<Probe>()->other.Get(), copies[2]);
}

TEST_F(AssetTemplateTest, AnInstanceWithoutAParentIsARootOfTheActiveScene) {
  eng::Entity* enemy = engine->Instantiate(EnemyTemplate());
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->Parent(), nullptr);
  EXPECT_EQ(enemy->GetScene(), engine->ActiveScene());
  EXPECT_EQ(engine->ActiveScene()->Find("/Enemy"), enemy);
  EXPECT_EQ(engine->ActiveScene()->Find("/Enemy/Weapon"), enemy->FindChild("Weapon"));
  Frames(1);
  EXPECT_TRUE(enemy->Get<Probe>()->IsActiveAndEnabled());
}

TEST(AssetNameTest, OnlyPlainFileNameStemsAreNames) {
  // Names become parts of file paths, so separators and a double dot are refused. A single dot may
  // stand inside a name but not in front. The length limit is pinned from both sides: 128 letters
  // pass, 129 fail.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Gold", true},       {"level-1_b.v2", true}, {std::string(128, 'a'), true},
      {"", false},          {".hidden", false},     {"a/b", false},
      {"a\\b", false},      {"..", false},          {"a..b", false},
      {"gold coin", false}, {"ü", false},           {std::string(129, 'a'), false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(eng::IsPlainName(name), plain) << "'" << name << "'";
}

}  // namespace
}  // namespace data_test
