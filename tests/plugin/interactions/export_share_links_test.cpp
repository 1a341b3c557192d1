// Component links made by the hub: the uploaded copy, the link forms, the
// sheet's states, failures and the privacy switch of each sheet.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/json.h"
#include "plugin/cloud/component_links.h"
#include "plugin/foundation/config.h"
#include "tests/plugin/interactions/export_share_fixture.h"

namespace zelto {
namespace {

// Expected links are built from the configured viewer base, so each expectation below is this
// prefix plus a path and never a fixed host.
std::string exportShareViewer() { return config::value(config::kHandoffViewerURL); }

// Makes a component link through a sheet of its own and waits for it.
struct ExportShareMade {
  // The link sheet the hub showed for this export, or null if none opened; makeLink reads it right
  // after exportCode returns.
  std::shared_ptr<TDPresentLinkController> sheet;
  // How many times the export's completion ran; on a failed upload it stays at zero.
  int completions = 0;
};

// When both flags are set, video wins and the query is only video=1. Ids are percent-encoded so
// they stay one path segment: "a/../b?x#y" becomes "a%2F..%2Fb%3Fx%23y", while a bare ".." becomes
// "%2E%2E".
TEST(ExportShareLinkForms, FlagsChooseTheQueryAndIdsStayOneSegment) {
  struct Case {
    const char* id;
    bool share, video;
    const char* link;
  } cases[] = {
      {"abc123", false, false, "/#/timeline/abc123"},
      {"abc123", true, false, "/#/timeline/abc123?share=1"},
      {"abc123", false, true, "/#/timeline/abc123?video=1"},
      {"abc123", true, true, "/#/timeline/abc123?video=1"},
      {"a/../b?x#y", false, false, "/#/timeline/a%2F..%2Fb%3Fx%23y"},
      {"..", true, false, "/#/timeline/%2E%2E?share=1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(componentTimelineLink(c.id, c.share, c.video), exportShareViewer() + c.link) << c.id << c.share << c.video;
  // The handoff form encodes a space as %20 and a slash as %2F, and ends in a slash.
  EXPECT_EQ(componentHandoffLink("a b/c"), exportShareViewer() + "/share/a%20b%2Fc/");
  // A number gives its text; an empty string and a null value both give no id.
  EXPECT_EQ(codeGenerationIdText(rt::Value(42)), "42");
  EXPECT_EQ(codeGenerationIdText(rt::Value("")), std::nullopt);
  EXPECT_EQ(codeGenerationIdText(rt::Value()), std::nullopt);
}

class ExportShareLinksTest : public ExportShareFixture {
 protected:
  ExportShareMade makeLink(bool share, bool video) {
    ExportShareMade made;
    hub->exportCode([&made] { ++made.completions; }, share, video);
    made.sheet = shownLinkSheet();
    EXPECT_TRUE(made.sheet);
    // Waits on either signal because a refused upload ends the export without running the
    // completion, as the failure test shows.
    EXPECT_TRUE(waitFor([&] { return made.completions > 0 || !hub->isExporting; }));
    // Lets queued UI updates run before the caller inspects the sheet.
    settle();
    return made;
  }
  // Toggles the sheet's require-login box as a click would.
  void clickRequireLogin(const std::shared_ptr<TDPresentLinkController>& sheet) {
    auto box = sheet->requireLoginCheckbox();
    // The box is flipped before the handler runs, so the handler reads the new state as it would
    // after a real click.
    box->setState(box->state() == appkit::NSControlStateValueOn ? appkit::NSControlStateValueOff
                                                                 : appkit::NSControlStateValueOn);
    sheet->requireLoginPressed(box);
    settle();
  }
  // The model the server holds for the newest app.
  rt::Value uploadedModelOfNewestApp() {
    // apps() lists newest first, so index 0 is the link just made.
    rt::Value app = apps().at(0);
    const std::string name = app["model_file_name"].string();
    // Takes the first regular file in the cloud's data folder that parses as JSON with a
    // components array; the name only labels the failure message.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cloud->dataFolder())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      auto parsed = ns::parseJSON(text.str());
      if (parsed && (*parsed)["components"].isArray()) return *parsed;
    }
    ADD_FAILURE() << "no uploaded model for " << name;
    // An empty value makes the caller's size check fail instead of reading from a missing model.
    return {};
  }
};

TEST_F(ExportShareLinksTest, AShareLinkUploadsAPrivateOpaqueCopyAndShowsItsLink) {
  // A half-transparent component shows that the upload is made opaque while the edited model keeps
  // 0.5.
  component->alpha = 0.5f;
  auto made = makeLink(true, false);
  ASSERT_TRUE(made.sheet);
  EXPECT_EQ(made.completions, 1);
  EXPECT_FALSE(hub->isExporting);
  ASSERT_FALSE(hub->releaseCodeGenId.empty());
  EXPECT_EQ(made.sheet->textField()->stringValue(), exportShareViewer() + "/#/timeline/" + hub->releaseCodeGenId + "?share=1");
  // A share link starts private, so the require-login box is on.
  EXPECT_EQ(made.sheet->requireLoginCheckbox()->state(), appkit::NSControlStateValueOn);
  EXPECT_FALSE(made.sheet->progressIndicator()->isAnimating());
  EXPECT_TRUE(made.sheet->performButton()->isEnabled());

  EXPECT_FLOAT_EQ(component->alpha, 0.5f) << "the edited model keeps its opacity";
  rt::Value app = apps().at(0);
  EXPECT_TRUE(app["is_private"].boolValue());
  EXPECT_EQ(app["sketch_page_id"].string(), "COMPONENT-1");
  rt::Value uploaded = uploadedModelOfNewestApp();
  ASSERT_EQ(uploaded["components"].array().size(), 1u);
  const rt::Value& alpha = uploaded["components"].at(0)["alpha"];
  EXPECT_TRUE(alpha.isNull() || alpha.doubleValue() == 1.0) << "the uploaded copy is opaque";
}

TEST_F(ExportShareLinksTest, AVideoLinkEndsInVideoWhateverTheShareFlag) {
  auto sheet = linkSheetForRecording();
  // This form passes its own sheet and no completion; the video flag alone decides the query.
  hub->exportCode(nullptr, false, true, sheet);
  waitFor([&] { return !hub->isExporting; });
  settle();
  EXPECT_EQ(sheet->textField()->stringValue(), exportShareViewer() + "/#/timeline/" + hub->releaseCodeGenId + "?video=1");
  EXPECT_TRUE(sheet->requireLoginCheckboxChanged()) << "its privacy switch addresses its own link";
}

TEST_F(ExportShareLinksTest, WhileExportingNoSheetOpensAndNoLinkIsMade) {
  // With an export already running, both calls must do nothing: no sheet, no completion, no app,
  // and the flag stays set.
  hub->isExporting = true;
  int completions = 0;
  hub->exportCode([&] { ++completions; }, true, false);
  EXPECT_FALSE(shownLinkSheet());
  auto sheet = linkSheetForRecording();
  hub->exportCode([&] { ++completions; }, false, true, sheet);
  settle();
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(apps().array().empty());
  EXPECT_TRUE(hub->isExporting);
}

TEST_F(ExportShareLinksTest, AFailedLinkClosesTheSheetAndSaysWhy) {
  // The service refuses the component. (Signing out is no failure: it ends
  // in the anonymous account, which may upload.)
  (*cloud)->failRoute({.method = "POST", .path = "/apps/", .status = 401});
  auto made = makeLink(false, false);
  EXPECT_EQ(made.completions, 0);
  EXPECT_FALSE(hub->isExporting);
  EXPECT_TRUE(hub->releaseCodeGenId.empty());
  EXPECT_FALSE(shownLinkSheet()) << "the sheet closed";
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Failed");
  EXPECT_FALSE(alerts[0].informativeText.empty());
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
}

TEST_F(ExportShareLinksTest, CancellingTheSheetEndsTheExport) {
  auto finished = std::make_shared<bool>(false);
  hub->exportCode([finished] { *finished = true; }, true, false);
  auto sheet = shownLinkSheet();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(hub->isExporting);
  EXPECT_FALSE(sheet->dismissButton()->isEnabled());
  EXPECT_TRUE(sheet->progressIndicator()->isAnimating());
  // Cancelling clears isExporting and closes the sheet at once, while the upload already sent is
  // still on its way.
  sheet->cancelButtonClicked(nullptr);
  EXPECT_FALSE(hub->isExporting);
  EXPECT_FALSE(shownLinkSheet());
  // The link already asked for still comes; it ends here, not in a later test.
  EXPECT_TRUE(waitFor([&] { return *finished; }));
  settle();
}

TEST_F(ExportShareLinksTest, SwitchingRequireLoginOffMakesTheLinkPublic) {
  auto made = makeLink(true, false);
  ASSERT_TRUE(made.sheet);
  // The first click turns login off, making the app public and disabling manage access; the second
  // click makes it private again.
  clickRequireLogin(made.sheet);
  EXPECT_FALSE(apps().at(0)["is_private"].boolValue());
  EXPECT_FALSE(made.sheet->manageAccessButton()->isEnabled());
  clickRequireLogin(made.sheet);
  EXPECT_TRUE(apps().at(0)["is_private"].boolValue());
}

TEST_F(ExportShareLinksTest, EachSheetSwitchesItsOwnLink) {
  auto first = makeLink(true, false);
  // Copied because the second makeLink overwrites releaseCodeGenId.
  auto firstId = hub->releaseCodeGenId;
  auto second = makeLink(true, false);
  ASSERT_NE(hub->releaseCodeGenId, firstId);
  // Clicks the older sheet, which must switch its own app and not the newest id.
  clickRequireLogin(first.sheet);
  rt::Value list = apps();
  ASSERT_EQ(list.array().size(), 2u);
  // Newest first: the second link stays private, the first went public.
  EXPECT_TRUE(list.at(0)["is_private"].boolValue());
  EXPECT_FALSE(list.at(1)["is_private"].boolValue());
}

TEST_F(ExportShareLinksTest, ARefusedSwitchPutsTheBoxBackAndSaysSoForThreeSeconds) {
  auto made = makeLink(true, false);
  ASSERT_TRUE(made.sheet);
  // One second on, the sheet's reveal has ended, so the visibility checks below see only the
  // refusal.
  ns::RunLoop::main().advance(1);  // the link's own reveal is over
  signIn("bob@example.com");       // who may not change ann's link
  auto sheet = made.sheet;
  clickRequireLogin(sheet);
  EXPECT_EQ(sheet->requireLoginCheckbox()->state(), appkit::NSControlStateValueOn);
  EXPECT_TRUE(sheet->manageAccessButton()->isEnabled());
  EXPECT_FALSE(shown(sheet->requireLoginCheckbox()));
  EXPECT_FALSE(shown(sheet->manageAccessButton()));
  EXPECT_TRUE(shown(sheet->resultLabel()));
  EXPECT_EQ(sheet->resultLabel()->stringValue(), "Failed to update link permissions!");
  EXPECT_TRUE(shown(sheet->resultImageView()));
  // At 2.9 seconds the message still shows; 0.2 more passes three seconds and the box and button
  // return.
  ns::RunLoop::main().advance(2.9);
  EXPECT_TRUE(shown(sheet->resultLabel()));
  ns::RunLoop::main().advance(0.2);
  EXPECT_TRUE(shown(sheet->requireLoginCheckbox()));
  EXPECT_TRUE(shown(sheet->manageAccessButton()));
  EXPECT_FALSE(shown(sheet->resultLabel()));
  EXPECT_FALSE(shown(sheet->resultImageView()));
}

}  // namespace
}  // namespace zelto
