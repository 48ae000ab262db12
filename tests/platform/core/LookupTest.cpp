// Lookups: children by relative path and entities by absolute path, components on one entity,
// up the ancestors and down the descendants (with and without inactive ones), and the engine-wide
// searches across loaded scenes and the scene kept across loads.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"

using namespace core_testing;

namespace {

class Tag : public eng::Component {
 public:
  explicit Tag(int id) : id(id) {}
  int id;
};
class SpecialTag : public Tag {
 public:
  using Tag::Tag;
};
class Other : public eng::Component {};

std::vector<int> Ids(const std::vector<Tag*>& tags) {
  std::vector<int> out;
  for (Tag* t : tags) out.push_back(t ? t->id : -1);
  return out;
}
template <class T>
int IdOf(T* tag) {
  return tag ? tag->id : -1;
}

class LookupTest : public CoreTest {
 protected:
  // Body/{Arm/{Hand/{Finger}}, Leg}, plus "Hand" directly under Leg.
  void SetUp() override {
    StartCore();
    body = engine->CreateEntity("Body");
    arm = engine->CreateEntity("Arm", body);
    hand = engine->CreateEntity("Hand", arm);
    finger = engine->CreateEntity("Finger", hand);
    leg = engine->CreateEntity("Leg", body);
    legHand = engine->CreateEntity("Hand", leg);
  }

 public:  // the case tables below name these through member pointers
  eng::Entity* body = nullptr;
  eng::Entity* arm = nullptr;
  eng::Entity* hand = nullptr;
  eng::Entity* finger = nullptr;
  eng::Entity* leg = nullptr;
  eng::Entity* legHand = nullptr;
};

TEST_F(LookupTest, FindChildFollowsARelativePathOneNameAtATime) {
  struct Case {
    const char* path;
    eng::Entity* LookupTest::*expected;  // nullptr: nothing is found
  };
  const Case cases[] = {
      {"Arm", &LookupTest::arm},
      {"Arm/Hand", &LookupTest::hand},
      {"Arm/Hand/Finger", &LookupTest::finger},
      {"Leg/Hand", &LookupTest::legHand},
      {"Hand", nullptr},  // a grandchild is not a child
      {"Finger", nullptr},
      {"Arm/Finger", nullptr},
      {"Arm/Hand/Finger/Nail", nullptr},
      {"arm", nullptr},  // names match exactly
      {"Ar", nullptr},
      {"", nullptr},
      {"Body/Arm", nullptr},  // relative to the entity itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(body->FindChild(c.path), c.expected ? this->*c.expected : nullptr);
  }
  EXPECT_EQ(arm->FindChild("Hand/Finger"), finger);
}

TEST_F(LookupTest, PathsRunFromTheSceneRootAndTheSceneFindsByThem) {
  EXPECT_EQ(body->Path(), "/Body");
  EXPECT_EQ(finger->Path(), "/Body/Arm/Hand/Finger");
  EXPECT_EQ(legHand->Path(), "/Body/Leg/Hand");
  eng::Scene* scene = engine->ActiveScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->Find("/Body/Arm/Hand/Finger"), finger);
  EXPECT_EQ(scene->Find("Body/Leg/Hand"), legHand);
  EXPECT_EQ(scene->Find("Body"), body);
  EXPECT_EQ(scene->Find("/Arm"), nullptr);
  EXPECT_EQ(scene->Find("/Body/Nope"), nullptr);
}

TEST_F(LookupTest, GetAndGetAllWalkComponentsInTheOrderTheyWereAddedMatchingDerivedTypes) {
  body->AddComponent<Other>();
  body->AddComponent<Tag>(1);
  body->AddComponent<SpecialTag>(2);
  body->AddComponent<Tag>(3);
  EXPECT_EQ(IdOf(body->Get<Tag>()), 1);
  EXPECT_EQ(IdOf(body->Get<SpecialTag>()), 2);
  EXPECT_EQ(Ids(body->GetAll<Tag>()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(body->GetAll<SpecialTag>().size(), 1u);
  EXPECT_EQ(body->Get<Recorder>(), nullptr);
  EXPECT_TRUE(body->GetAll<Recorder>().empty());
  EXPECT_EQ(body->GetAll<eng::Component>().size(), 4u);
  EXPECT_EQ(arm->Get<Tag>(), nullptr);  // only the entity's own components
}

TEST_F(LookupTest, FindInAncestorsStartsAtTheEntityAndTakesTheNearest) {
  body->AddComponent<Tag>(1);
  arm->AddComponent<Tag>(2);
  finger->AddComponent<Other>();
  leg->AddComponent<Tag>(9);  // not an ancestor of the arm's line
  EXPECT_EQ(IdOf(finger->FindInAncestors<Tag>()), 2);
  EXPECT_EQ(IdOf(hand->FindInAncestors<Tag>()), 2);
  EXPECT_EQ(IdOf(arm->FindInAncestors<Tag>()), 2);
  EXPECT_EQ(IdOf(body->FindInAncestors<Tag>()), 1);
  EXPECT_EQ(IdOf(legHand->FindInAncestors<Tag>()), 9);
  EXPECT_NE(finger->FindInAncestors<Other>(), nullptr);
  EXPECT_EQ(hand->FindInAncestors<Other>(), nullptr);  // descendants are not searched
  // Inactive ancestors still count.
  arm->SetActiveSelf(false);
  EXPECT_EQ(IdOf(finger->FindInAncestors<Tag>()), 2);
}

TEST_F(LookupTest, FindInDescendantsIsDepthFirstAndSkipsInactiveSubtreesUnlessAsked) {
  leg->AddComponent<Tag>(4);
  hand->AddComponent<Tag>(2);
  finger->AddComponent<Tag>(3);
  body->AddComponent<Other>();
  arm->AddComponent<Tag>(1);
  legHand->AddComponent<SpecialTag>(5);
  EXPECT_EQ(IdOf(body->FindInDescendants<Tag>()), 1);
  EXPECT_EQ(Ids(body->FindAllInDescendants<Tag>()), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(IdOf(hand->FindInDescendants<Tag>()), 2);  // the entity itself comes first
  EXPECT_EQ(IdOf(body->FindInDescendants<SpecialTag>()), 5);

  arm->SetActiveSelf(false);
  EXPECT_EQ(IdOf(body->FindInDescendants<Tag>()), 4);
  EXPECT_EQ(Ids(body->FindAllInDescendants<Tag>()), (std::vector<int>{4, 5}));
  EXPECT_EQ(IdOf(body->FindInDescendants<Tag>(true)), 1);
  EXPECT_EQ(Ids(body->FindAllInDescendants<Tag>(true)), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(hand->FindInDescendants<Tag>(), nullptr);  // inactive in the hierarchy itself
  EXPECT_EQ(IdOf(hand->FindInDescendants<Tag>(true)), 2);
}

TEST(LookupAcrossScenesTest, EngineSearchesVisitLoadedScenesInLoadOrderThenTheKeptScene) {
  testing_support::TempData data;
  data.WriteBuildList({"First", "Second"});
  data.WriteScene("First", R"({"entities": [{"name": "FirstRoot"}]})");
  data.WriteScene("Second", R"({"entities": [{"name": "SecondRoot"}, {"name": "SecondOther"}]})");
  eng::LogCapture log;
  auto engine = testing_support::MakeEngine(data.Dir());
  EXPECT_EQ(engine->FindFirstOfType<Tag>(), nullptr);
  EXPECT_TRUE(engine->FindAllOfType<Tag>().empty());

  // Made first, but the scene kept across loads is searched last.
  eng::Entity* kept = engine->CreateEntity("Kept");
  kept->AddComponent<Tag>(9);
  engine->KeepAcrossLoads(kept);
  engine->LoadSceneAdditive("First");
  engine->LoadSceneAdditive("Second");
  engine->Step(testing_support::kFrame);
  eng::Scene* first = engine->LoadedSceneByName("First");
  eng::Scene* second = engine->LoadedSceneByName("Second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  // Filled in the opposite order of the scenes' load order.
  eng::Entity* secondRoot = second->Find("SecondRoot");
  secondRoot->AddComponent<Tag>(3);
  engine->CreateEntity("Deep", secondRoot)->AddComponent<SpecialTag>(4);
  second->Find("SecondOther")->AddComponent<Tag>(5);
  eng::Entity* firstRoot = first->Find("FirstRoot");
  firstRoot->AddComponent<Tag>(1);
  eng::Entity* hidden = engine->CreateEntity("Hidden", firstRoot);
  hidden->AddComponent<Tag>(2);

  EXPECT_EQ(IdOf(engine->FindFirstOfType<Tag>()), 1);
  EXPECT_EQ(Ids(engine->FindAllOfType<Tag>()), (std::vector<int>{1, 2, 3, 4, 5, 9}));
  EXPECT_EQ(IdOf(engine->FindFirstOfType<SpecialTag>()), 4);

  // Components on inactive entities are not found.
  firstRoot->SetActiveSelf(false);
  EXPECT_EQ(IdOf(engine->FindFirstOfType<Tag>()), 3);
  EXPECT_EQ(Ids(engine->FindAllOfType<Tag>()), (std::vector<int>{3, 4, 5, 9}));
  second->Find("SecondRoot")->SetActiveSelf(false);
  second->Find("SecondOther")->SetActiveSelf(false);
  EXPECT_EQ(IdOf(engine->FindFirstOfType<Tag>()), 9);
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
