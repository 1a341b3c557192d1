/*
 * The hover sheet's controller. Its controls are built in code, and they are filled from the first
 * selected layer whose stored "hover" value decodes to a hover model. On save, the CSS is checked
 * row by row, and one dictionary built from the controls is written to every selected layer. Picks
 * from the page arrive as URLs through takePick, which replaces the CSS box's text. Each action
 * runs inside tpProtect under its selector's name.
 */
#include "plugin/website/hover_controller.h"

#include <cstdio>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/model/decoder.h"
#include "plugin/model/hover.h"
#include "plugin/ui/help_controller.h"

namespace zelto {

// Exposes the three action selectors by name; the constructor binds each one to its member
// handler.
RT_DEFINE_CLASS(TPHoverController, TPWebEditorController, "savePressed:", "removePressed:", "helpPressed:")

namespace {

constexpr const char* kHoverKey = "hover";
// The six ASCII blanks the checks trim; any other character counts as text.
constexpr const char* kWhiteSpace = " \t\n\r\v\f";

// Returns a view into the caller's text with the blanks cut from both ends, for example "  a: b;
// \n" gives "a: b;". Text that is empty or all blank gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto start = text.find_first_not_of(kWhiteSpace);
  if (start == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(kWhiteSpace);
  return text.substr(start, end - start + 1);
}

// The format must take exactly one int. A message longer than the 96-byte buffer is cut short by
// snprintf rather than overrunning it.
std::string rowMessage(const char* format, int row) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, row);
  return buffer;
}

}  // namespace

// The whole text is trimmed first, so rows are counted from its first non-blank line. Braces
// anywhere fail before any row is read. For example, "color: red;\n\nopacity 0.5;" skips the blank
// row 2 and fails at row 3 for the missing ":".
std::optional<std::string> hoverCSSError(const std::string& css) {
  const std::string_view text = trimmed(css);
  if (text.empty()) return std::nullopt;
  if (text.find_first_of("{}") != std::string_view::npos) return std::string(kHoverBracesMessage);
  int row = 0;
  std::size_t start = 0;
  // find gives npos on the last row, and min turns that into size(). That row ends the loop,
  // because start then becomes size()+1.
  while (start <= text.size()) {
    const auto end = std::min(text.find('\n', start), text.size());
    ++row;
    const std::string_view line = trimmed(text.substr(start, end - start));
    if (!line.empty()) {
      // The ";" test comes first, so a row lacking both ";" and ":" reports the ";".
      if (line.back() != ';') return rowMessage("Row %d doesn't end with ;", row);
      if (line.find(':') == std::string_view::npos) return rowMessage("Row %d missing key-value seperator :", row);
    }
    start = end + 1;
  }
  return std::nullopt;
}

TPHoverController::TPHoverController() {
  setTitle("Hover Effect");
  setActionHandler("savePressed:", [this](const rt::ObjectPtr& s) { savePressed(s); });
  setActionHandler("removePressed:", [this](const rt::ObjectPtr& s) { removePressed(s); });
  setActionHandler("helpPressed:", [this](const rt::ObjectPtr& s) { helpPressed(s); });
}

// The storyboard's layout: the page above, the CSS box, the timing and the
// buttons below.
void TPHoverController::loadView() {
  // There is no nib, so awakeFromNib is called by hand once every control exists. The root view
  // holds the controls; the members keep only weak links.
  auto root = makeRootView();
  addLabel(*root, "Hover Effect", {20, 118, 300, 18});
  cssTextView_ = addCSSBox(*root, {20, 50, 430, 64});
  addLabel(*root, "Curve", {464, 94, 60, 16});
  curvePopup_ = addCurvePopup(*root, {530, 90, 130, 24});
  addLabel(*root, "Duration", {464, 62, 64, 16});
  durationTextField_ = addNumberField(*root, kDefaultDuration, {532, 60, 58, 22});
  addButtonRow(*root);
  awakeFromNib();
}

// The page area starts at y 142, above the title label, whose top edge is at 136.
void TPHoverController::viewDidLoad() { addWebView({0, 142, 680, 360}); }

// An empty selection leaves the controls untouched. When no selected layer decodes to a hover
// model, the box is emptied and the curve and duration go back to their defaults.
void TPHoverController::updateForLayers() {
  tpProtect(methodName("updateForLayers").c_str(), [&] {
    const auto layers = selectedLayers();
    if (layers.empty()) return;
    std::shared_ptr<TDModelHover> shown;
    for (const auto& layer : layers) {
      shown = std::dynamic_pointer_cast<TDModelHover>(
          TDModelDecoder::modelObjectFromDictionary(TPHostAccess::getZeltoModelProperty(kHoverKey, layer)));
      if (shown) break;
    }
    auto box = cssTextView();
    auto curve = curvePopup();
    auto duration = durationTextField();
    if (box) box->setString(shown ? shown->css.value_or("") : "");
    if (curve) curve->setTitle(shown ? shown->curve.value_or(kDefaultCurve) : kDefaultCurve);
    if (duration) duration->setStringValue(shown ? formattedNumber(shown->duration) : kDefaultDuration);
    // The box is restyled after each text change, as takePick also does.
    if (box) styleCSSTextView(*box);
  });
}

// The old message is cleared first, so errorMessage reflects only this check. A missing box checks
// empty text, which passes.
bool TPHoverController::validCss() {
  errorMessage_.reset();
  auto box = cssTextView();
  errorMessage_ = hoverCSSError(box ? box->string() : std::string());
  return !errorMessage_;
}

// A missing popup or field leaves that part at the model's own default, while css is always set
// (empty without a box).
std::shared_ptr<TDModelHover> TPHoverController::hoverFromControls() const {
  auto hover = TDModel::create<TDModelHover>();
  auto box = cssTextView();
  hover->css = box ? box->string() : std::string();
  if (auto curve = curvePopup()) hover->curve = curve->titleOfSelectedItem();
  if (auto duration = durationTextField()) hover->duration = duration->floatValue();
  return hover;
}

// Returns false when the URL yields no hover CSS. A pick replaces the box's whole text rather than
// adding to it.
bool TPHoverController::takePick(const std::string& url) {
  auto css = webHoverPick(url);
  if (!css) return false;
  if (auto box = cssTextView()) {
    box->setString(*css);
    styleCSSTextView(*box);
  }
  return true;
}

void TPHoverController::savePressed(const rt::ObjectPtr&) {
  tpProtect(methodName("savePressed:").c_str(), [&] {
    if (!validCss()) {
      auto alert = std::make_shared<appkit::NSAlert>();
      alert->setIcon("osx_icon_forApp");
      alert->setMessageText("Wrong CSS syntax");
      alert->setInformativeText(errorMessage_.value_or(""));
      alert->addButtonWithTitle("OK");
      // Without a loaded view, the alert is given no window.
      alert->beginSheetModalForWindow(isViewLoaded() ? view()->window() : nullptr, nullptr);
      return;
    }
    // One dictionary is built and written to each layer. With nothing selected nothing is stored,
    // but the sheet still closes.
    const rt::Value stored = hoverFromControls()->toDictionary();
    for (const auto& layer : selectedLayers()) TPHostAccess::setZeltoModelProperty(kHoverKey, stored, layer);
    dismissController(nullptr);
  });
}

void TPHoverController::removePressed(const rt::ObjectPtr&) {
  tpProtect(methodName("removePressed:").c_str(), [&] {
    // Stores an empty value under "hover" on each selected layer, then closes the sheet.
    for (const auto& layer : selectedLayers()) TPHostAccess::setZeltoModelProperty(kHoverKey, rt::Value(), layer);
    dismissController(nullptr);
  });
}

void TPHoverController::helpPressed(const rt::ObjectPtr& sender) {
  tpProtect(methodName("helpPressed:").c_str(), [&] {
    auto help = TPHelpController::fromNib();
    if (!help) return;
    help->setUrl(config::makerSiteAddress("/docs/v1/starlane/hover.html"));
    // The popover is anchored on the sender when it is a view; a non-view sender gives null.
    help->showInPopover(std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

}  // namespace zelto
