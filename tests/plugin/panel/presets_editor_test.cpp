/*
 * Tests the presets editor window, which edits a working copy of the platform and preset table
 * stored in user defaults under kAutoLayoutPlatformsDefaultsKey. Selecting a row fills the box for
 * either a preset or a platform, and typing edits the working copy. Segment 0 of the bottom bar
 * adds and segment 1 removes. Save writes to defaults and posts
 * kAutoLayoutNewPresetsSavedNotification, counted in saves. Import and export go through scripted
 * file panels. SetUp and TearDown both clear the stored key, so each test starts and ends with
 * nothing stored.
 */
#include "plugin/panel/presets_editor.h"

#include "platform/appkit/alert.h"
#include "platform/appkit/box.h"
#include "platform/appkit/control.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "plugin/layout/screen_presets.h"
#include "tests/plugin/panel/panel_fixture.h"
#include "tests/support/test_env.h"

namespace zelto::test {
namespace {

using rt::Value;

class PresetsEditorTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ns::UserDefaults::standard().removeObject(kAutoLayoutPlatformsDefaultsKey);
    saved = ns::NotificationCenter::defaultCenter().addObserver(kAutoLayoutNewPresetsSavedNotification, nullptr,
                                                                [this](const ns::Notification&) { ++saves; });
  }
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(saved);
    ns::UserDefaults::standard().removeObject(kAutoLayoutPlatformsDefaultsKey);
    PanelTest::TearDown();
  }
  // An editor opened on the stored table.
  std::shared_ptr<TPPresetsEditor> open() {
    auto editor = std::make_shared<TPPresetsEditor>();
    editor->showWindow(nullptr);
    return editor;
  }
  static const TPPresetsEditorOutlets& o(const std::shared_ptr<TPPresetsEditor>& e) { return e->outlets(); }
  static void click(const std::shared_ptr<TPPresetsEditor>& e, const Value& item) {
    // Fails the test, printing the item, when its row is not found or the click is not taken.
    ASSERT_TRUE(o(e).tableView->clickRow(o(e).tableView->rowForItem(item))) << item.description();
  }
  static void type(const std::shared_ptr<TPPresetsEditor>& e, const std::shared_ptr<appkit::NSTextField>& field,
                   const std::string& text) {
    // Making the field first responder gives it a field editor, so the text is inserted as if
    // typed.
    e->window()->makeFirstResponder(field);
    field->currentEditor()->insertText(text);
  }
  static void bar(const std::shared_ptr<TPPresetsEditor>& e, long segment) { o(e).bottomBar->clickSegment(segment); }
  static Value stored() { return ns::UserDefaults::standard().objectForKey(kAutoLayoutPlatformsDefaultsKey); }
  static Value json(const char* text) { return *ns::parseJSON(text); }

  ns::NotificationCenter::Token saved = 0;
  int saves = 0;
};

TEST_F(PresetsEditorTest, SelectingFillsTheBoxAndEditsChangeTheWorkingCopyOnly) {
  // With nothing stored, this leaves the built-in table in defaults, which the later stored()
  // comparison relies on.
  TPPresetsEditor::storedPresets();
  auto e = open();
  // The table shows three platform rows plus seventeen preset rows.
  EXPECT_EQ(o(e).tableView->numberOfRows(), 3 + 17);
  const Value iphone7 = presetsOfPlatform(builtInPresets(), "iOS")[2];
  click(e, iphone7);
  EXPECT_EQ(o(e).box->title(), "Preset");
  EXPECT_EQ(o(e).widthTextField->stringValue(), "375");
  EXPECT_FALSE(o(e).heightLabel->isHidden());
  type(e, o(e).widthTextField, "400");
  type(e, o(e).titleTextField, "Phone");
  const Value edited = presetsOfPlatform(e->platformsPresets(), "iOS")[2];
  // Width becomes the number 400 and the title becomes "Phone", while height 667 and scale 2 are
  // kept. The selected row shows the edited item, and defaults still hold the built-in table.
  EXPECT_EQ(edited, json(R"({"title":"Phone","width":400,"height":667,"scale":2})"));
  EXPECT_EQ(o(e).tableView->itemAtRow(o(e).tableView->selectedRow()), edited);
  EXPECT_EQ(stored(), builtInPresets());
  // The sizes stay whole numbers: a letter is refused, an empty field is 0.
  type(e, o(e).heightTextField, "a");
  // The letter is refused, so height stays 667, while an empty field gives 0.
  EXPECT_EQ(presetsOfPlatform(e->platformsPresets(), "iOS")[2]["height"], Value(667));
  type(e, o(e).heightTextField, "");
  EXPECT_EQ(presetsOfPlatform(e->platformsPresets(), "iOS")[2]["height"], Value(0));

  // Selecting a platform titles the box "Platform" and hides the size fields. Renaming it renames
  // its key in both the platforms list and the presets, so all four Web presets move to "Browser"
  // and the row stays expanded.
  click(e, "Web");
  EXPECT_EQ(o(e).box->title(), "Platform");
  EXPECT_TRUE(o(e).widthTextField->isHidden());
  type(e, o(e).titleTextField, "Browser");
  EXPECT_EQ(presetPlatforms(e->platformsPresets()), (std::vector<std::string>{"iOS", "Android", "Browser"}));
  EXPECT_EQ(presetsOfPlatform(e->platformsPresets(), "Browser").size(), 4u);
  EXPECT_TRUE(o(e).tableView->isItemExpanded("Browser"));
}

// Renaming Web to a name already listed leaves the whole table unchanged, while a free name
// renames it without touching the iOS presets.
TEST_F(PresetsEditorTest, RenamingOntoAnotherListedPlatformIsRefused) {
  TPPresetsEditor::storedPresets();
  auto e = open();
  click(e, "Web");
  type(e, o(e).titleTextField, "iOS");
  EXPECT_EQ(e->platformsPresets(), builtInPresets());
  type(e, o(e).titleTextField, "Desk");
  EXPECT_EQ(presetPlatforms(e->platformsPresets()), (std::vector<std::string>{"iOS", "Android", "Desk"}));
  EXPECT_EQ(presetsOfPlatform(e->platformsPresets(), "iOS"), presetsOfPlatform(builtInPresets(), "iOS"));
}

// Starting from "New" and "New (1)", three adds with nothing selected take the next free suffixes,
// (2) through (4). The last one is selected with its title shown. An add while that platform is
// selected creates its list with a 100 by 100 "Custom" preset. Removing that preset leaves an
// empty list, and removing "New" leaves four platforms.
TEST_F(PresetsEditorTest, AddingAndRemoving) {
  ns::UserDefaults::standard().setObject(kAutoLayoutPlatformsDefaultsKey,
                                         json(R"j({"platforms":["New","New (1)"],"presets":{}})j"));
  auto e = open();
  for (int i = 0; i < 3; ++i) {
    // With no selection, segment 0 adds a platform rather than a preset.
    o(e).tableView->deselectAll();
    bar(e, 0);
  }
  EXPECT_EQ(presetPlatforms(e->platformsPresets()),
            (std::vector<std::string>{"New", "New (1)", "New (2)", "New (3)", "New (4)"}));
  EXPECT_EQ(o(e).titleTextField->stringValue(), "New (4)");
  // A preset in a platform without presets makes its list.
  bar(e, 0);
  EXPECT_EQ(presetsOfPlatform(e->platformsPresets(), "New (4)"),
            (Value::Array{json(R"({"title":"Custom","width":100,"height":100})")}));
  EXPECT_EQ(o(e).box->title(), "Preset");
  EXPECT_EQ(o(e).widthTextField->stringValue(), "100");
  bar(e, 1);  // the new preset, selected, goes
  EXPECT_TRUE(presetsOfPlatform(e->platformsPresets(), "New (4)").empty());
  click(e, "New");
  bar(e, 1);
  EXPECT_EQ(presetPlatforms(e->platformsPresets()), (std::vector<std::string>{"New (1)", "New (2)", "New (3)", "New (4)"}));
}

// Removing Android and saving stores only iOS and Web, posts the saved notification once and
// closes the window.
TEST_F(PresetsEditorTest, SaveStoresAndTellsTheTools) {
  TPPresetsEditor::storedPresets();
  auto e = open();
  click(e, "Android");
  bar(e, 1);
  e->savePressed(nullptr);
  EXPECT_EQ(presetPlatforms(stored()), (std::vector<std::string>{"iOS", "Web"}));
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(e->window()->isVisible());
}

TEST_F(PresetsEditorTest, SaveThatCannotStoreKeepsTheWindowOpen) {
  TPPresetsEditor::storedPresets();
  auto e = open();
  bar(e, 0);
  // The real path is put back right after the failed save, so TearDown clears the right defaults.
  const std::string path = ns::UserDefaults::standard().path();
  // A folder that is a file: no write can succeed there.
  const std::string blocker = makeTempDir("presets") + "/file";
  ASSERT_TRUE(ns::writeFileAtomically(blocker, std::string("x")));
  ns::UserDefaults::setStandardPath(blocker + "/defaults.json");
  e->savePressed(nullptr);
  ns::UserDefaults::setStandardPath(path);
  EXPECT_TRUE(e->window()->isVisible());
  EXPECT_EQ(saves, 0);
  ASSERT_EQ(appkit::ScriptedResponder::shared().alerts().size(), 1u);
  EXPECT_EQ(appkit::ScriptedResponder::shared().alerts()[0].messageText, "The presets could not be saved.");
  // The failed save shows one alert and keeps the working copy intact: the three built-in
  // platforms plus the added one.
  EXPECT_EQ(presetPlatforms(e->platformsPresets()).size(), 4u);
}

// Restore defaults writes the built-in table to defaults at once and posts no saved notification.
// A later cancel does not undo it and closes the window.
TEST_F(PresetsEditorTest, RestoreDefaultsStoresAtOnceAndCancelKeepsIt) {
  ns::UserDefaults::standard().setObject(kAutoLayoutPlatformsDefaultsKey, json(R"({"platforms":["X"]})"));
  auto e = open();
  e->restoreDefaultsPressed(nullptr);
  e->cancelPressed(nullptr);
  EXPECT_EQ(stored(), builtInPresets());
  EXPECT_EQ(saves, 0);
  EXPECT_FALSE(e->window()->isVisible());
}

// Importing a file whose top level is an array changes nothing. The object file merges in: Watch
// is appended, iOS keeps its nine presets despite the empty imported list, and image_name is
// dropped from the Watch preset. Defaults stay unchanged until a save.
TEST_F(PresetsEditorTest, ImportMergesAndExportWritesTheWorkingCopy) {
  TPPresetsEditor::storedPresets();
  const std::string dir = makeTempDir("presets");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/in.json", std::string(R"({"platforms":["Watch"],
      "presets":{"iOS":[],"Watch":[{"title":"Watch","width":184,"height":224,"image_name":"/etc/x"}]}})")));
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/list.json", std::string("[1]")));
  auto e = open();
  auto& panels = appkit::ScriptedFilePanels::shared();
  panels.pushPath(dir + "/list.json");
  e->importPressed(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(e->platformsPresets(), builtInPresets());
  panels.pushPath(dir + "/in.json");
  e->importPressed(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(presetPlatforms(e->platformsPresets()), (std::vector<std::string>{"iOS", "Android", "Web", "Watch"}));
  EXPECT_EQ(presetsOfPlatform(e->platformsPresets(), "iOS").size(), 9u);
  EXPECT_EQ(presetsOfPlatform(e->platformsPresets(), "Watch"),
            (Value::Array{json(R"({"title":"Watch","width":184,"height":224})")}));
  EXPECT_TRUE(o(e).tableView->isItemExpanded("Watch"));
  EXPECT_EQ(stored(), builtInPresets());

  // Adds a platform with no presets before exporting. The written file equals the working copy and
  // holds no "New" entry under presets.
  o(e).tableView->deselectAll();
  bar(e, 0);
  panels.pushPath(dir + "/out.json");
  e->exportPressed(nullptr);
  ns::RunLoop::main().runUntilIdle();
  const auto written = ns::parseJSON(*ns::readFile(dir + "/out.json"));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, e->platformsPresets());
  EXPECT_FALSE((*written)["presets"].contains("New"));
  // Three panels were shown: the two imports used open panels for files only, and the export used
  // a sheet whose default file name is checked below.
  const auto shown = panels.panels();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].open && shown[0].canChooseFiles && !shown[0].canChooseDirectories);
  EXPECT_TRUE(shown[2].sheet);
  EXPECT_EQ(shown[2].nameFieldStringValue, "AutoLayoutPresets.json");
}

}  // namespace
}  // namespace zelto::test
