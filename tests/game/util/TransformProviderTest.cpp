// The transform provider: each frame it sets the world-to-local matrix of every pair on the
// renderer's shared material (seen by every renderer sharing it), passes over what is missing,
// and reads its pairs from a scene file.
#include "game/util/TransformProvider.h"

#include <gtest/gtest.h>

#include "platform/render/MeshRenderer.h"
#include "support/EngineFixture.h"

using namespace testing_support;
using eng::Mat4;
using eng::Quat;
using eng::Vec3;
using game::TransformProvider;

namespace {

// GetMatrix hands back a pointer that is null for a name never published, so null counts as a
// mismatch here: a matrix that is missing fails the expectation instead of crashing the test. The
// 16 elements are compared approximately because the matrices come out of floating-point
// inversion.
bool NearlyEqual(const Mat4* a, const Mat4& b) {
  if (!a) return false;
  for (int i = 0; i < 16; ++i)
    if (!eng::ApproxEqual(a->m[i], b.m[i])) return false;
  return true;
}

class TransformProviderTest : public EngineTest {
 protected:
  void SetUp() override {
    Start();
    // The fixture keeps its own shared_ptr to the material, so a test can still look into it after
    // the renderer has let go of it or has been destroyed.
    material = std::make_shared<eng::Material>();
    renderer = engine->CreateEntity("Renderer")->AddComponent<eng::MeshRenderer>();
    renderer->material = material;
    provider = engine->CreateEntity("Provider")->AddComponent<TransformProvider>();
    provider->targetRenderer = renderer;
  }
  eng::Entity* Placed(const char* name, Vec3 position, Quat rotation = Quat::Identity(), Vec3 scale = Vec3::One()) {
    eng::Entity* e = engine->CreateEntity(name);
    e->GetTransform().SetLocalPosition(position);
    e->GetTransform().SetLocalRotation(rotation);
    e->GetTransform().SetLocalScale(scale);
    return e;
  }

  std::shared_ptr<eng::Material> material;
  eng::MeshRenderer* renderer = nullptr;
  TransformProvider* provider = nullptr;
};

TEST_F(TransformProviderTest, EachFrameEveryPairPublishesItsWorldToLocalMatrixOnTheSharedMaterial) {
  // With no turn and unit scale the inverse is just the opposite shift: an entity at (1, 2, 3)
  // must publish a translation by (-1, -2, -3).
  eng::Entity* at123 = Placed("At123", {1, 2, 3});
  eng::Entity* turned = Placed("Turned", {0, 0, 5}, Quat::AngleAxis(90, Vec3::Up()), {2, 2, 2});
  provider->pairs = {{"_Offset", at123}, {"_Turned", turned}};
  // A second renderer on the same material. Reading _Turned through it shows that the matrix went
  // to the shared material and not to a copy made for one renderer.
  auto* other = engine->CreateEntity("Other")->AddComponent<eng::MeshRenderer>();
  other->material = material;
  Frames(1);
  EXPECT_TRUE(NearlyEqual(material->GetMatrix("_Offset"), Mat4::Translation({-1, -2, -3})));
  const Mat4* published = other->SharedMaterial()->GetMatrix("_Turned");
  ASSERT_NE(published, nullptr);
  // A round trip instead of a spelled-out matrix: the local point (1, 2, 3) goes to world space
  // through the turned, doubled transform, and the published matrix has to bring it back to (1, 2,
  // 3).
  EXPECT_TRUE(eng::ApproxEqual(published->MultiplyPoint(turned->GetTransform().TransformPoint({1, 2, 3})), Vec3{1, 2, 3}));

  at123->GetTransform().SetLocalPosition({4, 0, 0});  // the next frame publishes the new placement
  Frames(1);
  EXPECT_TRUE(NearlyEqual(material->GetMatrix("_Offset"), Mat4::Translation({-4, 0, 0})));
}

TEST_F(TransformProviderTest, WithoutARendererOrASharedMaterialNothingIsPublished) {
  provider->pairs = {{"_M", Placed("A", {1, 0, 0})}};
  renderer->material = nullptr;
  Frames(1);
  EXPECT_EQ(material->GetMatrix("_M"), nullptr);

  renderer->material = material;
  // Destroying takes effect only at the end of the frame. The material is already back on the
  // renderer, so an enabled provider would still publish _M during that frame and spoil the check.
  provider->SetEnabled(false);  // the renderer is gone before the provider runs again
  engine->Destroy(renderer);
  Frames(1);
  provider->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(material->GetMatrix("_M"), nullptr);
  provider->targetRenderer = nullptr;
  // Validate is called directly, without a frame, and must cope with a null renderer as well.
  provider->Validate();
  EXPECT_EQ(material->GetMatrix("_M"), nullptr);
}

TEST_F(TransformProviderTest, APairWithoutATransformOrWithAZeroScaleIsPassedOverAndTheOthersStillPublish) {
  eng::Entity* gone = Placed("Gone", {});
  // The three unusable pairs come before _Good, so stopping at the first of them instead of
  // skipping it would leave _Good unpublished. _Flat has a y scale of 0, which leaves its matrix
  // without an inverse.
  provider->pairs = {{"_Empty", nullptr}, {"_Gone", gone}, {"_Flat", Placed("Flat", {}, Quat::Identity(), {1, 0, 1})},
                     {"_Good", Placed("Good", {0, 1, 0})}};
  provider->SetEnabled(false);  // the entity is gone before the provider first runs
  engine->Destroy(gone);
  Frames(1);
  provider->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(material->GetMatrix("_Empty"), nullptr);
  EXPECT_EQ(material->GetMatrix("_Gone"), nullptr);
  EXPECT_EQ(material->GetMatrix("_Flat"), nullptr);
  EXPECT_TRUE(NearlyEqual(material->GetMatrix("_Good"), Mat4::Translation({0, -1, 0})));
}

TEST(TransformProviderSceneTest, ASceneFileSetsTheRendererAndThePairs) {
  TempData data;
  // The capture is in place before the engine is made, so that an error logged while loading can
  // be shown as the failure message below.
  eng::LogCapture log;
  data.WriteBuildList({"Look"});
  data.Write("assets/Glass.json", R"({"type": "Material"})");
  data.WriteScene("Look", R"({"entities": [
    {"name": "Mesh", "components": [{"type": "MeshRenderer", "material": "Glass"}]},
    {"name": "Anchor", "position": [0, 0, 7]},
    {"name": "Provider", "components": [{"type": "TransformProvider", "targetRenderer": "/Mesh",
      "pairs": [{"name": "_Anchor", "transform": "/Anchor"}]}]}]})");
  auto engine = MakeEngine(data.Dir());
  engine->LoadSceneAdditive("Look");
  StepFrames(*engine, 2);
  eng::Entity* mesh = FindLoaded(*engine, "/Mesh");
  ASSERT_NE(mesh, nullptr) << (log.Errors().empty() ? "" : log.Errors()[0]);
  // The material is reached through the mesh that the scene names, so this covers both references:
  // the renderer path and the transform path. The anchor at z = 7 gives a translation of -7.
  EXPECT_TRUE(NearlyEqual(mesh->Get<eng::MeshRenderer>()->SharedMaterial()->GetMatrix("_Anchor"), Mat4::Translation({0, 0, -7})));
}

}  // namespace
