// Every storyboard scene and nib the plug-in's code instantiates is there
// from the plug-in's load on, whichever command runs first.
#include "platform/appkit/nib.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto::test {
namespace {

// A storyboard name and the identifier of a controller scene in it.
struct StoryboardScene {
  const char* storyboard;
  const char* identifier;
};

// Each pair must instantiate a controller right after the plug-in loads.
const StoryboardScene kScenes[] = {
    {"Interactions", "TPInteractionsController"},
    {"Interactions", "TPAnimationsToolbarWindowController"},
    {"Interactions", "TPComponentsToolbarWindowController"},
    {"Interactions", "TPScaleViewController"},
    {"Interactions", "TPRotateViewController"},
    {"Interactions", "TPChangeDurationController"},
    {"Interactions", "TPChangeDelayController"},
    {"Interactions", "TPAnimationExportSettingsController"},
    {"Interactions", "TPAnimationVideoRecordedController"},
    {"TPScriptAnimationVC", "TPScriptAnimationVC"},
    {"TPScriptAnimationVC", "TDAnimationMenu"},
    {"ZeltoPlugin", "TPAlert"},
    {"ZeltoPlugin", "TDPresentLinkController"},
    {"ZeltoPlugin", "TDTimelinePresentLinkController"},
    {"ZeltoPlugin", "TPFeedbackController"},
    {"ZeltoPlugin", "TPLoginController"},
    {"ZeltoPlugin", "TPForgotPasswordController"},
    {"ZeltoPlugin", "TPMyAccountController"},
    {"ZeltoPlugin", "TDMyExportsController"},
    {"ZeltoPlugin", "TPMySitesController"},
    {"ZeltoPlugin", "TPSiteVersionsController"},
    {"ZeltoPlugin", "TPManageSiteController"},
    {"ZeltoPlugin", "TDExportCodeController"},
    {"ZeltoPlugin", "TDEmailPreviewController"},
    {"ZeltoPlugin", "TPCustomLinkController"},
    {"Starlane", "TPAnimationController"},
    {"Starlane", "TPHoverController"},
    {"Starlane", "TPWidgetMarket"},
    {"Starlane", "TPVideoURLEntryController"},
    {"Starlane", "TPAddSubmitController"},
    {"Starlane", "TPAppFieldControllerMeta"},
    {"Starlane", "TPAppFieldControllerFont"},
};

// Nibs that must instantiate with no owner and give at least one top-level object.
const char* const kNibs[] = {
    "TDCollection",
    "PropertiesViews",
    "TDHelpController",
    "TPHelpController",
    "TPFullScreenLoader",
    "TPExportProgressBar",
    "TPSelectProjectController",
    "TPNewProjectController",
    "TPScreenRecordView",
    "TDAnimationViewTimelineCell",
    "TDAnimationViewTitleCell",
    "TDAnimationScriptActionCell",
    "TPInteractionsProperties",
    "TPComponentActionsProperties",
    "TPComponentActionCell",
    "TPComponentActionOverlayView",
    "TPStatesListViewController",
    "TPToolbarHelpPopup",
    "TPCanvasAnimationView",
    "TPLinksContentOverlayView",
    "TPSimilarArtboardsContentOverlayView",
    "TPBrowserPreviewPopup",
    "TPPreviewShimmerHint",
    "TPStackGroupPopoverView",
    "TPPaddingPopoverView",
    "TPAutoLayoutPanelController",
    "TPPanelBreakpointRow",
    "TPBreakpointsBar",
};

// Window nibs: they fill the window of the controller that loads them.
const char* const kOwnersNibs[] = {"TPPresetsEditor", "TPSettingsPanel"};

// The host fixture with nothing added.
class PluginScenesTest : public HostTest {};

TEST_F(PluginScenesTest, EverySceneAndNibInstantiatesRightAfterTheLoad) {
  // A launch starts with none of the plug-in's resources registered.
  appkit::NSNib::resetRegistry();
  // The load alone must register every resource below; no command runs first.
  loadPlugin();
  for (const auto& scene : kScenes) {
    auto storyboard = appkit::NSStoryboard::storyboardWithName(scene.storyboard);
    ASSERT_TRUE(storyboard) << scene.storyboard;
    rt::ObjectPtr made;
    // A throw and a null result both fail, reported with the identifier.
    EXPECT_NO_THROW(made = storyboard->instantiateControllerWithIdentifier(scene.identifier)) << scene.identifier;
    EXPECT_TRUE(made) << scene.identifier;
  }
  for (const char* name : kNibs) {
    auto nib = appkit::NSNib::nibNamed(name);
    ASSERT_TRUE(nib) << name;
    // A null owner: these nibs must load without a controller to fill.
    EXPECT_FALSE(nib->instantiateWithOwner(nullptr).empty()) << name;
  }
  // Owner nibs are only looked up, since there is no controller here to pass as their owner.
  for (const char* name : kOwnersNibs) EXPECT_TRUE(appkit::NSNib::nibNamed(name)) << name;
}

}  // namespace
}  // namespace zelto::test
