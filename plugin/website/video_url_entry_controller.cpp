/*
 * The video link sheet, laid out on the share controller's base view. addControls adds a title,
 * four option boxes and a stock-video button, hides the sharing parts and names each control.
 * viewDidLoad subscribes to the link field's text changes so each change re-runs
 * showRelevantButtons, and viewWillAppear fills the controls from the selected layer.
 * performPressed passes the link and the four box states to the delegate, then dismisses. The
 * delegate, layer and controls are all held weakly.
 */
#include "plugin/website/video_url_entry_controller.h"

#include <initializer_list>
#include <utility>

#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/responder.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/layer.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/help_controller.h"

namespace zelto {

// Exposes by name the setters, updateForLayer, the link tests and the actions.
RT_DEFINE_CLASS(TPVideoURLEntryController, TDShareController, "setDelegate:", "setSelectedLayer:", "updateForLayer",
                "showRelevantButtons", "isGifLink", "isYoutubeLink", "isVimeoLink",
                "performPressed:", "coverrPressed:", "helpPressed:")

namespace {

constexpr const char* kStockVideosPath = "/getvideos";
// The domains as written in links, top-level part included.
constexpr const char* kYoutubeDomain = "youtube.com";
// Both YouTube hosts count; each domain is matched as a substring anywhere in the link.
constexpr const char* kYoutubeShortDomain = "youtu.be";
constexpr const char* kVimeoDomain = "vimeo.com";

using appkit::NSControlStateValueOff;
using appkit::NSControlStateValueOn;

// The stored value's boolValue, for whichever key is asked.
bool storedFlag(const std::shared_ptr<sketch::MSLayer>& layer, const char* key) {
  return TPHostAccess::getZeltoModelProperty(key, layer).boolValue();
}

// The enabled flag is always set, but the state only when one is given, so nullopt keeps the
// user's choice. A null button is ignored.
void setBox(const std::shared_ptr<appkit::NSButton>& box, bool enabled, std::optional<bool> on) {
  if (!box) return;
  box->setEnabled(enabled);
  if (on) box->setState(*on ? NSControlStateValueOn : NSControlStateValueOff);
}

}  // namespace

// The scheme check is made on the site's bare base address. When it fails, or when there is no
// serial, the address ends in "t=" with nothing after it.
std::string stockVideosAddress() {
  std::string address = config::makerSiteAddress(kStockVideosPath) + "?t=";
  // Only the configured site is ever given the serial, and only where the
  // network cannot read it on the way.
  if (!isHTTPSOrLoopback(config::makerSiteAddress(""))) return address;
  // Percent-encoding keeps any reserved character in the serial from breaking the query.
  if (auto serial = TPLogging::serialNumber()) address += percentEncoded(*serial);
  return address;
}

TPVideoURLEntryController::TPVideoURLEntryController() {
  setActionHandler("performPressed:", [this](const rt::ObjectPtr& s) { performPressed(s); });
  setActionHandler("coverrPressed:", [this](const rt::ObjectPtr& s) { coverrPressed(s); });
}

TPVideoURLEntryController::~TPVideoURLEntryController() {
  // A zero token means no observer was ever added.
  if (textObserver_) ns::NotificationCenter::defaultCenter().removeObserver(textObserver_);
}

void TPVideoURLEntryController::addControls(appkit::NSView& root) {
  // The controller becomes the stock button's target.
  auto self = shared_from_this();
  root.setFrame({0, 0, 480, 210});
  auto title = addSheetLabel(root, {20, 176, 440, 18});
  title->setStringValue("Video URL");
  if (auto field = textField()) {
    field->setFrame({20, 144, 440, 24});
    field->setPlaceholderString("https://www.youtube.com/watch?v=");
  }
  // The boxes toggle themselves; their states are read when the link is
  // handed on.
  auto box = [&](const char* label, gfx::Rect frame, std::weak_ptr<appkit::NSButton>& outlet) {
    auto checkbox = appkit::NSButton::checkboxWithTitle(label);
    checkbox->setFrame(frame);
    root.addSubview(checkbox);
    outlet = checkbox;
  };
  box("Autoplay", {20, 112, 100, 18}, checkboxAutoPlay_);
  box("Loop", {130, 112, 80, 18}, checkboxLoop_);
  box("No Controls", {220, 112, 110, 18}, checkboxNoControls_);
  box("Cover", {340, 112, 100, 18}, checkboxCover_);
  coverrButton_ = addSheetButton(root, "Free stock videos", self, "coverrPressed:", {20, 70, 160, 24});
  if (auto perform = performButton()) {
    // Return triggers the perform button, so pressing Return submits the link.
    perform->setAction("performPressed:");
    perform->setKeyEquivalent("\r");
  }
  // The sharing parts of the base layout have no place in this sheet.
  for (const auto& unused : std::initializer_list<std::shared_ptr<appkit::NSView>>{
           shareButton(), copiedLabel(), errorLabel(), statusLabel(), requireLoginCheckbox(), manageAccessButton(),
           dismissButton(), progressIndicator()})
    setShown(unused, false);
  const std::pair<const char*, std::shared_ptr<appkit::NSView>> outlets[] = {
      {"textField", textField()},         {"checkboxAutoPlay", checkboxAutoPlay()},
      {"checkboxLoop", checkboxLoop()},   {"checkboxNoControls", checkboxNoControls()},
      {"checkboxCover", checkboxCover()}, {"coverrButton", coverrButton()},
      {"performButton", performButton()}, {"cancelButton", cancelButton()},
      {"helpButton", helpButton()},
  };
  // Only controls that exist are named, each under its outlet's name, so they can be found by
  // identifier.
  for (const auto& [name, outlet] : outlets)
    if (outlet) outlet->setIdentifier(name);
}

void TPVideoURLEntryController::viewDidLoad() {
  TDShareController::viewDidLoad();
  tpProtect("-[TPVideoURLEntryController viewDidLoad]", [&] {
    auto field = textField();
    // The guard stops a second observer if viewDidLoad runs again. Without a field, the link rules
    // never run.
    if (!field || textObserver_) return;
    // The block holds a weak link so it does not keep the sheet alive; once the controller is
    // gone, the block does nothing.
    std::weak_ptr<TPVideoURLEntryController> weak =
        std::static_pointer_cast<TPVideoURLEntryController>(shared_from_this());
    textObserver_ = ns::NotificationCenter::defaultCenter().addObserver(appkit::NSControlTextDidChangeNotification,
                                                                        field, [weak](const ns::Notification&) {
                                                                          if (auto self = weak.lock())
                                                                            self->showRelevantButtons();
                                                                        });
  });
}

void TPVideoURLEntryController::viewWillAppear() {
  TDShareController::viewWillAppear();
  tpProtect("-[TPVideoURLEntryController viewWillAppear]", [&] {
    // Nothing is filled without a layer, so a new link starts from the layout's state.
    if (selectedLayer()) updateForLayer();
    if (auto button = coverrButton())
      setTitleColor(*button, appkit::NSColor::colorWithRed(47 / 255.0, 0, 237 / 255.0, 1));
  });
}

void TPVideoURLEntryController::updateForLayer() {
  tpProtect("-[TPVideoURLEntryController updateForLayer]", [&] {
    auto layer = selectedLayer();
    if (!layer) return;
    const rt::Value url = TPHostAccess::getZeltoModelProperty("videoURL", layer);
    // A stored value that is not a string shows an empty field. Every box is re-enabled and set
    // from its flag, which lifts locks left by an earlier link.
    if (auto field = textField()) field->setStringValue(url.isString() ? url.string() : std::string());
    setBox(checkboxAutoPlay(), true, storedFlag(layer, "autoplay"));
    setBox(checkboxLoop(), true, storedFlag(layer, "loop"));
    setBox(checkboxNoControls(), true, storedFlag(layer, "noControls"));
    setBox(checkboxCover(), true, storedFlag(layer, "cover"));
  });
}

std::string TPVideoURLEntryController::lowercasedLink() const {
  auto field = textField();
  // The lowercasing is ASCII only, so "YouTube.COM" still matches.
  return field ? asciiLowercase(field->stringValue()) : std::string();
}

bool TPVideoURLEntryController::isGifLink() const { return lowercasedLink().find(".gif") != std::string::npos; }

bool TPVideoURLEntryController::isYoutubeLink() const {
  const std::string link = lowercasedLink();
  return link.find(kYoutubeDomain) != std::string::npos || link.find(kYoutubeShortDomain) != std::string::npos;
}

bool TPVideoURLEntryController::isVimeoLink() const { return lowercasedLink().find(kVimeoDomain) != std::string::npos; }

void TPVideoURLEntryController::showRelevantButtons() {
  tpProtect("-[TPVideoURLEntryController showRelevantButtons]", [&] {
    // GIF is tested first: a link holding both ".gif" and "youtube.com" follows the GIF rules.
    if (isGifLink()) {
      for (const auto& box : {checkboxAutoPlay(), checkboxLoop(), checkboxNoControls()}) setBox(box, false, true);
      // Cover stays free and keeps its state.
      setBox(checkboxCover(), true, std::nullopt);
    } else if (isYoutubeLink() || isVimeoLink()) {
      setBox(checkboxAutoPlay(), true, std::nullopt);
      // Autoplay stays free with its state kept; the other three are locked off.
      for (const auto& box : {checkboxLoop(), checkboxNoControls(), checkboxCover()}) setBox(box, false, false);
    } else {
      // All four are freed but keep their states; after a GIF link is cleared, its three boxes
      // stay on, now unlocked.
      for (const auto& box : {checkboxAutoPlay(), checkboxLoop(), checkboxNoControls(), checkboxCover()})
        setBox(box, true, std::nullopt);
    }
  });
}

void TPVideoURLEntryController::performPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPVideoURLEntryController performPressed:]", [&] {
    auto field = textField();
    const std::string url = field ? field->stringValue() : std::string();
    // Only an empty string is refused; the link is not trimmed, so blanks alone pass.
    if (url.empty()) {
      appkit::NSBeep();
      return;
    }
    auto self = std::static_pointer_cast<TPVideoURLEntryController>(shared_from_this());
    // Without a delegate nothing is handed on, but the sheet still closes.
    if (auto receiver = delegate())
      receiver->controllerDidEnterURLAsString(*self, url, checkboxIsOn(checkboxAutoPlay()),
                                              checkboxIsOn(checkboxLoop()), checkboxIsOn(checkboxNoControls()),
                                              checkboxIsOn(checkboxCover()));
    dismissController(self);
  });
}

void TPVideoURLEntryController::coverrPressed(const rt::ObjectPtr&) {
  // Opens the stock-video address through the shared workspace.
  tpProtect("-[TPVideoURLEntryController coverrPressed:]",
            [&] { ns::Workspace::shared().openURL(stockVideosAddress()); });
}

void TPVideoURLEntryController::helpPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPVideoURLEntryController helpPressed:]", [&] {
    TDHelpController::showWithText(kVideoURLEntryHelpText, std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

// Left empty on purpose, so the base class's focus handling does not run here.
void TPVideoURLEntryController::textFieldDidBecomeFirstResponder(TDTextField&) {}

}  // namespace zelto
