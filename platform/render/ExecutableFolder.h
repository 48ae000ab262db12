// The folder that holds the running executable, for finding files installed beside it.
#pragma once

#include <filesystem>

namespace eng {

// The executable's folder with links resolved, or an empty path when the system does not say.
std::filesystem::path ExecutableFolder();

}  // namespace eng
