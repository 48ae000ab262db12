// The desktop window: SDL2 makes the window and its OpenGL ES 3 context (depth buffer, 4x
// multisampling where the display has it and the GPU is not Mesa's software rasterizer), the
// renderer draws into it (on the desktop from a drawing thread of the window's own, beside the
// game's next frame), and SDL's input events become our own. Under X11 SDL makes the context
// through GLX where GLX offers OpenGL ES 3 contexts, else through EGL: Mesa's software rasterizer
// shows a GLX frame through shared memory (MIT-SHM), while its EGL path writes every frame's pixels
// through the X socket.
#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/GlRendererImpl.h"
#include "platform/render/Window.h"
#include "platform/services/Log.h"

namespace eng {

struct Window::State {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<Renderer> renderer;
  std::string description;
#ifndef __EMSCRIPTEN__
  // The drawing thread owns the context while it runs. A frame is handed over by filling `next`,
  // its size and setting `inFlight`; the thread draws and shows it, then clears `inFlight`. The
  // game's thread touches the frame's fields and `problems` only while nothing is in flight, so
  // the flag under the lock is all the two share. What the renderer finds wrong (a picture it
  // cannot read) is logged by the game's thread at the next hand-over, in its frame order.
  std::thread drawer;
  std::mutex lock;
  std::condition_variable changed;
  DrawList next;
  int nextWidth = 0, nextHeight = 0;
  std::vector<std::string> problems;  // reported while drawing, not yet logged
  bool inFlight = false, stop = false;

  void DrawFrames() {
    Renderer::Impl& impl = *renderer->impl_;
    impl.heldReports = &problems;
    for (;;) {
      {
        std::unique_lock hold(lock);
        changed.wait(hold, [&] { return inFlight || stop; });
        if (!inFlight) break;
      }
      impl.width = nextWidth;
      impl.height = nextHeight;
      impl.MakeCurrent();
      impl.Draw(next, 0, impl.width, impl.height);
      SDL_GL_SwapWindow(window);
      {
        std::lock_guard hold(lock);
        inFlight = false;
      }
      changed.notify_all();
    }
    impl.heldReports = nullptr;
    SDL_GL_MakeCurrent(window, nullptr);  // the context goes back to the thread that closes the window
  }
#endif
};

Window::Window(std::unique_ptr<State> state) : state_(std::move(state)) {}

Window::~Window() {
#ifndef __EMSCRIPTEN__
  if (state_->drawer.joinable()) {
    {
      std::lock_guard hold(state_->lock);
      state_->stop = true;
    }
    state_->changed.notify_all();
    state_->drawer.join();  // the frame handed over last is drawn first
    for (const std::string& problem : state_->problems) Log::Error(problem);
  }
#endif
  state_->renderer.reset();  // its GPU objects go before the context
  SDL_GL_DeleteContext(state_->context);
  SDL_DestroyWindow(state_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::Open(const std::string& title, Vec2 size, const RenderAssets& assets, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  auto state = std::make_unique<State>();
  int samples = 4;
  for (; samples >= 0 && !state->context; samples -= 4) {  // with 4 samples, else without
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    // Hidden and untitled until its context is kept: a window given up for another (no context, or
    // samples on a software rasterizer) never shows, and is never found by the game's name.
    state->window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(size.x),
                                     static_cast<int>(size.y),
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!state->window) break;
    state->context = SDL_GL_CreateContext(state->window);
    if (!state->context) {
      error = std::string("cannot make an OpenGL ES 3 context: ") + SDL_GetError();
      SDL_DestroyWindow(state->window);
      state->window = nullptr;
    } else if (samples > 0 && CurrentContextRasterizesOnCpu()) {
      // Rasterizing on the CPU, 4 samples a pixel take about half of every frame: the window
      // draws without them there (the offscreen pictures keep them).
      SDL_GL_DeleteContext(state->context);
      state->context = nullptr;
      SDL_DestroyWindow(state->window);
      state->window = nullptr;
    }
  }
  if (!state->window || !state->context) {
    if (error.empty()) error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetWindowTitle(state->window, title.c_str());
  SDL_ShowWindow(state->window);
  SDL_GL_SetSwapInterval(0);  // the front-end paces its frames itself
  auto impl = std::make_unique<Renderer::Impl>(assets);
  impl->window = state->window;
  impl->windowContext = state->context;
  int got = 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
  impl->windowSamples = std::max(1, got);
  SDL_GL_GetDrawableSize(state->window, &impl->width, &impl->height);
  if (!impl->Init(error)) {
    impl.reset();
    SDL_GL_DeleteContext(state->context);
    SDL_DestroyWindow(state->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  state->renderer.reset(new Renderer(std::move(impl)));
  state->description = state->renderer->Description();
#ifndef __EMSCRIPTEN__
  SDL_GL_MakeCurrent(state->window, nullptr);  // from here on the drawing thread's
  State* s = state.get();
  state->drawer = std::thread([s] { s->DrawFrames(); });
#endif
  return std::unique_ptr<Window>(new Window(std::move(state)));
}

Vec2 Window::Size() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(state_->window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

const std::string& Window::Description() const { return state_->description; }

int Window::Samples() const { return state_->renderer->Samples(); }

bool Window::PollEvent(WindowEvent& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Mouse positions are in window units; the drawing area may have more pixels (high DPI).
    auto pixels = [&](int x, int y) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(state_->window, &ww, &wh);
      const Vec2 size = Size();
      return Vec2{ww > 0 ? x * size.x / ww : 0.0f, wh > 0 ? y * size.y / wh : 0.0f};
    };
    switch (e.type) {
      case SDL_QUIT:
        out = {WindowEvent::Kind::Close, {}};
        return true;
      case SDL_KEYDOWN:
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

void Window::Present(const DrawList& list) {
#ifdef __EMSCRIPTEN__
  Renderer::Impl& impl = *state_->renderer->impl_;
  impl.MakeCurrent();  // an offscreen renderer (a --screenshot) may have taken the thread's context
  SDL_GL_GetDrawableSize(state_->window, &impl.width, &impl.height);
  impl.Draw(list, 0, impl.width, impl.height);
  SDL_GL_SwapWindow(state_->window);
#else
  State& s = *state_;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(s.window, &width, &height);
  {
    std::unique_lock hold(s.lock);
    s.changed.wait(hold, [&] { return !s.inFlight; });
  }
  std::vector<std::string> problems;
  problems.swap(s.problems);
  s.next = list;
  s.nextWidth = width;
  s.nextHeight = height;
  {
    std::lock_guard hold(s.lock);
    s.inFlight = true;
  }
  s.changed.notify_all();
  for (const std::string& problem : problems) Log::Error(problem);
#endif
}

}  // namespace eng
