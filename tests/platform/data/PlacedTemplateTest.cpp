// Templates placed in scene and template files: an instance is a copy of the template under its
// own name and placement, with its overrides of fields and of children by relative path and the
// components and children it adds; instances nest, and every reference points into its own copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/DataFile.h"

#include "DataTestSupport.h"

namespace data_test {
namespace {

class PlacedTemplateTest : public DataTest {
 protected:
  void SetUp() override {
    // A weapon whose probe points at its own tip; an enemy that places the weapon in its hand and
    // points at the weapon's tip from its root.
    data.Write("templates/Weapon.json", R"({"entity": {"name": "Weapon",
        "components": [{"type": "Probe", "count": 1, "other": "/Weapon/Tip"}],
        "children": [{"name": "Tip", "components": [{"type": "Probe", "count": 2, "title": "tip"}]}]}})");
    data.Write("templates/Enemy.json", R"({"entity": {"name": "Enemy", "position": [0, 0, 5],
        "components": [{"type": "Probe", "count": 3, "other": "/Enemy/Hand/Sword/Tip", "peer": "/Enemy/Hand/Sword"}],
        "children": [{"name": "Hand", "children": [
          {"name": "Sword", "template": "Weapon", "position": [1, 0, 0], "fields": {"Probe": {"count": 7}}}]}]}})");
    data.WriteBuildList({"Arena"});
    data.WriteScene("Arena", R"({"entities": [
        {"name": "Boss", "template": "Enemy", "position": [1, 2, 3],
         "fields": {"Probe": {"title": "boss", "other": "/Target"}},
         "overrides": {"Hand/Sword/Tip": {"active": false, "fields": {"Probe": {"count": 9, "peer": "/Minion"}}}},
         "components": [{"type": "ProbeBase", "baseValue": 4}],
         "children": [{"name": "Extra", "components": [{"type": "Probe", "peer": "/Boss", "other": "/Boss/Hand/Sword"}]}]},
        {"name": "Minion", "template": "Enemy", "active": false},
        {"name": "Target", "components": [{"type": "Probe", "spawn": "Enemy"}]}]})");
    StartWithProbes();
    ASSERT_FALSE(Load("Arena").Failed()) << ::testing::PrintToString(log.Errors());
  }
  void TearDown() override { EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors()); }
};

TEST_F(PlacedTemplateTest, AnInstanceTakesItsNamePlacementOverridesAndAdditions) {
  eng::Entity* boss = Find("/Boss");
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->GetTransform().LocalPosition(), (eng::Vec3{1, 2, 3}));
  const Probe* body = boss->Get<Probe>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->count, 3);  // kept from the template
  EXPECT_EQ(body->title, "boss");
  EXPECT_EQ(body->other.Get(), Find("/Target"));  // an override names an entity of the scene
  EXPECT_EQ(body->peer.Get(), ProbeAt("/Boss/Hand/Sword"));
  ASSERT_NE(boss->Get<ProbeBase>(), nullptr);
  EXPECT_EQ(boss->Get<ProbeBase>()->baseValue, 4);
  EXPECT_EQ(ProbeAt("/Boss/Extra")->peer.Get(), body);
  EXPECT_EQ(ProbeAt("/Boss/Extra")->other.Get(), Find("/Boss/Hand/Sword"));

  // The nested instance: its own placement and override, its reference into its own copy, and
  // the scene's override of its child.
  eng::Entity* sword = Find("/Boss/Hand/Sword");
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->GetTransform().LocalPosition(), (eng::Vec3{1, 0, 0}));
  EXPECT_EQ(sword->Get<Probe>()->count, 7);
  EXPECT_EQ(sword->Get<Probe>()->other.Get(), Find("/Boss/Hand/Sword/Tip"));
  eng::Entity* tip = Find("/Boss/Hand/Sword/Tip");
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(tip->ActiveSelf());
  EXPECT_EQ(tip->Get<Probe>()->count, 9);
  EXPECT_EQ(tip->Get<Probe>()->title, "tip");
  EXPECT_EQ(tip->Get<Probe>()->peer.Get(), ProbeAt("/Minion"));
  EXPECT_EQ(body->other.Get(), Find("/Target"));
}

TEST_F(PlacedTemplateTest, EachInstanceIsItsOwnCopyAndOverridesStayWithTheirInstance) {
  eng::Entity* minion = Find("/Minion");
  ASSERT_NE(minion, nullptr);
  EXPECT_FALSE(minion->ActiveSelf());
  EXPECT_EQ(minion->GetTransform().LocalPosition(), (eng::Vec3{0, 0, 5}));
  const Probe* body = minion->Get<Probe>();
  EXPECT_EQ(body->title, "");
  EXPECT_EQ(body->other.Get(), Find("/Minion/Hand/Sword/Tip"));
  EXPECT_EQ(body->peer.Get(), ProbeAt("/Minion/Hand/Sword"));
  EXPECT_EQ(minion->Get<ProbeBase>(), nullptr);
  EXPECT_EQ(minion->FindChild("Extra"), nullptr);
  eng::Entity* tip = Find("/Minion/Hand/Sword/Tip");
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->ActiveSelf());
  EXPECT_EQ(tip->Get<Probe>()->count, 2);
  EXPECT_EQ(ProbeAt("/Minion/Hand/Sword")->other.Get(), tip);
  EXPECT_NE(ProbeAt("/Minion/Hand/Sword"), ProbeAt("/Boss/Hand/Sword"));
}

TEST_F(PlacedTemplateTest, ACopyOfATemplateThatPlacesAnotherPointsIntoTheCopy) {
  const eng::Template& enemy = *ProbeAt("/Target")->spawn;
  eng::Entity* target = Find("/Target");
  eng::Entity* first = engine->Instantiate(enemy, target);
  eng::Entity* second = engine->Instantiate(enemy, target);
  ASSERT_TRUE(first && second);
  for (eng::Entity* copy : {first, second}) {
    eng::Entity* sword = copy->FindChild("Hand/Sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(copy->Get<Probe>()->other.Get(), copy->FindChild("Hand/Sword/Tip"));
    EXPECT_EQ(copy->Get<Probe>()->peer.Get(), sword->Get<Probe>());
    EXPECT_EQ(sword->Get<Probe>()->other.Get(), copy->FindChild("Hand/Sword/Tip"));
    EXPECT_EQ(sword->Get<Probe>()->count, 7);
  }
  EXPECT_NE(first->Get<Probe>()->other.Get(), second->Get<Probe>()->other.Get());
}

TEST_F(PlacedTemplateTest, ACheckOfEveryErrorGoesOnPastAFailedInstanceAndItsReferences) {
  // The failed instance's entities are still there for the references that name them.
  const nlohmann::json scene = nlohmann::json::parse(R"({"entities": [
      {"name": "Boss", "template": "Enemy", "overrides": {"Hand/Shield": {"active": false}}},
      {"name": "Fan", "components": [{"type": "Probe", "other": "/Boss/Hand/Sword/Tip", "cuont": 1}]},
      {"name": "Ghost", "components": [{"type": "NoSuchComponent"}]}]})");
  std::vector<std::string> errors;
  const eng::BuildResult built = eng::BuildScene(scene, "Check.json", engine->Types(), engine->Assets(), &errors);
  EXPECT_TRUE(built.roots.empty());
  ASSERT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("Check.json: /Boss: template 'Enemy': overrides: 'Hand/Shield'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Check.json: /Ghost: unknown component 'NoSuchComponent'"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("Check.json: /Fan: Probe: unknown field 'cuont'"), std::string::npos) << errors[2];
  EXPECT_EQ(built.error, errors[0]);
}

}  // namespace
}  // namespace data_test
