// Painter: turns a DrawList into pixels through SDL2 (triangles with SDL_RenderGeometry, pictures
// from data/images/NAME.png, text with a CJK-capable font). An offscreen painter draws with the
// software renderer into memory, needs no display, and can save its picture as a PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Vec.h"
#include "platform/render/DrawList.h"

namespace eng {

// The font every label is drawn with (it has the Chinese glyphs the game's texts need).
inline const std::filesystem::path kDefaultFontFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

struct PaintAssets {
  std::filesystem::path imageDir;  // pictures are read from imageDir/NAME.png, NAME a plain name
  std::filesystem::path fontFile = kDefaultFontFile;
};

class Painter {
 public:
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // A painter over a width x height picture in memory; nullptr with `error` set when it cannot be
  // made. A picture or font that cannot be read is reported once in the error log; the item is
  // then drawn as a plain rectangle (pictures) or left out (text).
  static std::unique_ptr<Painter> Offscreen(int width, int height, const PaintAssets& assets, std::string& error);

  // Clears to the list's colour, then draws the triangles, the world labels and the canvas items.
  void Draw(const DrawList& list);

  // The picture drawn so far as 0xAARRGGBB values, row by row from the top left.
  std::vector<uint32_t> ReadPixels(int& width, int& height) const;
  // Writes the picture as a PNG file through WritePngFile (PictureFile.h): a failure leaves no
  // partial file, and a link or device at `file` is refused; false with `error` set then.
  bool SavePng(const std::filesystem::path& file, std::string& error) const;

  struct Impl;

 private:
  friend class Window;
  explicit Painter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
