// The OpenGL ES renderer offscreen (EGL, no display): the sky and canvas items over it, nearer
// things covering farther ones whatever their order, shadows on the ground, world labels tested
// against the scene's depth, smoothed edges, tinted and filled pictures, pictures that cannot be
// read (reported once, drawn as a plain rectangle), outlined text in the CJK font, bold text in the
// bold face, each pass leaving out what it cannot show, and PNG files written whole or not at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PictureFile.h"
#include "platform/render/Renderer.h"
#include "platform/services/Log.h"
#include "support/EngineFixture.h"

namespace {

using eng::CanvasItem;
using eng::Vec2;
using eng::Vec3;

// The size of the offscreen picture. kScreen has to be the same size, because the tests project
// world points with kScreen and then use the results as indices into the picture read back.
constexpr int kW = 120, kH = 160;
constexpr Vec2 kScreen{kW, kH};

// Holds an engine and an offscreen renderer together. A test fills the scene, a draw list or both,
// RenderScene() or Render() draws them, and the assertions then look at single pixels of the copy
// that Read() left in `pixels`.
class RendererTest : public testing_support::EngineTest {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests use `renderer` without
  // checking it for null. The engine starts once the renderer exists.
  void SetUp() override {
    std::string error;
    renderer = eng::Renderer::Offscreen(kW, kH, eng::RenderAssets::ForData(testing_support::GameDataDir()), error);
    ASSERT_NE(renderer, nullptr) << error;
    Start();
  }
  // Reads the picture back straight after drawing, so `pixels` belongs to this list. A bare
  // renderer->Draw() leaves `pixels` as it was.
  void Render(eng::DrawList& list) { renderer->Draw(list); Read(); }
  // Builds a fresh list from the scene's main camera and renderers. Tests that add canvas items,
  // labels or particles to the scene call BuildFrame themselves and pass the finished list to
  // Render().
  void RenderScene() {
    eng::DrawList list;
    eng::BuildFrame(*engine, kScreen, list);
    Render(list);
  }
  // The size is checked because Pixel() computes its index with kW. A failed ASSERT leaves this
  // helper but not the test that called it.
  void Read() {
    int w = 0, h = 0;
    pixels = renderer->ReadPixels(w, h);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
  }
  // Rows run from the top down, so (3, 2) is element 2 * 120 + 3 = 243. An index past the end
  // makes at() throw, but an x of 120 quietly reads the first pixel of the next row.
  uint32_t Pixel(int x, int y) const { return pixels.at(static_cast<size_t>(y * kW + x)); }
  // Pixels are packed as 0xAARRGGBB, so opaque blue is 0xff0000ff. R, G and B each return one
  // channel from 0 to 255.
  static int R(uint32_t p) { return static_cast<int>((p >> 16) & 0xff); }
  static int G(uint32_t p) { return static_cast<int>((p >> 8) & 0xff); }
  static int B(uint32_t p) { return static_cast<int>(p & 0xff); }
  // Sets just the fields that rectangles, pictures and texts share. The rest keep CanvasItem's
  // defaults until the test sets them, such as fontPixels or uvMax.
  static CanvasItem Item(CanvasItem::Kind kind, Vec2 min, Vec2 size, eng::Color color, std::string sprite = "") {
    CanvasItem item;
    item.kind = kind;
    item.min = min;
    item.size = size;
    item.color = color;
    item.sprite = std::move(sprite);
    return item;
  }
  // The camera is marked main because BuildFrame draws the scene through a main camera alone. The
  // angles are in degrees, and a positive x tips the view downwards: {90, 0, 0} looks straight
  // down.
  eng::Camera& AddCamera(Vec3 position, Vec3 euler) {
    eng::Entity* e = engine->CreateEntity("Camera");
    e->GetTransform().SetPosition(position);
    e->GetTransform().SetRotation(eng::Quat::FromEuler(euler));
    auto* camera = e->AddComponent<eng::Camera>();
    camera->main = true;
    camera->background = {0.6f, 0.8f, 1, 1};
    return *camera;
  }
  // Returns the new renderer so that a test can still change its drawOrder, shadow or rotation;
  // such changes must come before the frame is built.
  eng::MeshRenderer& AddMesh(Vec3 position, Vec3 scale, eng::Color color, eng::Primitive mesh = eng::Primitive::Box) {
    eng::Entity* e = engine->CreateEntity("Mesh");
    e->GetTransform().SetPosition(position);
    e->GetTransform().SetLocalScale(scale);
    auto* r = e->AddComponent<eng::MeshRenderer>();
    r->mesh = mesh;
    r->color = color;
    return *r;
  }
  // Gives the pixel position of a world point, with y growing downwards. If the point has no
  // screen position the test is marked failed but goes on, with (0, 0) in its place.
  Vec2 ScreenOf(const eng::Camera& camera, Vec3 world) const {
    const auto p = camera.WorldToScreen(world, kScreen);
    EXPECT_TRUE(p.has_value());
    return p ? Vec2{p->x, p->y} : Vec2{};
  }
  // Cuts off the fraction, so (64.9, 80.2) reads the pixel that contains the point, (64, 80).
  uint32_t PixelAt(Vec2 p) const { return Pixel(static_cast<int>(p.x), static_cast<int>(p.y)); }

  std::unique_ptr<eng::Renderer> renderer;
  // The last picture read back, replaced as a whole by each Read().
  std::vector<uint32_t> pixels;
  testing_support::TempData folder;
};

TEST_F(RendererTest, CanvasItemsAreDrawnInOrderOverTheClearColour) {
  eng::DrawList list;
  // A blue clear colour shows through wherever no item lies, and gives the half-clear rectangle
  // something to blend with.
  list.clear = {0, 0, 1, 1};
  list.canvas.push_back(Item(CanvasItem::Kind::Rect, {0, 0}, {40, 40}, {0, 1, 0, 1}));
  list.canvas.push_back(Item(CanvasItem::Kind::Rect, {10, 10}, {10, 10}, {1, 0, 0, 1}));
  list.canvas.push_back(Item(CanvasItem::Kind::Rect, {60, 60}, {20, 10}, {1, 0, 0, 0.5f}));
  Render(list);
  // (100, 150) lies outside all three rectangles, so the clear colour must arrive there unchanged.
  EXPECT_EQ(Pixel(100, 150), 0xff0000ffu);
  EXPECT_EQ(Pixel(3, 3), 0xff00ff00u);
  EXPECT_EQ(Pixel(15, 15), 0xffff0000u) << "the later rectangle is on top";
  // (70, 65) is inside the half-clear rectangle. Red gives 255 * 0.5 and the blue beneath keeps
  // 255 * 0.5, both 127.5, so the checks allow for rounding either way.
  const uint32_t half = Pixel(70, 65);
  EXPECT_NEAR(R(half), 128, 2) << std::hex << half;
  EXPECT_NEAR(B(half), 127, 2) << "half red over blue";
}

TEST_F(RendererTest, NearerThingsCoverFartherOnesWhateverTheirDrawOrder) {
  eng::Camera& camera = AddCamera({0, 0, 0}, {0, 0, 0});
  AddMesh({0, 0, 5}, {1, 1, 1}, {1, 0, 0, 1});
  AddMesh({0, 0, 9}, {4, 4, 1}, {0, 1, 0, 1}).drawOrder = 2;  // drawn later, but behind
  RenderScene();
  // The near box is 1 deep around z = 5, so its front face is at z = 4.5. The far box lies
  // straight behind this point.
  const uint32_t centre = PixelAt(ScreenOf(camera, {0, 0, 4.5f}));
  EXPECT_GT(R(centre), 100) << std::hex << centre;
  EXPECT_LT(G(centre), 40) << "the far box does not show through the near one";
  // This point is on the far box's front face, beside the near box: seen from the camera it is 1.5
  // / 8.5 = 0.18 off the axis, while the near box reaches 0.5 / 4.5 = 0.11.
  const uint32_t side = PixelAt(ScreenOf(camera, {1.5f, 0, 8.5f}));
  EXPECT_GT(G(side), 100) << std::hex << side;
}

TEST_F(RendererTest, AnObjectCastsAShadowOnTheGroundAwayFromTheLight) {
  eng::Camera& camera = AddCamera({0, 8, -6}, {45, 0, 0});
  AddMesh({0, 0, 6}, {40, 1, 40}, {0.9f, 0.9f, 0.9f, 1}, eng::Primitive::Quad);
  AddMesh({0, 1, 6}, {0.8f, 2, 0.8f}, {0.2f, 0.4f, 1, 1}, eng::Primitive::Capsule);
  RenderScene();
  // The light comes from above, the left and behind the camera: the shadow falls right and ahead.
  const Vec3 toLight = Vec3{-0.35f, 1.0f, -0.55f}.Normalized();
  // Slides the capsule's centre down the light's direction to the ground. Dividing by toLight.y
  // makes the drop exactly 1, so the point moves by (0.35, -1, 0.55), from (0, 1, 6) to (0.35, 0,
  // 6.55).
  const Vec3 onGround = Vec3{0, 1, 6} - toLight * (1 / toLight.y);
  const uint32_t shade = PixelAt(ScreenOf(camera, onGround));
  // A spot on the light's side of the capsule, where its shadow cannot fall. The ground is grey,
  // so one channel is enough to compare, and the margin of 25 levels demands a clear difference.
  const uint32_t open = PixelAt(ScreenOf(camera, {-3, 0, 4}));
  EXPECT_LT(G(shade) + 25, G(open)) << std::hex << shade << " in the shadow, " << open << " in the open";
}

// A blob caster darkens the ground at its feet (a little away from the light) and stays out of
// the shadow map, so nothing of its outline falls further away; blobs of casters out of view are
// not drawn.
TEST_F(RendererTest, ABlobCasterDarkensTheGroundAtItsFeetInsteadOfCastingIntoTheShadowMap) {
  eng::Camera& camera = AddCamera({0, 8, -6}, {45, 0, 0});
  AddMesh({0, 0, 6}, {40, 1, 40}, {0.9f, 0.9f, 0.9f, 1}, eng::Primitive::Quad).drawOrder = -1;  // as the game's ground
  AddMesh({0, 0, 6}, {2, 2, 2}, {0.2f, 0.4f, 1, 1}, eng::Primitive::Figure).shadow = eng::ShadowCast::Blob;
  AddMesh({0, 0, -40}, {2, 2, 2}, {0.2f, 0.4f, 1, 1}, eng::Primitive::Figure).shadow = eng::ShadowCast::Blob;
  RenderScene();
  const eng::RenderStats stats = renderer->LastFrameStats();
  EXPECT_EQ(stats.shadowInstances, 0) << "the ground casts none, the figures cast blobs";
  // The unshaded reference for both checks below, well to the left of the figure and its disc.
  const uint32_t open = PixelAt(ScreenOf(camera, {-4, 0, 4}));
  // Beside the feet, towards the light's far side, where the disc reaches past the figure's legs.
  const uint32_t beside = PixelAt(ScreenOf(camera, {0.55f, 0, 6.3f}));
  EXPECT_LT(G(beside) + 25, G(open)) << std::hex << beside << " beside the feet, " << open << " in the open";
  // Where the figure's outline would have fallen from the light, beyond the disc.
  const Vec3 toLight = Vec3{-0.35f, 1.0f, -0.55f}.Normalized();
  // A point 1.6 up moves by 1.6 * (0.35, -1, 0.55) on its way down and lands at (0.56, 0, 6.88).
  // That is about 1.04 from the feet, farther out than the 0.63 of the spot beside them.
  const Vec3 headShadow = Vec3{0, 1.6f, 6} - toLight * (1.6f / toLight.y);
  EXPECT_NEAR(G(PixelAt(ScreenOf(camera, headShadow))), G(open), 4) << "no outline of the figure in the shadow map";
}

// Particles over the interface are drawn after the canvas items before their place (a dim) and
// under the ones after it (a card), whatever the scene's depth there.
TEST_F(RendererTest, ParticlesOverTheInterfaceShowOverTheDimAndUnderTheCard) {
  eng::Camera& camera = AddCamera({0, 0, 0}, {0, 0, 0});
  AddMesh({0, 0, 3}, {4, 4, 1}, {0, 1, 0, 1});  // a wall in front of the piece: no depth test over the interface
  // The list is built from the scene first and the interface is appended to it, so the wall and
  // the canvas items end up in one frame.
  eng::DrawList list;
  eng::BuildFrame(*engine, kScreen, list);
  list.canvas.push_back(Item(CanvasItem::Kind::Rect, {0, 0}, {kW, kH}, {0, 0, 0, 0.8f}));    // the dim
  list.canvas.push_back(Item(CanvasItem::Kind::Rect, {0, 0}, {kW / 2, kH}, {1, 1, 1, 1}));  // the card, left half
  list.overlayParticles.push_back({{0, 0, 6}, 3, {1, 0.1f, 0.1f, 1}});
  // The particles go in before the canvas item with this index: the dim is item 0 and the card
  // item 1, so the order is dim, particles, card. This counts on the scene having added no canvas
  // items of its own.
  list.overlayAt = 1;
  Render(list);
  const Vec2 centre = ScreenOf(camera, {0, 0, 6});
  // The particle is centred on the card's right edge at x = 60. Five pixels to the right it must
  // be visible, five to the left the card must hide it.
  const uint32_t piece = PixelAt({centre.x + 5, centre.y});
  EXPECT_GT(R(piece), 200) << std::hex << piece << ": bright over the dim";
  EXPECT_LT(G(piece), 60) << std::hex << piece;
  EXPECT_EQ(PixelAt({centre.x - 5, centre.y}), 0xffffffffu) << "the card covers it";
  // The dim is 0.8 opaque, so even a fully green wall keeps no more than 255 * 0.2 = 51.
  EXPECT_LT(G(PixelAt({kW - 3, 3})), 60) << "the wall is under the dim";
}

TEST_F(RendererTest, EachPassLeavesOutWhatItCannotShow) {
  AddCamera({0, 8, -6}, {45, 0, 0});
  AddMesh({0, 0.5f, 6}, {1, 1, 1}, {1, 0, 0, 1});                                   // in view
  AddMesh({0, 0.5f, -8}, {1, 1, 1}, {0, 1, 0, 1});                                  // under the camera: only its shadow
  AddMesh({0, 0.5f, -100}, {1, 1, 1}, {0, 0, 1, 1});                                // far behind: neither
  AddMesh({30, 0.5f, 6}, {1, 1, 1}, {1, 1, 0, 0.5f});                               // see-through, off to the side
  AddMesh({1.5f, 0, 6}, {1, 1, 1}, {1, 1, 1, 1}, eng::Primitive::Figure);           // in view
  RenderScene();
  const eng::RenderStats stats = renderer->LastFrameStats();
  // The red box and the figure. The yellow box is outside the view and the other two are behind
  // the camera.
  EXPECT_EQ(stats.mainInstances, 2);
  // The red box, the green box and the figure. A caster behind the camera still counts if its
  // shadow may reach the view, while the see-through box is not among the casters.
  EXPECT_EQ(stats.shadowInstances, 3);
  // The shadow pass draws its two boxes in one call although their colours differ, so its 3
  // instances take 2 calls: 2 + 2 + 1 = 5.
  EXPECT_EQ(stats.drawCalls, 5) << "the shadow's box and figure, the main pass's box and figure, the sky";
}

TEST_F(RendererTest, FarGroundFadesIntoTheSkyWhichIsAGradient) {
  AddCamera({0, 2, 0}, {0, 0, 0});
  AddMesh({0, 0, 100}, {400, 1, 400}, {0.2f, 0.6f, 0.2f, 1}, eng::Primitive::Quad);
  RenderScene();
  // The camera looks level, so the horizon is at the middle row, 80. Row 158 shows ground close by
  // and row 81 the ground just below the horizon.
  const uint32_t near = Pixel(kW / 2, kH - 2), far = Pixel(kW / 2, kH / 2 + 1);
  // Row 77 is sky just above the horizon and row 1 is the sky at the top of the picture, the two
  // ends of the gradient.
  const uint32_t horizon = Pixel(kW / 2, kH / 2 - 3), top = Pixel(kW / 2, 1);
  // The ground's own blue is 0.2 * 255 = 51, so a value under 90 means that hardly any sky colour
  // has been mixed in.
  EXPECT_LT(B(near), 90) << std::hex << near << ": the green ground close by";
  EXPECT_GT(B(far), 200) << std::hex << far << ": far away it takes the sky's colour";
  EXPECT_LT(R(top) + 20, R(horizon)) << std::hex << top << " overhead, " << horizon << " at the horizon";
}

TEST_F(RendererTest, EdgesAreSmoothed) {
  // Seen from above: a green box turned on a red ground. Only an edge pixel mixes the two.
  AddCamera({0, 10, 0}, {90, 0, 0});
  AddMesh({0, 0, 0}, {40, 1, 40}, {1, 0, 0, 1}, eng::Primitive::Quad);
  eng::MeshRenderer& box = AddMesh({0, 0.5f, 0}, {3, 1, 3}, {0, 1, 0, 1});
  // The turn makes the box's edges cross the pixel grid at a slant. Edges along the grid could
  // fall between pixels and leave nothing to smooth.
  box.GetTransform().SetRotation(eng::Quat::AngleAxis(20, Vec3::Up()));
  RenderScene();
  EXPECT_GE(renderer->Samples(), 4);
  int between = 0;
  // Ground pixels are high in red and low in green, box pixels the other way round, so both above
  // 40 means a blend. The ground has to fill the picture, since visible sky would be counted too.
  for (uint32_t p : pixels) between += R(p) > 40 && G(p) > 40;
  EXPECT_GT(between, 20);
}

TEST_F(RendererTest, WorldLabelsAreCoveredByNearerThings) {
  eng::DrawList list;
  AddCamera({0, 0, 0}, {0, 0, 0});
  AddMesh({0, 0, 5}, {0.6f, 4, 1}, {1, 0, 0, 1});  // a red post in the middle of the screen
  eng::BuildFrame(*engine, kScreen, list);
  CanvasItem label = Item(CanvasItem::Kind::Text, {0, 60}, {kW, 40}, {1, 1, 1, 1});
  label.text = "8888";
  label.fontPixels = 36;
  // The projection from the camera's view to clip space, used below to give the label a depth on
  // the same scale as the scene's.
  const eng::Mat4 toClip = list.view.viewToClip;
  for (float depth : {9.0f, 3.0f}) {
    SCOPED_TRACE(depth);
    // The post's front face is 4.5 from the camera, so a label at 9 lies behind it and one at 3 in
    // front. MultiplyPoint turns the distance into clip depth, which runs from -1 at the near
    // plane to 1 at the far plane.
    label.depth = toClip.MultiplyPoint({0, 0, depth}).z;
    // Replaces the label of the round before, while the scene part of the list is used again as it
    // is.
    list.worldLabels = {label};
    Render(list);
    // Counts bright green pixels in the nine columns around the centre, where the post stands. The
    // red post has next to no green, so a high value can come from the white label alone.
    int whiteOnPost = 0;
    for (int y = 60; y < 100; ++y)
      for (int x = kW / 2 - 4; x <= kW / 2 + 4; ++x) whiteOnPost += G(Pixel(x, y)) > 200;
    if (depth > 5) EXPECT_EQ(whiteOnPost, 0) << "behind the post";
    else EXPECT_GT(whiteOnPost, 5) << "in front of the post";
  }
}

TEST_F(RendererTest, PicturesAreTintedAndFilledFromTheLeft) {
  eng::DrawList list;
  list.clear = {0, 0, 0, 1};
  CanvasItem circle = Item(CanvasItem::Kind::Image, {0, 0}, {24, 48}, {1, 0, 0, 1}, "circle");
  // Half the picture goes into a box half as wide as it is high, so the circle keeps its shape:
  // its centre is at (24, 24), on the right edge of the fill.
  circle.uvMax.x = 0.5f;  // the left half of the picture into the left half of a 48 x 48 square
  list.canvas.push_back(circle);
  Render(list);
  EXPECT_EQ(Pixel(20, 24), 0xffff0000u) << "the white circle tinted red";
  EXPECT_EQ(Pixel(1, 1), 0xff000000u) << "outside the circle the picture is clear";
  EXPECT_EQ(Pixel(30, 24), 0xff000000u) << "right of the fill";
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(RendererTest, APictureThatCannotBeReadIsReportedOnceAndDrawnAsItsColour) {
  eng::DrawList list;
  list.canvas.push_back(Item(CanvasItem::Kind::Image, {0, 0}, {10, 10}, {0, 1, 0, 1}, "no-such-picture"));
  // This name is refused for its form, because it holds a path, whereas the one above is a plain
  // name without a file.
  list.canvas.push_back(Item(CanvasItem::Kind::Image, {20, 0}, {10, 10}, {1, 0, 0, 1}, "../images/circle"));
  // The list is drawn twice, here and in Render(), so that an error logged on each frame would
  // make four messages instead of two.
  renderer->Draw(list);
  Render(list);
  EXPECT_EQ(Pixel(5, 5), 0xff00ff00u);
  EXPECT_EQ(Pixel(25, 5), 0xffff0000u);
  const auto errors = log.Errors();
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("no-such-picture.png"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("not a plain picture name"), std::string::npos) << errors[1];
}

TEST_F(RendererTest, TextIsDrawnInsideItsBoxAndAnOutlineSurroundsIt) {
  for (float outline : {0.0f, 3.0f}) {
    SCOPED_TRACE(outline);
    eng::DrawList list;
    // Mid grey, about 128, falls between the limits of 60 and 200 used below. White text on it
    // cannot produce a dark pixel, so dark ones must come from the outline.
    list.clear = {0.5f, 0.5f, 0.5f, 1};
    CanvasItem text = Item(CanvasItem::Kind::Text, {0, 40}, {kW, 48}, {1, 1, 1, 1});
    text.text = "关卡 3";
    text.fontPixels = 24;
    text.outlinePixels = outline;
    list.canvas.push_back(text);
    Render(list);
    // `outside` counts bright or dark pixels above or below the box. A 24-pixel line centred in
    // rows 40 to 88 takes about rows 52 to 76, and a 3-pixel outline widens that to 49 to 79.
    int lit = 0, dark = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t p = Pixel(x, y);
        lit += G(p) > 200;
        dark += G(p) < 60;
        if ((G(p) > 200 || G(p) < 60) && (y < 40 || y > 88)) ++outside;  // one 24-pixel line centred in the box
      }
    EXPECT_GT(lit, 60);
    EXPECT_EQ(outside, 0);
    if (outline > 0) EXPECT_GT(dark, lit / 2) << "the outline";
    else EXPECT_EQ(dark, 0);
  }
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// Bold text drawn with each bold face, as the pixels of a 120 x 160 picture.
std::vector<uint32_t> BoldTextPixels(const eng::FontFace& boldFace) {
  // Each call makes its own renderer, so a font opened or refused in one call has no effect on the
  // next.
  eng::RenderAssets assets = eng::RenderAssets::ForData(testing_support::GameDataDir());
  assets.boldFont = boldFace;
  std::string error;
  auto renderer = eng::Renderer::Offscreen(kW, kH, assets, error);
  EXPECT_NE(renderer, nullptr) << error;
  // A function that returns a value cannot use ASSERT_NE, so the failure is recorded above and an
  // empty picture returned.
  if (!renderer) return {};
  eng::DrawList list;
  list.clear = {0.5f, 0.5f, 0.5f, 1};
  // Filled in by hand because Item() is a protected member of the fixture and this is a free
  // function.
  CanvasItem text;
  text.kind = CanvasItem::Kind::Text;
  text.min = {0, 40};
  text.size = {kW, 48};
  text.color = {1, 1, 1, 1};
  text.text = "步枪 +12";
  text.fontPixels = 24;
  text.outlinePixels = 2;
  text.bold = true;
  list.canvas.push_back(text);
  renderer->Draw(list);
  int w = 0, h = 0;
  return renderer->ReadPixels(w, h);
}

TEST_F(RendererTest, BoldTextUsesTheBoldFaceAndAFaceThatCannotBeOpenedIsReportedOnce) {
  const eng::FontFace bold = eng::RenderAssets::ForData(testing_support::GameDataDir()).boldFont;
  ASSERT_FALSE(bold.file.empty()) << "the test machine has a bold font with Chinese glyphs (fonts-noto-cjk)";
  // An empty face means no bold font at all, which gives the picture of the regular font made bold
  // to compare with.
  const std::vector<uint32_t> madeBold = BoldTextPixels({});
  const std::vector<uint32_t> boldFace = BoldTextPixels(bold);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
  // Must hold before the loop, which uses one index for both pictures.
  ASSERT_EQ(madeBold.size(), boldFace.size());
  size_t differ = 0;
  for (size_t i = 0; i < madeBold.size(); ++i) differ += madeBold[i] != boldFace[i];
  EXPECT_GT(differ, 100u) << "drawn with its own glyphs, not the regular font made bold";

  folder.Write("broken-bold.ttf", "not a font");
  const std::vector<uint32_t> broken = BoldTextPixels({folder.Dir() / "broken-bold.ttf", 0});
  // The fallback has to match the picture without a bold face pixel for pixel.
  EXPECT_EQ(broken, madeBold) << "the regular font made bold in its place";
  const auto errors = log.Errors();
  // The two earlier pictures logged nothing, so this is the broken font's one message, although
  // the bold text has several characters.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("broken-bold.ttf: cannot open the font"), std::string::npos) << errors[0];
}

TEST_F(RendererTest, TextSitsAtTheTopMiddleOrBottomOfATallBox) {
  // A 20-pixel line would take rows 20 to 40 at the top, 70 to 90 in the middle and 120 to 140 at
  // the bottom. The limits leave some room towards the inside of the box, since glyphs need not
  // fill their line exactly.
  struct Case {
    int verticalAlign;
    int firstRowMin, lastRowMax;  // the lit rows lie within these
  };
  // One 20-pixel line in a box from row 20 to row 140.
  for (const Case& c : {Case{-1, 20, 50}, Case{0, 66, 94}, Case{1, 110, 140}}) {
    SCOPED_TRACE(c.verticalAlign);
    eng::DrawList list;
    list.clear = {0, 0, 0, 1};
    CanvasItem text = Item(CanvasItem::Kind::Text, {0, 20}, {kW, 120}, {1, 1, 1, 1});
    text.text = "用户协议";
    text.fontPixels = 20;
    text.verticalAlign = c.verticalAlign;
    list.canvas.push_back(text);
    Render(list);
    // Starting values for an empty picture. If nothing is lit they stay at 160 and -1 and pass
    // both range checks, so it is the last check, last > first, that catches missing text.
    int first = kH, last = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (G(Pixel(x, y)) > 100) {
          first = std::min(first, y);
          last = std::max(last, y);
        }
    EXPECT_GE(first, c.firstRowMin);
    EXPECT_LE(last, c.lastRowMax);
    EXPECT_GT(last, first);
  }
}

TEST_F(RendererTest, TextThatIsNotUtf8IsLeftOutAndLongTextWraps) {
  eng::DrawList list;
  list.clear = {0, 0, 0, 1};
  CanvasItem bad = Item(CanvasItem::Kind::Text, {0, 0}, {kW, 20}, {1, 1, 1, 1});
  // The bytes 0xff and 0xfe cannot occur in UTF-8.
  bad.text = "\xff\xfe";
  bad.fontPixels = 16;
  CanvasItem wrapped = Item(CanvasItem::Kind::Text, {0, 40}, {60, 120}, {1, 1, 1, 1});
  wrapped.text = "隐私政策隐私政策隐私政策";  // 12 characters of 16 pixels in a 60-pixel box: several lines
  wrapped.fontPixels = 16;
  wrapped.align = -1;
  list.canvas = {bad, wrapped};
  Render(list);
  // `top` looks at rows 0 to 29, above the wrapped text's box. `right` allows two pixels beyond
  // that box's edge at x = 60. `rows` counts the rows with at least one lit pixel.
  int top = 0, right = 0, rows = 0;
  for (int y = 0; y < kH; ++y) {
    bool any = false;
    for (int x = 0; x < kW; ++x) {
      const bool on = G(Pixel(x, y)) > 100;
      if (on && y < 30) ++top;
      if (on && x > 62) ++right;
      any = any || on;
    }
    rows += any;
  }
  EXPECT_EQ(top, 0) << "nothing of the malformed text";
  EXPECT_EQ(right, 0) << "wrapped inside its box";
  // Three characters of 16 pixels fit into 60, so 12 characters make four lines, about 64 rows.
  // Two lines would light some 32 rows and fail.
  EXPECT_GT(rows, 40) << "on three or more lines";
}

TEST_F(RendererTest, APngIsWrittenWholeOrNotAtAll) {
  eng::DrawList list;
  Render(list);
  std::string error;
  const auto file = folder.Dir() / "shot.png";
  ASSERT_TRUE(eng::WritePngFile(file, eng::Pixels{kW, kH, pixels}, error)) << error;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 8-byte signature, the first chunk's length and type (4 bytes each) and the width and
  // height (4 each) make 24 bytes, and be32 must not read past the end.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // PNG stores numbers with the highest byte first, so a width of 120 is 00 00 00 78. Each byte
  // goes through unsigned char first, because a plain char from 0x80 up may be negative and would
  // spill ones into the higher bits.
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), static_cast<uint32_t>(kW));
  EXPECT_EQ(be32(20), static_cast<uint32_t>(kH));
  // No temporary file may be left beside the finished picture.
  EXPECT_FALSE(std::filesystem::exists(folder.Dir() / "shot.png.tmp"));

  // The folder does not exist, so the write must fail, name the path in its error and leave no
  // file behind.
  const auto missing = folder.Dir() / "no-folder" / "shot.png";
  EXPECT_FALSE(eng::WritePngFile(missing, eng::Pixels{kW, kH, pixels}, error));
  EXPECT_NE(error.find("no-folder"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(RendererSizeTest, AnOffscreenPictureNeedsASensibleSize) {
  // Zero, negative and far too large. The assets are empty here, and the error still has to be
  // about the size.
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{100000, 10}}) {
    std::string error;
    EXPECT_EQ(eng::Renderer::Offscreen(w, h, {}, error), nullptr);
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  }
}

}  // namespace
