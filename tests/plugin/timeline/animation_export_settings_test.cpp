/*
 * Tests the animation-export settings record and the sheet that edits it. The fixture clears
 * plugin state and the stored defaults key before and after each test. That way load() starts from
 * its built-in values, and a save in one test cannot reach the next. record builds an unsaved
 * record with chosen fields, and sheet loads the storyboard controller over an original size with
 * a completion that counts calls. type stands in for typing by setting a field's text and then
 * calling controlTextDidChange with that field as the notification's object. The tests cover
 * defaults, persistence, the dictionary form, the linked size fields, confirm and cancel, scale
 * bounds and the keyboard focus of the shown sheet.
 */
#include "plugin/timeline/animation_export_settings.h"

#include <gtest/gtest.h>

#include "platform/appkit/control.h"
#include "platform/appkit/window.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/application.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"

namespace zelto {
namespace {

class RecordingSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    // Removing the key first is what makes load() return 30 fps and scale 100 in the first test.
    ns::UserDefaults::standard().removeObject(TPAnimationExportSettings::kUserDefaultsKey);
  }
  void TearDown() override { ns::UserDefaults::standard().removeObject(TPAnimationExportSettings::kUserDefaultsKey); }

  // Returns a fresh record that is not saved; tests either pass it to a sheet or call save() on it
  // themselves.
  static std::shared_ptr<TPAnimationExportSettings> record(long fps, long scale, long loop, bool transparent) {
    auto s = TDModel::create<TPAnimationExportSettings>();
    s->fps = fps;
    s->scale = scale;
    s->loopCount = loop;
    s->transparency = transparent;
    return s;
  }

  // A sheet over `size` editing `settings` (none: the stored defaults), loaded.
  std::shared_ptr<TPAnimationExportSettingsController> sheet(gfx::Size size,
                                                             std::shared_ptr<TPAnimationExportSettings> settings) {
    registerAnimationExportSettingsScene();
    auto controller = std::dynamic_pointer_cast<TPAnimationExportSettingsController>(
        appkit::NSStoryboard::storyboardWithName("Interactions")
            ->instantiateControllerWithIdentifier(TPAnimationExportSettingsController::kIdentifier));
    // Size and settings are given before view() below loads the sheet, and the tests then find the
    // fields already filled from them.
    controller->setOriginalSize(size);
    controller->setSettings(std::move(settings));
    // The completion counts its calls and keeps the record it receives. Tests use this to check
    // that confirming calls it once with the sheet's own record and that cancelling never does.
    controller->setCompletionBlock([this](const std::shared_ptr<TPAnimationExportSettings>& s) {
      ++completions;
      confirmed = s;
    });
    controller->view();
    return controller;
  }
  static void type(const std::shared_ptr<appkit::NSTextField>& field, const std::string& text,
                   TPAnimationExportSettingsController& sheet) {
    // The text is set before the handler runs, as with real typing. note.object names the edited
    // field so the sheet knows which of scale, width and height to derive the others from.
    field->setStringValue(text);
    ns::Notification note;
    note.object = field;
    sheet.controlTextDidChange(note);
  }

  int completions = 0;
  std::shared_ptr<TPAnimationExportSettings> confirmed;
};

TEST_F(RecordingSettingsTest, NewRecordIsZeroAndLoadGivesDefaults) {
  auto plain = TDModel::create<TPAnimationExportSettings>();
  EXPECT_EQ(plain->fps, 0);
  EXPECT_EQ(plain->scale, 0);
  EXPECT_EQ(plain->loopCount, 0);
  EXPECT_FALSE(plain->transparency);
  auto a = TPAnimationExportSettings::load(), b = TPAnimationExportSettings::load();
  // EXPECT_NE compares the pointers: each load() returns its own record, not a shared one.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->fps, 30);
  EXPECT_EQ(a->scale, 100);
  EXPECT_EQ(a->loopCount, 0);
  EXPECT_FALSE(a->transparency);
}

TEST_F(RecordingSettingsTest, SaveThenLoadAndModelDictionary) {
  record(12, 50, 1, true)->save();
  auto loaded = TPAnimationExportSettings::load();
  EXPECT_EQ(loaded->fps, 12);
  EXPECT_EQ(loaded->scale, 50);
  EXPECT_EQ(loaded->loopCount, 1);
  EXPECT_TRUE(loaded->transparency);
  // Missing keys read as 0 / NO; integers are read as 32-bit values.
  auto partial = TPAnimationExportSettings::unarchive(rt::Value::dictOf({{"scale", std::int64_t(1) << 32 | 7}}));
  EXPECT_EQ(partial->fps, 0);
  // (1 << 32) | 7 is 4294967303; its low 32 bits are 7, which is the scale read back.
  EXPECT_EQ(partial->scale, 7);
  EXPECT_FALSE(partial->transparency);

  TDModel::setMapping(TDModelDecoder::sharedInstance());
  rt::Value dict = record(24, 80, 0, false)->toDictionary();
  EXPECT_EQ(dict["model_class"].string(), "TPAnimationExportSettings");
  EXPECT_EQ(dict["fps"].intValue(), 24);
  EXPECT_EQ(dict["scale"].intValue(), 80);
  EXPECT_EQ(dict["loopCount"].intValue(), 0);
  // Only the kind is checked: transparency is stored as a boolean value.
  EXPECT_TRUE(dict["transparency"].isBool());
  // The base fields, then the record's four in their order.
  auto names = TDModel::create<TPAnimationExportSettings>()->fieldNames();
  // Guards the slice below, which would step before begin() if there were fewer than four names.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"fps", "scale", "loopCount", "transparency"}));
  // The remainder matching a plain TDModel shows that the record adds exactly these four fields.
  EXPECT_EQ(names.size() - 4, TDModel::create<TDModel>()->fieldNames().size());
}

TEST_F(RecordingSettingsTest, ScaleWidthAndHeightAreLinked) {
  struct Case {
    const char* field;
    const char* text;
    long scale, width, height;
  };
  // Traced from 375 × 667 at scale 100: scale 50 gives 187.5 and 333.5, shown as 187 and 333.
  // Width 200 is 53.3 % of 375, shown as 54, and height 667 × 200 / 375 = 355.7 is shown as 355.
  // Height 667 restores 100 and 375, and empty scale text reads as 0 and zeroes both sizes.
  const Case cases[] = {{"scale", "50", 50, 187, 333},
                        {"width", "200", 54, 200, 355},
                        {"height", "667", 100, 375, 667},
                        {"scale", "", 0, 0, 0}};
  for (const auto& c : cases) {
    // A fresh sheet is made for each case, so no edit carries over from the one before.
    auto s = sheet({375, 667}, record(30, 100, 0, false));
    auto field = std::string(c.field) == "scale"   ? s->textFieldForScale()
                 : std::string(c.field) == "width" ? s->textFieldForWidth()
                                                   : s->textFieldForHeight();
    type(field, c.text, *s);
    EXPECT_EQ(s->textFieldForScale()->integerValue(), c.scale) << c.field << " " << c.text;
    EXPECT_EQ(s->textFieldForWidth()->integerValue(), c.width) << c.field << " " << c.text;
    EXPECT_EQ(s->textFieldForHeight()->integerValue(), c.height) << c.field << " " << c.text;
  }
  // Without a size, a width or height edit leaves the fields alone.
  auto s = sheet({0, 0}, nullptr);
  // With a null record the sheet takes the stored defaults, whose scale is 100. A zero size leaves
  // nothing to scale from, so the typed width and height stay as typed.
  type(s->textFieldForWidth(), "120", *s);
  type(s->textFieldForHeight(), "80", *s);
  EXPECT_EQ(s->textFieldForScale()->integerValue(), 100);
  EXPECT_EQ(s->textFieldForWidth()->integerValue(), 120);
  EXPECT_EQ(s->textFieldForHeight()->integerValue(), 80);
  // Absurd text is held at a bound rather than overflowing.
  auto t = sheet({375, 667}, nullptr);
  // Width 1e300 against a 375-wide original would mean a scale of about 2.7e299 percent; both
  // derived fields stop at the bound checked below.
  type(t->textFieldForWidth(), "1e300", *t);
  EXPECT_EQ(t->textFieldForScale()->integerValue(), 1000000000);
  EXPECT_EQ(t->textFieldForHeight()->integerValue(), 1000000000);
}

TEST_F(RecordingSettingsTest, OpensFromTheRecordAndConfirmsIntoIt) {
  auto settings = record(12, 50, 2, true);
  auto s = sheet({375, 667}, settings);
  EXPECT_EQ(s->textFieldForFPS()->integerValue(), 12);
  EXPECT_EQ(s->textFieldForScale()->integerValue(), 100);  // always starts at full size
  EXPECT_EQ(s->textFieldForWidth()->integerValue(), 375);
  EXPECT_EQ(s->checkboxForTransparent()->state(), appkit::NSControlStateValueOn);
  EXPECT_EQ(s->segmentedControlForLoop()->selectedSegment(), 1);  // 2 reads as looping
  // The FPS field needs no change notification: its empty text still reaches the record as fps 0
  // on confirm.
  s->textFieldForFPS()->setStringValue("");
  type(s->textFieldForScale(), "50", *s);
  // Segment 0 is saved as loopCount 1 below, while the stored 2 opened as segment 1.
  s->segmentedControlForLoop()->setSelectedSegment(0);
  // Confirming writes the fields into the very record the sheet was given, calls the completion
  // once and stores the values as defaults.
  s->performClicked(nullptr);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(confirmed, settings);
  EXPECT_EQ(settings->fps, 0);
  EXPECT_EQ(settings->scale, 50);
  EXPECT_EQ(settings->loopCount, 1);
  EXPECT_TRUE(settings->transparency);
  // Stored as the defaults: the settings command's sheet shows them.
  auto defaults = sheet({0, 0}, nullptr);
  // A zero size shows width 0. Scale opens at 100 even though 50 was stored, and the stored
  // loopCount 1 shows as segment 0.
  EXPECT_EQ(defaults->textFieldForFPS()->integerValue(), 0);
  EXPECT_EQ(defaults->textFieldForScale()->integerValue(), 100);
  EXPECT_EQ(defaults->textFieldForWidth()->integerValue(), 0);
  EXPECT_EQ(defaults->segmentedControlForLoop()->selectedSegment(), 0);
}

TEST_F(RecordingSettingsTest, CancelLeavesRecordAndDefaultsAndScaleIsBounded) {
  auto settings = record(20, 100, 0, false);
  auto s = sheet({100, 100}, settings);
  type(s->textFieldForScale(), "30", *s);
  // Cancel must leave the record at 100 and store nothing, even after the scale field was edited
  // to 30.
  s->cancelClicked(nullptr);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(settings->scale, 100);
  EXPECT_FALSE(ns::UserDefaults::standard().objectForKey(TPAnimationExportSettings::kUserDefaultsKey).isDictionary());

  // One record serves both rounds: -40 is raised to 0 and 99999 is lowered to kMaximumScale, each
  // written into the record by confirming.
  for (auto [text, stored] : {std::pair{"-40", 0L}, {"99999", TPAnimationExportSettingsController::kMaximumScale}}) {
    auto t = sheet({100, 100}, settings);
    type(t->textFieldForScale(), text, *t);
    t->performClicked(nullptr);
    EXPECT_EQ(settings->scale, stored) << text;
  }
}

TEST_F(RecordingSettingsTest, TheSheetOpensWithTheKeyboardOnItsExportButton) {
  // Presented as a sheet of an editor's view, the way its commands show it.
  auto window = appkit::NSWindow::make({0, 0, 800, 600});
  window->makeKeyAndOrderFront();
  auto editor = std::make_shared<appkit::NSViewController>();
  window->setContentViewController(editor);
  auto settings = sheet({200, 100}, nullptr);
  EXPECT_FALSE(settings->view()->window());  // loaded: no window yet
  editor->presentViewControllerAsSheet(settings);
  auto shown = settings->view()->window();
  ASSERT_TRUE(shown);
  // Presenting gives the sheet its own window, and the keyboard starts on the perform button
  // rather than on a text field.
  EXPECT_EQ(shown->firstResponder(), settings->performButton());
  EXPECT_EQ(settings->performButton()->title(), "Export");
  editor->dismissViewController(settings);
  // Resetting the shared application keeps the shown window from reaching later tests.
  appkit::NSApplication::shared().reset();
}

}  // namespace
}  // namespace zelto
