// The Flow scenario: the panel's Flow section follows the selection's
// links, makes an overlay, a dismiss link and an external link, opens only a
// web address and removes a link.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "tests/apps/zelto-sim/play_scenario.h"

namespace flow_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

rt::Value flowEvents(const std::vector<rt::Value>& trace) {
  rt::Value::Array out;
  for (const auto& post : linesOf(trace, "post"))
    if (post["path"] == rt::Value("/mixpanel") && post["body"]["event"].string().rfind("Prototype.Flow.", 0) == 0)
      out.push_back(post["body"]["event"]);
  return rt::Value(out);
}

TEST(FlowScenarioTest, TheSectionShowsAndEditsTheSelectionsLink) {
  int status = -1;
  const std::string out = ::testing::TempDir() + "flow";
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/flow.json", &status, out);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto flow = linesOf(trace, "flow");
  ASSERT_EQ(flow.size(), 12u);
  // No link: hidden, the header offers to add.
  EXPECT_EQ(flow[0]["shown"], rt::Value(false));
  EXPECT_EQ(flow[1]["add"], rt::Value(true));
  EXPECT_EQ(flow[1]["trash"], rt::Value(false));
  // Its add button opened the canvas link overlay for the selection, which
  // the user cancels.
  auto presses = linesOf(trace, "linkPress");
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0]["stored"].array().at(0)["layer"], rt::Value("Title"));
  EXPECT_EQ(presses[0]["open"], rt::Value(false));

  // The button's link: its own artboard left out, "B" before "a".
  EXPECT_EQ(flow[2]["title"], rt::Value("Pricing"));
  EXPECT_EQ(flow[2]["items"], rt::Value::arrayOf({"-", "Blog", "Menu", "Pricing", "about", "-", "External Link",
                                                  "Back Link", "Dismiss Overlay"}));
  EXPECT_EQ(flow[2]["checkbox"], rt::Value::dictOf({{"enabled", rt::Value(true)}, {"state", "off"}}));
  EXPECT_EQ(flow[2]["editTransition"], rt::Value(false));
  EXPECT_EQ(flow[2]["trash"], rt::Value(true));
  EXPECT_EQ(flow[3]["checkbox"]["state"], rt::Value("on"));
  EXPECT_EQ(flow[3]["editTransition"], rt::Value(true));
  auto stored = linesOf(trace, "stored");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["values"]["actions"].array().at(0)["isOverlay"], rt::Value(true));
  EXPECT_EQ(flow[4]["title"], rt::Value("Menu"));

  EXPECT_EQ(flow[5]["title"], rt::Value("Dismiss Overlay"));
  EXPECT_EQ(flow[5]["editTransition"], rt::Value(false));
  EXPECT_EQ(flow[6]["title"], rt::Value("Multiple Values"));

  // The external link: edited in place, no overlay; only the web address opens.
  EXPECT_EQ(flow[8]["title"], rt::Value("https://x.test"));
  EXPECT_EQ(flow[8]["items"].array().at(0), rt::Value("Edit Link"));
  EXPECT_EQ(flow[8]["checkbox"], rt::Value::dictOf({{"enabled", rt::Value(false)}, {"state", "off"}}));
  EXPECT_EQ(linesOf(trace, "tools").back()["popup"], rt::Value("Created external link"));
  auto launches = linesOf(trace, "launch");
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0]["argv"], rt::Value::arrayOf({"xdg-open", "https://x.test"}));
  EXPECT_EQ(flow[10]["title"], rt::Value("file:///etc/hosts"));

  // Trash: the link gone, the section hidden.
  EXPECT_EQ(flow[11]["shown"], rt::Value(false));
  EXPECT_TRUE(stored[1]["values"]["actions"].isNull());

  EXPECT_EQ(flowEvents(trace), rt::Value::arrayOf({
                                   "Prototype.Flow.Link.Add-link-pressed",
                                   "Prototype.Flow.Link.Overlay-checkbox-pressed",
                                   "Prototype.Flow.Link.Dropdown.artboard",
                                   "Prototype.Flow.Link.Dropdown.dismiss-overlay",
                                   "Prototype.Flow.Link.Dropdown.external-link",
                                   "Prototype.Flow.Link.Custo-Url-entered",
                                   "Prototype.Flow.Link.Open-target-pressed",
                                   "Prototype.Flow.Link.Open-target-pressed",
                                   "Prototype.Flow.Link.Remove-link-pressed",
                               }));
  EXPECT_TRUE(ns::fileExists(out + "/flow-panel.png"));
}

}  // namespace flow_scenario
