// Opening a file with a named application: one running in this process
// opens it itself, any other name goes to the launcher.
#include <gtest/gtest.h>

#include "platform/foundation/workspace.h"

namespace {

TEST(WorkspaceOpenFileTest, ARegisteredApplicationOpensItsFilesItselfOthersGoToTheLauncher) {
  auto& ws = ns::Workspace::shared();
  std::vector<std::vector<std::string>> launched;
  ws.setLauncher([&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });
  std::vector<std::string> opened;
  ws.registerApplication("Editor", [&](const std::string& path) {
    opened.push_back(path);
    return path != "/tmp/broken.doc";
  });

  EXPECT_TRUE(ws.openFile("/tmp/a.doc", "Editor"));
  EXPECT_FALSE(ws.openFile("/tmp/broken.doc", "Editor"));
  EXPECT_TRUE(ws.openFile("/tmp/b.doc", "Viewer"));
  EXPECT_FALSE(ws.openFile("", "Editor"));
  EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/a.doc", "/tmp/broken.doc"}));
  EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"xdg-open", "/tmp/b.doc"}}));

  ws.registerApplication("Editor", nullptr);
  EXPECT_TRUE(ws.openFile("/tmp/a.doc", "Editor"));
  EXPECT_EQ(launched.size(), 2u);
  ws.setLauncher(nullptr);
}

}  // namespace
