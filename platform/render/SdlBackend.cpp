// The SDL2 side of drawing: the painter (software renderer on a surface, or a window's renderer),
// its picture, font and text caches, and the desktop window with its input events.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>

#include "platform/data/Asset.h"
#include "platform/data/DataFile.h"
#include "platform/render/Painter.h"
#include "platform/render/PictureFile.h"
#include "platform/render/Window.h"
#include "platform/services/Log.h"

namespace eng {

namespace {

// Paints a DrawList with SDL's 2D renderer, either into a memory surface or into a desktop window.
// One Impl holds the renderer and the caches it fills on demand: pictures by name, fonts by pixel
// size and rendered texts by content and layout. A draw clears, paints the triangles, then the
// world labels and the canvas, and last drops texts long unused. The window part wraps such a
// painter, shows what it drew and turns SDL's events into WindowEvents. Textures belong to their
// renderer and the renderer to its window or surface, so teardown runs in that order.
Uint8 Channel(float c) { return static_cast<Uint8>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color ToSdl(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// The largest font file read (the CJK font is about 17 MB).
constexpr size_t kMaxFontFileBytes = 64u << 20;
// Unused text pictures are dropped after this many frames.
constexpr uint64_t kTextKeepFrames = 300;
// How dark a text's shadow is, as a share of the text's own opacity.
constexpr float kShadowAlpha = 0.6f;

}  // namespace

// Owns the renderer, the surface if there is one, and every texture and font in the caches. Cached
// textures are shared by all items that use them, so their colour and alpha modulation is set
// again before each copy.
struct Painter::Impl {
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* target = nullptr;  // offscreen painters draw into this
  PaintAssets assets;
  bool ttfReady = false;
  // Open fonts read straight from these bytes, so the string must stay unchanged until the fonts
  // are closed.
  std::string fontBytes;    // the font file, read once; every size's font reads from it
  std::string fontProblem;  // why the font file could not be read
  std::map<int, TTF_Font*> fonts;  // by pixel size
  std::map<std::string, SDL_Texture*, std::less<>> images;  // nullptr: could not be read (reported)
  struct TextPicture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    uint64_t used = 0;
  };
  // Colour is not part of the key: texts are rendered white and tinted when drawn, so a text that
  // fades or changes colour keeps its one texture.
  std::map<std::tuple<std::string, int, int, int>, TextPicture> texts;  // text, size, wrap, align
  std::set<std::string> reported;  // problems already in the error log
  std::vector<SDL_Vertex> vertices;
  uint64_t frame = 0;

  // Takes over the renderer and the surface. If SDL_ttf does not start, ttfReady stays false, Font
  // returns nullptr and texts are left out while everything else still draws.
  Impl(SDL_Renderer* r, SDL_Surface* surface, PaintAssets a) : renderer(r), target(surface), assets(std::move(a)) {
    ttfReady = TTF_Init() == 0;
    if (!ttfReady) ReportOnce("text cannot be drawn: " + std::string(TTF_GetError()));
    // Plain fills use the renderer's own blend mode; without this a half-transparent rectangle
    // would overwrite what lies under it.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  }
  // Textures go before the renderer that made them, fonts before TTF_Quit, and the renderer before
  // the surface it draws into. TTF_Quit is called only to match a TTF_Init that succeeded.
  ~Impl() {
    for (auto& [key, picture] : texts) SDL_DestroyTexture(picture.texture);
    for (auto& [name, texture] : images)
      if (texture) SDL_DestroyTexture(texture);
    for (auto& [size, font] : fonts)
      if (font) TTF_CloseFont(font);
    if (ttfReady) TTF_Quit();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (target) SDL_FreeSurface(target);
  }

  // The set's insert succeeds only the first time, so a problem met on every frame is logged once
  // per painter.
  void ReportOnce(const std::string& problem) {
    if (reported.insert(problem).second) Log::Error(problem);
  }

  // Returns the cached texture for a picture name, loading it on first use. The cache keeps
  // ownership; nullptr tells the caller to draw a substitute.
  SDL_Texture* Picture(const std::string& name) {
    if (auto it = images.find(name); it != images.end()) return it->second;
    SDL_Texture* texture = nullptr;
    if (!IsPlainName(name)) {
      ReportOnce("image '" + name + "': not a plain picture name");
    } else {
      const std::filesystem::path file = assets.imageDir / (name + ".png");
      std::string error;
      if (std::optional<Pixels> pixels = ReadPngFile(assets.imageDir, file, error)) {
        // The surface only borrows the decoded pixels, so they must outlive it. The texture has
        // its own copy, so both can go once it is made.
        if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels->argb.data(), pixels->width, pixels->height,
                                                                      32, pixels->width * 4, SDL_PIXELFORMAT_ARGB8888)) {
          texture = SDL_CreateTextureFromSurface(renderer, surface);
          SDL_FreeSurface(surface);
        }
        // Reached with no texture when either the surface or the texture failed; a failed read
        // keeps the message ReadPngFile gave.
        if (!texture) error = std::string("cannot make a texture: ") + SDL_GetError();
      }
      if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      else ReportOnce(file.string() + ": cannot read the picture: " + error);
    }
    // A failure is stored as nullptr too, so a bad picture is not read from disk again each frame.
    images.emplace(name, texture);
    return texture;
  }

  // Returns the font opened at this pixel size, or nullptr. Each size is tried once, and its
  // result, even a failure, is cached.
  TTF_Font* Font(int pixels) {
    if (!ttfReady) return nullptr;
    if (auto it = fonts.find(pixels); it != fonts.end()) return it->second;
    TTF_Font* font = nullptr;
    // Both strings empty means the file was not tried yet. Afterwards one of them is filled, so
    // the file is read at most once, whatever number of sizes is asked for.
    if (fontBytes.empty() && fontProblem.empty()) {
      fontProblem = ReadRegularFile(assets.fontFile, kMaxFontFileBytes, fontBytes);
      if (fontProblem.empty() && fontBytes.empty()) fontProblem = "the file is empty";
    }
    if (!fontProblem.empty()) {
      ReportOnce(assets.fontFile.string() + ": cannot open the font: " + fontProblem);
    } else if (SDL_RWops* rw = SDL_RWFromConstMem(fontBytes.data(), static_cast<int>(fontBytes.size()))) {
      // The 1 hands the stream to SDL_ttf, which closes it with the font; the 0 picks the first
      // face in the file.
      font = TTF_OpenFontIndexRW(rw, 1, pixels, 0);
      if (!font) ReportOnce(assets.fontFile.string() + ": cannot open the font: " + TTF_GetError());
    }
    fonts.emplace(pixels, font);
    return font;
  }

  // Returns the rendered picture of an item's text, from the cache or newly made. The pointer
  // leads into a std::map, so later insertions leave it valid, but the clean-up at the end of Draw
  // may end it.
  const TextPicture* Text(const CanvasItem& item) {
    const int pixels = std::max(4, static_cast<int>(std::lround(item.fontPixels)));
    // The wrap width is kept at 1 or more because SDL_ttf takes 0 to mean breaking at newlines
    // only.
    const int wrap = std::max(1, static_cast<int>(std::lround(item.size.x)));
    auto key = std::make_tuple(item.text, pixels, wrap, item.align);
    if (auto it = texts.find(key); it != texts.end()) {
      // Marks the text as used in this frame, which puts off its removal.
      it->second.used = frame;
      return &it->second;
    }
    TTF_Font* font = Font(pixels);
    if (!font) return nullptr;
    // Alignment is a setting of the font, which all texts of this size share, so it is set before
    // every rendering.
    TTF_SetFontWrappedAlign(font, item.align < 0 ? TTF_WRAPPED_ALIGN_LEFT
                                  : item.align > 0 ? TTF_WRAPPED_ALIGN_RIGHT
                                                   : TTF_WRAPPED_ALIGN_CENTER);
    // White multiplied by the colour modulation gives exactly the item's colour.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, item.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(wrap));
    if (!surface) return nullptr;  // e.g. text that is not valid UTF-8
    TextPicture picture{SDL_CreateTextureFromSurface(renderer, surface), surface->w, surface->h, frame};
    SDL_FreeSurface(surface);
    if (!picture.texture) return nullptr;
    SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_BLEND);
    return &texts.emplace(std::move(key), picture).first->second;
  }

  // Paints one frame from back to front; later items cover earlier ones. It does not show the
  // result: for a window, Present does that afterwards.
  void Draw(const DrawList& list) {
    ++frame;
    const SDL_Color clear = ToSdl(list.clear);
    SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(renderer);
    if (!list.triangles.empty()) {
      // The vector is a member so that its storage is reused from frame to frame.
      vertices.resize(list.triangles.size());
      for (size_t i = 0; i < list.triangles.size(); ++i) {
        const DrawVertex& v = list.triangles[i];
        vertices[i] = SDL_Vertex{{v.position.x, v.position.y}, ToSdl(v.color), {0, 0}};
      }
      // With no index list, each three vertices in a row form one triangle.
      SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
    }
    for (const CanvasItem& item : list.worldLabels) DrawItem(item);
    for (const CanvasItem& item : list.canvas) DrawItem(item);
    for (auto it = texts.begin(); it != texts.end();) {
      // With 300 frames to keep, a text last used in frame 10 survives frame 310 and is dropped in
      // frame 311.
      if (it->second.used + kTextKeepFrames < frame) {
        SDL_DestroyTexture(it->second.texture);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
  }

  void FillRect(const CanvasItem& item) {
    const SDL_Color c = ToSdl(item.color);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    const SDL_FRect rect{item.min.x, item.min.y, item.size.x, item.size.y};
    SDL_RenderFillRectF(renderer, &rect);
  }

  void DrawItem(const CanvasItem& item) {
    const SDL_Color c = ToSdl(item.color);
    switch (item.kind) {
      case CanvasItem::Kind::Rect:
        FillRect(item);
        break;
      case CanvasItem::Kind::Image: {
        // A picture that could not be loaded is replaced by a rectangle in the item's colour, so
        // its place stays visible.
        SDL_Texture* texture = Picture(item.sprite);
        if (!texture) {
          FillRect(item);
          break;
        }
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        // Both edges are rounded, not the width, so neighbouring cuts of a picture meet without
        // gap or overlap. For a picture 100 wide, 0.25 to 0.5 gives columns 25 up to 50, a width
        // of 25.
        const int x0 = static_cast<int>(std::lround(w * item.uvMin.x)), x1 = static_cast<int>(std::lround(w * item.uvMax.x));
        const int y0 = static_cast<int>(std::lround(h * item.uvMin.y)), y1 = static_cast<int>(std::lround(h * item.uvMax.y));
        const SDL_Rect source{x0, y0, x1 - x0, y1 - y0};
        const SDL_FRect dest{item.min.x, item.min.y, item.size.x, item.size.y};
        if (source.w > 0 && source.h > 0) SDL_RenderCopyF(renderer, texture, &source, &dest);
        break;
      }
      case CanvasItem::Kind::Text: {
        const TextPicture* picture = Text(item);
        if (!picture) break;
        const float w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
        // For a box 200 wide and a text 80 wide, the text starts 0, 120 or 60 pixels in for left,
        // right or centre.
        const float x = item.align < 0 ? item.min.x
                        : item.align > 0 ? item.min.x + item.size.x - w
                                         : item.min.x + (item.size.x - w) / 2;
        // Whole-pixel positions at the texture's own size keep the glyphs sharp.
        const SDL_FRect dest{std::round(x), std::round(item.min.y + (item.size.y - h) / 2), w, h};
        if (item.shadowPixels > 0) {
          const float offset = std::round(item.shadowPixels);
          const SDL_FRect shadow{dest.x + offset, dest.y + offset, w, h};
          // The shadow is the same texture tinted black and drawn first, so the text lies over it.
          // A text alpha of 200 gives a shadow alpha of 120.
          SDL_SetTextureColorMod(picture->texture, 0, 0, 0);
          SDL_SetTextureAlphaMod(picture->texture, static_cast<Uint8>(c.a * kShadowAlpha));
          SDL_RenderCopyF(renderer, picture->texture, nullptr, &shadow);
        }
        // Replaces the black tint and lower alpha the shadow, or an earlier item with the same
        // text, left on the texture.
        SDL_SetTextureColorMod(picture->texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(picture->texture, c.a);
        SDL_RenderCopyF(renderer, picture->texture, nullptr, &dest);
        break;
      }
    }
  }
};

Painter::Painter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Painter::~Painter() = default;

// Makes a painter that draws into memory, for ReadPixels or SavePng to fetch. Returns nullptr with
// error set when a side is outside 1 to 16384 or SDL fails.
std::unique_ptr<Painter> Painter::Offscreen(int width, int height, const PaintAssets& assets, std::string& error) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
    return nullptr;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    error = std::string("cannot make an offscreen renderer: ") + SDL_GetError();
    if (surface) SDL_FreeSurface(surface);
    return nullptr;
  }
  return std::unique_ptr<Painter>(new Painter(std::make_unique<Impl>(renderer, surface, assets)));
}

void Painter::Draw(const DrawList& list) { impl_->Draw(list); }

// Copies the drawn picture out as tightly packed ARGB rows. On failure the result is empty and
// both sizes are 0, so callers need only test for emptiness.
std::vector<uint32_t> Painter::ReadPixels(int& width, int& height) const {
  width = height = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &width, &height);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (pixels.empty() ||
      SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0) {
    width = height = 0;
    pixels.clear();
  }
  return pixels;
}

bool Painter::SavePng(const std::filesystem::path& file, std::string& error) const {
  Pixels pixels;
  pixels.argb = ReadPixels(pixels.width, pixels.height);
  if (pixels.argb.empty()) {
    error = std::string("cannot read the picture back: ") + SDL_GetError();
    return false;
  }
  return WritePngFile(file, pixels, error);
}

// ---------------------------------------------------------------- the window

struct Window::State {
  SDL_Window* window = nullptr;
  std::unique_ptr<Painter> painter;
};

Window::Window(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The final call balances the SDL_InitSubSystem in Open; SDL counts these, so other users of the
// video subsystem keep it.
Window::~Window() {
  state_->painter.reset();  // the renderer goes before its window
  SDL_DestroyWindow(state_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::Open(const std::string& title, Vec2 size, const PaintAssets& assets,
                                     std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   static_cast<int>(size.x), static_cast<int>(size.y), SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = nullptr;
  if (state->window) {
    // Takes SDL's first fitting driver, and falls back to its software renderer if that fails.
    renderer = SDL_CreateRenderer(state->window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(state->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) {
    // The message is fetched before the clean-up, whose own SDL calls could replace it.
    error = std::string("cannot open a window: ") + SDL_GetError();
    if (state->window) SDL_DestroyWindow(state->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // No surface is passed, as this painter draws into the window; the renderer now belongs to the
  // painter.
  state->painter.reset(new Painter(std::make_unique<Painter::Impl>(renderer, nullptr, assets)));
  return std::unique_ptr<Window>(new Window(std::move(state)));
}

Vec2 Window::Size() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(state_->painter->impl_->renderer, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

// Takes events off SDL's queue until one maps to a WindowEvent; the others are dropped on the way.
// Call it until it returns false to empty the queue.
bool Window::PollEvent(WindowEvent& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Mouse positions are in window units; the drawing area may have more pixels (high DPI).
    auto pixels = [&](int x, int y) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(state_->window, &ww, &wh);
      const Vec2 size = Size();
      // In a window 800 units wide with 1600 pixels, x = 100 becomes 200. A side of 0, which would
      // divide by zero, gives 0.
      return Vec2{ww > 0 ? x * size.x / ww : 0.0f, wh > 0 ? y * size.y / wh : 0.0f};
    };
    switch (e.type) {
      case SDL_QUIT:
        out = {WindowEvent::Kind::Close, {}};
        return true;
      case SDL_KEYDOWN:
        // Holding the key down sends repeats, which are skipped so that one press gives one
        // Escape. Android's back key counts as Escape.
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) {
          out = {WindowEvent::Kind::Escape, {}};
          return true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          out = {e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::PointerDown : WindowEvent::Kind::PointerUp,
                 pixels(e.button.x, e.button.y)};
          return true;
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.state & SDL_BUTTON_LMASK) {
          out = {WindowEvent::Kind::PointerMove, pixels(e.motion.x, e.motion.y)};
          return true;
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          out = {WindowEvent::Kind::Resized, Size()};
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

// Draws and shows the list before returning, on the caller's thread.
void Window::Present(const DrawList& list) {
  state_->painter->Draw(list);
  SDL_RenderPresent(state_->painter->impl_->renderer);
}

}  // namespace eng
