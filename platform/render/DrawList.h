// A frame as a list of drawing work, built from the engine's state without any graphics library:
// the view of the main camera, the 3D scene as mesh instances grouped for instanced drawing
// (opaque batches, then translucent instances far to near), camera-facing particle sprites, the
// labels placed in the 3D scene (screen pixels plus a depth, so nearer things cover them), then the
// canvas items in drawing order (screen pixels, origin top left, y down). The renderer
// (Renderer.h) turns it into pixels.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Mat4.h"
#include "platform/math/Vec.h"
#include "platform/render/MeshRenderer.h"

namespace eng {

class Engine;
class Camera;

inline constexpr int kPrimitiveCount = 8;

// One placed copy of a primitive: its model matrix (world placement and scale), colour, and the
// forward swing in radians of the figure's left arm, right arm, left leg and right leg (zero for
// every other mesh).
struct MeshInstance {
  Mat4 model;
  Color color;
  std::array<float, 4> limbs{};
};

// Instances of one primitive drawn with one call. `mirrored` instances have a negative scale, so
// their corners run the other way round. Only batches that cast into the shadow map are drawn in
// its pass.
struct MeshBatch {
  Primitive mesh = Primitive::Box;
  int drawOrder = 0;
  bool mirrored = false;
  bool castsShadow = true;
  std::vector<MeshInstance> instances;
};

// A soft round shadow on the ground: a dark disc of `radius` world units lying flat at `centre`
// (a character's feet), darkest in the middle, as opaque as its caster.
struct BlobShadow {
  Vec3 centre;
  float radius = 0;
  float opacity = 1;
};

// A see-through instance (alpha below 1): drawn after everything opaque, far to near.
struct TranslucentInstance {
  Primitive mesh = Primitive::Box;
  int drawOrder = 0;
  bool mirrored = false;
  float depth = 0;
  MeshInstance instance;
};

struct ParticleSprite {
  Vec3 position;  // world centre
  float size = 0; // world units across
  Color color;
};

// How the main camera sees the world. Clip space follows OpenGL: x, y and z in -1..1 after the
// divide, z -1 at the near plane.
struct SceneView {
  bool visible = false;  // false without a main camera: only the clear colour is drawn
  Mat4 worldToView;      // x right, y up, z the depth along the camera's forward axis
  Mat4 viewToClip;
  Mat4 worldToClip;
  Vec3 eye, forward, right, up;
  float nearClip = 0.3f, farClip = 1000;
  bool orthographic = false;
};

struct CanvasItem {
  enum class Kind { Rect, Image, Text };
  Kind kind = Kind::Rect;
  Vec2 min;   // top-left corner in pixels of what is drawn (for a filled image: its shown part)
  Vec2 size;  // width and height in pixels
  Color color;  // fill, image tint or text colour; alpha includes the canvas group alpha
  std::string sprite;  // Image: the picture's name (data/images/NAME.png)
  // Image: the part of the picture drawn into the rectangle, as fractions of its width and height
  // from its top-left corner (a filled image shows only part of itself).
  Vec2 uvMin{0, 0}, uvMax{1, 1};
  std::string text;    // Text: UTF-8, wrapped to the box's width
  float fontPixels = 0;  // Text: font size in pixels
  int align = 0;         // Text: -1 left, 0 centre, 1 right
  int verticalAlign = 0; // Text: -1 from the box's top, 0 centred, 1 down to its bottom
  float outlinePixels = 0;  // Text: an outline this thick around each glyph (0: none)
  Color outlineColor{0, 0, 0, 1};
  bool bold = false;        // Text: the bold face
  // World labels: the clip-space depth (-1 near .. 1 far) the item is drawn at, tested against the
  // scene's depth; canvas items are drawn over everything and ignore it.
  float depth = -1;
};

struct DrawList {
  Color clear{0.1f, 0.1f, 0.12f, 1};  // the sky at the horizon (the camera's background)
  SceneView view;
  std::vector<MeshBatch> opaque;               // by drawOrder (lower first), then mesh
  std::vector<TranslucentInstance> translucent;  // far to near
  std::vector<BlobShadow> blobShadows;
  std::vector<ParticleSprite> particles;
  std::vector<CanvasItem> worldLabels;  // text items, far to near, drawn after the scene
  std::vector<CanvasItem> canvas;       // back to front, drawn over everything else
  // Particles over the interface, through the main camera but without the scene's depth: drawn
  // after the first `overlayAt` canvas items and before the rest.
  std::vector<ParticleSprite> overlayParticles;
  size_t overlayAt = 0;

  // Empties the list but keeps the batches' storage, so a steady frame does not allocate.
  void Clear() {
    view = SceneView{};
    for (MeshBatch& b : opaque) b.instances.clear();
    translucent.clear();
    blobShadows.clear();
    particles.clear();
    worldLabels.clear();
    canvas.clear();
    overlayParticles.clear();
    overlayAt = 0;
  }
  // Instances in all batches (opaque and translucent).
  size_t InstanceCount() const {
    size_t n = translucent.size();
    for (const MeshBatch& b : opaque) n += b.instances.size();
    return n;
  }
};

// A label outside any canvas is drawn in the 3D scene: its text is this many world units tall per
// point of its fontSize (a fontSize of 50 is one world unit).
inline constexpr float kWorldLabelUnitsPerPoint = 0.02f;

// Fills `out` with the whole frame at the given screen size: the scene, the labels in it, then the
// canvases. Particles of effects that play over the interface go between the canvas items where a
// live ParticleOverlay stands, or into the scene when there is none.
void BuildFrame(Engine& engine, Vec2 screenSize, DrawList& out);

// The 3D scene through the main camera: every live renderer as an instance of its primitive in
// its animator's pose, opaque ones grouped by drawOrder, mesh and whether they cast into the
// shadow map, see-through ones sorted far to near; a blob shadow under each renderer that casts
// one; playing particle effects as sprites. Without a main camera the view stays invisible and
// nothing is added.
void BuildSceneDraw(Engine& engine, Vec2 screenSize, DrawList& out);

// The labels on entities outside any canvas, through the main camera: centred on the screen point
// of their entity's position, facing the screen, kWorldLabelUnitsPerPoint world units tall per
// point of fontSize at their depth, outlined, sorted far to near, each with its depth. A label whose
// point is behind the camera, outside the near and far planes or off the screen is left out;
// without a main camera none is drawn.
void BuildWorldLabelDraw(Engine& engine, Vec2 screenSize, DrawList& out);

// Leaves out the world labels whose text lies, even in part, behind a rectangle, picture or text of
// the canvases that is at least 30% opaque and at least as large as the label (a menu panel, the
// end screen's dim, a counter; not a gem icon flying past): the interface covers them as it covers
// the scene, and they never show through see-through panels.
void HideWorldLabelsUnderPanels(DrawList& out);

// The canvases by sortOrder (lower first), each walked depth-first with later siblings on top:
// the order the finger's hit test uses, so what is drawn on top is what gets the press. Returns
// true, with `overlayAt` set, when a live ParticleOverlay was met (the first one counts).
bool BuildCanvasDraw(Engine& engine, Vec2 screenSize, DrawList& out);

// The main camera's projection at a screen size (OpenGL clip space, see SceneView).
Mat4 ViewToClip(const Camera& camera, Vec2 screenSize);

}  // namespace eng
