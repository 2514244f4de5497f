/*
 * Checks that engineDoorVariables picks out, in environment order, the variable names that open
 * debugging or loosening entry points in the web engine, and returns nothing for a null
 * environment.
 */
#include "velmora/shell/engine_environment.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(EngineEnvironment, TheDebuggingDoorsAreFoundByNameAndFamilyAndNothingElse) {
    const char* environment[] = {
        "HOME=/home/user", "WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:9222",
        "WEBKIT_INSPECTOR_SERVER=127.0.0.1:9223", "WEBKIT_INSPECTOR_SOMETHING_LATER=1",
        "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1", "WEBKIT_INJECTED_BUNDLE_PATH=/tmp/bundle",
        "JSC_useDollarVM=1", "WEBKIT_GST_ALLOWED_URI_PROTOCOLS=http",
        // Names that only look alike, and ones that make the engine
        // safer or merely draw differently, stay.
        "WEBKIT_FORCE_SANDBOX=1", "WEBKIT_DISABLE_DMABUF_RENDERER=1", "JSCOPE=1",
        "MY_WEBKIT_INSPECTOR_SERVER=1", "WEBKIT_INSPECTOR", nullptr};
    // The whole WEBKIT_INSPECTOR family matches by prefix from the start of the name, while
    // look-alikes such as MY_WEBKIT_INSPECTOR_SERVER or JSCOPE do not; an entry with no '=' still
    // counts, its whole text taken as the name.
    EXPECT_EQ(shell::engineDoorVariables(environment),
              (std::vector<std::string>{"WEBKIT_INSPECTOR_HTTP_SERVER", "WEBKIT_INSPECTOR_SERVER",
                                        "WEBKIT_INSPECTOR_SOMETHING_LATER",
                                        "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS",
                                        "WEBKIT_INJECTED_BUNDLE_PATH", "JSC_useDollarVM",
                                        "WEBKIT_GST_ALLOWED_URI_PROTOCOLS", "WEBKIT_INSPECTOR"}));
    EXPECT_TRUE(shell::engineDoorVariables(nullptr).empty());
}

}  // namespace
}  // namespace velmora
