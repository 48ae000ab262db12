// Pictures as bytes: reading a PNG file's bytes into pixels, with its declared size checked before
// anything is decoded, and turning pixels into PNG bytes and a PNG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The largest picture file read, and the largest width or height a picture may declare.
inline constexpr std::size_t kMaxPictureFileBytes = 16u << 20;  // 16 MiB
inline constexpr int kMaxPictureSide = 4096;

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, row by row from the top left
};

// The width and height a PNG file's header declares; nothing, with `error` saying what is wrong,
// when the bytes are not a PNG file or declare a side of 0 or past kMaxPictureSide.
std::optional<std::pair<int, int>> PngDeclaredSize(std::string_view bytes, std::string& error);

// Decodes PNG bytes (only PNG: other formats are refused before any decoder sees them) after
// checking the declared size; nothing with `error` set when they cannot be used.
std::optional<Pixels> DecodePng(std::string_view bytes, std::string& error);

// Reads the picture `file` through the shared open of outside bytes (a regular file of at most
// kMaxPictureFileBytes that, links followed, lies inside `folder`) and decodes it.
std::optional<Pixels> ReadPngFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                                  std::string& error);

// The PNG bytes of `pixels`; false with `error` set when they cannot be made.
bool EncodePng(const Pixels& pixels, std::string& out, std::string& error);

// Encodes `pixels` and writes them to `file` through WriteFileAtomically: on any failure (a full
// disk, a link or device at `file`) nothing is left behind and `error` names the file and the reason.
bool WritePngFile(const std::filesystem::path& file, const Pixels& pixels, std::string& error);

}  // namespace eng
