// A frame as a list of drawing work in screen pixels (origin top left, y down), built from the
// engine's state without any graphics library: the 3D scene as coloured triangles in drawing
// order, then the canvas items in drawing order. The painter (Painter.h) turns it into pixels.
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
  Vec2 min;   // top-left corner in pixels
  Vec2 size;  // width and height in pixels
  Color color;  // fill, image tint or text colour; alpha includes the canvas group alpha
  std::string sprite;  // Image: the picture's name (data/images/NAME.png)
  float fill = 1;      // Image: the part shown, from the left edge (0..1)
  std::string text;    // Text: UTF-8, wrapped to the box's width
  float fontPixels = 0;  // Text: font size in pixels
  int align = 0;         // Text: -1 left, 0 centre, 1 right (vertically always centred)
};

struct DrawList {
  Color clear{0.1f, 0.1f, 0.12f, 1};
  std::vector<DrawVertex> triangles;  // three vertices per triangle, back to front
  std::vector<CanvasItem> canvas;     // back to front, drawn over the triangles

  void Clear() {
    triangles.clear();
    canvas.clear();
  }
};

// Fills `out` with the whole frame at the given screen size: the scene, then the canvases.
void BuildFrame(Engine& engine, Vec2 screenSize, DrawList& out);

// The 3D scene through the main camera: renderers by drawOrder, then far to near by the depth of
// their centre; faces turned away are culled; flat shading from one fixed light. Without a main
// camera nothing is added and the clear colour stays.
void BuildSceneDraw(Engine& engine, Vec2 screenSize, DrawList& out);

// The canvases by sortOrder (lower first), each walked depth-first with later siblings on top:
// the order the finger's hit test uses, so what is drawn on top is what gets the press.
void BuildCanvasDraw(Engine& engine, Vec2 screenSize, DrawList& out);

}  // namespace eng
