// The renderer's inside, shared by the OpenGL ES renderer (GlRenderer.cpp) and the window
// (SdlWindow.cpp): its GPU objects and a frame's passes. Only those two files include it.
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/render/GlyphAtlas.h"
#include "platform/render/Renderer.h"

struct SDL_Window;

namespace eng {

// An offscreen renderer's EGL context and framebuffers.
struct OffscreenTarget {
  void* display = nullptr;  // EGLDisplay
  void* context = nullptr;  // EGLContext
  GLuint drawFbo = 0, colorMsaa = 0, depthMsaa = 0, readFbo = 0, colorResolved = 0;
  int samples = 1;
};

// True when the current context rasterizes on the CPU (Mesa's llvmpipe or softpipe).
bool CurrentContextRasterizesOnCpu();

struct Renderer::Impl {
  explicit Impl(RenderAssets a) : assets(std::move(a)), atlas(assets.fontFile, assets.boldFont, [this](const std::string& p) { ReportOnce(p); }) {}
  ~Impl();

  // Compiles the shaders and makes the meshes, the shadow map and the textures; needs the context current.
  bool Init(std::string& error);
  void Release();
  // Makes this renderer's context the calling thread's current one (an offscreen one's, for a
  // window's --screenshot pictures, is current on the game's thread while the window's is on its
  // drawing thread).
  void MakeCurrent() const;
  void Draw(const DrawList& list, GLuint target, int width, int height);

  struct FlatVertex {
    float x, y, z, u, v, r, g, b, a, mode;  // mode 0 colour, 1 picture, 2 glyph coverage
  };

  // Logs a problem once; while heldReports is set (a window's drawing thread) it is kept there
  // instead, for the game's thread to log.
  void ReportOnce(const std::string& problem);
  std::vector<std::string>* heldReports = nullptr;
  GLuint Picture(const std::string& name);
  void UploadInstances(const DrawList& list, const Mat4& shadow);
  void BindInstances(GLintptr firstInstance);
  void DrawInstances(Primitive mesh, bool mirrored, GLintptr first, GLsizei count);
  void DrawMeshes(const DrawList& list, bool depthOnly);
  void DrawTranslucent();
  // Soft discs on the ground under the blob casters the camera can see, blended over the opaque scene.
  void DrawBlobShadows(const DrawList& list, float fogStart, float fogEnd);
  Mat4 ShadowMatrix(const SceneView& view) const;
  void AddQuad(float x0, float y0, float x1, float y1, float z, float u0, float v0, float u1, float v1, const Color& c,
               float mode);
  void AddItem(const CanvasItem& item, float z);
  // Camera-facing round sprites, blended without writing depth.
  void DrawSprites(const std::vector<ParticleSprite>& sprites, const SceneView& view, const Color& horizon, float fogStart,
                   float fogEnd);
  // The items from first up to last as quads, tested against the scene's depth or over everything.
  void DrawFlat(const CanvasItem* first, const CanvasItem* last, bool depthTested, float screenW, float screenH);

  RenderAssets assets;
  std::set<std::string> reported;  // problems already in the error log
  GlyphAtlas atlas;
  std::unique_ptr<OffscreenTarget> offscreen;  // null for a window's renderer
  SDL_Window* window = nullptr;                 // a window's renderer: its window and context (SDL_GLContext)
  void* windowContext = nullptr;
  int width = 0, height = 0;
  int windowSamples = 1;
  uint64_t frame = 0;
  bool softwareRasterizer = false;  // Mesa's llvmpipe or softpipe: rasterizing on the CPU's threads

  GLuint meshProgram = 0, depthProgram = 0, skyProgram = 0, spriteProgram = 0, flatProgram = 0, blobProgram = 0;
  // Where each program's per-frame uniforms are (looked up once).
  struct {
    GLint worldToClip = -1, worldToShadow = -1, eye = -1, horizon = -1, fog = -1;
  } meshUniform;
  GLint depthWorldToShadow = -1;
  struct {
    GLint clipToWorld = -1, horizon = -1, zenith = -1, below = -1;
  } skyUniform;
  struct {
    GLint worldToClip = -1, right = -1, up = -1, eye = -1, horizon = -1, fog = -1;
  } spriteUniform;
  struct {
    GLint worldToClip = -1, eye = -1, fog = -1;
  } blobUniform;
  GLint flatScreen = -1;
  std::array<GLuint, kPrimitiveCount> meshVao{}, meshBuffer{}, meshIndices{};
  std::array<GLsizei, kPrimitiveCount> meshIndexCount{};
  std::array<float, kPrimitiveCount> meshRadius{};  // no corner of the mesh, limbs swung any way, lies farther from its origin
  GLuint instanceBuffer = 0;
  GLsizeiptr instanceCapacity = 0;
  GLuint spriteVao = 0, spriteCorners = 0, spriteBuffer = 0, flatVao = 0, flatBuffer = 0, skyVao = 0;
  GLuint blobVao = 0, blobBuffer = 0;
  GLuint shadowTexture = 0, shadowFbo = 0, whiteTexture = 0, glyphTexture = 0;
  bool shadowReady = false;
  std::map<std::string, GLuint, std::less<>> images;  // 0: could not be read (reported)

  std::vector<float> instanceData, spriteData, blobData;
  // The instances a pass draws, as ranges of the instance buffer: per opaque batch (in list order)
  // for the main pass and for the shadow pass, and the runs of see-through instances.
  struct Range {
    GLintptr first = 0;
    GLsizei count = 0;
  };
  struct TranslucentRun {
    Primitive mesh;
    bool mirrored;
    Range range;
  };
  std::vector<Range> allRanges, mainRanges, shadowRanges;
  std::vector<TranslucentRun> translucentRuns;
  std::vector<const MeshInstance*> pending;  // instances of a pass not yet in the buffer
  RenderStats stats, frameStats;  // the frame being drawn, the last one finished

  // The driver state the passes change, so a setting already in place is not sent again.
  struct State {
    GLuint program = 0, vao = 0;
    GLenum frontFace = 0;
    bool offsetOn = false;
    float offsetFactor = 0, offsetUnits = 0;
  } state;
  void UseProgram(GLuint program);
  void BindVertexArray(GLuint vao);
  void FrontFace(GLenum mode);
  void PolygonOffset(bool on, float factor, float units);
  std::vector<FlatVertex> flat;
  GLuint flatImage = 0;
  std::vector<GlyphAtlas::Quad> quads;
};

}  // namespace eng
