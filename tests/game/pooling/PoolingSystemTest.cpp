// The pool: start-up copies and audio sources, hand-out order, growth, several entries with one
// identifier, giving copies back (scale, tweens, destroyed copies), the level-change wiring of
// PoolObject, the template and placement overloads, and the pool of the real boot scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/pooling/IPoolable.h"
#include "game/pooling/PoolObject.h"
#include "game/pooling/PoolingSystem.h"
#include "game/pooling/PooledEffect.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/audio/Audio.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "support/GameFixture.h"

using namespace testing_support;
using eng::Vec3;

namespace {

// Counts the pool's calls on a copy.
class PoolableProbe : public eng::Component, public game::IPoolable {
 public:
  // Goes up when the copy is handed out by identifier; a hand-out through the template object
  // leaves it alone.
  void Initilize() override { ++initilized; }
  // Goes up when the copy is given back through DestroyAPS.
  void Dispose() override { ++disposed; }
  int initilized = 0;
  int disposed = 0;
};

// A test calls Boot first and Fill second. Boot builds the managers and a pool without entries,
// and the pool makes its copies in its first frame, which Fill runs once the entries are set.
class PoolTest : public EngineTest {
 protected:
  // The managers (with the manager root unless told otherwise), two level scenes, and templates:
  // "Fx" (an entity with a child), "Big" (local scale 2) and "Hidden" (inactive).
  void Boot(bool withRoot = true) {
    engine.reset();  // an earlier engine of this test goes before the next one is made
    // Two levels, so that a test can go from Level1 to Level2 and see what the change does to
    // copies that are out.
    WriteLevelData(data, {"Level1", "Level2"}, {"Level1", "Level2"});
    data.Write("templates/Fx.json", R"({"entity": {"name": "Fx", "children": [{"name": "Burst"}]}})");
    data.Write("templates/Big.json", R"({"entity": {"name": "Big", "scale": [2, 2, 2]}})");
    data.Write("templates/Hidden.json", R"({"entity": {"name": "Hidden", "active": false}})");
    data.Write("assets/Beep.json", R"({"type": "AudioClip", "file": "beep.wav", "length": 5})");
    Start();
    m = MakeCoreManagers(*engine, withRoot);
    std::string error;
    m.levels->LevelData = engine->Assets().Load<game::LevelData>("Levels", error);
    ASSERT_TRUE(m.levels->LevelData) << error;
    // The pool becomes a sibling of the level manager, so with the manager root it sits under that
    // root too.
    poolEntity = engine->CreateEntity("PoolingSystem", m.levels->GetEntity().Parent());
    // Away from the origin on purpose: a copy moved to the pool can be told from one left at zero,
    // and the audio holder's world position from a zero local one.
    poolEntity->GetTransform().SetPosition({0, -50, 0});
    pool = poolEntity->AddComponent<game::PoolingSystem>();
  }
  // EXPECT instead of ASSERT, because gtest's ASSERT macros return void and cannot stand in a
  // function that returns a value. A failed load is reported and the empty pointer is still passed
  // on.
  std::shared_ptr<eng::Template> Template(const std::string& name) {
    std::string error;
    auto t = engine->Assets().Load<eng::Template>(name, error);
    EXPECT_TRUE(t) << error;
    return t;
  }
  // With the default count of 0 the pool makes ten copies, not none. autoDestroy decides whether
  // the copies made for the entry carry a PoolObject.
  game::SourceObjects Entry(const std::string& id, const std::string& tmpl, int count = 0, bool grow = true,
                            bool autoDestroy = true) {
    game::SourceObjects e;
    e.ID = id;
    e.SourceTemplate = Template(tmpl);
    e.MinNumberOfObject = count;
    e.AllowGrow = grow;
    e.AutoDestroy = autoDestroy;
    return e;
  }
  // Sets the entries and runs the pool's start (its first frame).
  void Fill(std::vector<game::SourceObjects> entries) {
    // The list must be complete before the frame runs, because the start makes its copies from the
    // entries it finds there.
    pool->SourceObjects = std::move(entries);
    Frames(1);
  }
  // A snapshot in list order, so call it again after the entry has grown. The slot of a destroyed
  // copy comes out as null.
  std::vector<eng::Entity*> Clones(size_t entry) const {
    std::vector<eng::Entity*> out;
    for (auto& c : pool->SourceObjects[entry].clones) out.push_back(c.Get());
    return out;
  }
  // The level scene, loaded as the game does it.
  eng::Entity* LoadLevel() {
    // The load needs time to finish, hence the wait before the scene is looked up. The caller has
    // to check the result for null.
    m.levels->LoadLastLevel();
    Seconds(2.5);
    return Find("/Level1");
  }

  // Boot fills these, and they point into the engine it has just made. A second Boot in one test
  // destroys that engine, so no entity or component pointer may be carried across it.
  CoreManagers m;
  eng::Entity* poolEntity = nullptr;
  game::PoolingSystem* pool = nullptr;
};

// ---------------------------------------------------------------- start-up

TEST_F(PoolTest, AtStartEachEntryGetsItsCopiesInactiveUnderThePool) {
  Boot();
  // The counts in order: 0 falls back to the default of 10, 3 gives 3, a negative count gives
  // none, and 2 gives 2. D is also the one entry with AutoDestroy off.
  Fill({Entry("A", "Fx"), Entry("B", "Fx", 3), Entry("C", "Fx", -2), Entry("D", "Fx", 2, true, false)});
  const size_t expected[] = {10, 3, 0, 2};
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(Clones(i).size(), expected[i]) << i;
    for (eng::Entity* copy : Clones(i)) {
      EXPECT_EQ(copy->Parent(), poolEntity);
      EXPECT_FALSE(copy->ActiveSelf());
      // Compared as two booleans, so a missing PoolObject on A or B fails just as a superfluous
      // one on D does.
      EXPECT_EQ(copy->Get<game::PoolObject>() != nullptr, pool->SourceObjects[i].AutoDestroy);
    }
  }
}

TEST_F(PoolTest, AtStartTwentyQuietAudioSourcesWaitUnderAnAudioHolderAtTheOrigin) {
  Boot();
  // No entries at all: the audio sources do not depend on them.
  Fill({});
  eng::Entity* holder = poolEntity->FindChild("AudioHolder");
  ASSERT_NE(holder, nullptr);
  // The pool stands at y = -50, so a holder that merely had a zero local position would be found
  // at -50 here. It has to be placed in world space.
  EXPECT_TRUE(ApproxEqual(holder->GetTransform().Position(), Vec3::Zero()));
  ASSERT_EQ(pool->pooledAudioSources.size(), 20u);
  for (auto& source : pool->pooledAudioSources) {
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetEntity().Name(), "PooledSource");
    EXPECT_EQ(source->GetEntity().Parent(), holder);
    EXPECT_FALSE(source->playOnAwake);
    EXPECT_FALSE(source->loop);
    EXPECT_TRUE(ApproxEqual(source->GetTransform().Position(), Vec3::Zero()));
  }
}

TEST_F(PoolTest, WithEveryAudioSourcePlayingANewOneIsMadeUnderTheHolder) {
  Boot();
  Fill({});
  std::string error;
  auto beep = engine->Assets().Load<eng::AudioClip>("Beep", error);
  ASSERT_TRUE(beep) << error;
  // Asking for a source does not reserve it. It stays free until something plays on it, which is
  // why the loop below can start with this same source.
  EXPECT_EQ(pool->GetAudioSource(), pool->pooledAudioSources[0].Get());
  // No frame passes between these calls and the next request, so all 20 sources are still playing
  // when it searches.
  for (auto& source : pool->pooledAudioSources) {
    source->clip = beep;
    source->Play();
  }
  eng::AudioSource* extra = pool->GetAudioSource();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(pool->pooledAudioSources.size(), 21u);
  EXPECT_EQ(extra->GetEntity().Parent(), poolEntity->FindChild("AudioHolder"));
  EXPECT_FALSE(extra->IsPlaying());
  // Now two sources are idle, number 3 and the extra one at index 20. The search runs in list
  // order, so number 3 is returned.
  pool->pooledAudioSources[3]->Stop();
  EXPECT_EQ(pool->GetAudioSource(), pool->pooledAudioSources[3].Get());
}

// ---------------------------------------------------------------- handing out

TEST_F(PoolTest, TheEleventhRequestGrowsTheEntryOrYieldsNothingWhenItMayNotGrow) {
  // Both passes use up the ten default copies and differ in the eleventh request alone. Each boots
  // a new engine, so the second starts with a full entry.
  for (bool grow : {true, false}) {
    Boot();
    Fill({Entry("A", "Fx", 0, grow)});
    for (int i = 0; i < 10; ++i) ASSERT_EQ(pool->InstantiateAPS("A"), Clones(0)[i]) << i;
    eng::Entity* eleventh = pool->InstantiateAPS("A");
    if (grow) {
      ASSERT_NE(eleventh, nullptr);
      EXPECT_TRUE(eleventh->ActiveInHierarchy());
      ASSERT_EQ(Clones(0).size(), 11u);
      EXPECT_EQ(Clones(0)[10], eleventh);
      // A copy made by growth for an identifier request is equipped like the start-up ones, so it
      // too can come back at a level change.
      EXPECT_NE(eleventh->Get<game::PoolObject>(), nullptr);
    } else {
      EXPECT_EQ(eleventh, nullptr);
      EXPECT_EQ(Clones(0).size(), 10u);
    }
    EXPECT_EQ(pool->InstantiateAPS("a"), nullptr);  // identifiers are compared exactly
    // A refused request and an unknown identifier are ordinary results: the caller gets null and
    // nothing is logged as an error.
    EXPECT_TRUE(log.Errors().empty());
  }
}

TEST_F(PoolTest, AFullEntryThatMayNotGrowLeavesTheRequestToALaterEntryWithTheSameId) {
  Boot();
  // The templates differ but the identifier is the same. Each entry has one copy and may not grow,
  // so the first request empties the first entry, the second moves on to the next, and the third
  // finds nothing.
  Fill({Entry("A", "Fx", 1, false), Entry("A", "Big", 1, false)});
  EXPECT_EQ(pool->InstantiateAPS("A"), Clones(0)[0]);
  EXPECT_EQ(pool->InstantiateAPS("A"), Clones(1)[0]);
  EXPECT_EQ(pool->InstantiateAPS("A"), nullptr);
}

TEST_F(PoolTest, TheFirstFreeCopyInListOrderIsHandedOut) {
  Boot();
  Fill({Entry("A", "Fx", 6, false)});
  for (int i = 0; i < 6; ++i) pool->InstantiateAPS("A");
  // Given back in the order 5, 2, yet handed out as 2, 5. The position in the list decides, not
  // how long a copy has been waiting.
  pool->DestroyAPS(Clones(0)[5]);
  pool->DestroyAPS(Clones(0)[2]);
  EXPECT_EQ(pool->InstantiateAPS("A"), Clones(0)[2]);
  EXPECT_EQ(pool->InstantiateAPS("A"), Clones(0)[5]);
  EXPECT_EQ(pool->InstantiateAPS("A"), nullptr);
}

TEST_F(PoolTest, ACopyWithItsOwnFlagOnUnderAnInactiveParentCountsAsFree) {
  Boot();
  Fill({Entry("A", "Fx", 2, false)});
  eng::Entity* shelf = engine->CreateEntity("Shelf");
  shelf->SetActiveSelf(false);
  eng::Entity* first = Clones(0)[0];
  first->SetParent(shelf);
  // The copy's own flag is on, but the inactive shelf keeps it inactive in the hierarchy. The pool
  // judges by the hierarchy, so the copy counts as free.
  first->SetActiveSelf(true);
  EXPECT_EQ(pool->InstantiateAPS("A"), first);
}

TEST_F(PoolTest, AGrownCopyIsHandedOutActiveEvenWhenItsTemplateIsInactive) {
  Boot();
  // One copy at start, so the first request takes that one and the second has to grow. Both paths
  // must switch the copy on, since the template itself is inactive.
  Fill({Entry("H", "Hidden", 1)});
  eng::Entity* made = pool->InstantiateAPS("H");
  eng::Entity* grown = pool->InstantiateAPS("H");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(made->ActiveInHierarchy());
  EXPECT_TRUE(grown->ActiveInHierarchy());
}

TEST_F(PoolTest, IdentifierRequestsTellTheCopyAndTemplateRequestsDoNot) {
  Boot();
  Fill({Entry("A", "Fx", 1), Entry("B", "Big", 1)});
  // Added after the pool made the copy, so the pool has to look for IPoolable when it hands out or
  // takes back, not just when it creates the copy.
  auto* probe = Clones(0)[0]->AddComponent<PoolableProbe>();
  ASSERT_EQ(pool->InstantiateAPS("A"), Clones(0)[0]);
  EXPECT_EQ(probe->initilized, 1);
  pool->DestroyAPS(Clones(0)[0]);
  EXPECT_EQ(probe->disposed, 1);
  // The same copy as before, now requested by template: the count of 1 must stay as it is.
  EXPECT_EQ(pool->InstantiateAPS(pool->SourceObjects[0].SourceTemplate.get()), Clones(0)[0]);
  EXPECT_EQ(probe->initilized, 1);

  // A template request matches the very template object and grows without a PoolObject.
  eng::Entity* byTemplate = pool->InstantiateAPS(pool->SourceObjects[1].SourceTemplate.get());
  EXPECT_EQ(byTemplate, Clones(1)[0]);
  // The entry's one copy is already out, so this request grows the entry and places the new copy.
  eng::Entity* grown = pool->InstantiateAPS(pool->SourceObjects[1].SourceTemplate.get(), Vec3{1, 2, 3});
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown->Get<game::PoolObject>(), nullptr);
  EXPECT_TRUE(ApproxEqual(grown->GetTransform().Position(), {1, 2, 3}));
  // The cast picks the template overload explicitly. A null template yields null, even though
  // entries exist.
  EXPECT_EQ(pool->InstantiateAPS(static_cast<const eng::Template*>(nullptr)), nullptr);
}

TEST_F(PoolTest, PlacementOverloadsSetTheWorldPositionThenRotationOrNothing) {
  Boot();
  Fill({Entry("A", "Fx", 1, false)});
  const eng::Quat turn = eng::Quat::AngleAxis(90, Vec3::Up());
  eng::Entity* copy = pool->InstantiateAPS("A", Vec3{4, 5, 6}, turn);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(ApproxEqual(copy->GetTransform().Position(), {4, 5, 6}));
  EXPECT_TRUE(ApproxEqual(copy->GetTransform().Rotation(), turn));
  // The single copy is out and the entry may not grow, so there is nothing to place. The overload
  // has to check for null before it touches a transform.
  EXPECT_EQ(pool->InstantiateAPS("A", Vec3{1, 1, 1}), nullptr);
  EXPECT_EQ(pool->InstantiateAPS("Missing", Vec3{1, 1, 1}, turn), nullptr);
}

// ---------------------------------------------------------------- giving back

TEST_F(PoolTest, GivingBackPutsTheCopyAtThePoolWithItsStartedScaleAndDeactivatesIt) {
  Boot();
  Fill({Entry("A", "Fx", 1)});
  // Turned after the start, so the rotation check below can tell a copy that took over the pool's
  // rotation from one that was merely reset.
  poolEntity->GetTransform().SetRotation(eng::Quat::AngleAxis(30, Vec3::Up()));
  eng::Entity* stage = engine->CreateEntity("Stage");
  eng::Entity* copy = pool->InstantiateAPS("A", {3, 3, 3});
  copy->SetParent(stage);
  copy->GetTransform().SetLocalScale({3, 3, 3});
  Frames(1);  // its PoolObject starts and records the scale 3
  // Changed after the recording: the give-back must restore the recorded 3, not keep this 5 or
  // return to the scale the copy was made with.
  copy->GetTransform().SetLocalScale({5, 5, 5});
  pool->DestroyAPS(copy);
  EXPECT_EQ(copy->Parent(), poolEntity);
  EXPECT_FALSE(copy->ActiveSelf());
  EXPECT_TRUE(ApproxEqual(copy->GetTransform().Position(), poolEntity->GetTransform().Position()));
  EXPECT_TRUE(ApproxEqual(copy->GetTransform().Rotation(), poolEntity->GetTransform().Rotation()));
  EXPECT_EQ(copy->Get<game::PoolObject>()->initScale, (Vec3{3, 3, 3}));
  EXPECT_TRUE(ApproxEqual(copy->GetTransform().LocalScale(), {3, 3, 3}));
  pool->DestroyAPS(copy);  // again: the same steps, no error
  EXPECT_FALSE(copy->ActiveSelf());
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PoolTest, ACopyWithoutARecordedScaleGetsTheScaleItWasMadeWith) {
  Boot();
  // Big has a local scale of 2, so the expected result differs both from the 7 set below and from
  // a plain reset to 1. Early has a PoolObject, Plain has none.
  Fill({Entry("Early", "Big", 1), Entry("Plain", "Big", 1, true, false)});
  for (const char* id : {"Early", "Plain"}) {
    eng::Entity* copy = pool->InstantiateAPS(id);
    ASSERT_NE(copy, nullptr);
    copy->GetTransform().SetLocalScale({7, 7, 7});
    pool->DestroyAPS(copy);  // before any frame: a PoolObject has not started; or there is none
    EXPECT_TRUE(ApproxEqual(copy->GetTransform().LocalScale(), {2, 2, 2})) << id;
  }
}

TEST_F(PoolTest, GivingBackNothingOrADestroyedCopyDoesNothing) {
  Boot();
  Fill({Entry("A", "Fx", 2)});
  pool->DestroyAPS(nullptr);
  eng::Entity* stage = engine->CreateEntity("Stage");
  eng::Entity* doomed = pool->InstantiateAPS("A");
  doomed->SetParent(stage);
  // The destroy is carried out with the frame, so the entity can still be read in the checks
  // below.
  engine->Destroy(doomed);
  pool->DestroyAPS(doomed);  // destroy asked for this frame: left alone
  EXPECT_EQ(doomed->Parent(), stage);
  EXPECT_TRUE(doomed->ActiveSelf());
  // Taken while the entity still exists. After the frame the raw pointer would dangle, whereas the
  // reference reads as null, so the last give-back receives null.
  eng::Ref<eng::Entity> gone(doomed);
  Frames(1);
  pool->DestroyAPS(gone.Get());
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PoolTest, GivingACopyBackEndsItsTweensAndThoseOfItsChildren) {
  Boot();
  Fill({Entry("CoinImage", "Fx", 1)});
  eng::TweenModule& tweens = eng::Tweens(*engine);
  eng::Entity* copy = pool->InstantiateAPS("CoinImage", {0, 0, 0});
  int kills = 0;
  // As the flying gem does: its kill callback gives the copy back (a second time here).
  eng::Tween flight = tweens.Move(*copy, {0, 10, 0}, 1).OnKill([&] {
    // Runs in the middle of the outer give-back and calls it again for the same copy. The pool has
    // to bear this nesting, and the count of 1 shows that the nested call does not kill the tween
    // a second time.
    ++kills;
    pool->DestroyAPS(copy);
  });
  // Endless and on the child, so it cannot finish by itself; it ends only if the give-back reaches
  // below the copy's root.
  eng::Tween spin = tweens.LocalRotate(*copy->FindChild("Burst"), {0, 90, 0}, 1).SetLoops(eng::kEndlessLoops);
  Seconds(0.25);
  pool->DestroyAPS(copy);
  EXPECT_FALSE(flight.IsAlive());
  EXPECT_FALSE(spin.IsAlive());
  EXPECT_EQ(kills, 1);
  // Noted right after the give-back. A flight still alive would move the copy during the next
  // second, so the exact comparison below shows that nothing drives it any more.
  const Vec3 at = copy->GetTransform().Position();
  Seconds(1);
  EXPECT_EQ(copy->GetTransform().Position(), at);
  EXPECT_TRUE(ApproxEqual(at, poolEntity->GetTransform().Position()));
  EXPECT_FALSE(copy->ActiveSelf());
}

TEST_F(PoolTest, ADelayedGiveBackHappensAfterItsWaitEvenIfTheCopyWasHandedOutAgain) {
  Boot();
  Fill({Entry("A", "Fx", 1, false)});
  eng::Entity* copy = pool->InstantiateAPS("A");
  // The wait belongs to the copy and not to one hand-out. Neither the give-back below nor the new
  // hand-out cancels it: at 0.4 s the copy is still out, and at 0.6 s the 0.5 s wait has taken it
  // from its new user.
  pool->DestroyAPS(copy, 0.5f);
  pool->DestroyAPS(copy);
  EXPECT_EQ(pool->InstantiateAPS("A"), copy);
  Seconds(0.4);
  EXPECT_TRUE(copy->ActiveSelf());
  Seconds(0.2);
  EXPECT_FALSE(copy->ActiveSelf());
}

TEST_F(PoolTest, AnEffectGoesBackAfterItsPlayAndAnEarlyGiveBackCancelsThatHandOutsReturn) {
  Boot();
  // Written before Fill, because Entry loads the template while the entry list is being built.
  data.Write("templates/Burst.json", R"({"entity": {"name": "Burst", "components": [
      {"type": "ParticleEffect", "duration": 0.5}, {"type": "PooledEffect"}]}})");
  Fill({Entry("B", "Burst", 1, false)});
  eng::Entity* copy = pool->InstantiateAPS("B", Vec3{3, 0, 9});
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->Get<eng::ParticleEffect>()->IsPlaying());
  Seconds(0.45);
  EXPECT_TRUE(copy->ActiveSelf());
  Seconds(0.1);
  EXPECT_FALSE(copy->ActiveSelf()) << "back once its play is over";
  EXPECT_EQ(copy->GetTransform().Position(), poolEntity->GetTransform().Position());

  // Second round, in seconds from this hand-out: given back and handed out again at 0.3, still out
  // at 0.6 although the first play would have ended at 0.5, and back by 0.85, after the second
  // play's end at 0.8. A plain delayed DestroyAPS behaves differently and is not cancelled.
  ASSERT_EQ(pool->InstantiateAPS("B"), copy);
  Seconds(0.3);
  pool->DestroyAPS(copy);  // a scene change takes it back early
  ASSERT_EQ(pool->InstantiateAPS("B"), copy);
  Seconds(0.3);
  EXPECT_TRUE(copy->ActiveSelf()) << "the first hand-out's return ended with its early give-back";
  Seconds(0.25);
  EXPECT_FALSE(copy->ActiveSelf());
}

// ---------------------------------------------------------------- level changes

TEST_F(PoolTest, ALevelChangeBringsHandedOutCopiesBackUnderThePoolInactive) {
  Boot();
  Fill({Entry("A", "Fx", 3), Entry("Loose", "Fx", 1, false, false)});
  eng::Entity* level = LoadLevel();
  ASSERT_NE(level, nullptr);
  std::vector<eng::Entity*> out;
  for (int i = 0; i < 3; ++i) {
    out.push_back(pool->InstantiateAPS("A", {float(i), 1, 20}));
    // Under the level, a copy would be destroyed with Level1 unless something moves it out before
    // the scene goes.
    out.back()->SetParent(level);
  }
  // Held by reference, because this copy is expected to be destroyed and a raw pointer could not
  // be tested afterwards.
  eng::Ref<eng::Entity> loose(pool->InstantiateAPS("Loose"));
  loose->SetParent(level);
  Frames(1);  // the PoolObjects start and subscribe
  m.levels->StartLevel();
  m.levels->LoadNextLevel();
  Seconds(2.5);
  ASSERT_NE(Find("/Level2"), nullptr);
  for (eng::Entity* copy : out) {
    EXPECT_EQ(copy->Parent(), poolEntity);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_TRUE(ApproxEqual(copy->GetTransform().Position(), poolEntity->GetTransform().Position()));
  }
  // The copy without a PoolObject went with the level; the lookup passes over it.
  EXPECT_FALSE(loose);
  // The entry's list still has the slot of the destroyed copy, but that slot cannot be handed out,
  // and the entry may not grow.
  EXPECT_EQ(pool->InstantiateAPS("Loose"), nullptr);
  EXPECT_EQ(pool->InstantiateAPS("A"), out[0]);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PoolTest, ADestroyedCopyStopsListeningToTheLevelChange) {
  Boot();
  Fill({Entry("A", "Fx", 2)});
  eng::Entity* copy = pool->InstantiateAPS("A");
  Frames(1);  // its PoolObject starts and subscribes
  // Counted after the copy has subscribed. The second copy is still inactive and has not started,
  // so destroying the first must lower each count by exactly one.
  const size_t finishing = m.levels->OnLevelFinish.ListenerCount();
  const size_t loading = m.scenes->OnSceneStartedLoading.ListenerCount();
  engine->Destroy(copy);
  Frames(1);
  EXPECT_EQ(m.levels->OnLevelFinish.ListenerCount(), finishing - 1);
  EXPECT_EQ(m.scenes->OnSceneStartedLoading.ListenerCount(), loading - 1);
}

TEST_F(PoolTest, ADestroyedCopyIsPassedOverAndAGrowingEntryMakesANewOne) {
  Boot();
  Fill({Entry("A", "Fx", 2)});
  eng::Entity* first = pool->InstantiateAPS("A");
  // Back in the pool, this copy would be the first free one in the list. That makes the next
  // request a real test of whether a copy marked for destruction is skipped.
  pool->DestroyAPS(first);
  engine->Destroy(first);
  EXPECT_EQ(pool->InstantiateAPS("A"), Clones(0)[1]);  // the doomed one is passed over already
  Frames(1);
  eng::Entity* grown = pool->InstantiateAPS("A");
  ASSERT_NE(grown, nullptr);
  // Two start-up slots and one grown copy: the dead slot stays in the list, so code that walks
  // clones must expect empty references.
  EXPECT_EQ(pool->SourceObjects[0].clones.size(), 3u);
}

TEST_F(PoolTest, WithoutTheManagerRootAPoolObjectStaysUnwired) {
  Boot(false);
  Fill({Entry("A", "Big", 1)});
  eng::Entity* stage = engine->CreateEntity("Stage");
  eng::Entity* copy = pool->InstantiateAPS("A");
  copy->SetParent(stage);
  Frames(1);
  // The template's scale is 2, so a recorded scale would show. Without the root the PoolObject
  // neither records one nor listens, and finishing the level below leaves the copy on the stage.
  EXPECT_FALSE(copy->Get<game::PoolObject>()->HasRecordedScale());
  EXPECT_EQ(copy->Get<game::PoolObject>()->initScale, (Vec3{0, 0, 0}));
  m.levels->StartLevel();
  m.levels->FinishLevel();
  EXPECT_EQ(copy->Parent(), stage);
}

// ---------------------------------------------------------------- the real data

// The game as the headless run plays it: the consent screen's agree control, then the boot scene.
class PoolGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = MakeEngine(GameDataDir(), save.Dir());
    engine->LoadSceneInPlace(0);
    StepFrames(*engine, 2);
    eng::Entity* agree = FindLoaded(*engine, "/Canvas/AgreeForm/AgreeButton");
    ASSERT_NE(agree, nullptr);
    agree->Get<eng::Control>()->Press();
    // Ten seconds of game time for the boot scene to come up after the consent; the pool's
    // instance is looked up only then.
    StepFrames(*engine, FramesIn(10));
    pool = game::PoolingSystem::Instance();
    ASSERT_NE(pool, nullptr);
  }
  TempData save;
  // Declared before the engine and therefore destroyed after it, as is the save folder, so both
  // outlast the engine's shutdown.
  eng::LogCapture log;
  std::unique_ptr<eng::Engine> engine;
  game::PoolingSystem* pool = nullptr;
};

TEST_F(PoolGameTest, TheBootScenePoolHoldsEveryIdentifierWithItsCopiesInactiveUnderIt) {
  // The effects and the gem icon have the default 10 copies; each shop row has one.
  std::vector<std::pair<std::string, size_t>> ids;
  for (auto& entry : pool->SourceObjects) {
    ids.emplace_back(entry.ID, entry.clones.size());
    for (auto& copy : entry.clones) {
      ASSERT_TRUE(copy) << entry.ID;
      EXPECT_EQ(copy->Parent(), &pool->GetEntity());
      EXPECT_FALSE(copy->ActiveSelf());
    }
  }
  // The order is compared as well as the counts. The by-name test further down relies on it when
  // it picks entries 5 and 2 by index.
  EXPECT_EQ(ids, (std::vector<std::pair<std::string, size_t>>{{"BlueGateExplosion", 10}, {"RedGateExplosion", 10},
                                                               {"WallExplosion", 10}, {"OrangeExplosion", 10},
                                                               {"OrangeExplosionSplat", 10}, {"CoinImage", 10},
                                                               {"Sword", 1}, {"Axe", 1}, {"Helmet", 1}}));
  EXPECT_EQ(pool->GetEntity().GetScene()->Name(), "Boot");
  EXPECT_EQ(pool->pooledAudioSources.size(), 20u);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_F(PoolGameTest, EveryBurstEffectPlaysAndIsBackUnderThePoolWithinThreeSeconds) {
  for (const char* id : {"BlueGateExplosion", "RedGateExplosion", "WallExplosion", "OrangeExplosion", "OrangeExplosionSplat"}) {
    SCOPED_TRACE(id);
    // Each effect is played out before the next one starts. The reference shows after the wait
    // whether the copy was returned or destroyed.
    eng::Ref<eng::Entity> copy(pool->InstantiateAPS(id, Vec3{0, 1, 20}));
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->Get<eng::ParticleEffect>(), nullptr);
    EXPECT_TRUE(copy->Get<eng::ParticleEffect>()->IsPlaying());
    StepFrames(*engine, FramesIn(3));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_EQ(copy->Parent(), &pool->GetEntity());
  }
}

TEST_F(PoolGameTest, CopiesHandedOutByNameAreBackUnderThePoolOnceTheNextLevelHasLoaded) {
  // One copy stays where the pool put it; the other is placed on the track of a started level.
  ASSERT_TRUE(pool->CallOperation("InstantiateAPS", std::string("CoinImage")));
  ASSERT_TRUE(pool->CallOperation("InstantiateAPS", std::string("WallExplosion")));
  eng::Ref<eng::Entity> kept(pool->SourceObjects[5].clones[0].Get());
  eng::Ref<eng::Entity> placed(pool->SourceObjects[2].clones[0].Get());
  ASSERT_TRUE(kept->ActiveInHierarchy());
  ASSERT_TRUE(placed->ActiveInHierarchy());
  eng::Entity* level = FindLoaded(*engine, "/Level");
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(game::LevelManager::Instance()->CallOperation("StartLevel"));
  placed->SetParent(level);
  // One frame for the PoolObjects of both copies to start and subscribe before the level change is
  // announced.
  StepFrames(*engine, 1);
  ASSERT_TRUE(game::LevelManager::Instance()->CallOperation("LoadNextLevel"));
  StepFrames(*engine, FramesIn(3));
  ASSERT_TRUE(engine->LoadedSceneByName("Level2"));
  // With Level1 gone, the placed copy can have survived only by being moved out of it in time.
  ASSERT_FALSE(engine->LoadedSceneByName("Level1"));
  for (auto* copy : {kept.Get(), placed.Get()}) {
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), &pool->GetEntity());
    EXPECT_FALSE(copy->ActiveSelf());
  }
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

}  // namespace
