// The version of this build of the game, as --version prints it.
#pragma once

#include <string_view>

namespace app {

// "crowdrun 0.1.0", followed by "(commit 1234abcd5678)" when built from a git checkout, with
// "+ local changes" when the checkout differed from that commit.
std::string_view VersionText();

}  // namespace app
