// Drawing the labels that sit on scene entities outside any canvas: centred on their entity's
// screen point, sized by depth (perspective) or not (orthographic), far to near, and left out when
// they cannot be seen; labels on canvases stay canvas items.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace {

using eng::Vec2;
using eng::Vec3;

constexpr Vec2 kScreen{540, 960};
// A 60 degree vertical field of view on a 540 x 960 screen: half the view's height at depth 1 is
// tan(30 degrees), so one world unit at depth 1 is 960 / (2 tan 30) pixels tall.
const float kTanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
const float kPixelsPerUnit = kScreen.y / (2 * kTanHalf);

class WorldLabelDrawTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Start();
    camera = engine->CreateEntity("Camera")->AddComponent<eng::Camera>();  // at the origin, looking along +z
    camera->main = true;
  }
  eng::Label& AddLabel(const std::string& text, Vec3 position, float fontSize = 50, eng::Entity* parent = nullptr) {
    eng::Entity* e = engine->CreateEntity(text);
    if (parent) e->SetParent(parent, false);
    e->GetTransform().SetPosition(position);
    auto* label = e->AddComponent<eng::Label>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = {1, 1, 1, 1};
    return *label;
  }
  eng::DrawList Draw() {
    eng::DrawList list;
    eng::BuildFrame(*engine, kScreen, list);
    return list;
  }
  static Vec2 Center(const eng::CanvasItem& item) { return item.min + item.size * 0.5f; }

  eng::Camera* camera = nullptr;
};

TEST_F(WorldLabelDrawTest, ALabelIsCentredOnItsScreenPointWithASizeThatShrinksWithDepth) {
  struct Case {
    Vec3 position;
    float fontSize;
    Vec2 center;
    float pixels;
  };
  const float halfWidth = kTanHalf * kScreen.x / kScreen.y;
  const Case cases[] = {
      {{0, 0, 10}, 50, {270, 480}, kPixelsPerUnit / 10},  // one world unit tall at depth 10
      {{0, 0, 20}, 50, {270, 480}, kPixelsPerUnit / 20},  // twice as far: half the size
      {{1, 2, 5}, 30, {270 * (1 + 1 / (5 * halfWidth)), 480 * (1 - 2 / (5 * kTanHalf))}, 0.6f * kPixelsPerUnit / 5},
  };
  for (const Case& c : cases) {
    eng::Label& label = AddLabel("+10", c.position, c.fontSize);
    const eng::DrawList list = Draw();
    ASSERT_EQ(list.worldLabels.size(), 1u) << c.position;
    const eng::CanvasItem& item = list.worldLabels[0];
    EXPECT_EQ(item.kind, eng::CanvasItem::Kind::Text);
    EXPECT_EQ(item.text, "+10");
    EXPECT_EQ(item.align, 0);
    EXPECT_TRUE(eng::ApproxEqual(Center(item), c.center, 0.01f)) << c.position << " drawn at " << Center(item);
    EXPECT_NEAR(item.fontPixels, c.pixels, 0.01f) << c.position;
    EXPECT_GE(item.outlinePixels, 1) << "an outline keeps it readable over a pale ground";
    EXPECT_TRUE(list.canvas.empty());
    label.GetEntity().SetActiveSelf(false);
  }
}

TEST_F(WorldLabelDrawTest, AnOrthographicCameraDrawsLabelsAtOneSizeAtEveryDepth) {
  camera->orthographic = true;
  camera->orthographicSize = 5;  // ten world units fill the screen's height
  AddLabel("near", {0, 0, 2});
  AddLabel("far", {0, 0, 40});
  const eng::DrawList list = Draw();
  ASSERT_EQ(list.worldLabels.size(), 2u);
  for (const eng::CanvasItem& item : list.worldLabels) EXPECT_NEAR(item.fontPixels, 96, 0.01f) << item.text;
}

TEST_F(WorldLabelDrawTest, NearerLabelsAreDrawnOverFartherOnes) {
  AddLabel("middle", {0, 0, 10});
  AddLabel("near", {0.5f, 0, 4});
  AddLabel("far", {-0.5f, 0, 30});
  const eng::DrawList list = Draw();
  ASSERT_EQ(list.worldLabels.size(), 3u);
  EXPECT_EQ(list.worldLabels[0].text, "far");
  EXPECT_EQ(list.worldLabels[1].text, "middle");
  EXPECT_EQ(list.worldLabels[2].text, "near");
  EXPECT_LT(list.worldLabels[2].depth, list.worldLabels[1].depth) << "tested against the scene at its own depth";
  EXPECT_LT(list.worldLabels[1].depth, list.worldLabels[0].depth);
  EXPECT_GT(list.worldLabels[2].depth, -1);
}

TEST_F(WorldLabelDrawTest, LabelsThatCannotBeSeenAreLeftOut) {
  camera->farClip = 100;
  const Vec3 cases[] = {
      {0, 0, -5},     // behind the camera
      {0, 0, 0},      // in the camera's plane
      {0, 0, 0.1f},   // nearer than the near plane
      {0, 0, 150},    // beyond the far plane
      {0, 0, 60},     // past the next rows of the track (42 units)
      {30, 0, 10},    // off the right of the screen
      {0, -30, 10},   // below the screen
  };
  for (const Vec3& position : cases) {
    eng::Label& label = AddLabel("x", position);
    EXPECT_TRUE(Draw().worldLabels.empty()) << position;
    label.GetEntity().SetActiveSelf(false);
  }
  eng::Label& empty = AddLabel("", {0, 0, 10});
  EXPECT_TRUE(Draw().worldLabels.empty()) << "a label without text";
  empty.GetEntity().SetActiveSelf(false);
  eng::Label& disabled = AddLabel("off", {0, 0, 10});
  disabled.SetEnabled(false);
  EXPECT_TRUE(Draw().worldLabels.empty()) << "a disabled label";
}

TEST_F(WorldLabelDrawTest, LabelsFadeInOverTheLastTenUnitsOfTheirReach) {
  AddLabel("near", {0, 0, 20});
  AddLabel("edge", {0, 0, 37});
  const eng::DrawList list = Draw();
  ASSERT_EQ(list.worldLabels.size(), 2u);
  EXPECT_NEAR(list.worldLabels[0].color.a, 0.5f, 0.01f) << list.worldLabels[0].text;
  EXPECT_EQ(list.worldLabels[1].color.a, 1);
}

TEST_F(WorldLabelDrawTest, WithoutAMainCameraNoWorldLabelIsDrawn) {
  AddLabel("+5", {0, 0, 10});
  camera->main = false;
  EXPECT_TRUE(Draw().worldLabels.empty());
}

TEST_F(WorldLabelDrawTest, ALabelOnACanvasStaysACanvasItem) {
  engine->SetScreenSize(kScreen);
  eng::Entity* canvasEntity = engine->CreateEntity("Canvas");
  canvasEntity->AddComponent<eng::Canvas>();
  canvasEntity->AddComponent<eng::RectArea>()->stretch = true;
  eng::Entity* text = engine->CreateEntity("Title");
  text->SetParent(canvasEntity, false);
  text->AddComponent<eng::RectArea>()->size = {400, 100};
  auto* label = text->AddComponent<eng::Label>();
  label->text = "开始";
  label->fontSize = 40;
  AddLabel("under the canvas, without a rectangle", {0, 0, 10}, 50, canvasEntity);
  AddLabel("+5", {0, 3, 10});  // above the title, so the title does not hide it

  const eng::DrawList list = Draw();
  ASSERT_EQ(list.worldLabels.size(), 1u);
  EXPECT_EQ(list.worldLabels[0].text, "+5");
  eng::DrawList canvasOnly;
  eng::BuildCanvasDraw(*engine, kScreen, canvasOnly);
  ASSERT_EQ(list.canvas.size(), canvasOnly.canvas.size());
  ASSERT_EQ(list.canvas.size(), 1u);
  EXPECT_EQ(list.canvas[0].text, "开始");
  EXPECT_TRUE(eng::ApproxEqual(list.canvas[0].min, canvasOnly.canvas[0].min));
  EXPECT_FLOAT_EQ(list.canvas[0].fontPixels, canvasOnly.canvas[0].fontPixels);
  EXPECT_EQ(list.canvas[0].outlinePixels, 0) << "canvas labels have no outline";
}

}  // namespace

namespace {

// The interface covers the labels of the scene as it covers the scene: a label whose text lies,
// even in part, behind a panel, a picture or a text of a canvas at least 30% opaque is left out;
// one beside it, or behind a faint panel, is drawn.
TEST_F(WorldLabelDrawTest, ALabelBehindAPanelOfTheInterfaceIsNotDrawn) {
  engine->SetScreenSize(kScreen);
  eng::Entity* canvasEntity = engine->CreateEntity("Canvas");
  canvasEntity->AddComponent<eng::Canvas>();  // 1080 x 1920: two canvas units a pixel
  canvasEntity->AddComponent<eng::RectArea>()->stretch = true;
  eng::Entity* bar = engine->CreateEntity("Bar");
  bar->SetParent(canvasEntity, false);
  bar->GetTransform().SetLocalPosition({0, 500, 0});  // a band 100 pixels tall, 250 above the centre
  bar->AddComponent<eng::RectArea>()->size = {1080, 200};
  auto* panel = bar->AddComponent<eng::Image>();
  eng::Entity* title = engine->CreateEntity("Title");
  title->SetParent(canvasEntity, false);
  title->GetTransform().SetLocalPosition({0, -500, 0});
  title->AddComponent<eng::RectArea>()->size = {1000, 200};
  auto* name = title->AddComponent<eng::Label>();
  name->text = "小兵";  // two wide glyphs of 100 pixels, centred: 200 pixels across
  name->fontSize = 200;
  // One world unit at depth 10 is about 83 pixels; 3 units up is about 250 pixels above the centre.
  AddLabel("behind the bar", {0, 3, 10});
  AddLabel("+7", {0, 3.7f, 10});   // its lower edge under the bar's upper edge
  AddLabel("+9", {0, 0, 10});      // between the bar and the title
  AddLabel("-2", {0, -3, 10});     // behind the title's glyphs
  AddLabel("-4", {2.5f, -3, 10});  // beside them, inside the title's wide box
  auto drawn = [&] {
    std::string out;
    for (const eng::CanvasItem& item : Draw().worldLabels) out += item.text + " ";
    return out;
  };
  struct Case {
    float panelAlpha;
    const char* expected;  // far to near, all at one depth: in the order they were made
  };
  for (const Case& c : {Case{1, "+9 -4 "}, Case{0.4f, "+9 -4 "}, Case{0.2f, "behind the bar +7 +9 -4 "}}) {
    SCOPED_TRACE(c.panelAlpha);
    panel->color = {0, 0, 0, c.panelAlpha};
    EXPECT_EQ(drawn(), c.expected);
  }
  name->color.a = 0.2f;
  EXPECT_EQ(drawn(), "behind the bar +7 +9 -2 -4 ");
  // An icon smaller than the label passing over it leaves it drawn.
  eng::Entity* icon = engine->CreateEntity("Icon");
  icon->SetParent(canvasEntity, false);
  icon->AddComponent<eng::RectArea>()->size = {60, 60};  // 30 pixels square at the centre, over +9
  icon->AddComponent<eng::Image>();
  EXPECT_EQ(drawn(), "behind the bar +7 +9 -2 -4 ");
  icon->Get<eng::RectArea>()->size = {400, 200};
  EXPECT_EQ(drawn(), "behind the bar +7 -2 -4 ");
}

}  // namespace
