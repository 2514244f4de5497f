// What a hostile page, frame or file could try in the real window.
#include <gtest/gtest.h>

namespace velmora::testing {
namespace {}  // namespace
}  // namespace velmora::testing
