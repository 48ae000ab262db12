// The game's event type: delivery order, listener identity, snapshot delivery (also of a raise
// inside a delivery), destroyed owners skipped and dropped, copies, and the trace of raised events
// with their arguments.
#include "game/core/Event.h"

#include <gtest/gtest.h>

#include "game/core/EventManager.h"
#include "game/core/SceneController.h"
#include "support/GameFixture.h"

using namespace testing_support;

namespace {

class Listener : public eng::Component {
 public:
  std::vector<std::string>* calls = nullptr;
  std::string tag;
  void A() { calls->push_back(tag + ".A"); }
  void B() { calls->push_back(tag + ".B"); }
};

class EventTest : public EngineTest {
 protected:
  void SetUp() override { Start(); }
  Listener* MakeListener(const std::string& tag) {
    auto* l = engine->CreateEntity(tag)->AddComponent<Listener>();
    l->calls = &calls;
    l->tag = tag;
    return l;
  }
  std::vector<std::string> calls;
};

TEST_F(EventTest, ListenersRunInTheOrderAddedAndAListenerAddedTwiceRunsTwice) {
  game::Event<> e;
  Listener* x = MakeListener("x");
  Listener* y = MakeListener("y");
  e.AddListener(x, &Listener::A);
  e.AddListener(y, &Listener::A);
  e.AddListener(x, &Listener::B);
  e.AddListener(x, &Listener::A);
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.A", "y.A", "x.B", "x.A"}));
}

TEST_F(EventTest, RemovingDeletesEveryEqualEntryAndOnlyThose) {
  game::Event<> e;
  Listener* x = MakeListener("x");
  Listener* y = MakeListener("y");
  e.AddListener(x, &Listener::A);
  e.AddListener(y, &Listener::A);
  e.AddListener(x, &Listener::B);
  e.AddListener(x, &Listener::A);
  e.RemoveListener(x, &Listener::A);
  e.RemoveListener(y, &Listener::B);  // never added: nothing happens
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"y.A", "x.B"}));
}

TEST_F(EventTest, ChangesDuringADeliveryTakeEffectFromTheNextDelivery) {
  game::Event<> e;
  Listener* x = MakeListener("x");
  Listener* y = MakeListener("y");
  int plain = 0;
  // The first listener removes y and adds a plain-object listener while the event is delivered.
  e.AddListener(&plain, "edit", [&] {
    calls.push_back("edit");
    e.RemoveListener(y, &Listener::A);
    e.AddListener(x, &Listener::B);
  });
  e.AddListener(y, &Listener::A);
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"edit", "y.A"}));
  calls.clear();
  e.RemoveListener(&plain, "edit");
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.B"}));
}

TEST_F(EventTest, ListenersOfDestroyedComponentsAreSkippedAndPlainOwnersAlwaysRun) {
  game::Event<int> e;
  Listener* x = MakeListener("x");
  int plainCalls = 0;
  struct Plain {
  } plain;
  e.AddListener(x, "count", [&](int v) { calls.push_back("x" + std::to_string(v)); });
  e.AddListener(&plain, "count", [&](int) { ++plainCalls; });
  engine->Destroy(&x->GetEntity());
  e.Raise(1);  // still alive until the end of the frame
  Frames(1);
  e.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"x1"}));
  EXPECT_EQ(plainCalls, 2);
}

TEST_F(EventTest, ListenersOfDestroyedOwnersAreDroppedFromTheList) {
  game::Event<> e;
  Listener* x = MakeListener("x");
  Listener* y = MakeListener("y");
  e.AddListener(x, &Listener::A);
  e.AddListener(y, &Listener::A);
  e.AddListener(x, &Listener::B);
  engine->Destroy(&x->GetEntity());
  Frames(1);
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"y.A"}));
  EXPECT_EQ(e.ListenerCount(), 1u);

  // An event that is never raised does not count them either (additions drop them as the list
  // grows).
  game::Event<> quiet;
  Listener* z = MakeListener("z");
  quiet.AddListener(z, &Listener::A);
  engine->Destroy(&z->GetEntity());
  Frames(1);
  EXPECT_EQ(quiet.ListenerCount(), 0u);
  quiet.AddListener(y, &Listener::B);
  EXPECT_EQ(quiet.ListenerCount(), 1u);
  quiet.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"y.A", "y.B"}));
}

TEST_F(EventTest, ARaiseFromInsideADeliveryWorksOnTheListAsItStoodWhenItBegan) {
  game::Event<int> e;
  int plain = 0;
  auto log = [&](const std::string& tag) { return [this, tag](int depth) { calls.push_back(tag + std::to_string(depth)); }; };
  e.AddListener(&plain, "first", [&](int depth) {
    calls.push_back("first" + std::to_string(depth));
    if (depth > 0) return;
    e.RemoveListener(&plain, "second");
    e.AddListener(&plain, "late", log("late"));
    e.Raise(1);  // begins after the removal and the addition
  });
  e.AddListener(&plain, "second", log("second"));
  e.Raise(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"first0", "first1", "late1", "second0"}));
  calls.clear();
  e.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first2", "late2"}));
  EXPECT_EQ(e.ListenerCount(), 2u);
}

TEST_F(EventTest, ACopyOfAnEventKeepsItsNamesButNoListeners) {
  game::Event<int> e("Owner.OnThing", {"amount"});
  int plain = 0;
  e.AddListener(&plain, "count", [&](int) { ++plain; });
  game::Event<int> copy(e);
  EventRecorder recorder;
  copy.Raise(4);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(copy.ListenerCount(), 0u);
  ASSERT_EQ(recorder.raised.size(), 1u);
  EXPECT_EQ(recorder.raised[0].name, "Owner.OnThing");
  EXPECT_EQ(recorder.raised[0].args.dump(), R"({"amount":4})");
}

TEST_F(EventTest, TheTraceNamesTheEventAndItsArguments) {
  EventRecorder recorder;
  eng::Entity* e = engine->CreateEntity("Scenes");
  auto* sc = e->AddComponent<game::SceneController>();
  sc->OnSceneInfo.Raise(eng::SceneRef(engine->ActiveScene()), true);
  game::EventManager::OnGemCollected.Raise({1, 2, 3}, [] {});
  game::EventManager::OnFinish.Raise();
  ASSERT_EQ(recorder.raised.size(), 3u);
  EXPECT_EQ(recorder.raised[0].name, "SceneController.OnSceneInfo");
  EXPECT_EQ(recorder.raised[0].args.dump(), R"({"scene":"Untitled","loaded":true})");
  EXPECT_EQ(recorder.raised[1].name, "EventManager.OnGemCollected");
  EXPECT_EQ(recorder.raised[1].args.dump(), R"({"position":[1.0,2.0,3.0]})");
  EXPECT_EQ(recorder.raised[2].name, "EventManager.OnFinish");
  EXPECT_TRUE(recorder.raised[2].args.is_null());
}

TEST_F(EventTest, ANewEngineStartsTheGlobalEventsWithoutListeners) {
  int calls = 0;
  struct Plain {
  } plain;
  game::EventManager::OnLevelComplete.AddListener(&plain, "count", [&] { ++calls; });
  engine = MakeEngine({});
  game::EventManager::OnLevelComplete.Raise();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(game::EventManager::OnLevelComplete.ListenerCount(), 0u);
}

}  // namespace
