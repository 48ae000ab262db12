// Reading and decoding sound clip files from memory through SDL2_mixer.
#include "platform/audio/SoundFile.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cstdint>
#include <system_error>

#include "platform/data/DataFile.h"

namespace eng {

namespace {

uint32_t Read32(const unsigned char* p, bool bigEndian) {
  return bigEndian ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                   : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// A WAV (RIFF) or AIFF (FORM) file whose chunks declare more bytes than the file holds: the
// decoder would set aside memory for the declared size (4 GB from a 60-byte file) before reading.
std::string ChunkProblem(std::string_view bytes) {
  const std::string_view magic = bytes.substr(0, 4);
  const bool form = magic == "FORM";
  // The chunks start after "RIFF", its size and "WAVE" (or "FORM", size, "AIFF"); the WAV reader
  // also takes a file that starts at "WAVE".
  const size_t first = magic == "RIFF" || form ? 12 : magic == "WAVE" ? 4 : 0;
  if (first == 0) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t at = first; at + 8 <= bytes.size();) {
    const uint64_t length = Read32(p + at + 4, form);
    const uint64_t left = bytes.size() - at - 8;
    if (length > left)
      return "its '" + std::string(bytes.substr(at, 4)) + "' chunk declares " + std::to_string(length) +
             " bytes, more than the " + std::to_string(left) + " left in the file";
    at += 8 + static_cast<size_t>(length) + static_cast<size_t>(length & 1);
  }
  return {};
}

}  // namespace

Mix_Chunk* DecodeSound(std::string_view bytes, std::string& error) {
  if (bytes.empty()) {
    error = "the file is empty";
    return nullptr;
  }
  if (bytes.size() > kMaxSoundFileBytes || bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = "is larger than the limit of " + std::to_string(kMaxSoundFileBytes) + " bytes";
    return nullptr;
  }
  if (std::string problem = ChunkProblem(bytes); !problem.empty()) {
    error = problem;
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    error = SDL_GetError();
    return nullptr;
  }
  // The chunk holds its own samples. The reader is closed here, not by the mixer: some of its
  // refusals of unknown formats forget to.
  Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 0);
  if (!chunk) error = Mix_GetError();
  SDL_RWclose(rw);
  return chunk;
}

void FreeSound(Mix_Chunk* chunk) {
  if (chunk) Mix_FreeChunk(chunk);
}

Mix_Chunk* ReadSoundFile(const std::filesystem::path& folder, const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)) || !std::filesystem::exists(file, ec)) {
    error = "no such file";
    return nullptr;
  }
  std::string bytes;
  if (std::string problem = ReadRegularFileInside(folder, file, kMaxSoundFileBytes, bytes); !problem.empty()) {
    error = problem;
    return nullptr;
  }
  return DecodeSound(bytes, error);
}

}  // namespace eng
