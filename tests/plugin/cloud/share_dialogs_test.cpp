// The present-link and feedback sheets.
#include "platform/appkit/event.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/sharing_service_picker.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text_view.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/file_manager.h"
#include "plugin/cloud/share_controller.h"
#include "tests/plugin/cloud/sheet_fixture.h"
#include "tests/support/cloud_server.h"

namespace zelto::test {
namespace {

// Each test starts signed in, with an empty general pasteboard and no picker recorded, so copies
// and shares from earlier tests cannot show.
class PresentLinkTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    signIn("ann@example.com");
    appkit::NSPasteboard::generalPasteboard().reset();
    appkit::NSSharingServicePicker::resetForTesting();
  }

  // From the storyboard, presented, its token answered.
  std::shared_ptr<TDPresentLinkController> show(const char* scene = "TDPresentLinkController") {
    // The cast gives null if the scene holds another class.
    auto sheet = std::dynamic_pointer_cast<TDPresentLinkController>(instantiateShareScene(scene));
    presenter->presentViewControllerAsSheet(sheet);
    settle();
    return sheet;
  }
};

TEST_F(PresentLinkTest, UploadingThenTheLinkThenTheLoginChoice) {
  // The timeline scene starts in its uploading state, with the spinner running and the link field,
  // perform button and login checkbox hidden. The token request has already answered.
  auto sheet = show("TDTimelinePresentLinkController");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->statusLabel()->stringValue(), "Uploading...");
  EXPECT_TRUE(sheet->progressIndicator()->isAnimating());
  EXPECT_TRUE(sheet->textField()->isHidden());
  EXPECT_TRUE(sheet->performButton()->isHidden());
  EXPECT_TRUE(sheet->requireLoginCheckbox()->isHidden());
  ASSERT_TRUE(sheet->token());

  // Setting a link switches to the result: the link is shown with the success image, cancel is
  // hidden and perform is enabled. The login checkbox stays hidden for 0.2 seconds.
  sheet->setLink("https://h/p/x");
  EXPECT_EQ(sheet->textField()->stringValue(), "https://h/p/x");
  EXPECT_TRUE(showsImage(sheet->resultImageView(), "success"));
  EXPECT_TRUE(sheet->cancelButton()->isHidden());
  EXPECT_TRUE(sheet->performButton()->isEnabled());
  EXPECT_TRUE(sheet->requireLoginCheckbox()->isHidden());
  // After 0.2 seconds the image gives way to the checkbox, which starts on with manage access
  // enabled.
  ns::RunLoop::main().advance(0.2);
  EXPECT_TRUE(sheet->resultImageView()->isHidden());
  EXPECT_FALSE(sheet->requireLoginCheckbox()->isHidden());
  EXPECT_EQ(sheet->requireLoginCheckbox()->state(), appkit::NSControlStateValueOn);
  EXPECT_TRUE(sheet->manageAccessButton()->isEnabled());
}

TEST_F(PresentLinkTest, OpenAndManageAccessCarryTheOneTimeToken) {
  struct Case {
    std::string link;
    bool manage;
    std::string expected;  // "<tok>" stands for the token
  };
  // The token is appended with "?" when the link has no query and with "&" when it has one. Manage
  // access adds manage_access=1 after the token.
  const Case cases[] = {
      {"https://h/p/x", false, "https://h/p/x?t=<tok>"},
      {"https://h/p?a=1", false, "https://h/p?a=1&t=<tok>"},
      {"https://h/p/x", true, "https://h/p/x?t=<tok>&manage_access=1"},
      {"https://h/p?a=1", true, "https://h/p?a=1&t=<tok>&manage_access=1"},
  };
  auto sheet = show();
  const std::string token = sheet->token().value_or("none");
  for (const auto& c : cases) {
    opened.clear();
    sheet->setLink(c.link);
    if (c.manage)
      sheet->manageAccessButton()->performClick(nullptr);
    else
      sheet->openButton()->performClick(nullptr);
    std::string expected = c.expected;
    // "<tok>" is 5 characters and is replaced by the sheet's token, or by "none" if it had none.
    expected.replace(expected.find("<tok>"), 5, token);
    EXPECT_EQ(opened, std::vector<std::string>{expected});
  }
  // Across the four cases, each button was pressed twice.
  EXPECT_EQ(eventCount("Present Link 'Open' Pressed"), 2);
  EXPECT_EQ(eventCount("Present Link 'Manage Access' Pressed"), 2);
}

TEST_F(PresentLinkTest, WithoutATokenOpenAsksForOneAndFallsBackToThePlainLink) {
  // Token generation fails, so the sheet is shown without a token.
  cloud.route("POST /u/i/generate_token", [](const SeenRequest&) { return json(503, rt::Value()); });
  auto sheet = show();
  ASSERT_FALSE(sheet->token());
  sheet->setLink("https://h/p/x");
  // Open asks for a token again, and when that fails too the plain link is opened.
  sheet->openButton()->performClick(nullptr);
  settle([&] { return !opened.empty(); });
  EXPECT_EQ(opened, std::vector<std::string>{"https://h/p/x"});

  // Removing the scripted route lets the default token answer through, so the next open carries a
  // "once-" token.
  cloud.route("POST /u/i/generate_token", nullptr);
  opened.clear();
  sheet->openButton()->performClick(nullptr);
  settle([&] { return !opened.empty(); });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("https://h/p/x?t=once-")) << opened[0];
}

TEST_F(PresentLinkTest, RequireLoginStoresTheChoiceTellsThePresenterAndStartsOnForEachLink) {
  auto sheet = show();
  std::vector<bool> told;
  sheet->setRequireLoginCheckboxChanged([&told](bool on) { told.push_back(on); });
  sheet->setLink("https://h/p/x");
  // Unchecking stores false under kLinksRequireLoginDefault, disables manage access and tells the
  // callback false. Checking again reverses all three.
  sheet->requireLoginCheckbox()->performClick(nullptr);
  EXPECT_FALSE(ns::UserDefaults::standard().boolForKey(kLinksRequireLoginDefault));
  EXPECT_FALSE(sheet->manageAccessButton()->isEnabled());
  sheet->requireLoginCheckbox()->performClick(nullptr);
  EXPECT_TRUE(ns::UserDefaults::standard().boolForKey(kLinksRequireLoginDefault));
  EXPECT_TRUE(sheet->manageAccessButton()->isEnabled());
  EXPECT_EQ(told, (std::vector<bool>{false, true}));
  ASSERT_EQ(eventCount("Present Link 'Require Login' Pressed"), 2);
  // The last event's value is 1, for the box turned on.
  EXPECT_EQ(eventBodies.back()["value"], rt::Value(1));

  sheet->requireLoginCheckbox()->performClick(nullptr);
  // The box is turned off, then a new link resets it to on with manage access enabled.
  sheet->setLink("https://h/p/y");
  EXPECT_EQ(sheet->requireLoginCheckbox()->state(), appkit::NSControlStateValueOn);
  EXPECT_TRUE(sheet->manageAccessButton()->isEnabled());
}

TEST_F(PresentLinkTest, AnUploadErrorShowsForOneSecond) {
  struct Case {
    std::string description;
    std::string status;
  };
  // An empty description gives "Upload Failed." in place of the "Upload failed:" prefix and the
  // description.
  const Case cases[] = {{"boom", "Upload failed:\nboom"}, {"", "Upload Failed."}};
  for (const auto& c : cases) {
    auto sheet = show();
    ns::Error error = ns::Error::withDescription("Upload", 5, c.description);
    sheet->showError(error);
    // runUntilIdle applies the error's display without moving the clock.
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(sheet->statusLabel()->stringValue(), c.status);
    EXPECT_EQ(sheet->resultLabel()->stringValue(), "Upload Failed.");
    EXPECT_EQ(sheet->resultLabel()->textColor()->CGColor(), appkit::redColor()->CGColor());
    EXPECT_TRUE(showsImage(sheet->resultImageView(), "failure"));
    EXPECT_TRUE(sheet->performButton()->isHidden());
    EXPECT_FALSE(sheet->progressIndicator()->isAnimating());
    // After one second the result label hides and the buttons come back: perform is shown but
    // disabled, and dismiss is shown.
    ns::RunLoop::main().advance(1);
    EXPECT_TRUE(sheet->resultLabel()->isHidden());
    EXPECT_FALSE(sheet->performButton()->isHidden());
    EXPECT_FALSE(sheet->performButton()->isEnabled());
    EXPECT_FALSE(sheet->dismissButton()->isHidden());
  }
}

TEST_F(PresentLinkTest, FocusCopiesTheLinkAndTheShareButtonFiresOnMouseDown) {
  auto sheet = show();
  sheet->setLink("https://h/p/x");
  // Focusing the link field copies the link to the general pasteboard and shows the copied label.
  sheet->textField()->becomeFirstResponder();
  EXPECT_EQ(appkit::NSPasteboard::generalPasteboard().stringForType(appkit::NSPasteboardTypeString), "https://h/p/x");
  EXPECT_FALSE(sheet->copiedLabel()->isHidden());
  ns::RunLoop::main().advance(1);
  // The field is focused again a second later, and one more second after that the label is hidden.
  sheet->textField()->becomeFirstResponder();
  ns::RunLoop::main().advance(1);
  EXPECT_TRUE(sheet->copiedLabel()->isHidden());

  auto share = sheet->shareButton();
  auto down = appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {1, 1});
  // The picker is shown on mouse down alone, with no mouse up. It holds the share text and is
  // anchored to the button at its MinY edge.
  share->mouseDown(*down);
  auto picker = appkit::NSSharingServicePicker::lastShown();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->items(), std::vector<rt::Value>{rt::Value("Check this out: https://h/p/x")});
  EXPECT_EQ(picker->anchor(), share);
  EXPECT_EQ(picker->preferredEdge(), appkit::NSRectEdge::MinY);
}

// ---- feedback, read back from the local cloud ----

class FeedbackTest : public SheetTest {
 protected:
  // Feedback goes to the local cloud, which keeps whatever it receives. The token comes from a
  // sign-up there, with no user fetched.
  void SetUp() override {
    SheetTest::SetUp();
    setenv("ZELTO_API_URL", local.baseURL().c_str(), 1);
    config::reload();
    client()->setAccessToken(local.signUp("ann@example.com", "pw"));
  }

  std::shared_ptr<TPFeedbackController> show() {
    auto sheet = std::dynamic_pointer_cast<TPFeedbackController>(instantiateShareScene("TPFeedbackController"));
    presenter->presentViewControllerAsSheet(sheet);
    return sheet;
  }

  void send(TPFeedbackController& sheet) {
    sheet.performButton()->performClick(nullptr);
    settle();
  }

  // Reads every feedback the local cloud has received so far through its control endpoint,
  // authorised by the control secret.
  rt::Value received() {
    ns::URLRequest request;
    request.url = local.url("/_control/feedback");
    request.setHeader("X-Control-Secret", local.controlSecret());
    auto result = ns::URLSession::shared().sendSynchronous(request, 10);
    return (*ns::parseJSON(*result.data))["results"];
  }

  LocalCloud local;
};

TEST_F(FeedbackTest, WhatTheBoxesAttach) {
  // The stored last preview URL is what the link box attaches.
  ns::UserDefaults::standard().setObject(kLastPreviewURLDefault, rt::Value("https://h/preview"));
  const std::string path = makeTempDir("feedback") + "/doc.sketch";
  struct Case {
    bool file;
    bool link;
    bool saved;
    std::vector<std::string> parts;
  };
  // The file part comes only when its box is on and the document has been saved, and the link part
  // only when its box is on. Email and feedback are always sent.
  const Case cases[] = {
      {false, false, false, {"email", "feedback"}},
      {true, false, false, {"email", "feedback"}},
      {false, true, false, {"email", "feedback", "link"}},
      {true, false, true, {"email", "feedback", "file"}},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    if (c.saved) {
      // Only the last case saves, so the earlier cases run on an unsaved document.
      ASSERT_TRUE(document->saveToPath(path));
    }
    auto sheet = show();
    sheet->feedbackTextView()->setString("It works");
    sheet->sketchFileCheckbox()->setState(c.file ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
    sheet->previewLinkCheckbox()->setState(c.link ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
    send(*sheet);
    rt::Value all = received();
    // The local cloud keeps every feedback, so the list grows by one per case.
    ASSERT_EQ(all.array().size(), ++seen);
    const rt::Value& last = all.array().back();
    std::vector<std::string> parts;
    for (const auto& p : last["parts"].array()) parts.push_back(p.string());
    // The parts are sorted so the check does not depend on the order they were sent in.
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, c.parts);
    // An empty email field is sent as an empty string.
    EXPECT_EQ(last["email"], rt::Value(""));
    EXPECT_EQ(last["feedback"], rt::Value("It works"));
    if (c.link) {
      EXPECT_EQ(last["link"], rt::Value("https://h/preview"));
    }
    if (c.saved) {
      // The received file's digest must match the bytes saved on disk.
      EXPECT_EQ(last["file_md5"], rt::Value(ns::md5Hex(*ns::readFile(path))));
    }
  }
}

TEST_F(FeedbackTest, ASuccessThanksAndClosesAfterThreeSeconds) {
  auto sheet = show();
  sheet->userEmailTextField()->setStringValue("ann@example.com");
  send(*sheet);
  // On success the sheet shows "Thank you!" with the success image and hides perform, and the
  // typed email is what was sent.
  EXPECT_EQ(sheet->resultLabel()->stringValue(), "Thank you!");
  EXPECT_FALSE(sheet->resultLabel()->isHidden());
  EXPECT_TRUE(showsImage(sheet->resultImageView(), "success"));
  EXPECT_TRUE(sheet->performButton()->isHidden());
  EXPECT_EQ(received().array().at(0)["email"], rt::Value("ann@example.com"));
  // The sheet is still presented at 2.9 seconds and closes at three.
  ns::RunLoop::main().advance(2.9);
  EXPECT_EQ(sheet->presentingViewController(), presenter);
  ns::RunLoop::main().advance(0.1);
  EXPECT_EQ(sheet->presentingViewController(), nullptr);
}

TEST_F(FeedbackTest, AFailureSaysSoInRedAndLetsTheUserSendAgainAfterThreeSeconds) {
  // Every POST to /feedback answers 500.
  cloud::FailureRule failing;
  failing.method = "POST";
  failing.path = "/feedback";
  failing.status = 500;
  local->failRoute(failing);
  auto sheet = show();
  send(*sheet);
  EXPECT_EQ(sheet->resultLabel()->stringValue(), "Failed.. Please try again later or send us an email..");
  EXPECT_EQ(sheet->resultLabel()->textColor()->CGColor(), appkit::redColor()->CGColor());
  EXPECT_TRUE(showsImage(sheet->resultImageView(), "failure"));
  EXPECT_TRUE(sheet->performButton()->isHidden());
  // Three seconds later perform and dismiss come back, with perform enabled for another try, and
  // the sheet stays open.
  ns::RunLoop::main().advance(3);
  EXPECT_FALSE(sheet->performButton()->isHidden());
  EXPECT_TRUE(sheet->performButton()->isEnabled());
  EXPECT_FALSE(sheet->dismissButton()->isHidden());
  EXPECT_EQ(sheet->presentingViewController(), presenter);
}

TEST_F(FeedbackTest, TheSupportLabelOpensAMail) {
  auto sheet = show();
  auto down = appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {1, 1});
  sheet->supportEmailLabel()->mouseDown(*down);
  // A mouse down on the support label opens a mailto link to the configured support address.
  EXPECT_EQ(opened, std::vector<std::string>{"mailto:" + config::value(config::kSupportEmail)});
}

// The wire form: a multipart body whatever the parts, the file an
// octet-stream attachment, the token in Authorization.
class FeedbackWireTest : public SheetTest {};

TEST_F(FeedbackWireTest, TheFileGoesAsAnOctetStreamPart) {
  // Signing in runs against the scripted cloud before the API URL is switched to the raw server,
  // which records each request as raw text.
  signIn("ann@example.com");
  RawServer raw;
  setenv("ZELTO_API_URL", raw.url("").c_str(), 1);
  config::reload();
  const std::string path = makeTempDir("feedback-wire") + "/doc.sketch";
  ASSERT_TRUE(document->saveToPath(path));
  auto sheet = std::dynamic_pointer_cast<TPFeedbackController>(instantiateShareScene("TPFeedbackController"));
  presenter->presentViewControllerAsSheet(sheet);
  sheet->sketchFileCheckbox()->setState(appkit::NSControlStateValueOn);
  sheet->performButton()->performClick(nullptr);
  // The first wait ends when the request arrives, and the second lets the sheet handle the answer.
  settle([&] { return !raw.requests().empty(); });
  settle();
  ASSERT_EQ(raw.requests().size(), 1u);
  const std::string wire = raw.requests()[0];
  // The request must be one multipart POST that carries the client's token, a file part sent as
  // application/octet-stream, and the email field.
  EXPECT_TRUE(wire.starts_with("POST /feedback ")) << wire.substr(0, 40);
  EXPECT_NE(wire.find("Content-Type: multipart/form-data; boundary="), std::string::npos);
  EXPECT_NE(wire.find("Authorization: JWT " + client()->accessToken().value()), std::string::npos);
  EXPECT_NE(wire.find("name=\"file\"; filename="), std::string::npos);
  EXPECT_NE(wire.find("Content-Type: application/octet-stream"), std::string::npos);
  EXPECT_NE(wire.find("name=\"email\""), std::string::npos);
}

}  // namespace
}  // namespace zelto::test
