// GlyphAtlas: the glyphs text is drawn with, rendered once each through SDL2_ttf (plain or as an
// outline, regular or bold, at a whole pixel size; bold from a bold face when there is one, else
// the regular font made bold) into one single-channel coverage picture, and
// the layout of a text box into glyph quads (lines broken at newlines and wrapped to the box's
// width, between words where there are spaces, else between characters as Chinese text wraps).
// No graphics library here: the renderer uploads the picture when it changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"

typedef struct _TTF_Font TTF_Font;

namespace eng {

class GlyphAtlas {
 public:
  static constexpr int kSize = 2048;  // the picture is kSize x kSize coverage values

  struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // where its coverage sits in the picture (w or h 0: nothing to draw)
    float left = 0, top = 0;          // its picture's corner from the pen position and line top
    float advance = 0;
  };
  struct Quad {
    float x0, y0, x1, y1;  // screen pixels
    float u0, v0, u1, v1;  // in the picture, 0..1
    bool outline;
  };

  // `report` gets a problem (a font that cannot be opened) once. `boldFace` may be empty.
  GlyphAtlas(std::filesystem::path fontFile, FontFace boldFace, std::function<void(const std::string&)> report);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Appends the quads of a text item (outline quads first, then the glyphs). False when the text
  // cannot be drawn (no font, text that is not UTF-8).
  bool Layout(const CanvasItem& item, std::vector<Quad>& out);

  // Called once a frame before any layout: a full picture is emptied and filled again from here.
  void BeginFrame();
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // Rows [dirtyFrom, dirtyTo) changed since the last MarkUploaded().
  bool Dirty() const { return dirtyFrom_ < dirtyTo_; }
  int DirtyFrom() const { return dirtyFrom_; }
  int DirtyTo() const { return dirtyTo_; }
  void MarkUploaded() { dirtyFrom_ = kSize, dirtyTo_ = 0; }

  // The whole pixel size glyphs are rendered at for a requested size: exact when small, in steps
  // of about 6% above, so text whose size changes smoothly does not render every size.
  static int RenderedSize(float pixels);

 private:
  // A font file, its face, and its bytes once read.
  struct FontSource {
    std::filesystem::path file;
    long index = 0;
    std::string bytes;
    std::string problem;  // why it cannot be read or opened (reported once)
  };
  TTF_Font* Open(FontSource& source);
  TTF_Font* Font(bool bold, int outline);
  const Glyph* Find(uint32_t codepoint, int pixels, int outline, bool bold);
  bool Place(int w, int h, int& x, int& y);

  static constexpr size_t kMaxFontFileBytes = 64u << 20;  // the largest font file read
  FontSource regular_, bold_;
  std::function<void(const std::string&)> report_;
  bool ttfReady_ = false;
  bool full_ = false;
  std::map<std::pair<bool, int>, TTF_Font*> fonts_;  // by (bold, outline); nullptr: cannot open
  std::map<std::tuple<uint32_t, int, int, bool>, Glyph> glyphs_;  // codepoint, size, outline, bold
  std::vector<uint8_t> pixels_;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  int dirtyFrom_ = 0, dirtyTo_ = kSize;
};

}  // namespace eng
