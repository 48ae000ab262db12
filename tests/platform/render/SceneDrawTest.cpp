// Drawing the 3D scene into screen triangles: only through a main camera, only live renderers,
// lower drawOrder first and then far to near, faces turned away culled (mirrored objects too),
// clipping that keeps every corner on or near the screen, orthographic views, and colours through
// a shared material asset.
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
constexpr Vec2 kScreen{540, 960};

class SceneDrawTest : public testing_support::EngineTest {
 protected:
  // A main camera at the origin looking along +z.
  eng::Camera& AddCamera(bool orthographic = false) {
    auto* camera = engine->CreateEntity("Camera")->AddComponent<eng::Camera>();
    camera->main = true;
    camera->orthographic = orthographic;
    return *camera;
  }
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
  eng::DrawList Draw() {
    eng::DrawList list;
    eng::BuildFrame(*engine, kScreen, list);
    return list;
  }
};

// Which of red, green and blue a shaded colour is.
char Hue(const eng::Color& c) { return c.r > 0 ? 'r' : c.g > 0 ? 'g' : c.b > 0 ? 'b' : '?'; }
std::string Hues(const eng::DrawList& list) {
  std::string out;
  for (size_t i = 0; i < list.triangles.size(); i += 3)
    if (out.empty() || out.back() != Hue(list.triangles[i].color)) out += Hue(list.triangles[i].color);
  return out;
}
float Area(const eng::DrawList& list) {
  float area = 0;
  for (size_t i = 0; i + 2 < list.triangles.size(); i += 3) {
    const Vec2 a = list.triangles[i].position, b = list.triangles[i + 1].position, c = list.triangles[i + 2].position;
    area += std::fabs(eng::Cross(b - a, c - a)) / 2;
  }
  return area;
}

TEST_F(SceneDrawTest, WithoutAMainCameraOnlyTheClearColourIsDrawn) {
  Start();
  Add("Box", {0, 0, 5}, kRed);
  engine->CreateEntity("Side")->AddComponent<eng::Camera>();  // not marked main
  const eng::DrawList list = Draw();
  EXPECT_TRUE(list.triangles.empty());
  EXPECT_EQ(list.clear, eng::DrawList{}.clear);
}

TEST_F(SceneDrawTest, ABoxAheadShowsOnlyTheFaceTowardsTheCamera) {
  Start();
  eng::Camera& camera = AddCamera();
  camera.background = kBlue;
  Add("Box", {0, 0, 5}, kRed);
  const eng::DrawList list = Draw();
  EXPECT_EQ(list.clear, kBlue);
  ASSERT_EQ(list.triangles.size(), 6u) << "the near face's two triangles";
  for (const eng::DrawVertex& v : list.triangles) {
    // The face's corners are 0.5 to the side at depth 4.5; the view is tan(30°) * 540 / 960 wide
    // at depth 1 on either side of the centre.
    const float halfWidth = std::tan(0.5235988f) * 540 / 960;
    EXPECT_NEAR(std::fabs(v.position.x - 270), 0.5f / (4.5f * halfWidth) * 270, 0.5f);
    EXPECT_GT(v.color.r, 0.3f);
    EXPECT_LT(v.color.r, 1.0f) << "flat shading darkens a face not lit head-on";
  }
}

TEST_F(SceneDrawTest, ObjectsAreDrawnByDrawOrderThenFarToNear) {
  Start();
  AddCamera();
  Add("Near", {0, 0, 4}, kRed);
  Add("Far", {0.5f, 0, 12}, kGreen);
  EXPECT_EQ(Hues(Draw()), "gr");
  eng::MeshRenderer& track = Add("Track", {0, -1, 2}, kBlue, {4, 0.2f, 4});
  EXPECT_EQ(Hues(Draw()), "grb") << "the nearest object comes last";
  track.drawOrder = -1;
  EXPECT_EQ(Hues(Draw()), "bgr") << "a lower drawOrder goes under everything, however near";
}

TEST_F(SceneDrawTest, OnlyLiveRenderersAreDrawn) {
  Start();
  AddCamera();
  eng::MeshRenderer& red = Add("Red", {0, 0, 5}, kRed);
  eng::MeshRenderer& green = Add("Green", {1, 0, 6}, kGreen);
  eng::MeshRenderer& blue = Add("Blue", {-1, 0, 7}, kBlue);
  red.SetEnabled(false);
  green.GetEntity().SetActiveSelf(false);
  EXPECT_EQ(Hues(Draw()), "b");
  engine->Destroy(&blue.GetEntity());
  Frames(1);
  EXPECT_EQ(Hues(Draw()), "");
  red.SetEnabled(true);
  green.GetEntity().SetActiveSelf(true);
  EXPECT_EQ(Hues(Draw()), "gr") << "the farther green first";
}

TEST_F(SceneDrawTest, AMirroredObjectStillShowsItsOutside) {
  Start();
  AddCamera();
  eng::MeshRenderer& box = Add("Box", {0, 0, 5}, kRed);
  const float plain = Area(Draw());
  box.GetTransform().SetLocalScale({-1, 1, 1});
  EXPECT_NEAR(Area(Draw()), plain, 1.0f) << "the near face, not the smaller far one";
}

TEST_F(SceneDrawTest, ClippingKeepsCornersNearTheScreenAndDropsWhatIsBehind) {
  Start();
  AddCamera();
  Add("Behind", {0, 0, -5}, kGreen);
  EXPECT_TRUE(Draw().triangles.empty());
  Add("Track", {0, -1, 50}, kRed, {10, 0.2f, 200});  // runs from behind the camera far ahead
  const eng::DrawList list = Draw();
  ASSERT_FALSE(list.triangles.empty());
  for (const eng::DrawVertex& v : list.triangles) {
    EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
    EXPECT_GE(v.position.x, -200);
    EXPECT_LE(v.position.x, 740);
    EXPECT_GE(v.position.y, -200);
    EXPECT_LE(v.position.y, 1160);
  }
}

TEST_F(SceneDrawTest, AnOrthographicViewDoesNotShrinkWithDistance) {
  Start();
  AddCamera(true).orthographicSize = 5;
  eng::MeshRenderer& box = Add("Box", {0, 0, 5}, kRed);
  const float near = Area(Draw());
  EXPECT_NEAR(near, 1 * std::pow(960 / 10.0f, 2), 1.0f) << "one unit is 96 pixels";
  box.GetTransform().SetPosition({0, 0, 50});
  EXPECT_NEAR(Area(Draw()), near, 1.0f);
}

TEST_F(SceneDrawTest, RenderersNamingOneMaterialShareItAndAreTintedByIt) {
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
  a->SharedMaterial()->SetMatrix("_World", eng::Mat4::Translation({1, 2, 3}));
  ASSERT_NE(b->SharedMaterial()->GetMatrix("_World"), nullptr);
  EXPECT_EQ(b->DrawColor(), (eng::Color{0, 1, 0, 0.5f}));
  EXPECT_EQ(Hues(Draw()), "rg");
}

TEST_F(SceneDrawTest, ABadMeshOrMaterialNameIsAnErrorNamingTheField) {
  data.Write("assets/Leaf.json", R"({"type": "Material", "color": "#00ff00"})");
  data.WriteScene("Shape", R"({"entities": [{"name": "A", "components": [{"type": "MeshRenderer", "mesh": "Cone"}]}]})");
  data.WriteScene("Paint", R"({"entities": [{"name": "A", "components": [{"type": "MeshRenderer", "material": "Bark"}]}]})");
  data.WriteBuildList({"Shape", "Paint"});
  Start();
  for (const char* scene : {"Shape", "Paint"}) {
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
