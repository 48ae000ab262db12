// Parsing `--screenshot` and taking the picture through the offscreen painter.
#include "app/Screenshot.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/render/Painter.h"

namespace app {

std::optional<ScreenshotRequest> ParseScreenshot(std::string_view argument, std::string& error) {
  const size_t eq = argument.find('=');
  if (eq == std::string_view::npos) {
    error = "expected T=FILE.png";
    return std::nullopt;
  }
  ScreenshotRequest request;
  const std::string time(argument.substr(0, eq));
  try {
    size_t used = 0;
    request.time = std::stod(time, &used);
    if (used != time.size() || !std::isfinite(request.time) || request.time < 0) throw std::invalid_argument(time);
  } catch (const std::exception&) {
    error = "'" + time + "' is not a time in seconds (0 or more)";
    return std::nullopt;
  }
  request.file = std::string(argument.substr(eq + 1));
  std::string extension = request.file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (request.file.filename().empty() || extension != ".png") {
    error = "the picture file must end in .png";
    return std::nullopt;
  }
  const std::filesystem::path folder = request.file.parent_path().empty() ? "." : request.file.parent_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "no folder " + folder.string() + " to write the picture into";
    return std::nullopt;
  }
  return request;
}

long ScreenshotFrame(double time, float frameTime) {
  return std::max(1L, static_cast<long>(std::ceil(time / frameTime - 1e-6)));
}

bool SaveScreenshot(eng::Engine& engine, const std::filesystem::path& file, std::string& error) {
  const eng::Vec2 size = engine.ScreenSize();
  eng::PaintAssets assets;
  assets.imageDir = engine.DataDir() / "images";
  auto painter = eng::Painter::Offscreen(static_cast<int>(size.x), static_cast<int>(size.y), assets, error);
  if (!painter) return false;
  eng::DrawList list;
  eng::BuildFrame(engine, size, list);
  painter->Draw(list);
  return painter->SavePng(file, error);
}

}  // namespace app
