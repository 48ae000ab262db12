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

uint32_t Read32(const unsigned char* p) {  // little-endian, as WAV files are
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// A WAV file whose chunks declare more bytes than the file holds: the decoder would set aside
// memory for the declared size (4 GB from a 60-byte file) before reading.
std::string ChunkProblem(std::string_view bytes) {
  // The chunks start after "RIFF", its size and "WAVE".
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint64_t length = Read32(p + at + 4);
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
  // Clips are WAV files: other formats never reach a decoder (the tracker-module decoder behind
  // the mixer leaks on some malformed files).
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    error = "is not a WAV file (RIFF/WAVE)";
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
