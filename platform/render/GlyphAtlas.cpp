// The glyph atlas: SDL2_ttf renders each glyph once into a shelf-packed coverage picture; text
// boxes are laid out into quads over it.
#include "platform/render/GlyphAtlas.h"

#include "platform/data/DataFile.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Turns a text item into textured quads, rendering glyphs as they are first needed. Layout decodes
// the string, picks a rendered size, breaks lines, then emits quads. Measuring and emitting both
// go through Find, which on a miss takes a font from Font, rasterizes the glyph and asks Place for
// room in the shared coverage picture. Widths are worked out at the rendered size and scaled to
// the requested one at the end. BeginFrame belongs before a frame's layouts, since it may empty
// the picture that earlier quads point into.
constexpr int kPadding = 1;  // empty texels between glyphs, so filtering never bleeds

// Decodes UTF-8; false on a malformed sequence.
bool Decode(const std::string& text, std::vector<uint32_t>& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The leading byte's high bits give the number of continuation bytes. E4 B8 AD has extra = 2:
    // the payload starts as 4, becomes 0x138 after B8 and 0x4E2D after AD.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) return false;
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
      if (i + static_cast<size_t>(k) >= text.size()) return false;
      const auto d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

GlyphAtlas::GlyphAtlas(std::filesystem::path fontFile, FontFace boldFace, std::function<void(const std::string&)> report)
    : report_(std::move(report)), pixels_(static_cast<size_t>(kSize) * kSize, 0) {
  regular_.file = std::move(fontFile);
  bold_.file = std::move(boldFace.file);
  bold_.index = boldFace.index;
  ttfReady_ = TTF_Init() == 0;
  // The callback can run here, inside the constructor, so whatever it uses must already be built.
  if (!ttfReady_) report_("text cannot be drawn: " + std::string(TTF_GetError()));
}

GlyphAtlas::~GlyphAtlas() {
  // Fonts go before TTF_Quit, and before the members holding the file bytes they read from are
  // destroyed. A null entry marks a style that failed to open.
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  if (ttfReady_) TTF_Quit();
}

int GlyphAtlas::RenderedSize(float pixels) {
  const int exact = std::max(4, static_cast<int>(std::lround(pixels)));
  if (exact <= 24) return exact;
  // Sizes 24 * 1.06^k, rounded.
  const double steps = std::round(std::log(pixels / 24.0) / std::log(1.06));
  // For 40, log(40/24)/log(1.06) is about 8.77, rounded to 9 steps; 24 * 1.06^9 is about 40.5, so
  // glyphs are rendered at 41 and Layout scales them by 40/41.
  return std::max(24, static_cast<int>(std::lround(24.0 * std::pow(1.06, steps))));
}

// Emptying waits for a frame's start because quads already laid out hold coordinates into the
// picture. It also invalidates the Glyph pointers Find returned. All rows become dirty so the old
// coverage is replaced on upload.
void GlyphAtlas::BeginFrame() {
  if (!full_) return;
  full_ = false;
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  shelfX_ = shelfY_ = shelfH_ = 0;
  dirtyFrom_ = 0, dirtyTo_ = kSize;
}

TTF_Font* GlyphAtlas::Open(FontSource& source) {
  // The file is read once through the shared open of outside bytes; every style's font reads from
  // those bytes, which live as long as the atlas.
  if (!source.problem.empty()) return nullptr;
  if (source.bytes.empty()) {
    source.problem = ReadRegularFile(source.file, kMaxFontFileBytes, source.bytes);
    if (source.problem.empty() && source.bytes.empty()) source.problem = "the file is empty";
  }
  TTF_Font* font = nullptr;
  if (source.problem.empty()) {
    if (SDL_RWops* rw = SDL_RWFromConstMem(source.bytes.data(), static_cast<int>(source.bytes.size()))) {
      // The 1 hands the stream to the font, which frees it. The 24 is just a starting size: Find
      // and Layout set their own before using the font.
      font = TTF_OpenFontIndexRW(rw, 1, 24, source.index);
      if (!font) source.problem = TTF_GetError();
    } else {
      source.problem = SDL_GetError();
    }
  }
  if (!font) report_(source.file.string() + ": cannot open the font: " + source.problem);
  return font;
}

TTF_Font* GlyphAtlas::Font(bool bold, int outline) {
  if (!ttfReady_) return nullptr;
  // Style and outline are set on the font object itself, so each pair needs its own. Size is not
  // in the key, since it is changed on the shared object. Failures are cached as null and not
  // retried.
  const auto key = std::make_pair(bold, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* font = nullptr;
  // Bold text in the bold face when there is one that opens, else in the regular font made bold.
  if (bold && !bold_.file.empty()) font = Open(bold_);
  if (!font) {
    if (regular_.file.empty()) {
      // The stored problem doubles as a flag, so asking for another style or outline does not
      // report again.
      if (regular_.problem.empty()) {
        regular_.problem = "no font: none in the data folder's fonts/ and no system font with Chinese glyphs";
        report_("text cannot be drawn: " + regular_.problem);
      }
    } else {
      font = Open(regular_);
    }
    if (font && bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  }
  if (font && outline > 0) TTF_SetFontOutline(font, outline);
  fonts_.emplace(key, font);
  return font;
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  if (w + kPadding > kSize || h + kPadding > kSize) return false;
  // At shelfX_ 2040 a glyph 10 wide needs 2051 columns, so a new shelf starts. shelfY_ must move
  // down by the old shelf's height before that height is reset.
  if (shelfX_ + w + kPadding > kSize) {
    shelfY_ += shelfH_;
    shelfX_ = shelfH_ = 0;
  }
  if (shelfY_ + h + kPadding > kSize) return false;
  x = shelfX_, y = shelfY_;
  shelfX_ += w + kPadding;
  shelfH_ = std::max(shelfH_, h + kPadding);
  return true;
}

const GlyphAtlas::Glyph* GlyphAtlas::Find(uint32_t codepoint, int pixels, int outline, bool bold) {
  const auto key = std::make_tuple(codepoint, pixels, outline, bold);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  TTF_Font* font = Font(bold, outline);
  if (!font || TTF_SetFontSize(font, pixels) != 0) return nullptr;
  Glyph glyph;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, codepoint, &minx, &maxx, &miny, &maxy, &advance) == 0) glyph.advance = static_cast<float>(advance);
  if (codepoint != ' ' && codepoint != '\t') {
    if (SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255})) {
      // A fixed format lets the alpha lambda read coverage from the top 8 bits of each pixel.
      SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(rendered);
      if (surface && SDL_LockSurface(surface) == 0) {
        auto alpha = [&](int x, int y) {
          const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
          return static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
        };
        // Only the covered part of the glyph's picture goes into the atlas.
        int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
        for (int y = 0; y < surface->h; ++y)
          for (int x = 0; x < surface->w; ++x)
            if (alpha(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        // The bounds start inverted, so a glyph with no coverage fails this test, takes no room
        // and is cached with its advance alone.
        if (x1 >= x0 && y1 >= y0) {
          const int w = x1 - x0 + 1, h = y1 - y0 + 1;
          int ax = 0, ay = 0;
          if (Place(w, h, ax, ay)) {
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x)
                pixels_[static_cast<size_t>(ay + y) * kSize + static_cast<size_t>(ax + x)] = alpha(x0 + x, y0 + y);
            glyph.x = ax, glyph.y = ay, glyph.w = w, glyph.h = h;
            // Taking off the outline width moves the outlined picture left and up, so that it
            // surrounds the plain glyph drawn at the same pen position.
            glyph.left = static_cast<float>(x0 - outline);
            glyph.top = static_cast<float>(y0 - outline);
            dirtyFrom_ = std::min(dirtyFrom_, ay);
            dirtyTo_ = std::max(dirtyTo_, ay + h);
          } else {
            full_ = true;  // emptied at the next frame; this glyph is left out until then
            SDL_UnlockSurface(surface);
            SDL_FreeSurface(surface);
            return nullptr;
          }
        }
        SDL_UnlockSurface(surface);
      }
      if (surface) SDL_FreeSurface(surface);
    }
  }
  // std::map does not move entries on insertion, so Layout can keep the fill glyph's pointer while
  // looking up its outline.
  return &glyphs_.emplace(key, glyph).first->second;
}

bool GlyphAtlas::Layout(const CanvasItem& item, std::vector<Quad>& out) {
  static thread_local std::vector<uint32_t> codepoints;
  if (!Decode(item.text, codepoints)) return false;
  const int pixels = RenderedSize(item.fontPixels);
  const float scale = item.fontPixels / static_cast<float>(pixels);
  TTF_Font* base = Font(item.bold, 0);
  if (!base || TTF_SetFontSize(base, pixels) != 0) return false;
  const float lineSkip = static_cast<float>(TTF_FontLineSkip(base));
  // The outline is rendered with the glyph and scaled along with it, hence the division; a thin
  // one still gets one pixel.
  const int outline = item.outlinePixels > 0 ? std::max(1, static_cast<int>(std::lround(item.outlinePixels / scale))) : 0;
  const float wrap = std::max(1.0f, item.size.x / scale);

  // Break into lines: [begin, end) ranges of codepoints with their widths.
  struct Line {
    size_t begin, end;
    float width;
  };
  static thread_local std::vector<Line> lines;
  lines.clear();
  size_t begin = 0, lastSpace = SIZE_MAX;
  float width = 0;
  auto advanceOf = [&](uint32_t cp) {
    const Glyph* g = Find(cp, pixels, 0, item.bold);
    return g ? g->advance : 0.0f;
  };
  for (size_t i = 0; i <= codepoints.size(); ++i) {
    // The loop runs one past the end to close the last line. Empty text gives one empty line, and
    // a trailing newline adds one, which counts towards the height.
    if (i == codepoints.size() || codepoints[i] == '\n') {
      lines.push_back({begin, i, width});
      begin = i + 1, width = 0, lastSpace = SIZE_MAX;
      continue;
    }
    const float a = advanceOf(codepoints[i]);
    // With i > begin, a character wider than the box still gets a line of its own instead of
    // leaving an empty one.
    if (width + a > wrap && i > begin) {
      if (lastSpace != SIZE_MAX && lastSpace > begin) {
        float w = 0;
        for (size_t k = begin; k < lastSpace; ++k) w += advanceOf(codepoints[k]);
        lines.push_back({begin, lastSpace, w});
        begin = lastSpace + 1;
      } else {
        lines.push_back({begin, i, width});
        begin = i;
      }
      width = 0;
      // Text after the break is measured again for the new line. With advances of 10 and a wrap of
      // 45, "ab cd" overflows at d: the first line is "ab", 20 wide, and c carries over 10 before
      // d is added.
      for (size_t k = begin; k < i; ++k) width += advanceOf(codepoints[k]);
      lastSpace = SIZE_MAX;
    }
    if (codepoints[i] == ' ') lastSpace = i;
    width += a;
  }

  const float total = lineSkip * static_cast<float>(lines.size()) * scale;
  const float top = item.verticalAlign < 0   ? item.min.y
                    : item.verticalAlign > 0 ? item.min.y + item.size.y - total
                                             : item.min.y + (item.size.y - total) / 2;
  const float inv = 1.0f / kSize;
  // All outlines come before any fill, so a letter's outline cannot cover its neighbour's fill.
  // Without an outline, pass 0 is skipped.
  for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
    const bool outlinePass = pass == 0;
    for (size_t l = 0; l < lines.size(); ++l) {
      const Line& line = lines[l];
      const float w = line.width * scale;
      float x = item.align < 0 ? item.min.x : item.align > 0 ? item.min.x + item.size.x - w : item.min.x + (item.size.x - w) / 2;
      x = std::round(x);
      // Each line is rounded from the unrounded top, so rounding errors do not add up down the
      // box.
      const float y = std::round(top + static_cast<float>(l) * lineSkip * scale);
      float pen = 0;
      for (size_t i = line.begin; i < line.end; ++i) {
        const uint32_t cp = codepoints[i];
        const Glyph* fill = Find(cp, pixels, 0, item.bold);
        if (!fill) continue;
        const Glyph* g = outlinePass ? Find(cp, pixels, outline, item.bold) : fill;
        if (g && g->w > 0 && g->h > 0) {
          const float gx = x + (pen + g->left) * scale, gy = y + g->top * scale;
          out.push_back({gx, gy, gx + static_cast<float>(g->w) * scale, gy + static_cast<float>(g->h) * scale,
                         static_cast<float>(g->x) * inv, static_cast<float>(g->y) * inv,
                         static_cast<float>(g->x + g->w) * inv, static_cast<float>(g->y + g->h) * inv, outlinePass});
        }
        // Both passes step by the plain glyph's advance, the same one the lines were measured
        // with, which keeps outlines and fills aligned.
        pen += fill->advance;
      }
    }
  }
  return true;
}

}  // namespace eng
