// Sound clip files as bytes: read through the shared open of outside bytes and decoded by the
// mixer from memory, so a FIFO, a folder or an oversized file never reaches a decoder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

struct Mix_Chunk;

namespace eng {

// The largest sound clip file read.
inline constexpr std::size_t kMaxSoundFileBytes = 32u << 20;  // 32 MiB

// Decodes a clip's bytes (a WAV file: RIFF/WAVE; other formats are refused before any decoder sees
// them) into a chunk the caller frees with FreeSound; nullptr with `error` set when they cannot be
// decoded. A file whose chunks declare more bytes than it holds is refused before decoding too. The audio output must be
// open (MixerAudioBackend::Open).
Mix_Chunk* DecodeSound(std::string_view bytes, std::string& error);

// Frees a chunk DecodeSound or ReadSoundFile gave (nullptr is fine).
void FreeSound(Mix_Chunk* chunk);

// Reads the clip `file`, which must lie inside `folder` once links are followed, and decodes it;
// nullptr with `error` saying what it is when it cannot ("no such file", "is a folder, not a
// file", "is not a regular file (a FIFO, ...)", too large, or what the decoder said).
Mix_Chunk* ReadSoundFile(const std::filesystem::path& folder, const std::filesystem::path& file, std::string& error);

}  // namespace eng
