// A frame as a list of drawing work in screen pixels (origin top left, y down), built from the
// engine's state without any graphics library: the 3D scene as coloured triangles in drawing
// order, the labels placed in the 3D scene, then the canvas items in drawing order. The painter (Painter.h) turns it into pixels.
#pragma once

#include <string>
#include <vector>

#include "platform/math/Vec.h"
#include "platform/ui/Canvas.h"

namespace eng {

class Engine;

struct DrawVertex {
  Vec2 position;
  Color color;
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
  int align = 0;         // Text: -1 left, 0 centre, 1 right (vertically always centred)
  float shadowPixels = 0;  // Text: a dark copy drawn first this far right and down (0: none)
};

struct DrawList {
  Color clear{0.1f, 0.1f, 0.12f, 1};
  std::vector<DrawVertex> triangles;    // three vertices per triangle, back to front
  std::vector<CanvasItem> worldLabels;  // text items, far to near, drawn over the triangles
  std::vector<CanvasItem> canvas;       // back to front, drawn over everything else

  void Clear() {
    triangles.clear();
    worldLabels.clear();
    canvas.clear();
  }
};

// A label outside any canvas is drawn in the 3D scene: its text is this many world units tall per
// point of its fontSize (a fontSize of 50 is one world unit).
inline constexpr float kWorldLabelUnitsPerPoint = 0.02f;

// Fills `out` with the whole frame at the given screen size: the scene, the labels in it, then the
// canvases.
void BuildFrame(Engine& engine, Vec2 screenSize, DrawList& out);

// The 3D scene through the main camera: renderers by drawOrder, then far to near by the depth of
// their centre; faces turned away are culled; flat shading from one fixed light. Without a main
// camera nothing is added and the clear colour stays.
void BuildSceneDraw(Engine& engine, Vec2 screenSize, DrawList& out);

// The labels on entities outside any canvas, through the main camera: centred on the screen point
// of their entity's position, facing the screen, kWorldLabelUnitsPerPoint world units tall per
// point of fontSize at their depth, sorted far to near. A label whose point is behind the camera,
// outside the near and far planes or off the screen is left out; without a main camera none is
// drawn.
void BuildWorldLabelDraw(Engine& engine, Vec2 screenSize, DrawList& out);

// The canvases by sortOrder (lower first), each walked depth-first with later siblings on top:
// the order the finger's hit test uses, so what is drawn on top is what gets the press.
void BuildCanvasDraw(Engine& engine, Vec2 screenSize, DrawList& out);

}  // namespace eng
