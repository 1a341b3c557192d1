// The video settings sheet and the submit button sheet, presented from the
// panel as the website tools present them.
#include <cstdlib>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/responder.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/process_info.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/auth.h"
#include "plugin/foundation/config.h"
#include "plugin/host/layer_actions.h"
#include "plugin/model/action.h"
#include "plugin/ui/help_controller.h"
#include "plugin/website/add_submit_controller.h"
#include "plugin/website/video_url_entry_controller.h"
#include "plugin/website/starlane_scenes.h"
#include "tests/plugin/panel/panel_fixture.h"
#include "tests/support/typing.h"

namespace zelto::test {
namespace {

using appkit::NSControlStateValueOff;
using appkit::NSControlStateValueOn;

// Holds one call of the video sheet's delegate: the link exactly as passed on, and the four box
// states.
struct WebsiteSheetVideoResult {
  std::string url;
  bool autoPlay, loop, noControls, cover;
};

// Stands in as the delegate of both sheets. It records each video handed on and counts saves, so
// tests can check what a sheet's buttons led to.
class WebsiteSheetReceiver : public TPVideoURLEntryControllerDelegate, public TPAddSubmitControllerDelegate {
 public:
  void controllerDidEnterURLAsString(TPVideoURLEntryController&, const std::string& url, bool autoPlay, bool loop,
                                     bool noControls, bool cover) override {
    videos.push_back({url, autoPlay, loop, noControls, cover});
  }
  void controllerDidSave(TPAddSubmitController&) override { ++saves; }
  std::vector<WebsiteSheetVideoResult> videos;
  int saves = 0;
};

class WebsiteSheetTest : public PanelTest {
 protected:
  // Every test starts with the panel shown and a new receiver, so delegate records never carry
  // over between tests.
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    ASSERT_TRUE(panel);
    receiver = std::make_shared<WebsiteSheetReceiver>();
  }
  void TearDown() override {
    // A sheet left up holds its window and the document's to each other.
    if (auto presenter = panel ? panel->sheetPresenter() : nullptr)
      for (const auto& sheet : std::vector(presenter->presentedViewControllers())) sheet->dismissController(nullptr);
    // The help tests show popovers, and any left open are closed here.
    for (const auto& popover : appkit::NSPopover::shownPopovers()) popover->close();
    // Recorded alerts are cleared, so the next test's alert count starts from zero.
    appkit::ScriptedResponder::shared().reset();
    PanelTest::TearDown();
  }

  // Makes the sheet from its storyboard scene and sets its delegate and layer before presenting
  // it. A null layer opens the sheet for a new video with nothing stored.
  std::shared_ptr<TPVideoURLEntryController> videoSheet(const std::shared_ptr<sketch::MSLayer>& layer = nullptr) {
    auto sheet = instantiateStarlaneScene<TPVideoURLEntryController>(kVideoURLEntryControllerIdentifier);
    EXPECT_TRUE(sheet);
    sheet->setDelegate(receiver);
    sheet->setSelectedLayer(layer);
    panel->presentSheet(sheet);
    return sheet;
  }
  std::shared_ptr<TPAddSubmitController> submitSheet(const std::shared_ptr<sketch::MSLayer>& layer = nullptr) {
    auto sheet = instantiateStarlaneScene<TPAddSubmitController>(kAddSubmitControllerIdentifier);
    EXPECT_TRUE(sheet);
    sheet->setDelegate(receiver);
    sheet->setSelectedLayer(layer);
    panel->presentSheet(sheet);
    return sheet;
  }
  // A sheet counts as up while it has a presenting controller. Dismissing it clears this.
  static bool isUp(const appkit::NSViewController& sheet) { return sheet.presentingViewController() != nullptr; }
  static void setBox(const std::shared_ptr<appkit::NSButton>& box, bool on) {
    box->setState(on ? NSControlStateValueOn : NSControlStateValueOff);
  }

  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<WebsiteSheetReceiver> receiver;
};

// ---- the video settings sheet ----

// Each box as "E1" (enabled, on), "D0" (disabled, off) and so on.
std::string WebsiteSheetBoxes(const TPVideoURLEntryController& sheet) {
  std::string out;
  // The boxes are listed in a fixed order: autoplay, loop, no controls, cover. The cases below
  // give their expected strings in that order.
  for (const auto& box :
       {sheet.checkboxAutoPlay(), sheet.checkboxLoop(), sheet.checkboxNoControls(), sheet.checkboxCover()}) {
    if (!out.empty()) out += " ";
    out += box->isEnabled() ? "E" : "D";
    out += box->state() == NSControlStateValueOn ? "1" : "0";
  }
  return out;
}

TEST_F(WebsiteSheetTest, TheVideoBoxesFollowTheKindOfLinkAsItIsTyped) {
  struct Case {
    const char* name;
    bool before[4];  // autoplay, loop, no controls, cover
    const char* typed;
    const char* boxes;
  };
  // A GIF ending, in any letter case, locks autoplay, loop and no controls on and leaves cover
  // free. A YouTube or Vimeo link locks loop, no controls and cover off and leaves autoplay as it
  // was. The GIF rule wins over the host, as "a YouTube GIF" shows. A plain file frees every box.
  const Case cases[] = {
      {"a GIF in capitals", {false, false, false, false}, "https://x.test/X.GIF", "D1 D1 D1 E0"},
      {"a GIF keeps cover", {false, false, false, true}, "clip.gif", "D1 D1 D1 E1"},
      {"a YouTube short link", {true, true, true, true}, "https://youtu.be/abc", "E1 D0 D0 D0"},
      {"YouTube keeps autoplay off", {false, true, true, true}, "https://www.YouTube.com/watch?v=1", "E0 D0 D0 D0"},
      {"a Vimeo link", {true, true, false, true}, "https://vimeo.com/42", "E1 D0 D0 D0"},
      {"a YouTube GIF is a GIF", {false, false, false, false}, "https://youtube.com/a.gif", "D1 D1 D1 E0"},
      {"a plain video file", {true, false, true, false}, "https://x.test/a.mp4", "E1 E0 E1 E0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = videoSheet();
    const auto boxes = {sheet->checkboxAutoPlay(), sheet->checkboxLoop(), sheet->checkboxNoControls(),
                        sheet->checkboxCover()};
    int i = 0;
    // The boxes are set before typing, so the cases show what the rules keep and what they force.
    for (const auto& box : boxes) setBox(box, c.before[i++]);
    // Editing must end for the sheet to react, which is why the text is typed and then left.
    typeAndLeave(sheet->textField(), c.typed);
    EXPECT_EQ(WebsiteSheetBoxes(*sheet), c.boxes);
    // Each case dismisses its sheet, so the next one opens a new sheet.
    sheet->dismissController(nullptr);
  }
}

TEST_F(WebsiteSheetTest, AnEditedVideoShowsItsStoredOptionsUntilTheLinkChanges) {
  // Only the link, loop and cover are stored on the layer. Autoplay and no controls have no stored
  // value.
  TPHostAccess::setZeltoModelProperty("videoURL", "https://youtu.be/abc", box);
  TPHostAccess::setZeltoModelProperty("loop", true, box);
  TPHostAccess::setZeltoModelProperty("cover", false, box);
  auto sheet = videoSheet(box);
  EXPECT_EQ(sheet->textField()->stringValue(), "https://youtu.be/abc");
  // A missing flag reads off; the YouTube rules wait for the first change.
  EXPECT_EQ(WebsiteSheetBoxes(*sheet), "E0 E1 E0 E0");
  typeAndLeave(sheet->textField(), "https://youtu.be/abcd");
  // The first change applies the YouTube rules, which force loop, no controls and cover off and
  // disable them.
  EXPECT_EQ(WebsiteSheetBoxes(*sheet), "E0 D0 D0 D0");
  // Back to a plain file: every box free again, with the states it has now.
  typeAndLeave(sheet->textField(), "https://x.test/a.webm");
  // The boxes are freed again but keep the states the YouTube rules left, so all read off.
  EXPECT_EQ(WebsiteSheetBoxes(*sheet), "E0 E0 E0 E0");
}

TEST_F(WebsiteSheetTest, TheVideoSheetRefusesAnEmptyLinkAndHandsOnTheRestAsTyped) {
  auto sheet = videoSheet();
  const int beeps = appkit::beepCount();
  // With an empty link the sheet beeps, stays up and hands nothing on.
  sheet->performButton()->performClick(nullptr);
  EXPECT_EQ(appkit::beepCount(), beeps + 1);
  EXPECT_TRUE(receiver->videos.empty());
  EXPECT_TRUE(isUp(*sheet));

  // The locked GIF boxes count as on, whatever they were before.
  typeAndLeave(sheet->textField(), " https://x.test/a.gif ");
  sheet->performButton()->performClick(nullptr);
  ASSERT_EQ(receiver->videos.size(), 1u);
  const auto& got = receiver->videos[0];
  // The link is handed on untrimmed, with its spaces.
  EXPECT_EQ(got.url, " https://x.test/a.gif ");
  EXPECT_TRUE(got.autoPlay && got.loop && got.noControls);
  // Cover was never set on, so it stays off.
  EXPECT_FALSE(got.cover);
  EXPECT_FALSE(isUp(*sheet));

  // Cancel hands nothing on.
  auto cancelled = videoSheet();
  typeAndLeave(cancelled->textField(), "https://x.test/b.mp4");
  cancelled->cancelButton()->performClick(nullptr);
  EXPECT_FALSE(isUp(*cancelled));
  EXPECT_EQ(receiver->videos.size(), 1u);
}

TEST_F(WebsiteSheetTest, TheStockVideoPageGetsTheSerialOnlyOnTheMakersOwnSite) {
  struct Case {
    const char* name;
    const char* site;  // nullptr: the configured default
    std::optional<std::string> serial;
    std::string address;
  };
  const std::string site = config::makerSiteAddress("");
  // On the default site and the local test site, the serial is sent percent-encoded. For example,
  // "C02 X/1&t=2" becomes "C02%20X%2F1%26t%3D2", so its "&" and "=" cannot start new parameters.
  // Any other site gets an empty `t`.
  const Case cases[] = {
      {"a serial, percent-encoded", nullptr, "C02 X/1&t=2", site + "/getvideos?t=C02%20X%2F1%26t%3D2"},
      {"no serial", nullptr, std::nullopt, site + "/getvideos?t="},
      {"the local test site", "http://127.0.0.1:8123", "C02", "http://127.0.0.1:8123/getvideos?t=C02"},
      {"a site the network could read", "http://maker.test", "C02", "http://maker.test/getvideos?t="},
  };
  const char* configured = std::getenv("ZELTO_SITE_URL");
  // The environment variable is saved and put back after each case, so a case's site cannot leak
  // into the next case or into later tests.
  const std::optional<std::string> saved = configured ? std::optional<std::string>(configured) : std::nullopt;
  const auto restore = [&] {
    if (saved)
      setenv("ZELTO_SITE_URL", saved->c_str(), 1);
    else
      unsetenv("ZELTO_SITE_URL");
    config::reload();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.site) setenv("ZELTO_SITE_URL", c.site, 1);
    config::reload();
    ns::ProcessInfo::setHardwareSerialNumber(c.serial);
    EXPECT_EQ(stockVideosAddress(), c.address);
    restore();
  }
  // The serial is cleared, so the button below opens the default page with an empty `t`.
  ns::ProcessInfo::setHardwareSerialNumber(std::nullopt);

  // The button opens that page in the browser.
  auto sheet = videoSheet();
  launched.clear();
  sheet->coverrButton()->performClick(nullptr);
  ASSERT_EQ(launched.size(), 1u);
  // The page is opened through a launched command whose last argument is the address.
  EXPECT_EQ(launched[0].back(), site + "/getvideos?t=");
}

// ---- the submit button sheet ----

TEST_F(WebsiteSheetTest, TheSubmitSheetValidatesOnlyWhatItsBoxesTurnOn) {
  struct Case {
    const char* name;
    bool email;
    const char* address;
    bool list;
    const char* spreadsheet;
    const char* error;  // empty: valid
  };
  // Each box turns its own check on. The email box checks the address: an empty one or one with a
  // one-letter last part fails. The list box requires a sheet name. With both boxes off, the form
  // fails whatever the fields hold.
  const Case cases[] = {
      {"both boxes off", false, "a@b.co", false, "Leads", "At least one action required (Email / List)"},
      {"an empty address", true, "", false, "", "Invalid Email Address"},
      {"a one-letter top-level part", true, "a@b.c", false, "", "Invalid Email Address"},
      {"a good address", true, "a@b.co", false, "", ""},
      {"an empty list name", true, "a@b.co", true, "", "Empty Spreadsheet Name"},
      {"a bad address with its box off", false, "nonsense", true, "Leads", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = submitSheet(box);
    setBox(sheet->emailCheckbox(), c.email);
    sheet->emailTextField()->setStringValue(c.address);
    setBox(sheet->addToListCheckbox(), c.list);
    sheet->spreadsheetNameTextField()->setStringValue(c.spreadsheet);
    // A valid form has an empty error message, so the two checks agree in every case.
    EXPECT_EQ(sheet->validForm(), std::string(c.error).empty());
    EXPECT_EQ(sheet->errorMessage(), c.error);
    sheet->dismissController(nullptr);
  }
}

TEST_F(WebsiteSheetTest, AFailedSaveBeepsAndAlertsOnTheSheetWhichStaysWithItsEntries) {
  auto sheet = submitSheet(box);
  setBox(sheet->emailCheckbox(), true);
  sheet->emailTextField()->setStringValue("a@b.c");
  const int beeps = appkit::beepCount();
  sheet->performButton()->performClick(nullptr);
  // The run loop is drained before the count is read, so an alert shown on a later turn is
  // included.
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(appkit::beepCount(), beeps + 1);
  const auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Invalid Email Address");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(isUp(*sheet));
  EXPECT_EQ(receiver->saves, 0);
  // The sheet keeps what was typed, so the entry can be corrected in place.
  EXPECT_EQ(sheet->emailTextField()->stringValue(), "a@b.c");

  sheet->emailTextField()->setStringValue("a@b.co");
  // A valid address saves once, clears the error and dismisses the sheet.
  sheet->performButton()->performClick(nullptr);
  EXPECT_EQ(receiver->saves, 1);
  EXPECT_EQ(sheet->errorMessage(), "");
  EXPECT_FALSE(isUp(*sheet));
}

TEST_F(WebsiteSheetTest, CreatingListsThePagesArtboardsOnTheButtonsOwn) {
  auto second = artboardOfWidth(320);
  // Both artboards now share a name, so only the selection can show which one is picked.
  second->setName(page->artboards().at(0)->name());  // two artboards may share a name
  auto button = add(second, "Send");
  auto elsewhere = document->documentData()->addPage("Elsewhere");
  add<sketch::MSArtboardGroup>(elsewhere, "Other Page");
  select({button});

  auto sheet = submitSheet();
  std::vector<std::string> expected;
  // The pop-ups list every artboard of the current page in page order, duplicates included, and
  // none from the other page.
  for (const auto& a : page->artboards()) expected.push_back(a->name());
  for (const auto& popup : {sheet->successArtboardPopup(), sheet->failureArtboardPopup()}) {
    EXPECT_EQ(popup->itemTitles(), expected);
    // Both pop-ups start on the artboard that holds the selected button, even though another
    // artboard has the same name.
    EXPECT_EQ(selectedArtboard(*popup), second);
  }
}

TEST_F(WebsiteSheetTest, TheAccountAddressIsOfferedUnlessItIsAGeneratedOne) {
  select({box});
  struct Case {
    std::string email;
    std::string shown;
  };
  const std::string generated = anonymousEmail();
  // A generated anonymous address is not shown. A real one is shown. An address that only begins
  // with the anonymous prefix is still shown, so the check is more than a prefix test.
  for (const auto& c : {Case{generated, ""}, Case{"jo@example.test", "jo@example.test"},
                        Case{std::string(kAnonymousEmailPrefix) + "jo@example.test",
                             std::string(kAnonymousEmailPrefix) + "jo@example.test"}}) {
    SCOPED_TRACE(c.email);
    TPAPIClient::sharedClient()->setLastFetchedUser(rt::Value::dictOf({{"email", c.email}}));
    auto sheet = submitSheet();
    EXPECT_EQ(sheet->emailTextField()->stringValue(), c.shown);
    // The address is only offered: the email box stays off in every case.
    EXPECT_EQ(sheet->emailCheckbox()->state(), NSControlStateValueOff);
    sheet->dismissController(nullptr);
  }
  // The generated address used above is confirmed as one the check treats as anonymous.
  EXPECT_TRUE(isAnonymousAccountEmail(generated));
}

TEST_F(WebsiteSheetTest, EditingFillsTheSheetFromTheLayersSubmitAction) {
  auto success = page->artboards().at(1);
  auto action = TDModel::create<TDModelSubmitAction>();
  action->email = "sales@example.test";
  // The success screen is stored by object ID, and the sheet's pop-up must find the artboard from
  // it.
  action->successScreenID = success->objectID();
  setTp_actions(box, {action});
  TPAPIClient::sharedClient()->setLastFetchedUser(rt::Value::dictOf({{"email", "jo@example.test"}}));

  auto sheet = submitSheet(box);
  // The sheet takes its state from the layer's stored action, not from the account. The email box
  // is on because the action has an address, and the account's address is not used.
  EXPECT_EQ(sheet->emailCheckbox()->state(), NSControlStateValueOn);
  EXPECT_EQ(sheet->addToListCheckbox()->state(), NSControlStateValueOff);
  EXPECT_EQ(sheet->emailTextField()->stringValue(), "sales@example.test");
  EXPECT_EQ(sheet->spreadsheetNameTextField()->stringValue(), "");
  EXPECT_EQ(selectedArtboard(*sheet->successArtboardPopup()), success);
  // No failure artboard: the pop-up as the storyboard made it, naming none.
  EXPECT_EQ(sheet->failureArtboardPopup()->itemTitles(), std::vector<std::string>{kSubmitNoArtboardTitle});
  EXPECT_FALSE(selectedArtboard(*sheet->failureArtboardPopup()));
}

TEST_F(WebsiteSheetTest, EachSheetsHelpButtonShowsItsTextBesideIt) {
  struct Case {
    std::shared_ptr<TDShareController> sheet;
    const char* text;
  };
  for (const auto& c :
       {Case{videoSheet(), "A layer can embed a video player. Starlane supports YouTube and Vimeo"},
        Case{submitSheet(box),
             "Marking a layer as a Submit button, will make it clickable, and allow your users to fill "
             "and send you forms.\nIn example, when you want users to contact through your website."}}) {
    // Each case presses its sheet's help button and reads the newest popover. That popover must
    // hold the help controller with the expected text.
    SCOPED_TRACE(c.sheet->objcClass().name());
    c.sheet->helpButton()->performClick(nullptr);
    const auto shown = appkit::NSPopover::shownPopovers();
    ASSERT_FALSE(shown.empty());
    auto help = std::dynamic_pointer_cast<TDHelpController>(shown.back()->contentViewController());
    ASSERT_TRUE(help && help->textView());
    EXPECT_EQ(help->textView()->string(), c.text);
    // The popover is closed, so the next case's `shown.back()` is its own.
    shown.back()->close();
  }
}

}  // namespace
}  // namespace zelto::test
