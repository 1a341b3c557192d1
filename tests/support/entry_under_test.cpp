// Linked into the test programs that stand above the plug-in's entry:
// loading the plug-in runs the bundle's class-load steps and its scripts.
#include "plugin/entry/bundle_load.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto::test {
namespace {

[[maybe_unused]] const bool kEntryUnderTest = [] {
  pluginUnderTest() = {.loadBundle = loadBundle, .registerScripts = registerPluginScripts};
  return true;
}();

}  // namespace
}  // namespace zelto::test
