// Fuzz target: picture file bytes through the header check and the PNG decoder, and a decoded
// picture back through the encoder, which must give the same size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/render/PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<eng::Pixels> pixels = eng::DecodePng(bytes, error);
  if (!pixels) return 0;
  if (pixels->width > eng::kMaxPictureSide || pixels->height > eng::kMaxPictureSide) std::abort();
  std::string encoded;
  if (!eng::EncodePng(*pixels, encoded, error)) std::abort();
  const std::optional<eng::Pixels> again = eng::DecodePng(encoded, error);
  if (!again || again->width != pixels->width || again->height != pixels->height || again->argb != pixels->argb)
    std::abort();
  return 0;
}
