// Screenshots of a headless run: the `--screenshot T=FILE.png` argument and drawing the engine's
// frame (scene and canvases) with the offscreen OpenGL ES renderer at the screen size, and writing
// it into a PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Engine;
class Renderer;
}

namespace app {

struct ScreenshotRequest {
  double time = 0;  // simulated seconds
  std::filesystem::path file;
};

// "T=FILE.png": T a number of seconds (0 or more), FILE ending in .png. Nothing, with `error`
// saying what is wrong, otherwise. Touches no file (the command line checks the folder later).
std::optional<ScreenshotRequest> ParseScreenshot(std::string_view argument, std::string& error);

// The frame (1, 2, ...) after whose step a picture at `time` is taken: the first whose end time
// reaches it.
long ScreenshotFrame(double time, float frameTime);

// The current frame's pixels (0xAARRGGBB, rows from the top) drawn through `renderer`, which is
// made on first use at the screen's size (and again when the size changed) and kept for the next
// pictures; empty with `error` set when there is no renderer.
std::vector<uint32_t> DrawScreenshot(eng::Engine& engine, std::unique_ptr<eng::Renderer>& renderer, int& width, int& height,
                                     std::string& error);

// Draws the current frame and writes it; false with `error` set when it cannot.
bool SaveScreenshot(eng::Engine& engine, std::unique_ptr<eng::Renderer>& renderer, const std::filesystem::path& file,
                    std::string& error);

}  // namespace app
