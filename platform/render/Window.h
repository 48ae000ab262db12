// Window: a resizable desktop window with an OpenGL ES 3 context that shows DrawLists through the
// renderer, and its input turned into our own events (the mouse's left button as the finger,
// Escape, closing, resizing). SDL2 and OpenGL stay inside the implementation.
#pragma once

#include <memory>
#include <string>

#include "platform/math/Vec.h"
#include "platform/render/Renderer.h"

namespace eng {

struct WindowEvent {
  enum class Kind { Close, Escape, PointerDown, PointerMove, PointerUp, Resized };
  Kind kind = Kind::Close;
  Vec2 position;  // pointer events: pixels, origin top left, y down; Resized: the new size
};

class Window {
 public:
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens a window of `size` pixels; nullptr with `error` set when there is no display.
  static std::unique_ptr<Window> Open(const std::string& title, Vec2 size, const RenderAssets& assets,
                                      std::string& error);

  // The next waiting event; false when there is none. Moves are reported only while the button is
  // held, as a finger would make them.
  bool PollEvent(WindowEvent& out);
  // The drawing area in pixels.
  Vec2 Size() const;
  // Hands the list over to be drawn and shown. On the desktop a thread of the window's own draws it
  // while the caller goes on with the next frame; the call first waits until the frame before is
  // on the screen, so at most one frame is being drawn behind the game. In the browser the list is
  // drawn at once.
  void Present(const DrawList& list);
  // What draws the window (the OpenGL ES version and the renderer's name) and its samples a pixel.
  const std::string& Description() const;
  int Samples() const;

 private:
  struct State;
  explicit Window(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace eng
