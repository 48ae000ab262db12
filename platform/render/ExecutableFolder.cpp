// The executable's folder, from SDL (which reads it from the system; no SDL start-up needed).
#include "platform/render/ExecutableFolder.h"

#include <SDL.h>

namespace eng {

std::filesystem::path ExecutableFolder() {
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::filesystem::path folder = std::filesystem::path(base).parent_path();  // drop the trailing separator
  SDL_free(base);
  return folder;
}

}  // namespace eng
