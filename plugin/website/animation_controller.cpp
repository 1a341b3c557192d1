/*
 * Two sheets share one base. TPWebEditorController shows a bundled HTML page in a web view above
 * native controls, exports the first selected layer to a temporary picture and hands its path to
 * the page through a script call, and sends every navigation away from that page to takePick as a
 * pick. TPAnimationController edits a web animation in two modes: the entrance animation of the
 * selected layers, or, after setUpdateActionWebAnimation(true), the animation carried by each
 * layer's present-screen link. setSelectedLayers always calls updateForLayers, so the controls
 * follow each new selection. viewWillAppear loads the page and runs the preview, which runs again
 * when the page finishes loading because a loading page cannot take the script. Save writes the
 * controls to every selected layer, Remove clears them, and both dismiss the sheet.
 */
#include "plugin/website/animation_controller.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_links.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/action.h"
#include "plugin/model/animation_web.h"
#include "plugin/ui/help_controller.h"
#include "plugin/website/hover_controller.h"

namespace zelto {

RT_DEFINE_CLASS(TPWebEditorController, appkit::NSViewController, "setSelectedLayers:", "updateForLayers",
                "cancelPressed:", "webView:decidePolicyForNavigationAction:decisionHandler:",
                "webView:didFinishNavigation:")
RT_DEFINE_CLASS(TPAnimationController, TPWebEditorController, "setUpdateActionWebAnimation:", "savePressed:",
                "removePressed:", "helpPressed:", "loadOnScrollPressed:")

namespace {

constexpr const char* kAnimationScheme = "animation://";
constexpr const char* kHoverScheme = "hover://";
// The "from" and "to" CSS of an animation pick are split at this marker.
constexpr const char* kAfterSeparator = "?after=";
// A name relative to the page, shown when the export gave no picture.
constexpr const char* kFallbackPicture = "hover-image.png";
// Layers are exported at twice their size.
constexpr float kPreviewScale = 2.0f;
// The sheets' size; the page fills the upper part.
constexpr gfx::Rect kSheetFrame{0, 0, 680, 502};

// Returns -1 for anything but a hex digit, which percentDecoded takes as a broken escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isUTF8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte sets the sequence length. 0xC3 >> 5 is 6, giving 2 bytes; 0xE2 >> 4 is 0xE,
    // giving 3 bytes; 0xF0 >> 3 is 0x1E, giving 4 bytes. A lone continuation byte such as 0x80
    // gets 0 and fails.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut short by the end of the text also fails.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Decodes every "%XX" and nothing else ("+" stays "+"). It answers nullopt when an escape is
// broken or when the decoded bytes are not well-formed UTF-8, such as "%E2%82" alone.
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A "%" within two characters of the end counts as broken: "50%4" fails.
    const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    // "%3B" gives 3 * 16 + 11 = 59, the ';' byte.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!isUTF8(out)) return std::nullopt;
  return out;
}

// The path as a file address, every byte outside the unreserved set and
// "/" escaped. A relative path is taken from the working folder, as the
// platform's file addresses take it: "file://" + "build/…" would name a host.
std::string fileURLWithPath(const std::string& path) {
  // The error_code form does not throw; when absolute fails, the path is used as given.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return "file://" + percentEncoded(ec ? path : absolute.lexically_normal().string(), "/");
}

}  // namespace

// ---- the catalogue protocol ----

std::optional<std::string> webEditorCSSText(std::string_view encoded) {
  // A broken pick gives nullopt here, which webAnimationPick and webHoverPick pass on.
  auto text = percentDecoded(encoded);
  if (!text) return std::nullopt;
  std::string out;
  out.reserve(text->size());
  for (std::size_t i = 0; i < text->size(); ++i) {
    // Only "; " is split into lines, and its space is dropped: "a:1;%20b:2" decodes to "a:1; b:2"
    // and becomes "a:1;\nb:2". A ';' with no space after it stays as is.
    if ((*text)[i] == ';' && i + 1 < text->size() && (*text)[i + 1] == ' ') {
      out += ";\n";
      ++i;
    } else {
      out += (*text)[i];
    }
  }
  return out;
}

std::optional<WebAnimationPick> webAnimationPick(const std::string& url) {
  const std::string_view scheme = kAnimationScheme;
  // Anything not starting with the scheme, including the page's own address, is no pick.
  if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
  const std::string_view rest = std::string_view(url).substr(scheme.size());
  const auto split = rest.find(kAfterSeparator);
  if (split == std::string_view::npos) return std::nullopt;
  auto from = webEditorCSSText(rest.substr(0, split));
  auto to = webEditorCSSText(rest.substr(split + std::string_view(kAfterSeparator).size()));
  // Both halves must decode, or neither is taken.
  if (!from || !to) return std::nullopt;
  return WebAnimationPick{std::move(*from), std::move(*to)};
}

std::optional<std::string> webHoverPick(const std::string& url) {
  const std::string_view scheme = kHoverScheme;
  if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
  // Everything after the scheme is one CSS text.
  return webEditorCSSText(std::string_view(url).substr(scheme.size()));
}

std::string javaScriptStringLiteral(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The result is single-quoted: it's becomes 'it\'s'.
  std::string out = "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '<': out += "\\x3c"; break;  // no "</script>" wherever the text ends up
      default:
        // Line and paragraph separators end a line inside a script string.
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else if (c < 0x20 || c == 0x7F) {
          // Other control bytes and DEL become two-digit hex escapes: a tab, 0x09, gives "\x09".
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          // Bytes from 0x80 up pass unchanged, so UTF-8 text keeps its characters.
          out += text[i];
        }
    }
  }
  return out + "'";
}

std::string updateImagePathScript(const std::string& path) {
  // The path goes through the quoting, so a quote or newline in it cannot end the script's literal
  // early.
  return "update_image_path(" + javaScriptStringLiteral(path) + ");";
}

// ---- TPWebEditorController ----

TPWebEditorController::TPWebEditorController() {
  // Only Cancel is wired here; the subclass routes its other buttons.
  setActionHandler("cancelPressed:", [this](const rt::ObjectPtr& s) { cancelPressed(s); });
}

std::vector<std::shared_ptr<sketch::MSLayer>> TPWebEditorController::selectedLayers() const {
  return livingObjects(selectedLayers_);
}

void TPWebEditorController::setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  // Setting the layers refreshes the controls at once through updateForLayers.
  selectedLayers_.assign(layers.begin(), layers.end());
  updateForLayers();
}

std::string TPWebEditorController::methodName(const char* selector) const {
  // On a TPAnimationController with "savePressed:" this gives "-[TPAnimationController
  // savePressed:]", the label handed to tpProtect.
  return "-[" + objcClass().name() + " " + selector + "]";
}

std::string TPWebEditorController::pageURL() const {
  const auto path = ns::Bundle::pluginBundle().pathForResource(pageName(), "html");
  // Empty when the bundle lacks the page; decidePolicyForNavigationAction then allows no
  // navigation.
  return path ? fileURLWithPath(*path) : std::string();
}

void TPWebEditorController::awakeFromNib() {
  // Only a loaded view is made layer-backed; loadView calls this once its view is set.
  if (isViewLoaded()) view()->setWantsLayer(true);
}

void TPWebEditorController::addWebView(const gfx::Rect& frame) {
  // Needs the root view, so it is called from viewDidLoad.
  auto root = view();
  webview_ = std::make_shared<appkit::WKWebView>(frame);
  // The page keeps the sheet's width and keeps its distance from the sheet's top edge as the sheet
  // resizes.
  webview_->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMinYMargin);
  root->addSubview(webview_);
  // This controller receives the navigation callbacks; shared_from_this needs it to be owned by a
  // shared_ptr.
  webview_->setNavigationDelegate(std::static_pointer_cast<TPWebEditorController>(shared_from_this()));
}

std::string TPWebEditorController::formattedNumber(float value) {
  char buffer[64];
  // Two decimals: 0.5 gives "0.50" and 1.234 gives "1.23".
  std::snprintf(buffer, sizeof buffer, "%0.2f", static_cast<double>(value));
  return buffer;
}

std::shared_ptr<appkit::NSView> TPWebEditorController::makeRootView() {
  // Every sheet starts at 680 by 502 points.
  auto root = std::make_shared<appkit::NSView>(kSheetFrame);
  setView(root);
  return root;
}

std::shared_ptr<appkit::NSTextField> TPWebEditorController::addLabel(appkit::NSView& root, const std::string& text,
                                                                     const gfx::Rect& frame) {
  auto field = appkit::NSTextField::labelWithString(text);
  // Never narrower than its text.
  field->setFrame({frame.x, frame.y, std::max(frame.width, field->intrinsicContentSize().width), frame.height});
  root.addSubview(field);
  return field;
}

std::shared_ptr<appkit::NSTextField> TPWebEditorController::addNumberField(appkit::NSView& root,
                                                                           const std::string& text,
                                                                           const gfx::Rect& frame) {
  auto field = appkit::NSTextField::textFieldWithString(text);
  field->setFrame(frame);
  root.addSubview(field);
  return field;
}

std::shared_ptr<appkit::NSTextView> TPWebEditorController::addCSSBox(appkit::NSView& root, const gfx::Rect& frame) {
  auto box = std::make_shared<appkit::NSTextView>(frame);
  // The text sits 4 points in from each edge.
  box->setTextContainerInset({4, 4});
  root.addSubview(box);
  styleCSSTextView(*box);
  return box;
}

void TPWebEditorController::addButtonRow(appkit::NSView& root) {
  const struct {
    const char* title;
    const char* action;
    const char* identifier;
    gfx::Rect frame;
  } buttons[] = {
      {"?", "helpPressed:", "helpButton", {20, 12, 28, 28}},
      {"Remove", "removePressed:", "removeButton", {380, 12, 90, 28}},
      {"Cancel", "cancelPressed:", "cancelButton", {480, 12, 80, 28}},
      {"Save", "savePressed:", "saveButton", {570, 12, 90, 28}},
  };
  for (const auto& b : buttons) {
    // Each button targets this controller with its action; every action besides Cancel needs a
    // handler registered by the subclass.
    auto control = appkit::NSButton::buttonWithTitle(b.title, shared_from_this(), b.action);
    control->setFrame(b.frame);
    control->setIdentifier(b.identifier);
    root.addSubview(control);
  }
}

void TPWebEditorController::styleCSSTextView(appkit::NSTextView& textView) {
  // Called again after each text replacement in this file, so new text also shows in 11-point
  // Menlo.
  textView.setFont(appkit::NSFont::fontWithName("Menlo", 11));
}

std::shared_ptr<appkit::NSPopUpButton> TPWebEditorController::addCurvePopup(appkit::NSView& root,
                                                                           const gfx::Rect& frame) {
  auto popup = std::make_shared<appkit::NSPopUpButton>(frame);
  popup->addItemsWithTitles({"ease-in-out", "ease-in", "ease-out", "ease", "linear"});
  // The default curve stays chosen until a stored animation names another.
  popup->selectItemWithTitle(kDefaultCurve);
  root.addSubview(popup);
  return popup;
}

void TPWebEditorController::viewWillAppear() {
  tpProtect(methodName("viewWillAppear").c_str(), [&] {
    // The selection is read again on each appearance, which also runs updateForLayers.
    setSelectedLayers(tp_selectedLayerList(TPHostAccess::currentDocument()));
    const auto path = ns::Bundle::pluginBundle().pathForResource(pageName(), "html");
    if (webview_ && path) {
      // The folder keeps its trailing slash, so "/res/page.html" gives "/res/". It is the
      // read-access folder, which lets the page load files beside it.
      const std::string folder = path->substr(0, path->find_last_of('/') + 1);
      webview_->loadFileURL(fileURLWithPath(*path), fileURLWithPath(folder));
    }
    // The page has just started loading, so this call exports the picture and leaves showing it to
    // didFinishNavigation.
    runLayerPreview();
  });
}

std::shared_ptr<sketch::MSLayer> TPWebEditorController::previewLayer() const {
  auto layers = selectedLayers();
  return layers.empty() ? nullptr : layers.front();
}

void TPWebEditorController::runLayerPreview() {
  const std::string method = methodName("runLayerPreview");
  tpProtect(method.c_str(), [&] {
    if (selectedLayers().empty()) return;
    const std::string path = TPExport::pluginTempFolderWithUniqueFolder(false) + "/" + previewFileName();
    // A failed export must not leave an older picture behind to be shown.
    if (ns::fileExists(path)) ns::removeItem(path);
    auto layer = previewLayer();
    // Cleared before exporting so that a failed or skipped export shows the fallback picture, not
    // an earlier one.
    layerPreviewFile_.reset();
    if (layer && TPExport::exportLayer(layer, path, kPreviewScale)) layerPreviewFile_ = path;
    // The export has already run, so a picture exists when didFinishNavigation calls this again
    // and exports once more.
    if (!webview_ || webview_->isLoading()) return;  // the page's finish runs it again
    const bool shown = layerPreviewFile_ && ns::fileExists(*layerPreviewFile_);
    // Captured by value because the completion runs after this method has returned.
    const std::string lineInfo = method + " " + std::to_string(__LINE__);
    webview_->evaluateJavaScript(updateImagePathScript(shown ? *layerPreviewFile_ : kFallbackPicture),
                                 [lineInfo](const rt::Value&, const std::optional<ns::Error>& error) {
                                   if (error) TPLogging::shared()->logErrorWithNSError(*error, lineInfo);
                                 });
  });
}

void TPWebEditorController::decidePolicyForNavigationAction(
    appkit::WKWebView&, const appkit::WKNavigationAction& action,
    std::function<void(appkit::WKNavigationActionPolicy)> decisionHandler) {
  // Starts at Cancel so that a throw inside the check still cancels the navigation.
  auto policy = appkit::WKNavigationActionPolicy::Cancel;
  const std::string url = action.request.url;
  tpProtect(methodName("webView:decidePolicyForNavigationAction:decisionHandler:").c_str(), [&] {
    // Only the sheet's own page, as the engine spells its address.
    const std::string page = pageURL();
    const auto asked = percentDecoded(url);
    // Both sides are compared percent-decoded, since the engine may escape the address differently
    // from fileURLWithPath. Subframe loads and undecodable addresses are cancelled.
    if (action.targetFrameIsMainFrame && !page.empty() && asked && asked == percentDecoded(page))
      policy = appkit::WKNavigationActionPolicy::Allow;
  });
  // The engine gets its answer before the pick is handled; a missing handler is skipped.
  if (decisionHandler) decisionHandler(policy);
  if (policy == appkit::WKNavigationActionPolicy::Allow) return;
  // Every cancelled address goes to takePick; addresses that are not picks leave the controls
  // unchanged.
  tpProtect(methodName("webView:decidePolicyForNavigationAction:decisionHandler:").c_str(),
            [&] { takePick(url); });
}

// Runs the preview again now that the page can take the script.
void TPWebEditorController::didFinishNavigation(appkit::WKWebView&) { runLayerPreview(); }

void TPWebEditorController::cancelPressed(const rt::ObjectPtr& sender) {
  tpProtect(methodName("cancelPressed:").c_str(), [&] { dismissController(sender); });
}

// ---- TPAnimationController ----

TPAnimationController::TPAnimationController() {
  // Entrance is the mode until setUpdateActionWebAnimation(true) is called.
  setTitle("Entrance Animation");
  setActionHandler("savePressed:", [this](const rt::ObjectPtr& s) { savePressed(s); });
  setActionHandler("removePressed:", [this](const rt::ObjectPtr& s) { removePressed(s); });
  setActionHandler("helpPressed:", [this](const rt::ObjectPtr& s) { helpPressed(s); });
  setActionHandler("loadOnScrollPressed:", [this](const rt::ObjectPtr& s) { loadOnScrollPressed(s); });
}

void TPAnimationController::setUpdateActionWebAnimation(bool on) {
  updateActionWebAnimation_ = on;
  // The label built in loadView still reads "Entrance Animation"; viewWillAppear rewrites it in
  // overlay mode.
  setTitle(on ? "Overlay Animation" : "Entrance Animation");
}

// The storyboard's layout: the page above, the two CSS boxes, the timing
// and the buttons below.
void TPAnimationController::loadView() {
  // makeRootView sets the controller's view before any control is added to it.
  auto root = makeRootView();
  controllerTitleLabel_ = addLabel(*root, "Entrance Animation", {20, 140, 300, 18});
  addLabel(*root, "From", {20, 120, 200, 16});
  addLabel(*root, "To", {232, 120, 200, 16});
  cssTextViewBefore_ = addCSSBox(*root, {20, 50, 202, 68});
  cssTextViewAfter_ = addCSSBox(*root, {232, 50, 202, 68});
  addLabel(*root, "Curve", {452, 120, 60, 16});
  curvePopup_ = addCurvePopup(*root, {526, 116, 134, 24});
  addLabel(*root, "Duration", {452, 90, 70, 16});
  durationTextField_ = addNumberField(*root, kDefaultDuration, {526, 88, 44, 22});
  addLabel(*root, "Delay", {576, 90, 46, 16});
  delayTextField_ = addNumberField(*root, "0", {624, 88, 36, 22});
  // The checkbox targets this controller, whose handler does nothing; Save reads the box's state.
  auto scroll = appkit::NSButton::checkboxWithTitle("Play on scroll", shared_from_this(), "loadOnScrollPressed:");
  scroll->setFrame({452, 58, 208, 18});
  root->addSubview(scroll);
  loadOnScroll_ = scroll;
  addButtonRow(*root);
  // The view is set by now, so this makes it layer-backed.
  awakeFromNib();
}

void TPAnimationController::viewDidLoad() {
  // The page spans y 165 to 165 + 337 = 502, the full height of the sheet, above the labels at
  // 140.
  addWebView({0, 165, view()->frame().width, 337});
}

void TPAnimationController::viewWillAppear() {
  // The base runs first: it reloads the selection and the page.
  TPWebEditorController::viewWillAppear();
  if (!updateActionWebAnimation_) return;
  if (auto title = controllerTitleLabel()) title->setStringValue("Overlay Animation");
}

void TPAnimationController::updateForLayers() {
  tpProtect(methodName("updateForLayers").c_str(), [&] {
    const auto layers = selectedLayers();
    // With no layers the controls keep what they show.
    if (layers.empty()) return;
    std::shared_ptr<TDModelAnimationWeb> shown;
    // The first layer that yields an animation fills the sheet; the layers after it are not read.
    for (const auto& layer : layers) {
      if (updateActionWebAnimation_) {
        const auto links = tp_actionsOfClass(layer, TDModelActionPresentScreen::modelClass());
        // In overlay mode a layer counts only with exactly one present-screen action, and only
        // when that link is an overlay carrying an animation.
        if (!links || links->size() != 1) continue;
        auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(links->front());
        if (link && link->isOverlay && link->webAnimation) shown = link->webAnimation;
      } else {
        // An entrance animation that is not a TDModelAnimationWeb fails the cast and counts as
        // none.
        shown = std::dynamic_pointer_cast<TDModelAnimationWeb>(tp_enterAnimation(layer));
      }
      if (shown) break;
    }
    auto before = cssTextViewBefore();
    auto after = cssTextViewAfter();
    auto curve = curvePopup();
    auto duration = durationTextField();
    if (shown) {
      if (before) before->setString(shown->fromCSS.value_or(""));
      if (after) after->setString(shown->toCSS.value_or(""));
      if (curve) curve->setTitle(shown->curveType.value_or(kDefaultCurve));
      if (duration) duration->setStringValue(formattedNumber(shown->duration));
      if (auto delay = delayTextField()) delay->setStringValue(formattedNumber(shown->delay));
    } else {
      // With no animation the CSS boxes are emptied, and the curve and duration go back to their
      // defaults.
      if (before) before->setString("");
      if (after) after->setString("");
      if (curve) curve->setTitle(kDefaultCurve);
      if (duration) duration->setStringValue(kDefaultDuration);
    }
    if (auto box = loadOnScroll()) {
      // Read from the first layer only; an unset property counts as on, so layers default to
      // playing on scroll.
      const rt::Value stored = tp_getProperty(layers.front(), "loadOnScroll");
      const bool on = stored.isNull() || stored.boolValue();
      box->setState(on ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
    }
    // Restyled after the text changes so the boxes keep the CSS font.
    if (before) styleCSSTextView(*before);
    if (after) styleCSSTextView(*after);
  });
}

std::shared_ptr<TDModelAnimationWeb> TPAnimationController::animationFromControls() const {
  // Each call makes a new model from the controls as they stand; a missing control leaves that
  // field of the model at its default.
  auto animation = TDModel::create<TDModelAnimationWeb>();
  auto before = cssTextViewBefore();
  auto after = cssTextViewAfter();
  animation->fromCSS = before ? before->string() : std::string();
  animation->toCSS = after ? after->string() : std::string();
  if (auto duration = durationTextField()) animation->duration = duration->floatValue();
  if (auto delay = delayTextField()) animation->delay = delay->floatValue();
  if (auto curve = curvePopup()) animation->curveType = curve->titleOfSelectedItem();
  return animation;
}

bool TPAnimationController::takePick(const std::string& url) {
  // An address that is not an animation pick returns false with the boxes untouched.
  auto pick = webAnimationPick(url);
  if (!pick) return false;
  auto before = cssTextViewBefore();
  auto after = cssTextViewAfter();
  if (before) {
    before->setString(pick->fromCSS);
    styleCSSTextView(*before);
  }
  if (after) {
    after->setString(pick->toCSS);
    styleCSSTextView(*after);
  }
  return true;
}

std::shared_ptr<sketch::MSLayer> TPAnimationController::previewLayer() const {
  // In entrance mode, or without a layer, the first selected layer itself is exported.
  auto first = TPWebEditorController::previewLayer();
  if (!first || !updateActionWebAnimation_) return first;
  // The overlay's artboard: the link's target, else the layer's own artboard.
  std::optional<std::string> target;
  // Only a present-screen link names a target; when the first transition is a dismiss the cast
  // fails and the layer's own artboard is used.
  const auto links = tp_presentAndDismissActions(first);
  if (!links.empty())
    if (auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(links.front())) target = link->screenId;
  if (!target)
    if (auto artboard = first->parentArtboard()) target = artboard->objectID();
  if (target)
    if (auto artboard = tp_pageArtboardWithID(first->parentPage(), *target)) return artboard;
  return first;
}

void TPAnimationController::savePressed(const rt::ObjectPtr&) {
  tpProtect(methodName("savePressed:").c_str(), [&] {
    // One model from the controls serves every layer.
    auto animation = animationFromControls();
    for (const auto& layer : selectedLayers()) {
      if (updateActionWebAnimation_) {
        auto actions = tp_actions(layer);
        if (!actions) continue;
        // Only the first present or dismiss action is changed; later ones keep their animations.
        auto first = std::find_if(actions->begin(), actions->end(), [](const ModelPtr& action) {
          return action && (action->isKindOfClass("TDModelActionPresentScreen") ||
                            action->isKindOfClass("TDModelActionDismissScreen"));
        });
        if (first == actions->end()) continue;
        // The read answers the kept objects: change a copy.
        auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(*first);
        // A dismiss action fails the cast, so that layer is left unchanged.
        auto changed = link ? link->copyAs<TDModelActionPresentScreen>() : nullptr;
        if (!changed) continue;
        // Each link gets its own copy of the animation.
        changed->webAnimation = animation->copyAs<TDModelAnimationWeb>();
        *first = changed;
        // Writing the whole list back stores the replaced link.
        setTp_actions(layer, *actions);
      } else {
        // In entrance mode the model is set on each layer, and loadOnScroll is written from the
        // checkbox, off when the box is gone.
        setTp_enterAnimation(layer, animation);
        auto box = loadOnScroll();
        tp_setProperty(layer, "loadOnScroll", rt::Value(box && box->state() == appkit::NSControlStateValueOn));
      }
    }
    // Dismisses even when no layer took the change.
    dismissController(nullptr);
  });
}

void TPAnimationController::removePressed(const rt::ObjectPtr&) {
  tpProtect(methodName("removePressed:").c_str(), [&] {
    for (const auto& layer : selectedLayers()) {
      // Overlay mode hands the layer to tp_removeTransitionActions; entrance mode clears the
      // entrance animation.
      if (updateActionWebAnimation_)
        tp_removeTransitionActions(layer);
      else
        setTp_enterAnimation(layer, nullptr);
    }
    dismissController(nullptr);
  });
}

void TPAnimationController::helpPressed(const rt::ObjectPtr& sender) {
  tpProtect(methodName("helpPressed:").c_str(), [&] {
    // The help text follows the mode.
    TDHelpController::showWithText(updateActionWebAnimation_
                                       ? "Add an animation to your Starlane website when presenting overlay."
                                       : "Add an animation to selected layers when page loaded.",
                                   std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

// The checkbox toggles itself; Save reads it.
void TPAnimationController::loadOnScrollPressed(const rt::ObjectPtr&) {}

}  // namespace zelto
