// The game's event type: delivery order, listener identity, snapshot delivery (also of a raise
// inside a delivery), destroyed owners skipped and dropped, copies, and the trace of raised events
// with their arguments; connections, and listeners bound while a component is enabled.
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

// ---- connections

TEST_F(EventTest, AConnectionRemovesItsOwnEntryOnlyAndKeepsTheOrderAdded) {
  game::Event<> e;
  Listener* x = MakeListener("x");
  Listener* y = MakeListener("y");
  e.AddListener(x, &Listener::A);
  game::Connection second = e.Connect(x, &Listener::A);  // the same listener, added twice
  e.AddListener(y, &Listener::A);
  game::Connection last = e.Connect(x, &Listener::B);
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.A", "x.A", "y.A", "x.B"}));

  calls.clear();
  second.Disconnect();
  EXPECT_FALSE(second.Connected());
  second.Disconnect();  // a second time: nothing
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.A", "y.A", "x.B"}));

  // Reassigning drops the old entry; a copy holds nothing; identity removal reaches connected
  // entries too, and their connections then disconnect as no-ops.
  calls.clear();
  last = e.Connect(y, &Listener::B);
  game::Connection copy(last);
  copy.Disconnect();
  e.RemoveListener(x, &Listener::A);
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"y.A", "y.B"}));
  e.RemoveListener(y, &Listener::B);
  last.Disconnect();
  EXPECT_EQ(e.ListenerCount(), 1u);
}

TEST_F(EventTest, AConnectionOutlivesItsEvent) {
  Listener* x = MakeListener("x");
  game::Connection kept;
  {
    game::Event<> e;
    kept = e.Connect(x, &Listener::A);
    EXPECT_TRUE(kept.Connected());
  }
  EXPECT_FALSE(kept.Connected());
  kept.Disconnect();  // the event is gone: nothing is touched

  // Dropping every listener (as a new engine does to the global events) leaves the connection
  // harmless too.
  game::Event<> global;
  game::Connection c = global.Connect(x, &Listener::A);
  global.RemoveAllListeners();
  global.AddListener(x, &Listener::B);
  c.Disconnect();
  global.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.B"}));
}

// ---- listeners bound while enabled

// An event owned by a component, as the managers own theirs.
class Source : public eng::Component {
 public:
  game::Event<> OnPing{"Source.OnPing"};
};

// Binds A to the event its `source` callable names, at each enable.
class BoundListener : public eng::Component {
 public:
  std::vector<std::string>* calls = nullptr;
  std::function<game::Event<>*()> source;
  int asked = 0;  // times the source was asked
  void A() { calls->push_back("bound.A"); }
  void StopSelf() {
    calls->push_back("bound.stop");
    SetEnabled(false);
  }

 protected:
  void OnCreated() override {
    BindWhileEnabled([this]() -> game::Event<>* {
      ++asked;
      return source ? source() : nullptr;
    }, &BoundListener::A);
  }
};

class BindWhileEnabledTest : public EventTest {
 protected:
  // A bound listener under a parent entity; made inactive, given its source, then activated.
  BoundListener* MakeBound(std::function<game::Event<>*()> source) {
    eng::Entity* parent = engine->CreateEntity("Parent");
    eng::Entity* child = engine->CreateEntity("Bound", parent);
    child->SetActiveSelf(false);
    auto* l = child->AddComponent<BoundListener>();
    l->calls = &calls;
    l->source = std::move(source);
    child->SetActiveSelf(true);
    return l;
  }
};

TEST_F(BindWhileEnabledTest, BindsOnEnableUnbindsOnDisableAndBindsOnceAgainOnReEnable) {
  struct Case {
    const char* name;
    std::function<void(BoundListener&, bool on)> toggle;
  };
  const Case cases[] = {
      {"own flag", [](BoundListener& l, bool on) { l.SetEnabled(on); }},
      {"entity", [](BoundListener& l, bool on) { l.GetEntity().SetActiveSelf(on); }},
      {"parent", [](BoundListener& l, bool on) { l.GetEntity().Parent()->SetActiveSelf(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    game::Event<> e;
    BoundListener* l = MakeBound([&] { return &e; });
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"bound.A"}));
    c.toggle(*l, false);
    EXPECT_EQ(e.ListenerCount(), 0u);
    e.Raise();
    c.toggle(*l, true);
    c.toggle(*l, true);  // already enabled: nothing more
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"bound.A", "bound.A"}));
    EXPECT_EQ(e.ListenerCount(), 1u);
    EXPECT_EQ(l->asked, 2);  // once per enable, never on disable
    engine->Destroy(&l->GetEntity());
    Frames(1);
    EXPECT_EQ(e.ListenerCount(), 0u);
  }
}

TEST_F(BindWhileEnabledTest, DisablingDropsTheEventItWasBoundToWithoutAskingAgain) {
  game::Event<> first;
  game::Event<> second;
  game::Event<>* current = &first;
  BoundListener* l = MakeBound([&] { return current; });
  current = &second;  // the source now names another event
  l->SetEnabled(false);
  EXPECT_EQ(first.ListenerCount(), 0u);
  EXPECT_EQ(l->asked, 1);
  l->SetEnabled(true);
  EXPECT_EQ(first.ListenerCount(), 0u);
  EXPECT_EQ(second.ListenerCount(), 1u);

  // No event at an enable: nothing bound until the next enable that finds one.
  current = nullptr;
  l->SetEnabled(false);
  l->SetEnabled(true);
  EXPECT_EQ(first.ListenerCount() + second.ListenerCount(), 0u);
  current = &first;
  l->SetEnabled(false);
  l->SetEnabled(true);
  first.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"bound.A"}));
}

TEST_F(BindWhileEnabledTest, TheSourceDestroyedFirstLeavesTheListenerSafeToDisableAndDestroy) {
  // Run under the asan preset: a disconnect that reached the freed event would be caught there.
  auto* source = engine->CreateEntity("Source")->AddComponent<Source>();
  eng::Ref<Source> ref(source);
  BoundListener* l = MakeBound([ref] { return ref ? &ref->OnPing : nullptr; });
  source->OnPing.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"bound.A"}));
  engine->Destroy(&source->GetEntity());
  Frames(1);  // the source and its event are freed
  l->SetEnabled(false);
  l->SetEnabled(true);  // finds no source now
  EXPECT_EQ(l->asked, 2);

  // Source and listener going in the same end-of-frame pass, the source's entity first.
  auto* source2 = engine->CreateEntity("Source2")->AddComponent<Source>();
  BoundListener* l2 = MakeBound([source2] { return &source2->OnPing; });
  engine->Destroy(&source2->GetEntity());
  engine->Destroy(&l2->GetEntity());
  engine->Destroy(&l->GetEntity());
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"bound.A"}));
}

TEST_F(BindWhileEnabledTest, AListenerDisabledDuringARaiseStillHearsThatDeliveryOnly) {
  game::Event<> e;
  int plain = 0;
  BoundListener* l = nullptr;
  // The first listener disables the bound one, which comes later in the list.
  e.AddListener(&plain, "disable", [&] {
    calls.push_back("disable");
    if (l->Enabled()) l->SetEnabled(false);
  });
  l = MakeBound([&] { return &e; });
  e.Raise();
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"disable", "bound.A", "disable"}));

  // A listener that disables its own component: the bound operation later in the list still hears
  // that delivery, and not the next.
  calls.clear();
  e.RemoveListener(&plain, "disable");
  game::Event<> self;
  auto* s = engine->CreateEntity("Self")->AddComponent<BoundListener>();
  s->calls = &calls;
  game::Connection stop = self.Connect(s, &BoundListener::StopSelf);
  s->source = [&] { return &self; };
  s->SetEnabled(false);
  s->SetEnabled(true);  // now bound after StopSelf
  self.Raise();
  self.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"bound.stop", "bound.A", "bound.stop"}));
  EXPECT_EQ(self.ListenerCount(), 1u);
}

// Counts the checks of the binding condition.
int g_conditionChecks = 0;
bool g_conditionHolds = false;
bool CountedCondition() {
  ++g_conditionChecks;
  return g_conditionHolds;
}

class GuardedListener : public BoundListener {
 protected:
  void OnCreated() override {
    SetBindingCondition(&CountedCondition);
    BoundListener::OnCreated();
  }
};

TEST_F(BindWhileEnabledTest, TheConditionIsCheckedOnceAtEachEnableAndNothingBindsWhileItFails) {
  game::Event<> e;
  g_conditionChecks = 0;
  g_conditionHolds = false;
  auto* l = engine->CreateEntity("Guarded")->AddComponent<GuardedListener>();
  l->calls = &calls;
  l->source = [&] { return &e; };
  EXPECT_EQ(g_conditionChecks, 1);
  EXPECT_EQ(e.ListenerCount(), 0u);
  l->SetEnabled(false);
  EXPECT_EQ(g_conditionChecks, 1);
  g_conditionHolds = true;
  l->SetEnabled(true);
  EXPECT_EQ(g_conditionChecks, 2);
  EXPECT_EQ(e.ListenerCount(), 1u);
  g_conditionHolds = false;  // removal does not look at it
  l->SetEnabled(false);
  EXPECT_EQ(e.ListenerCount(), 0u);
  EXPECT_EQ(g_conditionChecks, 2);
}

}  // namespace
