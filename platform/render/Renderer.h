// Renderer: turns a DrawList into pixels through OpenGL ES 3.0 — depth buffer, multisampled
// edges, a directional light with per-pixel shading and a shadow map, distance fog into a sky
// gradient, instanced meshes, and the labels and canvases as textured quads in the same pass
// (pictures from data/images/NAME.png, text through a glyph atlas in a CJK-capable font). An
// offscreen renderer draws through EGL without any display (Mesa's surfaceless platform) into
// memory; a window's renderer draws into the window (Window.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"

namespace eng {

// The font every label is drawn with (it needs the Chinese glyphs of the game's texts): the first
// .ttf, .ttc or .otf file, in name order, in the data folder's fonts/ folder (a build can ship a
// font cut to the characters its data uses), else the system font that fontconfig matches to
// Chinese text when it has those glyphs; empty when there is neither.
std::filesystem::path FindFontFile(const std::filesystem::path& dataDir);

// A face in a font file (a collection, .ttc, holds several; `index` counts from 0).
struct FontFace {
  std::filesystem::path file;  // empty: none
  long index = 0;
};

// The bold face of bold labels (gate numbers, wall hit points, weapon names): the first .ttf, .ttc
// or .otf file, in name order, in the data folder's fonts/bold/ folder (face 0), else the bold
// simplified Chinese face of Noto Sans CJK that fontconfig finds, when it is bold and has the
// Chinese glyphs; none when there is neither (bold text is then the regular font made bold).
FontFace FindBoldFontFace(const std::filesystem::path& dataDir);

struct RenderAssets {
  std::filesystem::path imageDir;  // pictures are read from imageDir/NAME.png, NAME a plain name
  std::filesystem::path fontFile;  // empty: no font was found, text is left out (one error line)
  FontFace boldFont;               // empty file: bold text is fontFile made bold

  // The pictures and the font of a data folder.
  static RenderAssets ForData(const std::filesystem::path& dataDir);
};

// What the last frame asked of the graphics driver: draw calls, state changes (programs, vertex
// arrays and their instance pointers, textures, framebuffers, switches and settings), buffer and
// texture uploads, and uniform values set.
struct RenderStats {
  int drawCalls = 0, stateChanges = 0, uploads = 0, uniformSets = 0;
  // Instances each pass drew after those it cannot show were left out.
  int mainInstances = 0, shadowInstances = 0;
};

class Renderer {
 public:
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // A renderer over a width x height picture in memory; nullptr with `error` set when it cannot be
  // made (no EGL, no OpenGL ES 3). A picture or font that cannot be read is reported once in the
  // error log; the item is then drawn as a plain rectangle (pictures) or left out (text).
  static std::unique_ptr<Renderer> Offscreen(int width, int height, const RenderAssets& assets, std::string& error);

  // Clears to the sky, then draws the scene, the world labels and the canvas items.
  void Draw(const DrawList& list);

  // Waits until the GPU has finished what was drawn (for measuring the CPU side alone).
  void Finish() const;

  // What the last Draw asked of the driver.
  RenderStats LastFrameStats() const;

  // The picture drawn so far as 0xAARRGGBB values, row by row from the top left.
  std::vector<uint32_t> ReadPixels(int& width, int& height) const;

  // The picture's size in pixels.
  int Width() const;
  int Height() const;
  // Samples per pixel of the edges' smoothing (1: none).
  int Samples() const;
  // The driver's name for itself, e.g. "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe)".
  std::string Description() const;

  struct Impl;

 private:
  friend class Window;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
