// Encoding pixels as a PNG file (SDL_image) and writing it whole or not at all.
#include <SDL.h>
#include <SDL_image.h>

#include <system_error>

#include "platform/render/Renderer.h"

namespace eng {

// Wraps the caller's pixels in a surface, saves that to a temporary file beside the target, then
// renames it into place, so a failed encode leaves an existing target as it was.
bool WritePng(const std::filesystem::path& file, const std::vector<uint32_t>& pixels, int width, int height,
              std::string& error) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    error = "cannot read the picture back";
    return false;
  }
  // The surface borrows the vector's memory instead of copying it. A row is width * 4 bytes, so
  // 100 pixels take 400.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    error = std::string("cannot wrap the picture: ") + SDL_GetError();
    return false;
  }
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  const bool written = IMG_SavePNG(surface, temporary.string().c_str()) == 0;
  SDL_FreeSurface(surface);
  std::error_code ec;
  if (!written) {
    error = file.string() + ": cannot write the PNG file: " + IMG_GetError();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    // The message is built before the cleanup because remove overwrites ec.
    error = file.string() + ": cannot write the PNG file: " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace eng
