// An asset source that serves a folder from disk, for exercising the real shell before (or
// beside) the embedded table: the folder's files, the page shell for anything else.
#pragma once

#include <memory>
#include <string>

#include "velmora/shell/context.hpp"

namespace velmora::testing {

std::unique_ptr<shell::AssetSource> makeDirectoryAssets(std::string folder);

}  // namespace velmora::testing
