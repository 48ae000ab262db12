// The OpenGL ES 3.0 renderer: shaders, the primitive meshes on the GPU, the shadow map, pictures
// and the glyph atlas as textures, and a frame's passes (shadow depth from the light, sky, opaque
// instances, particles, see-through instances, world labels against the depth, canvases on top).
// The offscreen renderer's context comes from EGL on Mesa's surfaceless platform (no display) and
// draws into a multisampled framebuffer that is resolved for reading back.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "platform/data/Asset.h"
#include "platform/render/PictureFile.h"
#include "platform/render/GlRendererImpl.h"
#include "platform/render/Mesh.h"
#include "platform/services/Log.h"

namespace eng {

namespace {

// Where the light comes from: above, a little from the left and from behind the camera.
const Vec3 kToLight = Vec3{-0.35f, 1.0f, -0.55f}.Normalized();
constexpr int kShadowMapSize = 1024;
constexpr float kShadowHalfExtent = 24;  // world units the shadow map covers on either side of its centre
// Split evenly about the map's centre: ShadowMatrix maps 40 units towards the light and 40 units
// away from it to clip depths -1 and 1. Casters outside that span fall outside the light's planes
// and are left out of the shadow pass.
constexpr float kShadowDepthRange = 80;  // world units along the light
// Used as it stands when the camera looks level or upwards. When it looks down, ShadowMatrix works
// from where the view meets the ground and uses twice this value as the furthest reach.
constexpr float kShadowCentreAhead = 16; // the map centres this far ahead of the camera, on the ground
// The light's x and z over its y are -0.35 and -0.55, so the shift is 0.35 * 0.6 = 0.21 and 0.55 *
// 0.6 = 0.33 radii. A blob of radius 0.5 moves 0.105 along x and 0.165 along z.
constexpr float kBlobLean = 0.6f;  // a blob shadow's shift away from the light, in its radii per unit of the light's height
// Distance fog: from the share kFogStart of the far plane (at most kFogStartMax units) to the far plane
// or kFogEndMax units, whichever is nearer.
constexpr float kFogStartMax = 45, kFogEndMax = 190;
// A model matrix, a colour, and the cosines and sines of a figure's four limb swings (worked out
// once per instance, not at every corner).
constexpr int kInstanceFloats = 28;
// The order is shared by three places: the data built in Init, the byte offsets given there to
// attributes 0, 1 and 7 (floats 0, 3 and 6), and the shader inputs. A change to one needs the same
// change in the others.
constexpr int kVertexFloats = 8;     // position, normal, the limb it swings with, its paint
// Counted across batches by DrawMeshes, so several middling batches can reach it together. It
// matters only when the context rasterizes on the CPU.
constexpr long kFlushTriangles = 8000;  // a batch this large is flushed to the driver at once

// The figure's limbs turned about their pivots (uPivots, by part) by the instance's swings (their
// cosines and sines), the same turn as SwingAbout (Mesh.h); other meshes have every corner on
// part 0, which stays put.
#define FIGURE_LIMBS \
  "layout(location = 7) in vec2 aPartPaint;\n" \
  "layout(location = 8) in vec4 aLimbCos;\n" \
  "layout(location = 9) in vec4 aLimbSin;\n" \
  "uniform vec3 uPivots[5];\n" \
  "vec3 Swing(vec3 v, float c, float s) { return vec3(v.x, v.y * c + v.z * s, -v.y * s + v.z * c); }\n" \
  "float OfPart(int part, vec4 v, float none) {\n" \
  "  return part == 1 ? v.x : part == 2 ? v.y : part == 3 ? v.z : part == 4 ? v.w : none;\n" \
  "}\n"

// FIGURE_LIMBS is pasted in after the version line because GLSL ES wants #version first.
// Attributes 0, 1 and 7 advance per corner and the rest per instance. The limb turn comes before
// the model matrix, so pivots and swings are in the mesh's own space, and the normal is turned
// with the corner so lighting follows the limb.
const char* kMeshVertex = "#version 300 es\n" FIGURE_LIMBS R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
uniform mat4 uWorldToClip;
uniform mat4 uWorldToShadow;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vShadow;
// A corner's colour by its paint: the instance's, a darker shade of it, skin, dark, white.
vec3 Paint(int paint) {
  if (paint == 1) return aColor.rgb * 0.5;
  if (paint == 2) return vec3(1.0, 0.80, 0.64);
  if (paint == 3) return vec3(0.08, 0.08, 0.10);
  if (paint == 4) return vec3(0.95, 0.95, 0.95);
  return aColor.rgb;
}
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  int part = int(aPartPaint.x + 0.5);
  vec3 position = aPosition;
  vec3 normal = aNormal;
  if (part != 0) {
    float c = OfPart(part, aLimbCos, 1.0), s = OfPart(part, aLimbSin, 0.0);
    position = uPivots[part] + Swing(aPosition - uPivots[part], c, s);
    normal = Swing(aNormal, c, s);
  }
  vec4 world = model * vec4(position, 1.0);
  // The inverse transpose of rotation * scale is rotation / scale: the model's columns over their squared lengths.
  vec3 squared = vec3(dot(aModel0.xyz, aModel0.xyz), dot(aModel1.xyz, aModel1.xyz), dot(aModel2.xyz, aModel2.xyz));
  vNormal = mat3(model) * (normal / max(squared, vec3(1e-8)));
  vWorld = world.xyz;
  vColor = vec4(Paint(int(aPartPaint.y + 0.5)), aColor.a);
  // Looked up a little off the surface, so a face does not shadow itself.
  vShadow = uWorldToShadow * vec4(world.xyz + normalize(vNormal) * 0.04, 1.0);
  gl_Position = uWorldToClip * world;
}
)";

// The shadow lookup is skipped on faces turned from the light, where it could change nothing.
// Points outside the map count as lit, so shadows end at its border instead of darkening the land
// beyond. sampler2DShadow has no default precision in GLSL ES 3.00, so it must be declared. Fog
// mixes towards the horizon colour, and alpha passes through untouched for the see-through
// instances.
const char* kMeshFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadow;
uniform vec3 uToLight;
uniform vec3 uEye;
uniform vec3 uHorizon;
uniform vec2 uFog;
uniform sampler2DShadow uShadowMap;
out vec4 oColor;
float Lit() {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  return texture(uShadowMap, p);  // the comparison is filtered over the 2x2 nearest texels
}
void main() {
  vec3 n = normalize(vNormal);
  float facing = dot(n, uToLight);
  float light = facing > 0.0 ? Lit() : 0.0;
  float diffuse = max(facing, 0.0) * light;
  vec3 ambient = mix(vec3(0.36, 0.36, 0.40), vec3(0.52, 0.55, 0.60), 0.5 + 0.5 * n.y);
  vec3 colour = vColor.rgb * (ambient + vec3(0.50, 0.48, 0.44) * diffuse);
  vec3 toEye = normalize(uEye - vWorld);
  // The highlight's 40th power by squarings (8th, then 32nd times 8th): cheaper per pixel than pow.
  float h = max(dot(n, normalize(toEye + uToLight)), 0.0);
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8;
  float shine = h16 * h16 * h8 * 0.07 * light;
  colour += vec3(shine);
  float fog = smoothstep(uFog.x, uFog.y, length(vWorld - uEye));
  oColor = vec4(mix(colour, uHorizon, fog), vColor.a);
}
)";

// Makes the same limb turn as kMeshVertex, so a running figure's shadow moves with its limbs; a
// change to the turn belongs in both. It reads the same attribute locations, which lets the shadow
// pass draw with the meshes' own vertex arrays, and it leaves out normal and colour because only
// depth is kept.
const char* kDepthVertex = "#version 300 es\n" FIGURE_LIMBS R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uWorldToShadow;
void main() {
  int part = int(aPartPaint.x + 0.5);
  vec3 position = aPosition;
  if (part != 0)
    position = uPivots[part] + Swing(aPosition - uPivots[part], OfPart(part, aLimbCos, 1.0), OfPart(part, aLimbSin, 0.0));
  gl_Position = uWorldToShadow * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(position, 1.0);
}
)";

// Empty because the shadow framebuffer has no colour attachment and depth is written without the
// shader's help. OpenGL ES still needs a fragment shader to link the program.
const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Corners (-1,-1), (3,-1) and (-1,3) make one triangle that covers the whole clip square, so no
// vertex data is needed. Depth comes out at exactly 1, the cleared value, so the sky passes only
// with GL_LEQUAL; GL_LESS would reject all of it. The direction is the line from the near to the
// far plane through that corner.
const char* kSkyVertex = R"(#version 300 es
uniform mat4 uClipToWorld;
out vec3 vDirection;
void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 near = uClipToWorld * vec4(corner, -1.0, 1.0);
  vec4 far = uClipToWorld * vec4(corner, 1.0, 1.0);
  vDirection = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(corner, 1.0, 1.0);  // on the far plane: only where nothing else was drawn
}
)";

// The colour depends only on how steeply the direction rises. At up = 0 it is the horizon colour,
// at 0.275 half way to the zenith, and from 0.55 (about 33 degrees) it is all zenith. Downwards
// the change is complete at 0.3. Both halves meet in the horizon colour, so there is no seam.
const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec3 vDirection;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uBelow;
out vec4 oColor;
void main() {
  float up = normalize(vDirection).y;
  vec3 colour = up >= 0.0 ? mix(uHorizon, uZenith, smoothstep(0.0, 0.55, up)) : mix(uHorizon, uBelow, smoothstep(0.0, 0.3, -up));
  oColor = vec4(colour, 1.0);
}
)";

// The square is spread along the camera's right and up vectors, so a sprite faces the camera from
// anywhere. Corners run from -0.5 to 0.5, which makes the size a full width: size 2 reaches one
// unit to each side of the centre.
const char* kSpriteVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uWorldToClip;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec3 world = aCentreSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCentreSize.w;
  vCorner = aCorner;
  vColor = aColor;
  vWorld = world;
  gl_Position = uWorldToClip * vec4(world, 1.0);
}
)";

// Here r is 0 in the middle and 1 at the edge of the inscribed circle; the square's corners beyond
// it are discarded, leaving a disc. Brightness falls from 1.05 in the middle to 0.80 at the rim,
// which gives a flat disc a slightly rounded look.
const char* kSpriteFragment = R"(#version 300 es
precision highp float;
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uEye;
uniform vec3 uHorizon;
uniform vec2 uFog;
out vec4 oColor;
void main() {
  float r = length(vCorner) * 2.0;
  if (r > 1.0) discard;
  float fog = smoothstep(uFog.x, uFog.y, length(vWorld - uEye));
  vec3 colour = vColor.rgb * (1.05 - 0.25 * r);
  oColor = vec4(mix(colour, uHorizon, fog), vColor.a);
}
)";

// Blob shadows: a disc lying flat on the ground, darkest in the middle, fading into the fog as the
// ground does.
const char* kBlobVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreRadius;
layout(location = 2) in float aOpacity;
uniform mat4 uWorldToClip;
out vec2 vCorner;
out float vOpacity;
out vec3 vWorld;
void main() {
  vec3 world = aCentreRadius.xyz + vec3(aCorner.x, 0.0, aCorner.y) * (2.0 * aCentreRadius.w);
  vCorner = aCorner;
  vOpacity = aOpacity;
  vWorld = world;
  gl_Position = uWorldToClip * vec4(world, 1.0);
}
)";

// Full strength up to r = 0.3, then down to nothing at r = 1, so the square's corners vanish
// without a discard. The middle of a blob with opacity 1 gets alpha 0.5. Fog lowers the alpha
// instead of mixing in the horizon colour, because the ground below is already fogged. World
// positions stay highp, as mediump may be too coarse for distances.
const char* kBlobFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in float vOpacity;
in highp vec3 vWorld;
uniform highp vec3 uEye;
uniform vec2 uFog;
out vec4 oColor;
void main() {
  float r = length(vCorner) * 2.0;
  float fog = smoothstep(uFog.x, uFog.y, length(vWorld - uEye));
  float a = (1.0 - smoothstep(0.3, 1.0, r)) * 0.5 * vOpacity * (1.0 - fog);
  oColor = vec4(0.05, 0.06, 0.10, a);
}
)";

// Positions are in pixels from the top left with y down, and are turned into clip space with y up:
// on an 800 by 600 screen (400, 150) becomes (0, 0.5). z is passed on as a finished clip depth, so
// w stays 1. The mode is flat, as a value blended between corners would mean nothing.
const char* kFlatVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out int vMode;
void main() {
  vUv = aUv;
  vColor = aColor;
  vMode = int(aMode + 0.5);
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, aPosition.z, 1.0);
}
)";

// Three modes in one program let plain rectangles, a picture and text share a draw call: 0 is the
// colour alone, 1 the picture tinted by the colour, 2 the colour with the glyph's coverage as
// alpha. AddItem writes these numbers. Samplers are fixed in Init to unit 0 for the picture and
// unit 1 for the glyphs.
const char* kFlatFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
flat in int vMode;
uniform sampler2D uImage;
uniform sampler2D uGlyphs;
out vec4 oColor;
void main() {
  if (vMode == 0) oColor = vColor;
  else if (vMode == 1) oColor = texture(uImage, vUv) * vColor;
  else oColor = vec4(vColor.rgb, vColor.a * texture(uGlyphs, vUv).r);
}
)";

// Returns 0 and fills `error` with the driver's log on failure, cut to what fits in 1024 bytes. On
// success the caller owns the shader and `error` is left alone.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("a shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The fragment shader is compiled only once the vertex shader has worked, so `error` holds the
// first problem and not a later one. Returns 0 on failure with nothing left behind; otherwise the
// caller owns the program.
GLuint Link(const char* vertex, const char* fragment, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; it lives on until the program goes. Doing it before
  // the link check means both the failing and the working path are covered by one pair of calls.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("a shader program does not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// A vertex normal of a primitive: smooth on the round shapes, the face's own on flat faces.
Vec3 SmoothNormal(Primitive mesh, Vec3 p, Vec3 face) {
  // Each round shape takes the direction from the nearest point of its core: the centre for a
  // sphere, the segment from y = -0.5 to 0.5 for a capsule, the circle of kRingRadius in the xy
  // plane for a ring. A capsule corner at (0.3, 0.9, 0) is measured from (0, 0.5, 0), which gives
  // (0.6, 0.8, 0). A cylinder's caps are told apart by the face pointing up or down.
  switch (mesh) {
    case Primitive::Sphere:
      return p.Normalized();
    case Primitive::Capsule:
      return (p - Vec3{0, std::clamp(p.y, -0.5f, 0.5f), 0}).Normalized();
    case Primitive::Cylinder:
      return std::fabs(face.y) > 0.9f ? face : Vec3{p.x, 0, p.z}.Normalized();
    case Primitive::Ring:
      return (p - Vec3{p.x, p.y, 0}.Normalized() * kRingRadius).Normalized();
    default:
      return face;
  }
}

// The matrix on the right applies first: the point is moved so the eye is the origin, and then the
// view's rotation is undone. Swapping the factors would turn points about the world's origin
// instead.
Mat4 LookAlong(Vec3 eye, Vec3 forward, Vec3 upHint) {
  // World to a view whose z runs along `forward`, y as near `upHint` as possible.
  const Quat rotation = Quat::LookRotation(forward, upHint);
  return Mat4::Rotation(rotation.Inverse()) * Mat4::Translation(-eye);
}

// v rounded down to a whole number of steps (the shadow map's texels, so shadows do not crawl).
float Snap(float v, float step) { return std::floor(v / step) * step; }

}  // namespace

// ---------------------------------------------------------------- set-up

bool CurrentContextRasterizesOnCpu() {
  // Needs a current context, as glGetString returns null without one; null is then treated as an
  // empty name, and the answer is no. Both names looked for belong to Mesa's software rasterizers.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string renderer = name ? name : "";
  return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
}

// Builds what lasts as long as the renderer: programs, vertex arrays, buffers and fixed textures.
// The context must be current already. Returns false only when a program fails to build; whatever
// was made before that is freed by Release when the Impl is destroyed.
bool Renderer::Impl::Init(std::string& error) {
  softwareRasterizer = CurrentContextRasterizesOnCpu();
  meshProgram = Link(kMeshVertex, kMeshFragment, error);
  // Each program is built only if the one before it was, so `error` keeps the first failure and
  // checking the last program covers all six.
  depthProgram = meshProgram ? Link(kDepthVertex, kDepthFragment, error) : 0;
  skyProgram = depthProgram ? Link(kSkyVertex, kSkyFragment, error) : 0;
  spriteProgram = skyProgram ? Link(kSpriteVertex, kSpriteFragment, error) : 0;
  flatProgram = spriteProgram ? Link(kFlatVertex, kFlatFragment, error) : 0;
  blobProgram = flatProgram ? Link(kBlobVertex, kBlobFragment, error) : 0;
  if (!blobProgram) return false;
  // The figure's limb pivots, by part (they never change).
  std::array<float, kMeshPartCount * 3> pivots{};
  // Packed as x, y, z per part because glUniform3fv takes tight triples: part 2 fills floats 6, 7
  // and 8. The shaders declare uPivots[5] and index it by part number, so kMeshPartCount and that
  // size belong together.
  for (int part = 0; part < kMeshPartCount; ++part) {
    const Vec3 p = FigurePivot(static_cast<MeshPart>(part));
    pivots[static_cast<size_t>(part) * 3] = p.x;
    pivots[static_cast<size_t>(part) * 3 + 1] = p.y;
    pivots[static_cast<size_t>(part) * 3 + 2] = p.z;
  }
  // A uniform's value belongs to its program and glUniform writes to the one in use, so both
  // programs that swing limbs need their own copy. If they differed, shadows would part from their
  // figures.
  for (GLuint program : {meshProgram, depthProgram}) {
    glUseProgram(program);
    glUniform3fv(glGetUniformLocation(program, "uPivots"), kMeshPartCount, pivots.data());
  }
  // The uniforms that never change are set here; the others' places are kept for every frame.
  glUseProgram(meshProgram);
  glUniform3f(glGetUniformLocation(meshProgram, "uToLight"), kToLight.x, kToLight.y, kToLight.z);
  // Unit 2 is kept for the shadow map. Units 0 and 1 are rebound by the flat quads, so a frame's
  // picture changes never disturb it; Draw binds the texture to the same unit.
  glUniform1i(glGetUniformLocation(meshProgram, "uShadowMap"), 2);
  meshUniform.worldToClip = glGetUniformLocation(meshProgram, "uWorldToClip");
  meshUniform.worldToShadow = glGetUniformLocation(meshProgram, "uWorldToShadow");
  meshUniform.eye = glGetUniformLocation(meshProgram, "uEye");
  meshUniform.horizon = glGetUniformLocation(meshProgram, "uHorizon");
  meshUniform.fog = glGetUniformLocation(meshProgram, "uFog");
  depthWorldToShadow = glGetUniformLocation(depthProgram, "uWorldToShadow");
  skyUniform.clipToWorld = glGetUniformLocation(skyProgram, "uClipToWorld");
  skyUniform.horizon = glGetUniformLocation(skyProgram, "uHorizon");
  skyUniform.zenith = glGetUniformLocation(skyProgram, "uZenith");
  skyUniform.below = glGetUniformLocation(skyProgram, "uBelow");
  spriteUniform.worldToClip = glGetUniformLocation(spriteProgram, "uWorldToClip");
  spriteUniform.right = glGetUniformLocation(spriteProgram, "uRight");
  spriteUniform.up = glGetUniformLocation(spriteProgram, "uUp");
  spriteUniform.eye = glGetUniformLocation(spriteProgram, "uEye");
  spriteUniform.horizon = glGetUniformLocation(spriteProgram, "uHorizon");
  spriteUniform.fog = glGetUniformLocation(spriteProgram, "uFog");
  blobUniform.worldToClip = glGetUniformLocation(blobProgram, "uWorldToClip");
  blobUniform.eye = glGetUniformLocation(blobProgram, "uEye");
  blobUniform.fog = glGetUniformLocation(blobProgram, "uFog");
  glUseProgram(flatProgram);
  glUniform1i(glGetUniformLocation(flatProgram, "uImage"), 0);
  glUniform1i(glGetUniformLocation(flatProgram, "uGlyphs"), 1);
  flatScreen = glGetUniformLocation(flatProgram, "uScreen");
  glUseProgram(0);

  // The primitive meshes: corners shared between triangles (position and normal), drawn by index,
  // so each corner is shaded once per instance.
  glGenBuffers(1, &instanceBuffer);
  // For each primitive the triangles become a list of distinct corners and 16-bit indices, which
  // are then uploaded with a vertex array that describes them. The indices limit a mesh to 65536
  // distinct corners.
  for (int m = 0; m < kPrimitiveCount; ++m) {
    const auto mesh = static_cast<Primitive>(m);
    std::vector<float> data;
    std::vector<uint16_t> indices;
    std::map<std::array<int, 8>, uint16_t> seen;
    for (const MeshTriangle& t : PrimitiveMesh(mesh)) {
      const Vec3 face = Cross(t.b - t.a, t.c - t.a).Normalized();
      const auto part = static_cast<float>(t.part), paint = static_cast<float>(t.paint);
      for (Vec3 p : {t.a, t.b, t.c}) {
        const Vec3 n = t.smooth ? (p - t.centre).Normalized() : SmoothNormal(mesh, p, face);
        // Rounded to 1/4096 so that corners equal but for float noise share a key. Normal, limb
        // and paint are part of the key as well: a cube's corner has one position but three
        // normals and must stay three vertices.
        auto q = [](float v) { return static_cast<int>(std::lround(v * 4096)); };
        const std::array<int, 8> key{q(p.x), q(p.y), q(p.z), q(n.x), q(n.y), q(n.z), q(part), q(paint)};
        // The new index is the number of corners so far: with 24 floats stored, 24 / 8 = 3. When
        // the key is already there emplace keeps the old index, so the value offered is ignored
        // and only the index list grows.
        auto [it, added] = seen.emplace(key, static_cast<uint16_t>(data.size() / kVertexFloats));
        if (added) data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, part, paint});
        indices.push_back(it->second);
      }
    }
    meshIndexCount[m] = static_cast<GLsizei>(indices.size());
    // A corner on a limb stays as far from the limb's pivot however the limb swings.
    float radius = 0;
    // The bounding radius is about the mesh's own origin and has to hold for any swing, as culling
    // does not look at the limbs. For a corner 0.5 from a pivot that lies 1.0 from the origin, the
    // limit is 1.5 whatever the angle.
    for (const MeshTriangle& t : PrimitiveMesh(mesh)) {
      const Vec3 pivot = FigurePivot(t.part);
      for (Vec3 p : {t.a, t.b, t.c})
        radius = std::max(radius, t.part == MeshPart::Fixed ? p.Length() : pivot.Length() + (p - pivot).Length());
    }
    // The small margin covers rounding, so an instance just touching the edge of the view is not
    // dropped: 1.5 becomes 1.516. UploadInstances multiplies this by the instance's scale.
    meshRadius[m] = radius * 1.01f + 1e-3f;
    glGenVertexArrays(1, &meshVao[m]);
    glBindVertexArray(meshVao[m]);
    glGenBuffers(1, &meshBuffer[m]);
    glBindBuffer(GL_ARRAY_BUFFER, meshBuffer[m]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &meshIndices[m]);
    // The index buffer binding is stored in the vertex array, so it must be made while this array
    // is bound. Drawing later needs only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIndices[m]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Enabled and set to advance once per instance, but given no pointers yet: BindInstances sets
    // those before a draw, since a batch's place in the instance buffer changes from frame to
    // frame.
    for (GLuint a : {2u, 3u, 4u, 5u, 6u, 8u, 9u}) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }

  // Sprites: a unit square's corners and per-sprite centre, size and colour.
  const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  // Two triangles, six corners, drawn without indices. The per-sprite record is 8 floats, with the
  // centre and size at byte 0 and the colour at byte 16, as DrawSprites writes it.
  glGenVertexArrays(1, &spriteVao);
  glBindVertexArray(spriteVao);
  glGenBuffers(1, &spriteCorners);
  glBindBuffer(GL_ARRAY_BUFFER, spriteCorners);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &spriteBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);

  // Blob shadows: the same unit square's corners, per blob its centre, radius and opacity.
  glGenVertexArrays(1, &blobVao);
  glBindVertexArray(blobVao);
  // The corner buffer is shared with the sprites and must exist by now. A vertex array remembers
  // which buffer was bound when the pointer was set, so binding another buffer next does not
  // disturb it. The per-blob record is 5 floats, as DrawBlobShadows writes it.
  glBindBuffer(GL_ARRAY_BUFFER, spriteCorners);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &blobBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, blobBuffer);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);

  // Flat quads (labels and canvases): position, uv, colour, mode.
  glGenVertexArrays(1, &flatVao);
  glBindVertexArray(flatVao);
  glGenBuffers(1, &flatBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, flatBuffer);
  // Offsets are taken from FlatVertex itself, so added fields move the attributes along with them.
  // The position is read from byte 0 and must stay first in the struct.
  const GLsizei stride = sizeof(FlatVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FlatVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FlatVertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FlatVertex, mode)));

  // Has no attributes, as the sky's shader makes its corners from gl_VertexID. Having its own
  // array keeps the sky's draw from reading whatever another array has enabled.
  glGenVertexArrays(1, &skyVao);
  glBindVertexArray(0);

  // The shadow map: a depth texture compared on lookup.
  glGenTextures(1, &shadowTexture);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  // Linear filtering of a depth texture is allowed in OpenGL ES 3.0 only together with the
  // comparison mode set below; without it the texture would count as incomplete. Together they
  // give a soft edge, since a lookup blends the results of four comparisons.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  const GLenum none = GL_NONE;
  // With only depth attached, colour output and reading are switched off for this framebuffer.
  // These settings belong to the framebuffer object, so they do not affect the others.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  // Failure here is not fatal: the flag makes UploadInstances skip the shadow ranges and Draw skip
  // the shadow pass, and Init still succeeds.
  shadowReady = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!shadowReady) ReportOnce("shadows are off: the shadow map's framebuffer is not complete");

  // A white picture for untextured quads, and the glyph atlas.
  const uint32_t white = 0xffffffffu;
  glGenTextures(1, &whiteTexture);
  glBindTexture(GL_TEXTURE_2D, whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenTextures(1, &glyphTexture);
  glBindTexture(GL_TEXTURE_2D, glyphTexture);
  // Glyph rows are one byte per texel, so rows are declared tightly packed; the default of 4 would
  // read wrongly for a width that is not a multiple of 4. The texture gets storage only, and
  // DrawFlat fills it as the atlas changes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

// The context that made these objects must be current, which the destructor sees to. It also
// serves an Init that stopped half way, because OpenGL ignores name 0 in the delete calls for
// textures, buffers, arrays and framebuffers.
void Renderer::Impl::Release() {
  for (auto& [name, texture] : images)
    if (texture) glDeleteTextures(1, &texture);
  images.clear();
  const GLuint textures[] = {shadowTexture, whiteTexture, glyphTexture};
  glDeleteTextures(3, textures);
  glDeleteFramebuffers(1, &shadowFbo);
  for (int m = 0; m < kPrimitiveCount; ++m) {
    glDeleteVertexArrays(1, &meshVao[m]);
    glDeleteBuffers(1, &meshBuffer[m]);
    glDeleteBuffers(1, &meshIndices[m]);
  }
  const GLuint buffers[] = {instanceBuffer, spriteCorners, spriteBuffer, flatBuffer, blobBuffer};
  glDeleteBuffers(5, buffers);
  const GLuint arrays[] = {spriteVao, flatVao, skyVao, blobVao};
  glDeleteVertexArrays(4, arrays);
  for (GLuint p : {meshProgram, depthProgram, skyProgram, spriteProgram, flatProgram, blobProgram})
    if (p) glDeleteProgram(p);
}

// Gives the counts of the last frame that was drawn to its end: Draw counts in a separate `stats`
// and copies it over as its last step.
RenderStats Renderer::LastFrameStats() const { return impl_->frameStats; }

// The full text is the key, so the same message is reported once per renderer while two files with
// the same trouble are both named. While a list is set in heldReports, messages are collected
// there instead of going to the log.
void Renderer::Impl::ReportOnce(const std::string& problem) {
  if (!reported.insert(problem).second) return;
  if (heldReports) heldReports->push_back(problem);
  else Log::Error(problem);
}

// Returns the texture for a picture name, loading it on first use, or 0 when there is none.
// Failures are cached too, so a missing file is tried once and not in every frame. The name is
// checked before any path is built from it. The texture belongs to the cache and is freed in
// Release.
GLuint Renderer::Impl::Picture(const std::string& name) {
  if (auto it = images.find(name); it != images.end()) return it->second;
  GLuint texture = 0;
  if (!IsPlainName(name)) {
    ReportOnce("image '" + name + "': not a plain picture name");
  } else {
    const std::filesystem::path file = assets.imageDir / (name + ".png");
    std::string error;
    // Read through the shared open of outside bytes, its size checked before decoding.
    if (std::optional<Pixels> pixels = ReadPngFile(assets.imageDir, file, error)) {
      std::vector<uint8_t> rows(pixels->argb.size() * 4);
      for (size_t i = 0; i < pixels->argb.size(); ++i) {
        const uint32_t p = pixels->argb[i];
        // The decoded pixels are whole ARGB numbers while OpenGL is given bytes in the order red,
        // green, blue, alpha. 0x80FF4020 becomes FF 40 20 80. Shifting keeps this independent of
        // the machine's byte order.
        rows[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
        rows[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rows[i * 4 + 2] = static_cast<uint8_t>(p);
        rows[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
      }
      glGenTextures(1, &texture);
      // This replaces the picture bound on the active unit. DrawFlat lays out its items, and so
      // loads their pictures, before it binds any for drawing; loading in the middle of its draw
      // loop would leave the wrong picture bound.
      glBindTexture(GL_TEXTURE_2D, texture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels->width, pixels->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
      // The minifying filter set next reads from the smaller levels. Without them the texture
      // would be incomplete and would sample as black.
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (!texture) ReportOnce(file.string() + ": cannot read the picture: " + error);
  }
  images.emplace(name, texture);
  return texture;
}

// ---------------------------------------------------------------- a frame

void Renderer::Impl::UseProgram(GLuint program) {
  // This and the next three functions remember what was last set and skip repeats, counting only
  // real changes. Within a frame, programs, vertex arrays, front face and offset must be changed
  // through them; a direct call would leave the record wrong and a needed change could be skipped.
  if (state.program == program) return;
  state.program = program;
  glUseProgram(program);
  ++stats.stateChanges;
}

void Renderer::Impl::BindVertexArray(GLuint vao) {
  if (state.vao == vao) return;
  state.vao = vao;
  glBindVertexArray(vao);
  ++stats.stateChanges;
}

void Renderer::Impl::FrontFace(GLenum mode) {
  if (state.frontFace == mode) return;
  state.frontFace = mode;
  glFrontFace(mode);
  ++stats.stateChanges;
}

void Renderer::Impl::PolygonOffset(bool on, float factor, float units) {
  // Switching and values are tracked apart. Turning the offset off leaves the recorded factor and
  // units alone, so turning it on again with the same values costs one call instead of two.
  if (on != state.offsetOn) {
    state.offsetOn = on;
    if (on) glEnable(GL_POLYGON_OFFSET_FILL);
    else glDisable(GL_POLYGON_OFFSET_FILL);
    ++stats.stateChanges;
  }
  if (on && (factor != state.offsetFactor || units != state.offsetUnits)) {
    state.offsetFactor = factor;
    state.offsetUnits = units;
    glPolygonOffset(factor, units);
    ++stats.stateChanges;
  }
}

// OpenGL ES 3.0 has no draw call that starts at a given instance, so the attribute pointers are
// moved to the first one instead. The stride is 28 * 4 = 112 bytes, so instance 3 starts at byte
// 336. The vertex array to change must be bound already.
void Renderer::Impl::BindInstances(GLintptr firstInstance) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const GLsizei stride = kInstanceFloats * sizeof(float);
  // Seven groups of four floats: a from 0 to 4 go to locations 2 to 6 (the matrix columns and the
  // colour), while 5 and 6 go to 8 and 9 (cosines and sines), stepping over 7, which holds the
  // corner's limb and paint.
  for (GLuint a = 0; a < 7; ++a)
    glVertexAttribPointer(a < 5 ? 2 + a : 3 + a, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(firstInstance * stride + static_cast<GLintptr>(a * 4 * sizeof(float))));
  stats.stateChanges += 8;
}

// The vertex array comes first, because BindInstances writes its pointers into whichever one is
// bound. A mirrored model matrix reverses the winding, so the front face is swapped with it;
// otherwise culling would remove the near side and show the inside.
void Renderer::Impl::DrawInstances(Primitive mesh, bool mirrored, GLintptr first, GLsizei count) {
  const auto m = static_cast<size_t>(mesh);
  BindVertexArray(meshVao[m]);
  BindInstances(first);
  FrontFace(mirrored ? GL_CCW : GL_CW);
  glDrawElementsInstanced(GL_TRIANGLES, meshIndexCount[m], GL_UNSIGNED_SHORT, nullptr, count);
  ++stats.drawCalls;
}

// Draws one pass from the ranges UploadInstances worked out, which are matched to list.opaque by
// index; so it must be given the same list. The caller has set the program and its uniforms.
void Renderer::Impl::DrawMeshes(const DrawList& list, bool depthOnly) {
  // Batches are drawn highest drawOrder first, so the track and the ground (low drawOrder, pushed
  // back by a depth offset) come last and most of their hidden pixels fail the depth test early.
  const std::vector<Range>& ranges = depthOnly ? shadowRanges : mainRanges;
  const bool flushing = !depthOnly && softwareRasterizer;
  long unflushed = 0;  // triangles handed to the driver since the last flush
  // Walks from the back and relies on the list being sorted by rising drawOrder. The condition
  // tests i before lowering it, so an empty list ends at once and the unsigned counter does not
  // run below zero inside the loop.
  for (size_t i = list.opaque.size(); i-- > 0;) {
    const MeshBatch& batch = list.opaque[i];
    if (ranges[i].count == 0) continue;
    if (!depthOnly) {
      const auto order = static_cast<float>(batch.drawOrder);
      // A drawOrder of -2 gives factor 2 and units 4, which pushes the surface away from the
      // camera; a positive order pulls it nearer. Surfaces in the same plane are thus decided by
      // order and do not flicker. The shadow pass keeps the one offset set by Draw.
      PolygonOffset(batch.drawOrder != 0, -order, -order * 2);
    }
    DrawInstances(batch.mesh, batch.mirrored, ranges[i].first, ranges[i].count);
    // Mesa's software rasterizers start rasterizing only at a flush; after a large batch (a crowd)
    // one lets their threads rasterize while the rest is sent. Each flush costs them a pass over
    // the picture's tiles, so small batches do not flush; nor does a GPU, where a flush in the
    // middle of a frame can make a tiling GPU write its tiles out and read them back.
    if (!flushing) continue;
    // Three indices make a triangle. A mesh of 200 triangles drawn 40 times gives 8000, just
    // enough for a flush.
    unflushed += static_cast<long>(meshIndexCount[static_cast<size_t>(batch.mesh)] / 3) * ranges[i].count;
    if (unflushed >= kFlushTriangles) {
      glFlush();
      unflushed = 0;
    }
  }
  if (!depthOnly) PolygonOffset(false, 0, 0);
}

// Draws with the program, uniforms and blending that Draw has set. The order of the runs is the
// far-to-near order of the list, which blending needs.
void Renderer::Impl::DrawTranslucent() {
  for (const TranslucentRun& run : translucentRuns) DrawInstances(run.mesh, run.mirrored, run.range.first, run.range.count);
}

namespace {

// The six planes (inward normal, offset) of what a clip matrix shows: a point p is inside when
// Dot(normal, p) + offset >= 0 for every plane.
std::array<std::array<float, 4>, 6> ClipPlanes(const Mat4& clip) {
  // A clip point is inside when -w <= x <= w, and likewise for y and z. Written with the matrix's
  // rows, that is row 3 plus row 0 >= 0 and row 3 minus row 0 >= 0, so each axis gives two planes.
  // This works for the camera's matrix as well as for the light's orthographic one.
  std::array<std::array<float, 4>, 6> planes{};
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      std::array<float, 4>& plane = planes[static_cast<size_t>(axis * 2 + side)];
      const float sign = side == 0 ? 1.0f : -1.0f;
      for (int c = 0; c < 4; ++c) plane[static_cast<size_t>(c)] = clip.At(3, c) + sign * clip.At(axis, c);
      // Scaling to a unit normal turns the plane's value into a distance in world units, which
      // MaySee compares with a radius. A plane without a direction is left as it is, to avoid
      // dividing by zero.
      const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
      if (length > 0)
        for (float& v : plane) v /= length;
    }
  return planes;
}

// False when a sphere lies wholly outside one of the planes: nothing of it would be drawn.
bool MaySee(const std::array<std::array<float, 4>, 6>& planes, Vec3 centre, float radius) {
  // The test errs on the side of drawing: a sphere near a corner of the view can be outside the
  // view and yet not wholly behind any single plane. Such an instance costs some work but changes
  // nothing in the picture.
  for (const std::array<float, 4>& p : planes)
    if (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3] < -radius) return false;
  return true;
}

}  // namespace

// Lays out one buffer for both passes and records which stretch of it each batch draws, so Draw
// must call this before either pass. With batches of 3 and 2 instances and one see-through
// instance, the batches sit at 0 and 3, the see-through one at 5, and the sorted or thinned copies
// start at 6.
void Renderer::Impl::UploadInstances(const DrawList& list, const Mat4& shadow) {
  // Every instance once, in list order; then, for a pass that cannot show all of a batch, the ones
  // it can, after the rest. An instance whose bounding sphere lies outside what the main camera or
  // the light's map sees is not drawn in that pass: it would not have reached a pixel.
  // At most every instance three times: once, then in each pass. The main pass draws each batch
  // near to far.
  const size_t most = list.InstanceCount() * 3;
  // Sized for the worst case before anything is written, so `add` can write through a plain
  // pointer with no check. The vector only grows, and later frames reuse its storage.
  if (instanceData.size() < most * kInstanceFloats) instanceData.resize(most * kInstanceFloats);
  GLintptr written = 0;
  auto add = [&](const MeshInstance& in) {
    float* to = instanceData.data() + static_cast<size_t>(written) * kInstanceFloats;
    // Floats 0 to 15 are the matrix by columns, 16 to 19 the colour, 20 to 23 the cosines and 24
    // to 27 the sines. BindInstances reads the same layout.
    std::copy(in.model.m.begin(), in.model.m.end(), to);
    to[16] = in.color.r, to[17] = in.color.g, to[18] = in.color.b, to[19] = in.color.a;
    for (size_t l = 0; l < 4; ++l) {
      const float angle = in.limbs[l];
      // Limbs at rest skip the trigonometry: cosine 1 and sine 0 are exact. This keeps meshes
      // without limbs cheap.
      to[20 + l] = angle == 0 ? 1 : std::cos(angle);
      to[24 + l] = angle == 0 ? 0 : std::sin(angle);
    }
    return written++;
  };
  // The longest column of the matrix is its largest scale, so with scale (1, 2, 1) the mesh's
  // radius is doubled. The square root is taken once, after the squared lengths have been
  // compared.
  auto radiusOf = [this](Primitive mesh, const Mat4& model) {
    float longest = 0;
    for (int c = 0; c < 3; ++c)
      longest = std::max(longest, model.At(0, c) * model.At(0, c) + model.At(1, c) * model.At(1, c) + model.At(2, c) * model.At(2, c));
    return meshRadius[static_cast<size_t>(mesh)] * std::sqrt(longest);
  };
  auto centreOf = [](const Mat4& model) { return Vec3{model.At(0, 3), model.At(1, 3), model.At(2, 3)}; };
  const auto mainPlanes = ClipPlanes(list.view.worldToClip);
  const auto shadowPlanes = ClipPlanes(shadow);
  // Starts with empty ranges, so a batch skipped below keeps a count of 0 and DrawMeshes passes
  // over it.
  mainRanges.assign(list.opaque.size(), {});
  shadowRanges.assign(list.opaque.size(), {});
  std::vector<Range>& all = allRanges;
  all.assign(list.opaque.size(), {});
  for (size_t i = 0; i < list.opaque.size(); ++i) {
    const MeshBatch& batch = list.opaque[i];
    all[i].first = written;
    for (const MeshInstance& in : batch.instances) add(in);
    all[i].count = static_cast<GLsizei>(batch.instances.size());
  }
  const GLintptr translucentFirst = written;
  for (const TranslucentInstance& t : list.translucent) add(t.instance);
  stats.mainInstances = stats.shadowInstances = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const bool shadowPass = pass == 1;
    const auto& planes = shadowPass ? shadowPlanes : mainPlanes;
    std::vector<Range>& ranges = shadowPass ? shadowRanges : mainRanges;
    for (size_t i = 0; i < list.opaque.size(); ++i) {
      const MeshBatch& batch = list.opaque[i];
      // Only the main pass is sorted: the depth-only shader does too little per pixel for order to
      // pay. A single instance needs no sorting and can use its place in the first part.
      const bool sortNearFirst = !shadowPass && batch.instances.size() > 1;
      // The ground and the track (below drawOrder 0) receive shadows but cast none worth the fill;
      // characters of a crowd cast blob shadows instead.
      if (batch.instances.empty() || (shadowPass && (!shadowReady || batch.drawOrder < 0 || !batch.castsShadow))) continue;
      // Holds pointers into the list's instances, good only while the list is unchanged. It is
      // emptied for each batch and pass, and its storage is reused.
      pending.clear();
      for (const MeshInstance& in : batch.instances)
        if (MaySee(planes, centreOf(in.model), radiusOf(batch.mesh, in.model))) pending.push_back(&in);
      if (sortNearFirst) {
        // Near to far, so the depth test turns away the hidden pixels of those behind (a crowd
        // covers most of itself) before they are shaded.
        const Vec3 eye = list.view.eye, forward = list.view.forward;
        std::sort(pending.begin(), pending.end(), [&](const MeshInstance* a, const MeshInstance* b) {
          // Compares depth along the view direction and not the distance from the eye, as that is
          // the order the depth test works in.
          return Dot(centreOf(a->model) - eye, forward) < Dot(centreOf(b->model) - eye, forward);
        });
      }
      // A batch that is fully in view and unsorted reuses its stretch from the first part, so
      // nothing is copied. Otherwise the chosen instances are written again at the end as one
      // unbroken stretch, because a draw call can only take neighbours.
      if (pending.size() == batch.instances.size() && !sortNearFirst) {
        ranges[i] = all[i];
      } else {
        ranges[i].first = written;
        for (const MeshInstance* in : pending) add(*in);
        ranges[i].count = static_cast<GLsizei>(pending.size());
      }
      (shadowPass ? stats.shadowInstances : stats.mainInstances) += ranges[i].count;
    }
  }
  // The see-through instances stay far to near; a run of the same mesh and turn is one call.
  translucentRuns.clear();
  // Culled instances keep their place in the buffer but join no run, so they break it. With the
  // same mesh at 5, 6 and 8, and 7 out of view, the runs are {5, 2} and {8, 1}. Only neighbours
  // are joined; gathering equal meshes from further apart would upset the far-to-near order.
  for (size_t i = 0; i < list.translucent.size(); ++i) {
    const TranslucentInstance& t = list.translucent[i];
    if (!MaySee(mainPlanes, centreOf(t.instance.model), radiusOf(t.mesh, t.instance.model))) continue;
    ++stats.mainInstances;
    const GLintptr at = translucentFirst + static_cast<GLintptr>(i);
    if (!translucentRuns.empty()) {
      TranslucentRun& last = translucentRuns.back();
      if (last.mesh == t.mesh && last.mirrored == t.mirrored && last.range.first + last.range.count == at) {
        ++last.range.count;
        continue;
      }
    }
    translucentRuns.push_back({t.mesh, t.mirrored, {at, 1}});
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const auto bytes = static_cast<GLsizeiptr>(static_cast<size_t>(written) * kInstanceFloats * sizeof(float));
  // The buffer at least doubles when it is too small, so a slowly growing scene does not get new
  // storage in each frame: from 100 KB, a need of 120 KB gives 200 KB. Otherwise the existing
  // storage is overwritten from the start.
  if (bytes > instanceCapacity) {
    instanceCapacity = std::max<GLsizeiptr>(bytes, instanceCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);
  }
  if (bytes > 0) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instanceData.data());
    ++stats.uploads;
  }
}

// Collects the visible discs and draws them in one call. It runs after the opaque meshes, because
// the discs are tested against their depth, and it puts back culling, depth writing and blending
// for the passes that follow.
void Renderer::Impl::DrawBlobShadows(const DrawList& list, float fogStart, float fogEnd) {
  const auto planes = ClipPlanes(list.view.worldToClip);
  // Each disc leans a little away from the light, as the caster's own shadow would.
  const Vec3 away{-kToLight.x / kToLight.y * kBlobLean, 0, -kToLight.z / kToLight.y * kBlobLean};
  blobData.clear();
  for (const BlobShadow& b : list.blobShadows) {
    const Vec3 c = b.centre + away * b.radius;
    // Blobs without size or opacity are dropped, and opacity is capped at 1. The culling sphere
    // sits on the shifted centre with the blob's own radius, which holds the whole disc.
    if (b.radius > 0 && b.opacity > 0 && MaySee(planes, c, b.radius))
      blobData.insert(blobData.end(), {c.x, c.y, c.z, b.radius, std::min(b.opacity, 1.0f)});
  }
  if (blobData.empty()) return;
  // Over the surface the casters stand on: pulled a little towards the camera, not written into depth.
  glEnable(GL_BLEND);
  // Colour is blended by alpha, while the target's own alpha is kept: the factors ZERO and ONE
  // throw away the disc's alpha there.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glDepthMask(GL_FALSE);
  stats.stateChanges += 3;
  PolygonOffset(true, -1.0f, -8.0f);
  UseProgram(blobProgram);
  glUniformMatrix4fv(blobUniform.worldToClip, 1, GL_FALSE, list.view.worldToClip.m.data());
  glUniform3f(blobUniform.eye, list.view.eye.x, list.view.eye.y, list.view.eye.z);
  glUniform2f(blobUniform.fog, fogStart, fogEnd);
  stats.uniformSets += 3;
  BindVertexArray(blobVao);
  glBindBuffer(GL_ARRAY_BUFFER, blobBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(blobData.size() * sizeof(float)), blobData.data(), GL_STREAM_DRAW);
  ++stats.stateChanges;
  ++stats.uploads;
  FrontFace(GL_CW);
  // Culling is off so the flat disc shows whichever way its corners wind when laid on the ground.
  glDisable(GL_CULL_FACE);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(blobData.size() / 5));
  ++stats.drawCalls;
  glEnable(GL_CULL_FACE);
  PolygonOffset(false, 0, 0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  stats.stateChanges += 4;
}

// Returns the matrix from world to the light's clip space for this frame. The depth pass draws
// with it, the mesh shader looks points up with it, and culling uses its planes, so all of them
// must get the same one.
Mat4 Renderer::Impl::ShadowMatrix(const SceneView& view) const {
  // Centred on the ground ahead of the camera, snapped to whole texels of the map.
  Vec3 centre = view.eye + view.forward * kShadowCentreAhead;
  // When looking down, t is the distance along the view to the ground at y = 0, at most 32, and
  // the map centres at 0.8 of it. From height 6 with forward.y = -0.5, t is 12 and the centre 9.6
  // units along. The threshold keeps nearly level views from dividing by almost zero.
  if (view.forward.y < -0.05f) {
    const float t = std::min(kShadowCentreAhead * 2, -view.eye.y / view.forward.y);
    centre = view.eye + view.forward * (t * 0.8f);
  }
  // Looks from the world's origin, so the rotation is the same in all frames and only the offset
  // moves. This is what makes the snapping work: the texel grid stays fixed in the world.
  const Mat4 look = LookAlong({0, 0, 0}, -kToLight, Vec3::Forward());
  Vec3 inLight = look.MultiplyPoint(centre);
  const float texel = 2 * kShadowHalfExtent / kShadowMapSize;
  // The step is 48 / 1024 = 0.046875, so an x of 1.0 becomes 21 * 0.046875 = 0.984375. Depth is
  // not snapped, as it does not move the texels.
  inLight.x = Snap(inLight.x, texel);
  inLight.y = Snap(inLight.y, texel);
  Mat4 project;  // orthographic over the box around the centre
  project.At(0, 0) = 1 / kShadowHalfExtent;
  project.At(1, 1) = 1 / kShadowHalfExtent;
  // x and y within 24 units of the centre land in -1 to 1, and so does depth within 40 units. z
  // grows away from the light, so smaller depths are nearer to it, as the GL_LESS and GL_LEQUAL
  // tests expect.
  project.At(2, 2) = 2 / kShadowDepthRange;
  project.At(0, 3) = -inLight.x / kShadowHalfExtent;
  project.At(1, 3) = -inLight.y / kShadowHalfExtent;
  project.At(2, 3) = -2 * inLight.z / kShadowDepthRange;
  project.At(3, 3) = 1;
  return project * look;
}

void Renderer::Impl::AddQuad(float x0, float y0, float x1, float y1, float z, float u0, float v0, float u1, float v1,
                             const Color& c, float mode) {
  // The corners go round from the top left: a, b, d, e. Two triangles share the diagonal from a to
  // d, which makes six vertices per quad. The texture's first coordinates go with the top left
  // corner, so pictures stored from the top row down stand upright.
  const FlatVertex a{x0, y0, z, u0, v0, c.r, c.g, c.b, c.a, mode}, b{x1, y0, z, u1, v0, c.r, c.g, c.b, c.a, mode},
      d{x1, y1, z, u1, v1, c.r, c.g, c.b, c.a, mode}, e{x0, y1, z, u0, v1, c.r, c.g, c.b, c.a, mode};
  flat.insert(flat.end(), {a, b, d, a, d, e});
}

// Adds an item's quads (a picture that cannot be read is its plain colour).
void Renderer::Impl::AddItem(const CanvasItem& item, float z) {
  // Only adds to `flat`; nothing is drawn here. DrawFlat has already picked the picture for the
  // run, and the lookup below finds the same cached texture, so vertices and run agree.
  switch (item.kind) {
    case CanvasItem::Kind::Rect:
      AddQuad(item.min.x, item.min.y, item.min.x + item.size.x, item.min.y + item.size.y, z, 0, 0, 1, 1, item.color, 0);
      break;
    case CanvasItem::Kind::Image: {
      const GLuint texture = Picture(item.sprite);
      if (!texture) {
        AddQuad(item.min.x, item.min.y, item.min.x + item.size.x, item.min.y + item.size.y, z, 0, 0, 1, 1, item.color, 0);
        break;
      }
      AddQuad(item.min.x, item.min.y, item.min.x + item.size.x, item.min.y + item.size.y, z, item.uvMin.x, item.uvMin.y,
              item.uvMax.x, item.uvMax.y, item.color, 1);
      break;
    }
    case CanvasItem::Kind::Text: {
      quads.clear();
      // Text that cannot be laid out adds no quads and leaves the rest of the canvas as it was.
      // Layout may put new glyphs into the atlas, which DrawFlat uploads before drawing.
      if (!atlas.Layout(item, quads)) break;
      Color outline = item.outlineColor;
      // The outline's alpha is multiplied by the text's, so both fade together; at a text alpha of
      // 0.5 an outline of 0.8 is drawn at 0.4.
      outline.a *= item.color.a;
      for (const GlyphAtlas::Quad& q : quads)
        AddQuad(q.x0, q.y0, q.x1, q.y1, z, q.u0, q.v0, q.u1, q.v1, q.outline ? outline : item.color, 2);
      break;
    }
  }
}

// Serves both the particles in the world and those over the interface. Blending, depth testing and
// depth writing are the caller's choice. Sprites are drawn in list order, without culling, and
// both callers check that the list is not empty.
void Renderer::Impl::DrawSprites(const std::vector<ParticleSprite>& sprites, const SceneView& view, const Color& horizon,
                                 float fogStart, float fogEnd) {
  glDisable(GL_CULL_FACE);
  ++stats.stateChanges;
  UseProgram(spriteProgram);
  glUniformMatrix4fv(spriteUniform.worldToClip, 1, GL_FALSE, view.worldToClip.m.data());
  glUniform3f(spriteUniform.right, view.right.x, view.right.y, view.right.z);
  glUniform3f(spriteUniform.up, view.up.x, view.up.y, view.up.z);
  glUniform3f(spriteUniform.eye, view.eye.x, view.eye.y, view.eye.z);
  glUniform3f(spriteUniform.horizon, horizon.r, horizon.g, horizon.b);
  glUniform2f(spriteUniform.fog, fogStart, fogEnd);
  stats.uniformSets += 6;
  spriteData.clear();
  for (const ParticleSprite& s : sprites)
    spriteData.insert(spriteData.end(), {s.position.x, s.position.y, s.position.z, s.size, s.color.r, s.color.g, s.color.b, s.color.a});
  BindVertexArray(spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(spriteData.size() * sizeof(float)), spriteData.data(), GL_STREAM_DRAW);
  ++stats.stateChanges;
  ++stats.uploads;
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(sprites.size()));
  ++stats.drawCalls;
  glEnable(GL_CULL_FACE);
  ++stats.stateChanges;
}

// Turns a stretch of canvas items into quads and draws them in their order, joining neighbours
// that can use the same picture. Depth-tested items use their own depth; the others get -1, the
// near end of clip space. Blending must already be on. Depth writing is left off afterwards.
void Renderer::Impl::DrawFlat(const CanvasItem* first, const CanvasItem* last, bool depthTested, float screenW, float screenH) {
  if (first == last) return;
  // Lay every item out first (text may add glyphs to the atlas), then upload and draw in runs that
  // share a picture.
  struct Run {
    // `end` is the first vertex after the run; its start is the end of the run before. Image 0
    // means that no picture was needed.
    size_t end;
    GLuint image;
  };
  static thread_local std::vector<Run> runs;
  runs.clear();
  flat.clear();
  flatImage = 0;
  for (const CanvasItem* it = first; it != last; ++it) {
    const CanvasItem& item = *it;
    // Rectangles and text do not sample the picture, so they join whichever run is open. A picture
    // that cannot be read does the same, as it is drawn as plain colour.
    GLuint image = flatImage;
    if (item.kind == CanvasItem::Kind::Image) {
      const GLuint texture = Picture(item.sprite);
      if (texture) image = texture;
    }
    // For rectangle, picture A, rectangle, picture B this closes a run at 6 with no picture and
    // one at 18 with A; the last run, with B, is closed after the loop at 24. The run is closed
    // before the item's quads are added, so they fall into the new one.
    if (image != flatImage && !flat.empty()) runs.push_back({flat.size(), flatImage});
    flatImage = image;
    AddItem(item, depthTested ? item.depth : -1);
  }
  runs.push_back({flat.size(), flatImage});
  if (flat.empty()) return;
  // Only the changed rows are sent, across the atlas's full width: for rows 10 up to but not
  // including 14, four rows starting 10 * kSize bytes in. It must come after all items are laid
  // out and before the draw that uses the new glyphs.
  if (atlas.Dirty()) {
    glBindTexture(GL_TEXTURE_2D, glyphTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, atlas.DirtyFrom(), GlyphAtlas::kSize, atlas.DirtyTo() - atlas.DirtyFrom(), GL_RED,
                    GL_UNSIGNED_BYTE, atlas.Pixels().data() + static_cast<size_t>(atlas.DirtyFrom()) * GlyphAtlas::kSize);
    atlas.MarkUploaded();
    stats.stateChanges += 1;
    ++stats.uploads;
  }
  UseProgram(flatProgram);
  glUniform2f(flatScreen, screenW, screenH);
  ++stats.uniformSets;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, glyphTexture);
  // Unit 0 is made active again because the pictures are bound to it in the loop below.
  glActiveTexture(GL_TEXTURE0);
  stats.stateChanges += 3;
  BindVertexArray(flatVao);
  glBindBuffer(GL_ARRAY_BUFFER, flatBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flat.size() * sizeof(FlatVertex)), flat.data(), GL_STREAM_DRAW);
  ++stats.stateChanges;
  ++stats.uploads;
  if (depthTested) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Labels are tested against the scene but leave no depth, so see-through glyph edges do not cut
  // holes in labels drawn after them.
  glDepthMask(GL_FALSE);
  stats.stateChanges += depthTested ? 3 : 2;
  size_t begin = 0;
  GLuint bound = 0;
  // An empty run is passed over. Runs without a picture get the white texture, so the sampler has
  // a valid one even where the shader does not read it.
  for (const Run& run : runs) {
    if (run.end > begin) {
      const GLuint image = run.image ? run.image : whiteTexture;
      if (image != bound) {
        glBindTexture(GL_TEXTURE_2D, image);
        bound = image;
        ++stats.stateChanges;
      }
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(begin), static_cast<GLsizei>(run.end - begin));
      ++stats.drawCalls;
    }
    begin = run.end;
  }
}

// Draws one frame into `target` (0 is the window) with the context already current. The order
// carries the result: instances are uploaded, the shadow map is filled, opaque things lay down
// depth, the sky fills what is left, blended things go over it, and labels and canvases come last.
// Without a visible view only the labels and canvases are drawn.
void Renderer::Impl::Draw(const DrawList& list, GLuint target, int width, int height) {
  ++frame;
  stats = RenderStats{};
  // Nothing is assumed of the driver's state from before the frame.
  state = State{};
  // Values that no real program, array or offset matches: ~0u for the names, and NaN for the
  // offset because it is unequal to everything. The first request of the frame therefore reaches
  // the driver.
  state.program = state.vao = ~0u;
  state.offsetFactor = state.offsetUnits = std::nanf("");
  atlas.BeginFrame();
  const SceneView& view = list.view;
  const Mat4 shadow = view.visible ? ShadowMatrix(view) : Mat4::Identity();
  // With a far plane at 100, fog runs from 30 to 100; with one at 250 it runs from 45 to 190. Fog
  // is thus complete by the far plane, and things cut off there have already faded into the
  // horizon colour.
  const float fogEnd = std::min(view.farClip, kFogEndMax);
  const float fogStart = std::min(kFogStartMax, fogEnd * 0.3f);
  const Color& h = list.clear;

  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  // Depth writing must be on before the clears below, as the mask applies to glClear too; with it
  // off, old depth would stay and hide the new frame.
  glDepthMask(GL_TRUE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  state.offsetOn = false;
  stats.stateChanges += 6;
  if (view.visible) UploadInstances(list, shadow);

  // The shadow map: depth from the light of everything opaque it covers.
  if (view.visible && shadowReady) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClear(GL_DEPTH_BUFFER_BIT);
    stats.stateChanges += 4;
    // Pushes the stored depths away from the light by a little, more on slanted faces, so a lit
    // surface does not shade itself through rounding. The mesh shader's shift along the normal
    // serves the same end.
    PolygonOffset(true, 2.0f, 4.0f);
    UseProgram(depthProgram);
    glUniformMatrix4fv(depthWorldToShadow, 1, GL_FALSE, shadow.m.data());
    ++stats.uniformSets;
    DrawMeshes(list, true);
    PolygonOffset(false, 0, 0);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  // The same colour clears the target, ends the fog and forms the sky's horizon, so distant ground
  // runs into the sky without an edge.
  glClearColor(h.r, h.g, h.b, 1);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  stats.stateChanges += 4;

  if (view.visible) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    UseProgram(meshProgram);
    glUniformMatrix4fv(meshUniform.worldToClip, 1, GL_FALSE, view.worldToClip.m.data());
    const Mat4 toShadow = shadowReady ? shadow : Mat4::Translation({0, 0, 10});  // no map: every point lit
    glUniformMatrix4fv(meshUniform.worldToShadow, 1, GL_FALSE, toShadow.m.data());
    glUniform3f(meshUniform.eye, view.eye.x, view.eye.y, view.eye.z);
    glUniform3f(meshUniform.horizon, h.r, h.g, h.b);
    glUniform2f(meshUniform.fog, fogStart, fogEnd);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glActiveTexture(GL_TEXTURE0);
    stats.stateChanges += 5;
    stats.uniformSets += 5;
    DrawMeshes(list, false);
    DrawBlobShadows(list, fogStart, fogEnd);

    // The sky behind everything, shaded only where nothing opaque was drawn.
    Mat4 clipToWorld;
    // If the matrix has no inverse there are no view directions to work out; the sky is left out
    // and the clear colour shows instead.
    if (view.worldToClip.TryInverse(clipToWorld)) {
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      stats.stateChanges += 2;
      UseProgram(skyProgram);
      glUniformMatrix4fv(skyUniform.clipToWorld, 1, GL_FALSE, clipToWorld.m.data());
      glUniform3f(skyUniform.horizon, h.r, h.g, h.b);
      // The sky's colours are derived from the horizon's. A horizon of (0.8, 0.9, 1.0) gives a
      // zenith of (0.36, 0.612, 1.0): red falls most and blue stays, which deepens the blue
      // overhead. Below the horizon it is evenly darker.
      glUniform3f(skyUniform.zenith, h.r * 0.45f, h.g * 0.68f, std::min(1.0f, h.b * 1.02f));
      glUniform3f(skyUniform.below, h.r * 0.85f, h.g * 0.85f, h.b * 0.85f);
      stats.uniformSets += 4;
      BindVertexArray(skyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats.drawCalls;
      glEnable(GL_CULL_FACE);
      ++stats.stateChanges;
    }

    glEnable(GL_BLEND);
    // Alpha uses ONE for the source, so the target's alpha adds up as coverage; using the source
    // alpha there as well would count it twice.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    stats.stateChanges += 2;
    if (!list.particles.empty()) {
      glDepthMask(GL_FALSE);
      ++stats.stateChanges;
      DrawSprites(list.particles, view, h, fogStart, fogEnd);
    }
    if (!translucentRuns.empty()) {
      // See-through meshes are tested against depth but do not write it, so one in front does not
      // hide another. The mesh program still holds the uniforms from the opaque pass, so they need
      // not be set again.
      glDepthMask(GL_FALSE);
      ++stats.stateChanges;
      UseProgram(meshProgram);
      DrawTranslucent();
    }
  }

  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  stats.stateChanges += 3;
  const auto w = static_cast<float>(width), hgt = static_cast<float>(height);
  DrawFlat(list.worldLabels.data(), list.worldLabels.data() + list.worldLabels.size(), true, w, hgt);
  // The canvases, with the particles over the interface between the items before their place (a
  // dim) and the rest (a card), tested against no depth.
  const CanvasItem* canvas = list.canvas.data();
  // Overlay particles are placed with the view's matrix and its right and up vectors, so they need
  // a visible view.
  const bool overlay = view.visible && !list.overlayParticles.empty();
  // Limited to the canvas's length. With 10 items and overlayAt 4, items 0 to 3 are drawn, then
  // the particles, then items 4 to 9; with overlayAt 20 the particles come after all the items.
  const size_t split = overlay ? std::min(list.overlayAt, list.canvas.size()) : list.canvas.size();
  DrawFlat(canvas, canvas + split, false, w, hgt);
  if (overlay) {
    // DrawFlat returns early when it has nothing to draw, and then the depth test is still on from
    // before; switching it off here makes the overlay independent of that.
    glDisable(GL_DEPTH_TEST);
    ++stats.stateChanges;
    DrawSprites(list.overlayParticles, view, h, fogStart, fogEnd);
    DrawFlat(canvas + split, canvas + list.canvas.size(), false, w, hgt);
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  stats.stateChanges += 2;
  frameStats = stats;
}

// ---------------------------------------------------------------- offscreen through EGL

namespace {

// One EGL display for the process, initialised once and kept (terminating it would end every
// context made on it).
EGLDisplay SurfacelessDisplay(std::string& error) {
  // The result of the first try is kept, good or bad. Later calls return the same display or the
  // same message without asking EGL again.
  static EGLDisplay display = EGL_NO_DISPLAY;
  static std::string problem;
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      problem = "no EGL platform displays (eglGetPlatformDisplayEXT is missing)";
    } else {
      EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
      EGLint major = 0, minor = 0;
      if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) problem = "no surfaceless EGL display (Mesa's EGL is needed)";
      else display = d;
    }
  }
  if (display == EGL_NO_DISPLAY) error = problem;
  return display;
}

// Makes an offscreen renderer's context current. The window's context is let go first: a GLX
// context (the window's under X11) and an EGL one cannot both be current on one thread.
bool MakeEglCurrent(EGLDisplay display, EGLContext context) {
  // Returns early when the context is current already, which spares a switch on repeated calls.
  // Otherwise the result says whether the switch worked; no surface is bound, as drawing goes to
  // framebuffers of our own.
  if (eglGetCurrentContext() == context) return true;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
  return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
}

}  // namespace

// OpenGL objects can be deleted only with their context current, so that comes first on both
// paths. The offscreen context is let go before it is destroyed, because EGL keeps a current
// context alive until it is released. On the window's path only the objects are freed, not the
// context.
Renderer::Impl::~Impl() {
  if (offscreen) {
    MakeEglCurrent(offscreen->display, offscreen->context);
    Release();
    const GLuint fbos[] = {offscreen->drawFbo, offscreen->readFbo};
    glDeleteFramebuffers(2, fbos);
    const GLuint rbs[] = {offscreen->colorMsaa, offscreen->depthMsaa, offscreen->colorResolved};
    glDeleteRenderbuffers(3, rbs);
    eglMakeCurrent(offscreen->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(offscreen->display, offscreen->context);
  } else {
    MakeCurrent();
    Release();
  }
}

// Called at the start of each public operation that talks to OpenGL, because several renderers may
// share a thread and any of them may have been used last. With neither an offscreen target nor a
// window it does nothing.
void Renderer::Impl::MakeCurrent() const {
  if (offscreen) {
    MakeEglCurrent(offscreen->display, offscreen->context);
  } else if (window) {
    // An offscreen context left current is let go (SDL does not know of it); the window's own, when
    // SDL made it through EGL, stays.
    const EGLContext current = eglGetCurrentContext();
    if (current != EGL_NO_CONTEXT && current != windowContext)
      eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    SDL_GL_MakeCurrent(window, windowContext);
  }
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

// Makes a renderer with no window, or returns null with the reason in `error`. Each side must be
// from 1 to 8192. On success the new context is left current.
std::unique_ptr<Renderer> Renderer::Offscreen(int width, int height, const RenderAssets& assets, std::string& error) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
    return nullptr;
  }
  const EGLDisplay display = SurfacelessDisplay(error);
  if (display == EGL_NO_DISPLAY) return nullptr;
  const EGLint configWanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  // A configuration with pbuffer support is asked for first. If there is none, any that can do
  // OpenGL ES 3 will serve, since nothing is drawn to an EGL surface here.
  if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(display, configWanted, &config, 1, &found) || found < 1) {
    const EGLint anyConfig[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    if (!eglChooseConfig(display, anyConfig, &config, 1, &found) || found < 1) {
      error = "no EGL configuration for OpenGL ES 3";
      return nullptr;
    }
  }
  const EGLint contextWanted[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextWanted);
  if (context == EGL_NO_CONTEXT) {
    error = "cannot make an OpenGL ES 3 context through EGL";
    return nullptr;
  }
  if (!MakeEglCurrent(display, context)) {
    eglDestroyContext(display, context);
    error = "cannot use an EGL context without a surface";
    return nullptr;
  }
  // From here on the context belongs to impl once it is stored in the target, and a plain return
  // frees it. The failures above come before that, so they destroy it by hand.
  auto impl = std::make_unique<Impl>(assets);
  impl->offscreen = std::make_unique<OffscreenTarget>();
  OffscreenTarget& t = *impl->offscreen;
  t.display = display;
  t.context = context;
  impl->width = width;
  impl->height = height;

  // A multisampled colour and depth target (4 samples where the driver has them), resolved into a
  // plain colour target for reading back.
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // A driver that allows 8 samples gives 4, and one that allows 1 gives 1. Samples() reports the
  // number asked for here.
  t.samples = std::clamp(maxSamples, 1, 4);
  glGenRenderbuffers(1, &t.colorMsaa);
  glBindRenderbuffer(GL_RENDERBUFFER, t.colorMsaa);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &t.depthMsaa);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depthMsaa);
  // Colour and depth need the same sample count; a framebuffer that mixes counts is incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &t.drawFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.drawFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colorMsaa);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthMsaa);
  const bool drawComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glGenRenderbuffers(1, &t.colorResolved);
  glBindRenderbuffer(GL_RENDERBUFFER, t.colorResolved);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenFramebuffers(1, &t.readFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.readFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colorResolved);
  const bool readComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!drawComplete || !readComplete) {
    error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " offscreen framebuffer";
    return nullptr;  // the context goes with impl
  }
  // Runs last because it needs the current context, and it leaves framebuffer 0 bound; Draw binds
  // its target again for each frame.
  if (!impl->Init(error)) return nullptr;
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::Draw(const DrawList& list) {
  impl_->MakeCurrent();
  if (impl_->offscreen) {
    impl_->Draw(list, impl_->offscreen->drawFbo, impl_->width, impl_->height);
    // Resolve the samples into the picture that is read back.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->offscreen->drawFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->offscreen->readFbo);
    // glReadPixels cannot read a multisampled framebuffer, so the samples are averaged into the
    // plain one first. OpenGL ES 3.0 requires equal source and target rectangles for this. Depth
    // is not copied, as nothing reads it back.
    glBlitFramebuffer(0, 0, impl_->width, impl_->height, 0, 0, impl_->width, impl_->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  } else {
    impl_->Draw(list, 0, impl_->width, impl_->height);
  }
}

// Returns the picture with its top row first, as 0xAARRGGBB numbers, and sets width and height to
// its size. An offscreen renderer reads the resolved picture, so it returns what the last
// Renderer::Draw left there.
std::vector<uint32_t> Renderer::ReadPixels(int& width, int& height) const {
  impl_->MakeCurrent();
  width = impl_->width;
  height = impl_->height;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->offscreen ? impl_->offscreen->readFbo : 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // OpenGL's rows run from the bottom up.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are turned over: in a picture 2 wide and 3 high, the pixel x = 1, y = 0 comes from
      // row 2, at byte (2 * 2 + 1) * 4 = 20. Alpha is set to full whatever was drawn, so bytes 10,
      // 20, 30 give 0xFF0A141E.
      const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          0xff000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
    }
  return pixels;
}

// Blocks until the driver has carried out all commands so far, which makes it useful around
// timing; calling it in each frame would cost the overlap between CPU and GPU.
void Renderer::Finish() const {
  impl_->MakeCurrent();
  glFinish();
}

int Renderer::Width() const { return impl_->width; }
int Renderer::Height() const { return impl_->height; }

// The offscreen count is the one chosen when its framebuffer was made; a window's count comes from
// windowSamples.
int Renderer::Samples() const { return impl_->offscreen ? impl_->offscreen->samples : impl_->windowSamples; }

// Makes the context current first, as glGetString answers for the current one. A string the driver
// does not give is shown as a question mark, because building a std::string from null is
// undefined.
std::string Renderer::Description() const {
  impl_->MakeCurrent();
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return std::string(version ? version : "?") + " (" + (renderer ? renderer : "?") + ")";
}

}  // namespace eng
