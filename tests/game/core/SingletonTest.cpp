// The class-level accessors: lookup, caching, the duplicate report, replacement across level
// scenes, creation by ComponentSingleton, and the manager-root guard.
#include "game/core/Singleton.h"

#include <gtest/gtest.h>

#include "platform/data/TypeRegistry.h"
#include "support/GameFixture.h"

using namespace testing_support;

namespace {

// Tests how Instance finds a manager, keeps it and lets go of it when its entity is destroyed, and
// how a manager with a guard connects to events only when a manager root exists. TestShop is a
// component that Instance creates on demand and that notes its own hooks, so the tests can see
// that creation comes before enabling and happens afresh for a new object. Plain managers are not
// created this way: their Instance returns null until one exists.
class TestShop : public game::ComponentSingleton<TestShop> {
 public:
  std::vector<std::string> hooks;

 protected:
  void OnCreated() override { hooks.push_back("created"); }
  void OnEnabled() override { hooks.push_back("enabled"); }
};

class SingletonTest : public EngineTest {};

TEST_F(SingletonTest, AMissingManagerYieldsNothingOnEveryCallAndIsFoundOnceItExists) {
  Start();
  EXPECT_EQ(game::GameManager::Instance(), nullptr);
  // Asked twice on purpose: a missing result must not be remembered, or the manager created next
  // would not be found.
  EXPECT_EQ(game::GameManager::Instance(), nullptr);
  auto* gm = engine->CreateEntity("GM")->AddComponent<game::GameManager>();
  EXPECT_EQ(game::GameManager::Instance(), gm);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(SingletonTest, TwoInstancesLogTheDuplicateLineOnceThenTheFirstFoundIsKept) {
  Start();
  auto* first = engine->CreateEntity("A")->AddComponent<game::GameManager>();
  engine->CreateEntity("B")->AddComponent<game::GameManager>();
  // The call that meets the duplicate logs it and returns null; the following calls return the
  // first instance and log nothing more.
  EXPECT_EQ(game::GameManager::Instance(), nullptr);
  EXPECT_EQ(game::GameManager::Instance(), first);
  EXPECT_EQ(game::GameManager::Instance(), first);
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                              "[Singleton] Something went really wrong  - there should never be more than 1 "
                              "singleton! Reopening the Init scene and destroying all instances"}));
}

TEST_F(SingletonTest, AfterItsSceneIsReplacedTheInstanceOfTheNewSceneIsFound) {
  data.WriteBuildList({"LevelA", "LevelB"});
  for (const char* name : {"LevelA", "LevelB"})
    data.WriteScene(name, R"({"entities": [{"name": "Crowd", "components": [{"type": "GameManager"}]}]})");
  Start();
  engine->LoadSceneAdditive("LevelA");
  Frames(1);
  game::GameManager* a = game::GameManager::Instance();
  ASSERT_NE(a, nullptr);
  // Turns empty when the component is destroyed, which shows that the later instance is not the
  // old one kept alive.
  eng::Ref<game::GameManager> old = a;
  engine->UnloadScene(0);
  engine->LoadSceneAdditive("LevelB");
  Frames(1);
  EXPECT_FALSE(old);
  game::GameManager* b = game::GameManager::Instance();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetEntity().GetScene()->Name(), "LevelB");
}

TEST_F(SingletonTest, ComponentSingletonCreatesOneEntityNamedAfterItsTypeInTheActiveScene) {
  data.WriteBuildList({"Shop"});
  data.WriteScene("Shop", R"({"entities": []})");
  auto* e = &Start();
  // The entity is named after the registered type name, so the type has to be registered before
  // the first Instance call.
  e->Types().AddComponentType<TestShop>("TestShop");
  e->LoadSceneAdditive("Shop");
  Frames(1);
  TestShop* shop = TestShop::Instance();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->GetEntity().Name(), "TestShop");
  EXPECT_EQ(shop->GetEntity().GetScene()->Name(), "Shop");
  EXPECT_EQ(shop->hooks, (std::vector<std::string>{"created", "enabled"}));
  EXPECT_EQ(TestShop::Instance(), shop);

  eng::Ref<TestShop> first = shop;
  // Destroys the shop with its scene, so the next Instance call has to create a new one.
  engine->UnloadScene(0);
  Frames(1);
  EXPECT_FALSE(first);
  TestShop* again = TestShop::Instance();
  ASSERT_NE(again, nullptr);
  // A fresh object has noted its two hooks once; the old one still in use and enabled again would
  // hold more.
  EXPECT_EQ(again->hooks.size(), 2u);
  EXPECT_EQ(engine->FindAllOfType<TestShop>().size(), 1u);
}

TEST_F(SingletonTest, GuardedManagersStayUnwiredWithoutTheManagerRoot) {
  Start();
  CoreManagers without = MakeCoreManagers(*engine, /*withRoot=*/false);
  // GameManager has no guard, InputManager has one.
  EXPECT_EQ(without.scenes->OnSceneLoaded.ListenerCount(), 1u);
  without.input->SetEnabled(false);
  // Enabling is the moment the manager tries to connect. There is still no root, so the count does
  // not move.
  without.input->SetEnabled(true);
  EXPECT_EQ(without.scenes->OnSceneLoaded.ListenerCount(), 1u);

  engine->CreateEntity("Root")->AddComponent<game::Managers>();
  without.input->SetEnabled(false);  // removes nothing: it never added
  without.input->SetEnabled(true);
  // The root now exists, so enabling adds the second listener, and the disable that follows takes
  // that one away again.
  EXPECT_EQ(without.scenes->OnSceneLoaded.ListenerCount(), 2u);
  without.input->SetEnabled(false);
  EXPECT_EQ(without.scenes->OnSceneLoaded.ListenerCount(), 1u);
}

}  // namespace
