// Screenshots of a headless run: the `--screenshot T=FILE.png` argument and drawing the engine's
// frame (scene and canvases) with the software renderer at the screen size into a PNG file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {
class Engine;
}

namespace app {

struct ScreenshotRequest {
  double time = 0;  // simulated seconds
  std::filesystem::path file;
};

// "T=FILE.png": T a number of seconds (0 or more), FILE ending in .png in a folder that exists.
// Nothing, with `error` saying what is wrong, otherwise.
std::optional<ScreenshotRequest> ParseScreenshot(std::string_view argument, std::string& error);

// The frame (1, 2, ...) after whose step a picture at `time` is taken: the first whose end time
// reaches it.
long ScreenshotFrame(double time, float frameTime);

// Draws the current frame and writes it; false with `error` set when it cannot.
bool SaveScreenshot(eng::Engine& engine, const std::filesystem::path& file, std::string& error);

}  // namespace app
