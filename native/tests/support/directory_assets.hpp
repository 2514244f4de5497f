// An asset source that serves a folder from disk, for exercising the real shell before (or
// beside) the embedded table: the folder's files, the page shell for anything else.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "velmora/shell/context.hpp"

namespace velmora::testing {

/// A request for this path throws from inside the asset source.
inline constexpr std::string_view kThrowingPath = "/throw-in-callback";

std::unique_ptr<shell::AssetSource> makeDirectoryAssets(std::string folder);

}  // namespace velmora::testing
