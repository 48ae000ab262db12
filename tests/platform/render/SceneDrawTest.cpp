// Turning the 3D scene into mesh instances: only through a main camera, only live renderers, one
// batch per mesh and drawOrder whatever the crowd's size, see-through renderers after the opaque
// ones far to near, mirrored objects apart, blob and shadowless casters apart from the shadow
// map's, a projection that agrees with the camera's own conversions, and colours through a shared
// material asset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineFixture.h"

namespace {

using eng::Vec2;
using eng::Vec3;

const eng::Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};
// The same size goes to BuildFrame and to WorldToScreen, so both work with the same aspect ratio.
constexpr Vec2 kScreen{540, 960};

// These tests stop at the draw list: they build it from the scene and inspect it without drawing.
// Each test calls Start() itself, because some have to write scene and material files first.
class SceneDrawTest : public testing_support::EngineTest {
 protected:
  // A main camera at the origin looking along +z.
  eng::Camera& AddCamera(bool orthographic = false) {
    auto* camera = engine->CreateEntity("Camera")->AddComponent<eng::Camera>();
    camera->main = true;
    camera->orthographic = orthographic;
    return *camera;
  }
  // Adds an unparented object, by default an opaque unit box if the colour is opaque. The returned
  // renderer lets a test set drawOrder or shadow before the list is built.
  eng::MeshRenderer& Add(const std::string& name, Vec3 position, eng::Color color, Vec3 scale = {1, 1, 1},
                         eng::Primitive mesh = eng::Primitive::Box) {
    eng::Entity* e = engine->CreateEntity(name);
    e->GetTransform().SetPosition(position);
    e->GetTransform().SetLocalScale(scale);
    auto* r = e->AddComponent<eng::MeshRenderer>();
    r->color = color;
    r->mesh = mesh;
    return *r;
  }
  // Starts from an empty list each time. A test of what survives from one frame to the next has to
  // keep its own list and call BuildFrame on it.
  eng::DrawList Draw() {
    eng::DrawList list;
    eng::BuildFrame(*engine, kScreen, list);
    return list;
  }
};

// The non-empty batches as "drawOrder:mesh[m]xcount" words.
std::string Batches(const eng::DrawList& list) {
  // In "0:0mx1" the drawOrder is 0, the mesh is 0, the batch is mirrored and holds one instance.
  // The x is a separator, so "0x1" is not a hexadecimal number.
  std::string out;
  for (const eng::MeshBatch& b : list.opaque) {
    if (b.instances.empty()) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(b.drawOrder) + ":" + std::to_string(static_cast<int>(b.mesh)) + (b.mirrored ? "m" : "") + "x" +
           std::to_string(b.instances.size());
  }
  return out;
}

// Where the model matrix puts the mesh's own origin, that is, the object's world position.
Vec3 Origin(const eng::MeshInstance& i) { return i.model.MultiplyPoint({0, 0, 0}); }

TEST_F(SceneDrawTest, WithoutAMainCameraNothingIsDrawn) {
  Start();
  Add("Box", {0, 0, 5}, kRed);
  engine->CreateEntity("Side")->AddComponent<eng::Camera>();  // not marked main
  const eng::DrawList list = Draw();
  EXPECT_FALSE(list.view.visible);
  EXPECT_EQ(list.InstanceCount(), 0u);
  // With no main camera the clear colour stays at the default of a new list.
  EXPECT_EQ(list.clear, eng::DrawList{}.clear);
}

TEST_F(SceneDrawTest, ACrowdOfOneMeshIsOneBatchWhateverItsSize) {
  Start();
  eng::Camera& camera = AddCamera();
  camera.background = kBlue;
  // The last soldier stands at x = 29.9 and only 5 ahead, far outside the view, yet all 300 are
  // expected in the batch: building the list does not drop what is out of sight.
  for (int i = 0; i < 300; ++i) Add("Soldier" + std::to_string(i), {i * 0.1f, 0, 5}, kGreen, {0.4f, 0.4f, 0.4f}, eng::Primitive::Capsule);
  Add("Gate", {0, 0, 9}, kRed);
  Add("Track", {0, -1, 50}, kRed, {10, 0.2f, 200}).drawOrder = -1;
  const eng::DrawList list = Draw();
  EXPECT_EQ(list.clear, kBlue);
  EXPECT_TRUE(list.view.visible);
  EXPECT_EQ(Batches(list), "-1:0x1 0:0x1 0:2x300") << "by drawOrder, then mesh (Box 0, Capsule 2)";
  // The capsules sort last, behind the two box batches. Instances keep the order in which they
  // were added, so number 7 is the soldier at x = 7 * 0.1 = 0.7.
  const eng::MeshBatch& crowd = list.opaque.back();
  EXPECT_EQ(Origin(crowd.instances[7]), (Vec3{0.7f, 0, 5}));
  EXPECT_NEAR(crowd.instances[7].model.MultiplyVector({1, 0, 0}).x, 0.4f, 1e-6f) << "the model matrix scales";
  EXPECT_EQ(crowd.instances[7].color, kGreen);
}

TEST_F(SceneDrawTest, OnlyLiveRenderersAreDrawnAndASteadyFrameKeepsItsBatches) {
  Start();
  AddCamera();
  eng::MeshRenderer& red = Add("Red", {0, 0, 5}, kRed);
  eng::MeshRenderer& green = Add("Green", {1, 0, 6}, kGreen);
  eng::MeshRenderer& blue = Add("Blue", {-1, 0, 7}, kBlue);
  // Two ways of not being live: the red renderer is switched off itself, while the green one's
  // whole entity is inactive.
  red.SetEnabled(false);
  green.GetEntity().SetActiveSelf(false);
  eng::DrawList list;
  eng::BuildFrame(*engine, kScreen, list);
  ASSERT_EQ(list.InstanceCount(), 1u);
  EXPECT_EQ(list.opaque[0].instances[0].color, kBlue);
  // The third way is destruction. One frame runs before the list is built again, and then the two
  // revived boxes must share a single batch.
  engine->Destroy(&blue.GetEntity());
  Frames(1);
  red.SetEnabled(true);
  green.GetEntity().SetActiveSelf(true);
  eng::BuildFrame(*engine, kScreen, list);
  EXPECT_EQ(Batches(list), "0:0x2");
  // The same address after another build shows that the instance array was refilled in place and
  // not allocated anew.
  const eng::MeshInstance* storage = list.opaque[0].instances.data();
  eng::BuildFrame(*engine, kScreen, list);
  EXPECT_EQ(list.opaque[0].instances.data(), storage) << "the batch's storage is reused";
}

TEST_F(SceneDrawTest, SeeThroughRenderersComeAfterTheOpaqueOnesFarToNear) {
  Start();
  AddCamera();
  Add("Solid", {0, 0, 20}, kRed);
  // The nearer glass is added first, so the expected order can come from sorting by distance but
  // not from the order of creation.
  Add("NearGlass", {0, 0, 4}, {0, 1, 0, 0.5f});
  Add("FarGlass", {0, 0, 12}, {0, 0, 1, 0.5f});
  Add("Invisible", {0, 0, 8}, {1, 1, 1, 0});
  const eng::DrawList list = Draw();
  EXPECT_EQ(Batches(list), "0:0x1");
  ASSERT_EQ(list.translucent.size(), 2u) << "a fully clear renderer is left out";
  // The two are told apart by colour: the far one is blue, the near one green.
  EXPECT_EQ(list.translucent[0].instance.color.b, 1) << "the farther first";
  EXPECT_EQ(list.translucent[1].instance.color.g, 1);
}

TEST_F(SceneDrawTest, MirroredObjectsAreBatchedApartSoTheirOutsideStillShows) {
  Start();
  AddCamera();
  Add("Box", {0, 0, 5}, kRed);
  // A negative scale on one axis reverses the winding of the triangles, so the mirrored box cannot
  // share a draw with the other one if back faces are to be left out.
  Add("Mirror", {2, 0, 5}, kRed, {-1, 1, 1});
  EXPECT_EQ(Batches(Draw()), "0:0x1 0:0mx1");
}

// Casters of blob shadows and renderers that cast none are batched apart from the shadow map's
// casters of the same mesh; each blob caster adds one disc at its feet, as wide as its scale across
// and as opaque as its colour.
TEST_F(SceneDrawTest, BlobAndShadowlessCastersAreBatchedApartAndEachBlobLiesAtItsCastersFeet) {
  Start();
  AddCamera();
  Add("Boss", {0, 0, 9}, kRed, {3, 3, 3}, eng::Primitive::Figure);
  Add("Soldier", {1, 0.2f, 6}, kBlue, {0.8f, 0.8f, 0.5f}, eng::Primitive::Figure).shadow = eng::ShadowCast::Blob;
  // An alpha of 0.4 puts this figure among the see-through instances, so it is missing from the
  // batches below but still has its blob.
  Add("Fading", {-1, 0.2f, 6}, {0, 0, 1, 0.4f}, {0.5f, 0.5f, 0.5f}, eng::Primitive::Figure).shadow = eng::ShadowCast::Blob;
  Add("Helmet", {1, 1, 6}, kGreen, {1, 1, 1}, eng::Primitive::Sphere).shadow = eng::ShadowCast::None;
  const eng::DrawList list = Draw();
  // One word per non-empty opaque batch: the mesh number, then + if it goes into the shadow map or
  // - if not.
  std::string casts;
  for (const eng::MeshBatch& b : list.opaque)
    if (!b.instances.empty()) casts += std::to_string(static_cast<int>(b.mesh)) + (b.castsShadow ? "+" : "-") + " ";
  EXPECT_EQ(casts, "1- 7+ 7- ") << "a sphere that casts none, the boss into the map, the soldier by a blob";
  ASSERT_EQ(list.blobShadows.size(), 2u);
  // The soldier stands at x = 1 and the fading figure at x = -1, so the sign tells their blobs
  // apart whatever their order in the list.
  const eng::BlobShadow& soldier = list.blobShadows[0].centre.x > 0 ? list.blobShadows[0] : list.blobShadows[1];
  const eng::BlobShadow& fading = &soldier == &list.blobShadows[0] ? list.blobShadows[1] : list.blobShadows[0];
  EXPECT_NEAR((soldier.centre - Vec3{1, 0.2f, 6}).Length(), 0, 1e-5f);
  // The disc's radius is 0.34 for a scale of 1, here 0.272. It follows the scale across, 0.8, and
  // not the 0.5 in depth.
  EXPECT_NEAR(soldier.radius, 0.34f * 0.8f, 1e-5f);
  EXPECT_FLOAT_EQ(soldier.opacity, 1);
  EXPECT_FLOAT_EQ(fading.opacity, 0.4f) << "a caster fading out takes its shadow with it";
}

TEST_F(SceneDrawTest, TheProjectionPutsPointsWhereTheCameraDoes) {
  Start();
  for (bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    eng::Camera& camera = AddCamera(orthographic);
    camera.GetTransform().SetPosition({1, 3, -4});
    camera.GetTransform().SetRotation(eng::Quat::FromEuler({20, 10, 0}));
    camera.nearClip = 0.5f;
    camera.farClip = 300;
    const eng::DrawList list = Draw();
    for (Vec3 p : {Vec3{0, 0, 10}, Vec3{3, -1, 25}, Vec3{-2, 2, 6}}) {
      const auto screen = camera.WorldToScreen(p, kScreen);
      ASSERT_TRUE(screen.has_value());
      const Vec3 clip = list.view.worldToClip.MultiplyPoint(p);
      // Clip coordinates run from -1 to 1, so x = 0 lands at pixel 270 of 540. Clip y grows
      // upwards and screen y downwards, hence 1 - clip.y: the top edge, 1, becomes row 0.
      EXPECT_NEAR((clip.x + 1) / 2 * kScreen.x, screen->x, 0.05f) << p;
      EXPECT_NEAR((1 - clip.y) / 2 * kScreen.y, screen->y, 0.05f) << p;
    }
    // Depth follows the OpenGL range, -1 at nearClip and 1 at farClip, with view z growing away
    // from the camera.
    EXPECT_NEAR(list.view.viewToClip.MultiplyPoint({0, 0, 0.5f}).z, -1, 1e-5f) << "the near plane";
    EXPECT_NEAR(list.view.viewToClip.MultiplyPoint({0, 0, 300}).z, 1, 1e-4f) << "the far plane";
    // The next round adds a camera of its own, and two main cameras at once would leave it open
    // which one the list is built from.
    engine->Destroy(&camera.GetEntity());
    Frames(1);
  }
}

TEST_F(SceneDrawTest, RenderersNamingOneMaterialShareItAndAreTintedByIt) {
  // The material, the scene and the build list are written before Start(), and index 0 below means
  // the first scene in that list.
  data.Write("assets/Leaf.json", R"({"type": "Material", "color": "#00ff00"})");
  data.WriteScene("Level", R"({"entities": [
    {"name": "Camera", "components": [{"type": "Camera", "main": true}]},
    {"name": "A", "position": [0, 0, 5], "components": [{"type": "MeshRenderer", "material": "Leaf"}]},
    {"name": "B", "position": [0, 0, 9], "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": "Leaf",
                                                          "color": [1, 1, 1, 0.5]}]},
    {"name": "C", "position": [0, 0, 20], "components": [{"type": "MeshRenderer", "color": "#ff0000"}]}]})");
  data.WriteBuildList({"Level"});
  Start();
  engine->LoadSceneInPlace(0);
  Frames(1);
  ASSERT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
  auto* a = Find("/A")->Get<eng::MeshRenderer>();
  auto* b = Find("/B")->Get<eng::MeshRenderer>();
  ASSERT_NE(a->SharedMaterial(), nullptr);
  EXPECT_EQ(a->SharedMaterial(), b->SharedMaterial());
  EXPECT_EQ(Find("/C")->Get<eng::MeshRenderer>()->SharedMaterial(), nullptr);
  // A value set through A must be found through B, which shows that both hold the same material
  // and not equal copies.
  a->SharedMaterial()->SetMatrix("_World", eng::Mat4::Translation({1, 2, 3}));
  ASSERT_NE(b->SharedMaterial()->GetMatrix("_World"), nullptr);
  // The renderer's own colour times the material's: (1, 1, 1, 0.5) * (0, 1, 0, 1) = (0, 1, 0,
  // 0.5). The resulting alpha is what moves B to the see-through instances.
  EXPECT_EQ(b->DrawColor(), (eng::Color{0, 1, 0, 0.5f}));
  const eng::DrawList list = Draw();
  ASSERT_EQ(list.translucent.size(), 1u);
  EXPECT_EQ(list.translucent[0].instance.color, (eng::Color{0, 1, 0, 0.5f}));
  // The count covers both kinds: A and C are opaque, B is see-through.
  EXPECT_EQ(list.InstanceCount(), 3u);
}

TEST_F(SceneDrawTest, ABadMeshOrMaterialNameIsAnErrorNamingTheField) {
  data.Write("assets/Leaf.json", R"({"type": "Material", "color": "#00ff00"})");
  // "Cone" is not a mesh name the loader knows, and "Bark" in the next scene names a material for
  // which no asset was written.
  data.WriteScene("Shape", R"({"entities": [{"name": "A", "components": [{"type": "MeshRenderer", "mesh": "Cone"}]}]})");
  data.WriteScene("Paint", R"({"entities": [{"name": "A", "components": [{"type": "MeshRenderer", "material": "Bark"}]}]})");
  data.WriteBuildList({"Shape", "Paint"});
  Start();
  for (const char* scene : {"Shape", "Paint"}) {
    // The scenes load one after the other, with a frame for each, so the first logged error
    // belongs to the mesh and the second to the material.
    const eng::AsyncOp op = engine->LoadSceneAdditive(scene);
    Frames(1);
    EXPECT_TRUE(op.Failed()) << scene;
  }
  const auto errors = log.Errors();
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("mesh"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("material"), std::string::npos) << errors[1];
  EXPECT_NE(errors[1].find("Bark"), std::string::npos) << errors[1];
}

}  // namespace
