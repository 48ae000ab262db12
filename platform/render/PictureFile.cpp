// PNG bytes to pixels and back through libpng's memory reader and writer, with the header checked
// by hand first so the decoder never sees a file that is not a PNG or declares a picture too large
// to hold. The reader stops with an error at the end of the bytes, so a cut or garbled file fails
// quickly instead of being read past its end.
#include "platform/render/PictureFile.h"

#include <png.h>

#include <cstring>

#include "platform/data/DataFile.h"
#include "platform/services/AtomicFile.h"

namespace eng {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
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
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = std::string("cannot read the picture: ") + image.message;
    return std::nullopt;
  }
  if (static_cast<int>(image.width) != size->first || static_cast<int>(image.height) != size->second) {
    png_image_free(&image);
    error = "cannot read the picture: its pixels do not match its header";
    return std::nullopt;
  }
  // Blue, green, red, alpha bytes are 0xAARRGGBB words on a little-endian machine.
  image.format = PNG_FORMAT_BGRA;
  Pixels pixels;
  pixels.width = size->first;
  pixels.height = size->second;
  pixels.argb.resize(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height));
  if (!png_image_finish_read(&image, nullptr, pixels.argb.data(), 0, nullptr)) {
    error = std::string("cannot read the picture: ") + image.message;
    return std::nullopt;
  }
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
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.width);
  image.height = static_cast<png_uint_32>(pixels.height);
  image.format = PNG_FORMAT_BGRA;
  // First ask for the size, then write into a buffer of that size.
  png_alloc_size_t bytes = 0;
  if (!png_image_write_get_memory_size(image, bytes, 0, pixels.argb.data(), 0, nullptr)) {
    error = std::string("cannot encode the picture: ") + image.message;
    return false;
  }
  out.resize(bytes);
  if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, pixels.argb.data(), 0, nullptr)) {
    error = std::string("cannot encode the picture: ") + image.message;
    out.clear();
    return false;
  }
  out.resize(bytes);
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
