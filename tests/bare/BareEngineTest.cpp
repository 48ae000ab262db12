// The engine with no module: this binary links only the core library (no Bullet, Recast, SDL or
// GL), makes an engine without physics, navigation, drawing or audio, loads a small scene from a
// data folder of its own and steps fixed frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/core/Engine.h"
#include "platform/core/Module.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Log.h"

namespace {

// Sixty of these steps make one second, which is what lets the stepping test expect round totals.
constexpr float kFrame = 1.0f / 60.0f;

// Moves its entity along x at `speed` units a second, and counts its frames and delayed calls.
class Mover : public eng::Component {
 public:
  float speed = 0;
  int frames = 0;
  int calls = 0;
  void Tick() { ++calls; }

 protected:
  // "Tick" is given by name, so it relies on the operation of that name registered in the fixture.
  // One call after half a second gives a count of 1, not 2, over a full second.
  void OnStarted() override { CallLater("Tick", 0.5f); }
  void OnFrame() override {
    ++frames;
    eng::Transform& t = GetTransform();
    t.SetLocalPosition(t.LocalPosition() + eng::Vec3{speed * GetEngine().DeltaTime(), 0, 0});
  }
};

class BareEngineTest : public ::testing::Test {
 protected:
  BareEngineTest() {
    // The process id and the test name keep folders apart when several tests run at the same time.
    dir_ = std::filesystem::temp_directory_path() / ("crowdrun-bare-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "scenes");
    // Each temporary stream closes at the end of its statement, so both files are complete on disk
    // before the engine is made.
    std::ofstream(dir_ / "build_list.json") << R"({"scenes": [{"name": "Field", "path": "scenes/Field.json"}]})";
    std::ofstream(dir_ / "scenes/Field.json") << R"({"entities": [
      {"name": "Runner", "components": [{"type": "Mover", "speed": 3}],
       "children": [{"name": "Flag", "position": [0, 2, 0]}]}]})";
    eng::EngineConfig config;
    config.dataDir = dir_;
    config.registerTypes = [](eng::TypeRegistry& types) {
      types.AddComponentType<Mover>("Mover").Field("speed", &Mover::speed).Operation("Tick", &Mover::Tick);
    };
    engine_ = std::make_unique<eng::Engine>(config);
  }
  ~BareEngineTest() override {
    // The engine goes before the folder it was given as its data directory.
    engine_.reset();
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path dir_;
  eng::LogCapture log_;
  std::unique_ptr<eng::Engine> engine_;
};

TEST_F(BareEngineTest, HasNoModuleAndNoModuleTypes) {
  EXPECT_EQ(engine_->FindModule<eng::EngineModule>(), nullptr);
  EXPECT_EQ(engine_->Types().Find("Canvas"), nullptr);
  EXPECT_EQ(engine_->Types().Find("RigidBody"), nullptr);
  EXPECT_NE(engine_->Types().Find("Mover"), nullptr);
}

TEST_F(BareEngineTest, LoadsASceneAndStepsItsComponentsTimersAndTransforms) {
  // Index 0 is Field, the sole entry of the build list. One step has to be enough to finish the
  // load.
  const eng::AsyncOp load = engine_->LoadSceneInPlace(0);
  engine_->Step(kFrame);
  ASSERT_TRUE(load.IsDone());
  ASSERT_FALSE(load.Failed());
  eng::Scene* scene = engine_->LoadedSceneByName("Field");
  ASSERT_NE(scene, nullptr);
  eng::Entity* runner = scene->Find("/Runner");
  eng::Entity* flag = scene->Find("/Runner/Flag");
  ASSERT_NE(runner, nullptr);
  ASSERT_NE(flag, nullptr);
  Mover* mover = runner->Get<Mover>();
  ASSERT_NE(mover, nullptr);
  EXPECT_FLOAT_EQ(mover->speed, 3.0f);

  // The count must be exactly 60, so the step that completed the load may not have run a frame on
  // the new component.
  for (int i = 0; i < 60; ++i) engine_->Step(kFrame);
  EXPECT_EQ(mover->frames, 60);
  EXPECT_EQ(mover->calls, 1);
  // Flag has no Mover: its x comes from its parent, 3 units/s * 60 * 1/60 s = 3, and its y from
  // its own local position. The x tolerance is wider because 60 float additions build up rounding
  // error.
  EXPECT_NEAR(flag->GetTransform().Position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(flag->GetTransform().Position().y, 2.0f, 1e-5f);
  EXPECT_EQ(engine_->Live<Mover>().First(), mover);
  EXPECT_TRUE(log_.Errors().empty());
}

}  // namespace
