// Parsing `--screenshot` and taking the picture through the offscreen painter.
#include "app/Screenshot.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/FieldCodec.h"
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
  const auto [end, problem] = std::from_chars(time.data(), time.data() + time.size(), request.time);
  if (problem != std::errc() || end != time.data() + time.size() || !std::isfinite(request.time) || request.time < 0) {
    error = "'" + eng::Clip(time) + "' is not a time in seconds (0 or more)";
    return std::nullopt;
  }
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
