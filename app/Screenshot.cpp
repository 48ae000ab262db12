// Parsing `--screenshot`, taking the picture through the offscreen renderer, and writing it.
#include "app/Screenshot.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/FieldCodec.h"
#include "platform/render/DrawList.h"
#include "platform/render/PictureFile.h"
#include "platform/render/Renderer.h"

namespace app {

// Turns a T=FILE.png argument into a request, works out after which frame it falls due, and draws
// the engine's current state to pixels or a PNG file. SaveScreenshot gets its pixels from
// DrawScreenshot, which reuses or rebuilds the renderer that the caller keeps between pictures.
// Parsing and frame counting need no engine.
std::optional<ScreenshotRequest> ParseScreenshot(std::string_view argument, std::string& error) {
  const size_t eq = argument.find('=');
  if (eq == std::string_view::npos) {
    error = "expected T=FILE.png";
    return std::nullopt;
  }
  ScreenshotRequest request;
  const std::string time(argument.substr(0, eq));
  const auto [end, problem] = std::from_chars(time.data(), time.data() + time.size(), request.time);
  // The end check refuses trailing text: "1.5s" parses as 1.5 but stops at the s. from_chars also
  // accepts "inf" and "nan", hence isfinite.
  if (problem != std::errc() || end != time.data() + time.size() || !std::isfinite(request.time) || request.time < 0) {
    error = "'" + eng::Clip(time) + "' is not a time in seconds (0 or more)";
    return std::nullopt;
  }
  // Only the first '=' splits, so "2=a=b.png" names the file "a=b.png".
  request.file = std::string(argument.substr(eq + 1));
  std::string extension = request.file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (request.file.filename().empty() || extension != ".png") {
    error = "the picture file must end in .png";
    return std::nullopt;
  }
  return request;
}

long ScreenshotFrame(double time, float frameTime) {
  // The small subtraction absorbs float error: 0.5 s at 0.02f gives about 25.0000006, which would
  // round up to 26 instead of 25. Time 0 gives frame 1.
  return std::max(1L, static_cast<long>(std::ceil(time / frameTime - 1e-6)));
}

std::vector<uint32_t> DrawScreenshot(eng::Engine& engine, std::unique_ptr<eng::Renderer>& renderer, int& width, int& height,
                                     std::string& error) {
  const eng::Vec2 size = engine.ScreenSize();
  width = static_cast<int>(size.x), height = static_cast<int>(size.y);
  if (renderer && (renderer->Width() != width || renderer->Height() != height)) renderer.reset();
  if (!renderer) {
    // On failure the renderer stays null, so the next picture tries again.
    renderer = eng::Renderer::Offscreen(width, height, eng::RenderAssets::ForData(engine.DataDir()), error);
    if (!renderer) return {};
  }
  eng::DrawList list;
  eng::BuildFrame(engine, size, list);
  renderer->Draw(list);
  return renderer->ReadPixels(width, height);
}

bool SaveScreenshot(eng::Engine& engine, std::unique_ptr<eng::Renderer>& renderer, const std::filesystem::path& file,
                    std::string& error) {
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = DrawScreenshot(engine, renderer, width, height, error);
  if (pixels.empty()) return false;
  return eng::WritePngFile(file, eng::Pixels{width, height, pixels}, error);
}

}  // namespace app
