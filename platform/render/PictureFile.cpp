// PNG bytes to pixels and back through SDL2_image, with the header checked by hand first so no
// decoder ever sees a file that is not a PNG or declares a picture too large to hold.
#include "platform/render/PictureFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/data/DataFile.h"
#include "platform/services/AtomicFile.h"

namespace eng {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// An SDL_RWops that appends what is written to a string (the PNG writer only writes; seeking is
// kept right anyway).
struct StringSink {
  std::string* out;
  size_t at = 0;
};

Sint64 SinkSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<StringSink*>(rw->hidden.unknown.data1)->out->size()); }

Sint64 SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  auto* sink = static_cast<StringSink*>(rw->hidden.unknown.data1);
  const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? static_cast<Sint64>(sink->at)
                                                                         : static_cast<Sint64>(sink->out->size());
  const Sint64 to = base + offset;
  if (to < 0) return SDL_SetError("seek before the start");
  sink->at = static_cast<size_t>(to);
  return to;
}

size_t SinkRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* sink = static_cast<StringSink*>(rw->hidden.unknown.data1);
  const size_t bytes = size * count;
  if (sink->at + bytes > sink->out->size()) sink->out->resize(sink->at + bytes);
  std::memcpy(sink->out->data() + sink->at, data, bytes);
  sink->at += bytes;
  return count;
}

int SinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

std::optional<std::pair<int, int>> PngDeclaredSize(std::string_view bytes, std::string& error) {
  // The signature, then the IHDR chunk: length 13, "IHDR", width, height (big-endian).
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0) {
    error = "is not a PNG file";
    return std::nullopt;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (BigEndian32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) {
    error = "is not a PNG file (no IHDR header chunk first)";
    return std::nullopt;
  }
  const uint32_t width = BigEndian32(p + 16), height = BigEndian32(p + 20);
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(kMaxPictureSide) ||
      height > static_cast<uint32_t>(kMaxPictureSide)) {
    error = "declares a picture of " + std::to_string(width) + "x" + std::to_string(height) +
            " pixels; each side must be from 1 to " + std::to_string(kMaxPictureSide);
    return std::nullopt;
  }
  return std::make_pair(static_cast<int>(width), static_cast<int>(height));
}

std::optional<Pixels> DecodePng(std::string_view bytes, std::string& error) {
  const auto size = PngDeclaredSize(bytes, error);
  if (!size) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    error = std::string("cannot read the picture: ") + SDL_GetError();
    return std::nullopt;
  }
  SDL_Surface* decoded = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  if (!decoded) {
    error = std::string("cannot read the picture: ") + IMG_GetError();
    return std::nullopt;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!argb) {
    error = std::string("cannot convert the picture: ") + SDL_GetError();
    return std::nullopt;
  }
  Pixels pixels;
  pixels.width = argb->w;
  pixels.height = argb->h;
  if (pixels.width != size->first || pixels.height != size->second) {
    SDL_FreeSurface(argb);
    error = "cannot read the picture: its pixels do not match its header";
    return std::nullopt;
  }
  pixels.argb.resize(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height));
  SDL_LockSurface(argb);
  for (int y = 0; y < pixels.height; ++y)
    std::memcpy(pixels.argb.data() + static_cast<size_t>(y) * static_cast<size_t>(pixels.width),
                static_cast<const char*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch,
                static_cast<size_t>(pixels.width) * 4);
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return pixels;
}

std::optional<Pixels> ReadPngFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                                  std::string& error) {
  std::string bytes;
  if (std::string problem = ReadRegularFileInside(folder, file, kMaxPictureFileBytes, bytes); !problem.empty()) {
    error = problem;
    return std::nullopt;
  }
  return DecodePng(bytes, error);
}

bool EncodePng(const Pixels& pixels, std::string& out, std::string& error) {
  out.clear();
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.argb.size() != static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height)) {
    error = "no picture to write";
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.argb.data()), pixels.width,
                                                            pixels.height, 32, pixels.width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    error = std::string("cannot wrap the picture: ") + SDL_GetError();
    return false;
  }
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    SDL_FreeSurface(surface);
    error = std::string("cannot encode the picture: ") + SDL_GetError();
    return false;
  }
  StringSink sink{&out};
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = SinkSize;
  rw->seek = SinkSeek;
  rw->read = SinkRead;
  rw->write = SinkWrite;
  rw->close = SinkClose;
  rw->hidden.unknown.data1 = &sink;
  const bool encoded = IMG_SavePNG_RW(surface, rw, 1) == 0;
  SDL_FreeSurface(surface);
  if (!encoded) {
    error = std::string("cannot encode the picture: ") + IMG_GetError();
    out.clear();
    return false;
  }
  return true;
}

bool WritePngFile(const std::filesystem::path& file, const Pixels& pixels, std::string& error) {
  std::string bytes;
  if (!EncodePng(pixels, bytes, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  if (const auto failure = WriteFileAtomically(file, bytes, MissingFolder::Refuse)) {
    error = *failure;
    return false;
  }
  return true;
}

}  // namespace eng
