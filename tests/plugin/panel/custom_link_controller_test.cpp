/*
 * Exercises the custom link sheet that the panel presents for a layer. A CustomLinkTestReceiver
 * stands in as the sheet's delegate and records every URL and target handed to it, so tests can
 * check what leaves the sheet, since the sheet itself writes nothing to the layer. The tests cover
 * creation from the storyboard, filling the field and the new-tab box from the layer's stored
 * link, the beep on an empty field, hand-off of the text exactly as typed, cancel, the help
 * popover, and presenting with no document window. TearDown closes popovers and dismisses any
 * sheet left up before the base fixture tears down.
 */
#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/responder.h"
#include "platform/appkit/text_field.h"
#include "plugin/host/layer_actions.h"
#include "plugin/model/action.h"
#include "plugin/panel/custom_link_controller.h"
#include "plugin/ui/help_controller.h"
#include "plugin/ui/text_fields.h"
#include "tests/plugin/panel/panel_fixture.h"
#include "tests/support/typing.h"

namespace zelto::test {
namespace {

// Records one delegate call: the text as typed and the target, which in these tests is "_blank" or
// absent.
struct CustomLinkHanded {
  std::string url;
  std::optional<std::string> target;
};

class CustomLinkTestReceiver : public TPCustomLinkControllerDelegate {
 public:
  void controllerDidEnterURLAsString(TPCustomLinkController&, const std::string& url,
                                     const std::optional<std::string>& target) override {
    handed.push_back({url, target});
  }
  std::vector<CustomLinkHanded> handed;
};

class CustomLink : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    receiver = std::make_shared<CustomLinkTestReceiver>();
  }
  void TearDown() override {
    for (const auto& popover : appkit::NSPopover::shownPopovers()) popover->close();
    // A sheet left up holds its window and the document's to each other.
    if (auto presenter = panel ? panel->sheetPresenter() : nullptr)
      for (const auto& sheet : std::vector(presenter->presentedViewControllers())) sheet->dismissController(nullptr);
    PanelTest::TearDown();
  }

  std::shared_ptr<TPCustomLinkController> present(const std::shared_ptr<sketch::MSLayer>& layer) {
    auto sheet = presentCustomLinkSheet(receiver, layer);
    EXPECT_TRUE(sheet);
    return sheet;
  }
  // Stores a single present-screen action carrying a custom URL and an optional open-in target,
  // with presentation type 2 and trigger 4, shaped as the link the sheet reads back.
  static void setURLLink(const std::shared_ptr<sketch::MSLayer>& layer, std::optional<std::string> url,
                         std::optional<std::string> openIn) {
    auto link = TDModel::create<TDModelActionPresentScreen>();
    link->customURL = std::move(url);
    link->customURLOpenIn = std::move(openIn);
    link->presentationType = 2;
    link->trigger = 4;
    setTp_actions(layer, {link});
  }
  // A sheet is up while it has a presenting controller; dismissal clears that controller.
  static bool isUp(const TPCustomLinkController& sheet) { return sheet.presentingViewController() != nullptr; }
  static bool boxOn(const TPCustomLinkController& sheet) {
    return sheet.openInNewTab()->state() == appkit::NSControlStateValueOn;
  }

  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<CustomLinkTestReceiver> receiver;
};

TEST_F(CustomLink, TheStoryboardMakesTheSheetAndItOpensOnThePanel) {
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
  ASSERT_TRUE(storyboard);
  EXPECT_TRUE(std::dynamic_pointer_cast<TPCustomLinkController>(
      storyboard->instantiateControllerWithIdentifier("TPCustomLinkController")));
  auto sheet = present(box);
  EXPECT_EQ(sheet->presentingViewController(), panel->sheetPresenter());
  EXPECT_EQ(sheet->selectedLayer(), box);
  EXPECT_EQ(sheet->delegate(), receiver);
  EXPECT_EQ(sheet->textField()->delegate().get(), static_cast<TDTextFieldDelegate*>(sheet.get()));
}

// Describes one fill case: which link the box layer holds before the sheet opens, and the field
// text and box state expected.
struct CustomLinkFillCase {
  const char* name;
  enum { Url, ScreenLink, BackLink, Nothing, NoLayer } stored;
  std::optional<std::string> url, openIn;
  const char* field;
  bool boxOn;
};

TEST_F(CustomLink, TheSheetShowsTheLayersFirstOpenLink) {
  // For a URL link, only a stored "_blank" target turns the box on; a missing or empty target
  // leaves it off. A screen link leaves the field empty and the box off, while a back link, no
  // link or no layer leave the field empty and the box on.
  const CustomLinkFillCase cases[] = {
      {"a URL in a new tab", CustomLinkFillCase::Url, "https://x.test", "_blank", "https://x.test", true},
      {"a URL in the same tab", CustomLinkFillCase::Url, "https://y.test", std::nullopt, "https://y.test", false},
      {"an empty target", CustomLinkFillCase::Url, "https://z.test", "", "https://z.test", false},
      {"a screen link", CustomLinkFillCase::ScreenLink, std::nullopt, std::nullopt, "", false},
      {"only a back link", CustomLinkFillCase::BackLink, std::nullopt, std::nullopt, "", true},
      {"no link", CustomLinkFillCase::Nothing, std::nullopt, std::nullopt, "", true},
      {"no layer", CustomLinkFillCase::NoLayer, std::nullopt, std::nullopt, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a layer with no actions, so links from the previous case never carry
    // over.
    setTp_actions(box, {});
    if (c.stored == CustomLinkFillCase::Url) setURLLink(box, c.url, c.openIn);
    if (c.stored == CustomLinkFillCase::ScreenLink) {
      auto link = TDModel::create<TDModelActionPresentScreen>();
      link->screenId = "B";
      setTp_actions(box, {link});
    }
    if (c.stored == CustomLinkFillCase::BackLink) setTp_actions(box, {TDModel::create<TDModelActionDismissScreen>()});
    auto sheet = present(c.stored == CustomLinkFillCase::NoLayer ? nullptr : box);
    EXPECT_EQ(sheet->textField()->stringValue(), c.field);
    EXPECT_EQ(boxOn(*sheet), c.boxOn);
    // The sheet is dismissed in each case so the next present() opens a fresh one.
    sheet->dismissController(nullptr);
  }
}

TEST_F(CustomLink, AnEmptyFieldBeepsAndKeepsTheSheetOpen) {
  auto sheet = present(box);
  // The beep count is read before the click, so exactly one beep is expected from the empty field.
  const int beeps = appkit::beepCount();
  sheet->performButton()->performClick(nullptr);
  EXPECT_EQ(appkit::beepCount() - beeps, 1);
  EXPECT_TRUE(isUp(*sheet));
  EXPECT_TRUE(receiver->handed.empty());
}

struct CustomLinkPerformCase {
  const char* typed;
  bool boxOn;
  std::optional<std::string> target;
};

TEST_F(CustomLink, TheTextIsHandedOnExactlyAsTyped) {
  // Leading and trailing spaces, an inner space and a javascript scheme must all arrive unchanged,
  // and the target is "_blank" only when the box is on.
  const CustomLinkPerformCase cases[] = {
      {"x", true, "_blank"},
      {"x", false, std::nullopt},
      {"  https://a.test/p q  ", true, "_blank"},
      {"javascript:alert(1)", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    receiver->handed.clear();
    auto sheet = present(box);
    zelto::test::typeAndLeave(sheet->textField(), c.typed);
    // Clicks the box only when its filled-in state differs from the wanted one.
    if (boxOn(*sheet) != c.boxOn) sheet->openInNewTab()->performClick(nullptr);
    const int beeps = appkit::beepCount();
    sheet->performButton()->performClick(nullptr);
    // Any non-empty text gives no beep; the sheet hands the text on once and then closes.
    EXPECT_EQ(appkit::beepCount(), beeps);
    ASSERT_EQ(receiver->handed.size(), 1u);
    EXPECT_EQ(receiver->handed[0].url, c.typed);
    EXPECT_EQ(receiver->handed[0].target, c.target);
    EXPECT_FALSE(isUp(*sheet));
  }
  // The sheet stores nothing itself.
  EXPECT_FALSE(tp_actions(box));
}

TEST_F(CustomLink, CancelHandsNothingOn) {
  auto sheet = present(box);
  zelto::test::typeAndLeave(sheet->textField(), "https://x.test");
  // Cancel closes the sheet even with text typed, and the receiver gets no call.
  sheet->cancelButton()->performClick(nullptr);
  EXPECT_FALSE(isUp(*sheet));
  EXPECT_TRUE(receiver->handed.empty());
}

TEST_F(CustomLink, HelpExplainsWhatALinkMayBe) {
  auto sheet = present(box);
  sheet->helpButton()->performClick(nullptr);
  ASSERT_EQ(appkit::NSPopover::shownPopovers().size(), 1u);
  auto popover = appkit::NSPopover::shownPopovers().back();
  auto help = std::dynamic_pointer_cast<TDHelpController>(popover->contentViewController());
  ASSERT_TRUE(help);
  // The popover holds a help controller anchored to the help button, and it shows fixed
  // explanatory text.
  EXPECT_EQ(help->textView()->string(),
            "A custom link can be a link to any URL. Make sure it's a valid URL and starts with http:// or https:// "
            "(recommended).");
  EXPECT_EQ(popover->positioningView(), sheet->helpButton());
}

TEST_F(CustomLink, WithoutADocumentWindowNothingIsPresented) {
  // With the document closed there is no window to hold the sheet, so presentCustomLinkSheet
  // returns null.
  sketch::DocumentController::shared().closeDocument(document);
  EXPECT_FALSE(presentCustomLinkSheet(receiver, nullptr));
}

}  // namespace
}  // namespace zelto::test
