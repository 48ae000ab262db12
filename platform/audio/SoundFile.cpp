// Reading and decoding sound clip files from memory through SDL2_mixer.
#include "platform/audio/SoundFile.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <system_error>

#include "platform/data/DataFile.h"

namespace eng {

Mix_Chunk* DecodeSound(std::string_view bytes, std::string& error) {
  if (bytes.empty()) {
    error = "the file is empty";
    return nullptr;
  }
  if (bytes.size() > kMaxSoundFileBytes || bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = "is larger than the limit of " + std::to_string(kMaxSoundFileBytes) + " bytes";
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
