/*
 * A view controller that shows the widget market site in a web view beside a code editor, and
 * stores the entered snippet on the selected layer, on the selected artboards and similar ones, or
 * on the current page. viewWillAppear reads the selection, chooses a scope segment, shows that
 * scope's stored code and loads the market. The navigation delegate keeps the web view on
 * maker-site pages in webview=1 mode and sends other web pages to the browser. Switching scope
 * with unsaved edits asks to save, delete or cancel. Pressing Save normalises the code, writes it
 * to every target and, for layers, marks them as widgets and refreshes their pictures.
 * sectionOfPresentedCode_ records which scope the shown text belongs to, and saving uses it rather
 * than the segment's current value.
 */
#include "plugin/website/widget_market.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "platform/appkit/alert.h"
#include "platform/appkit/animation.h"
#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/layout/view_type.h"
#include "plugin/ui/help_controller.h"
#include "plugin/ui/view_utils.h"
#include "plugin/website/widget_refresh.h"

namespace zelto {

RT_DEFINE_CLASS(TPWidgetMarket, appkit::NSViewController, "backPressed:", "savePressed:", "cancelPressed:",
                "helpPressed:", "segmentedSelectionChanged:", "loadMarket", "selectedArtboards",
                "updateSegmentedForSelectedLayers", "updateForSegmentedSelection",
                "alertMultipleArtboardsIfDifferentCode", "updatePlaceHolder", "saveRequired",
                "showSaveForSegmentChange", "save", "validCode", "fixCode", "isCodeUrl",
                "webView:decidePolicyForNavigationAction:decisionHandler:", "webView:didFinishNavigation:")

namespace {

constexpr const char* kMarketAlertIcon = "osx_icon_forApp";
// fixedCode replaces %@ with the link, which is inserted as it stands.
constexpr const char* kIframeFormat =
    "<iframe style='width: 100%; height: 100%; margin:0; padding:0; border: none;' src='%@' ></iframe>";
// The loading image goes away after this many seconds even if the market never finishes loading.
constexpr double kLoadingImageTimeout = 5;
constexpr double kLoadingImageFade = 0.1;
constexpr double kBorderWhite = 197.0 / 255.0;

// ---- the bare-link test ----

// Letter and digit classes of characters outside ASCII, from the C
// library's tables through a locale handle of our own (the process locale
// belongs to the host).
class WordCharacters {
 public:
  // Built once; its locale handle is kept for the life of the process.
  static const WordCharacters& shared() {
    static const WordCharacters classes;
    return classes;
  }
  // Letters, digits, marks and connector punctuation ("_" among them).
  bool contains(char32_t c) const {
    // ASCII is decided directly, without the locale.
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (isMark(c) || isConnector(c)) return true;
    // If newlocale failed, the handle is null, and non-ASCII letters and digits then count as
    // non-word characters; marks and connectors still count.
    return locale_ && iswalnum_l(static_cast<wint_t>(c), locale_);
  }

 private:
  // Only the character-class category is loaded, leaving the process locale untouched.
  WordCharacters() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  static bool isMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || (c >= 0x0900 && c <= 0x0903) ||
           (c >= 0x093A && c <= 0x094F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0x302A && c <= 0x302F) || (c >= 0x3099 && c <= 0x309A) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
  }
  static bool isConnector(char32_t c) {
    return c == 0x203F || c == 0x2040 || c == 0x2054 || c == 0xFE33 || c == 0xFE34 || (c >= 0xFE4D && c <= 0xFE4F) ||
           c == 0xFF3F;
  }
  locale_t locale_;
};

// The next character of UTF-8 text at `i` (advanced past it); a byte that
// starts no well-formed sequence reads as U+FFFD, which is no word character.
char32_t nextCharacter(std::string_view text, std::size_t& i) {
  // The smallest code point for each sequence length, used to reject overlong forms: C0 80 decodes
  // to 0, which is below 0x80, and becomes U+FFFD.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto lead = static_cast<unsigned char>(text[i]);
  // A stray continuation byte (0x80–0xBF) or a lead of 0xF8 or more gets length 0 and is never
  // well formed.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
  // The lead's payload bits: length 2 masks with 0x1F, 3 with 0x0F, 4 with 0x07. For "é" (C3 A9):
  // 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  std::size_t n = 1;
  // Stops at the first byte that is not a continuation byte or at the end of the text, so a
  // truncated sequence consumes only what was read and the next byte is decoded afresh.
  for (; n < length && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80; ++n)
    c = (c << 6) | (static_cast<unsigned char>(text[i + n]) & 0x3F);
  // Always advances at least one byte, so callers' loops terminate.
  i += n;
  // Surrogates and values above U+10FFFF are rejected as well.
  const bool wellFormed = length && n == length && c >= kShortest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
  return wellFormed ? c : U'\uFFFD';
}

// ---- addresses ----

// The lower-case host of an address; empty when it has none.
std::string hostOf(const std::string& url) {
  std::string host = urlHost(url).value_or("");
  // "zeltoapp.com." names the same host.
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// ---- statics ----

std::string TPWidgetMarket::defaultMarketURL() { return config::makerSiteAddress("/market?webview=1"); }

// Accepts the configured host itself or any subdomain of it: with domain "a.com", "x.a.com" passes
// and "xa.com" fails, because the character before the suffix must be a dot.
bool TPWidgetMarket::isMakerSiteAddress(const std::string& url) {
  if (!isWebPageURL(url)) return false;
  const std::string domain = hostOf(config::value(config::kMakerSiteURL));
  const std::string host = hostOf(url);
  // An address with no host on either side is never the maker site.
  if (domain.empty() || host.empty()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() + 1 && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

bool TPWidgetMarket::isCodeUrl(std::string_view code) {
  std::size_t i = 0;
  if (code.rfind("https://", 0) == 0)
    i = 8;
  else if (code.rfind("http://", 0) == 0)
    i = 7;
  else
    return false;
  // A bare scheme with nothing after it is no link.
  if (i == code.size()) return false;
  const WordCharacters& words = WordCharacters::shared();
  bool separator = false;
  while (i < code.size()) {
    const char32_t c = nextCharacter(code, i);
    if (c == '.' || c == '|' || c == '/') {
      separator = true;
    } else if (c != '-' && !words.contains(c)) {
      return false;
    }
  }
  return separator;
}

std::string TPWidgetMarket::fixedCode(const std::string& code) {
  std::string fixed = code;
  if (isCodeUrl(code)) {
    fixed = kIframeFormat;
    replaceAll(fixed, "%@", code);
  }
  // Quotes are straightened in both cases, including inside the iframe markup.
  return straightenedQuotes(std::move(fixed), CurlyQuotes::DoubleAndSingle);
}

// ---- life cycle ----

TPWidgetMarket::TPWidgetMarket() : marketURL_(defaultMarketURL()) {
  // Each action selector named in the class registration is routed to its member function here.
  setActionHandler("backPressed:", [this](const rt::ObjectPtr& s) { backPressed(s); });
  setActionHandler("savePressed:", [this](const rt::ObjectPtr& s) { savePressed(s); });
  setActionHandler("cancelPressed:", [this](const rt::ObjectPtr& s) { cancelPressed(s); });
  setActionHandler("helpPressed:", [this](const rt::ObjectPtr& s) { helpPressed(s); });
  setActionHandler("segmentedSelectionChanged:", [this](const rt::ObjectPtr& s) { segmentedSelectionChanged(s); });
}

TPWidgetMarket::~TPWidgetMarket() {
  // The observer is added in viewWillAppear and removed only here.
  if (beginEditingToken_) ns::NotificationCenter::defaultCenter().removeObserver(*beginEditingToken_);
}

std::shared_ptr<TPWidgetMarket> TPWidgetMarket::self() {
  return std::static_pointer_cast<TPWidgetMarket>(shared_from_this());
}

// The storyboard scene: the market on the left under its back button, the
// scope control over the code view on the right, the buttons at the bottom.
void TPWidgetMarket::loadView() {
  // self() relies on shared_from_this, so the controller must already be owned by a shared_ptr
  // when its view loads.
  auto me = self();
  setTitle("Widgets");
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 860, 540});

  // viewDidLoad gives the web view this frame and resizing mask, so the two overlap exactly.
  loadingImage_ = std::make_shared<appkit::NSImageView>(gfx::Rect{20, 60, 500, 420});
  loadingImage_->setImage(TPHostAccess::imageWithName("widget_market_loading"));
  loadingImage_->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  loadingImage_->setIdentifier("loadingImage");

  backButton_ = appkit::NSButton::buttonWithTitle("Back", me, "backPressed:");
  backButton_->setFrame({24, 448, 70, 28});
  backButton_->setIdentifier("backButton");
  // Hidden until a page other than the market URL has finished loading.
  backButton_->setHidden(true);

  widgetContextSegmented_ = std::make_shared<appkit::NSSegmentedControl>(gfx::Rect{540, 492, 300, 24});
  widgetContextSegmented_->setSegmentCount(3);
  widgetContextSegmented_->setLabel("Layer", kSegmentElement);
  // The "Page" label goes on the artboard scope and "Website" on the page scope.
  widgetContextSegmented_->setLabel("Page", kSegmentArtboards);
  widgetContextSegmented_->setLabel("Website", kSegmentPage);
  widgetContextSegmented_->setTarget(me);
  widgetContextSegmented_->setAction("segmentedSelectionChanged:");
  widgetContextSegmented_->setIdentifier("widgetContextSegmented");

  codeTextView_ = std::make_shared<appkit::NSTextView>(gfx::Rect{540, 60, 300, 420});
  codeTextView_->setIdentifier("codeTextView");

  auto hint = appkit::NSTextField::labelWithString("Paste the widget's code or link here");
  hint->setFrame({556, 430, 268, 20});
  hint->setTextColor(appkit::NSColor::colorWithWhite(0.6));
  hint->setIdentifier("placeHolder");
  // A label laid over the text view; updatePlaceHolder and the begin-editing observer show and
  // hide it.
  placeHolder_ = hint;

  helpButton_ = appkit::NSButton::buttonWithTitle("?", me, "helpPressed:");
  helpButton_->setFrame({20, 16, 28, 28});
  helpButton_->setIdentifier("helpButton");
  auto cancel = appkit::NSButton::buttonWithTitle("Cancel", me, "cancelPressed:");
  // Escape triggers Cancel.
  cancel->setKeyEquivalent("\x1b");
  cancel->setFrame({660, 16, 84, 28});
  cancel->setIdentifier("cancelButton");
  auto saveButton = appkit::NSButton::buttonWithTitle("Save", me, "savePressed:");
  saveButton->setFrame({756, 16, 84, 28});
  saveButton->setIdentifier("saveButton");

  // Added in this order, so the placeholder label draws above the code view.
  for (const auto& view : std::initializer_list<std::shared_ptr<appkit::NSView>>{
           loadingImage_, backButton_, widgetContextSegmented_, codeTextView_, placeHolder_, helpButton_, cancel,
           saveButton})
    root->addSubview(view);
  setView(root);
}

void TPWidgetMarket::viewDidLoad() {
  tpProtect("-[TPWidgetMarket viewDidLoad]", [&] {
    // Needs loadView to have put loadingImage_ in a container; otherwise no web view exists and
    // loadMarket does nothing.
    auto container = loadingImage_ ? loadingImage_->superview() : nullptr;
    if (!container) return;
    webview_ = std::make_shared<appkit::WKWebView>(loadingImage_->frame());
    webview_->setAutoresizingMask(loadingImage_->autoresizingMask());
    webview_->setIdentifier("webview");
    // Placed below the loading image, which covers it until hideLoadingImage fades the image out.
    container->addSubview(webview_, appkit::NSView::Ordered::Below, loadingImage_);
    webview_->setNavigationDelegate(std::static_pointer_cast<appkit::WKNavigationDelegate>(self()));
    const auto border = appkit::NSColor::colorWithWhite(kBorderWhite, 1);
    for (appkit::NSView* framed : {static_cast<appkit::NSView*>(webview_.get()), static_cast<appkit::NSView*>(loadingImage_.get())}) {
      setTnBorderColor(*framed, border);
      setTnBorderWidth(*framed, 1);
    }
    // Raised above the web view, which was added after it and would otherwise cover it.
    if (backButton_) container->addSubview(backButton_, appkit::NSView::Ordered::Above, webview_);
    // Typing keeps straight quotes; pasted curly ones are straightened by fixedCode when Save is
    // pressed.
    if (codeTextView_) codeTextView_->setAutomaticQuoteSubstitutionEnabled(false);
  });
}

void TPWidgetMarket::viewWillAppear() {
  tpProtect("-[TPWidgetMarket viewWillAppear]", [&] {
    // The selection is read once per appearance; later selection changes show only the next time
    // the view appears.
    selectedLayers_ = tp_selectedLayerList(TPHostAccess::currentDocument());

    // The scope is chosen first, then its code shown, then the market loaded.
    updateSegmentedForSelectedLayers();
    updateForSegmentedSelection();
    loadMarket();

    if (backButton_) backButton_->setWantsLayer(true);
    if (codeTextView_) codeTextView_->setTextContainerInset({10, 20});

    // The observer is registered once per controller and holds it only weakly.
    if (!beginEditingToken_ && codeTextView_) {
      std::weak_ptr<TPWidgetMarket> weakSelf = self();
      beginEditingToken_ = ns::NotificationCenter::defaultCenter().addObserver(
          appkit::NSTextDidBeginEditingNotification, codeTextView_, [weakSelf](const ns::Notification&) {
            if (auto me = weakSelf.lock(); me && me->placeHolder_) me->placeHolder_->setHidden(true);
          });
    }

    if (loadingImage_) loadingImage_->setWantsLayer(true);
    std::weak_ptr<TPWidgetMarket> weakSelf = self();
    // A fallback for a market page that never finishes loading.
    ns::RunLoop::main().after(kLoadingImageTimeout, [weakSelf] {
      if (auto me = weakSelf.lock()) me->hideLoadingImage();
    });
  });
}

void TPWidgetMarket::hideLoadingImage() {
  // Already hidden or already fading means there is nothing to do, so a second call cannot start a
  // second fade.
  if (!loadingImage_ || loadingImage_->isHidden() || loadingImageFading_) return;
  loadingImageFading_ = true;
  auto image = loadingImage_;
  std::weak_ptr<TPWidgetMarket> weakSelf = self();
  appkit::NSAnimationContext::runAnimationGroup(
      [&](appkit::NSAnimationContext& context) {
        context.setDuration(kLoadingImageFade);
        // Fades to zero alpha over kLoadingImageFade seconds; the completion then hides the view,
        // and its alpha stays at zero.
        appkit::animator(image).setAlphaValue(0);
      },
      [image, weakSelf] {
        image->setHidden(true);
        if (auto me = weakSelf.lock()) me->loadingImageFading_ = false;
      });
}

// ---- scope ----

std::optional<std::string> TPWidgetMarket::storedCode(const std::shared_ptr<sketch::MSLayer>& object) {
  // A null object or a missing or non-string property gives none. An empty string is a value,
  // distinct from none, which matters to saveRequired and the merge check.
  if (!object) return std::nullopt;
  const rt::Value value = tp_getProperty(object, kWidgetSnippetKey);
  if (!value.isString()) return std::nullopt;
  return value.string();
}

// The parent artboards of the selection, in selection order and without duplicates; layers with no
// artboard are skipped.
std::vector<std::shared_ptr<sketch::MSArtboardGroup>> TPWidgetMarket::selectedArtboards() const {
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> artboards;
  for (const auto& layer : selectedLayers_) {
    auto artboard = layer ? layer->parentArtboard() : nullptr;
    if (artboard && std::find(artboards.begin(), artboards.end(), artboard) == artboards.end())
      artboards.push_back(std::move(artboard));
  }
  return artboards;
}

// The element scope reads only the first selected layer, the artboard scope only the first
// artboard, and any other value gives null.
std::shared_ptr<sketch::MSLayer> TPWidgetMarket::sectionObject(long section) const {
  switch (section) {
    case kSegmentElement:
      return selectedLayers_.empty() ? nullptr : selectedLayers_.front();
    case kSegmentArtboards: {
      auto artboards = selectedArtboards();
      return artboards.empty() ? nullptr : artboards.front();
    }
    case kSegmentPage:
      return TPHostAccess::currentPage();
    default:
      return nullptr;
  }
}

void TPWidgetMarket::updateSegmentedForSelectedLayers() {
  tpProtect("-[TPWidgetMarket updateSegmentedForSelectedLayers]", [&] {
    if (!widgetContextSegmented_) return;
    // The element scope needs exactly one selected layer that is not an artboard: two layers in
    // one artboard disable it and select the artboard scope.
    const bool oneElement = selectedLayers_.size() == 1 && !tp_isArtboard(selectedLayers_.front());
    const bool anyArtboard = !selectedArtboards().empty();
    widgetContextSegmented_->setEnabled(oneElement, kSegmentElement);
    widgetContextSegmented_->setEnabled(anyArtboard, kSegmentArtboards);
    // The preference order is element, then artboards, then page.
    widgetContextSegmented_->setSelectedSegment(oneElement ? kSegmentElement
                                                : anyArtboard ? kSegmentArtboards
                                                              : kSegmentPage);
  });
}

void TPWidgetMarket::showCode(const std::string& code) {
  if (codeTextView_) codeTextView_->setString(code);
  updatePlaceHolder();
}

void TPWidgetMarket::updateForSegmentedSelection() {
  tpProtect("-[TPWidgetMarket updateForSegmentedSelection]", [&] {
    if (!widgetContextSegmented_ || !codeTextView_) return;
    const long segment = widgetContextSegmented_->selectedSegment();
    // With several artboards the text is set by the alert's answer, so until then the previous
    // text stays in the view.
    if (segment == kSegmentArtboards && selectedArtboards().size() > 1) {
      alertMultipleArtboardsIfDifferentCode();
    } else {
      codeTextView_->setString(storedCode(sectionObject(segment)).value_or(""));
    }
    codeTextView_->setFont(appkit::NSFont::fontWithName("Menlo", 11));
    // Recorded at once, even while the alert is still waiting for an answer.
    sectionOfPresentedCode_ = segment;
    updatePlaceHolder();
  });
}

void TPWidgetMarket::alertMultipleArtboardsIfDifferentCode() {
  tpProtect("-[TPWidgetMarket alertMultipleArtboardsIfDifferentCode]", [&] {
    const auto artboards = selectedArtboards();
    if (artboards.empty()) return;
    // Artboards differ when any code, or the absence of one, is unequal to the first artboard's.
    const std::optional<std::string> reference = storedCode(artboards.front());
    bool differ = false;
    std::string merged;
    for (const auto& artboard : artboards) {
      const std::optional<std::string> code = storedCode(artboard);
      // Every artboard is compared with the first, so the flag is set by any mismatch.
      if (code != reference) differ = true;
      // Empty code adds nothing but two line breaks, so it is left out.
      if (code && !code->empty() && !contains(merged, *code)) merged += "\n\n" + *code;
    }

    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setIcon(kMarketAlertIcon);
    alert->setMessageText("Multiple artboards");
    if (differ) {
      alert->setInformativeText("Selected artboards has different snippets. Would you like them all to have same code?");
      alert->addButtonWithTitle("Merge all");
      alert->addButtonWithTitle("Clear all");
    } else {
      alert->setInformativeText("You're about to edit snippets for all selected artboards.");
      alert->addButtonWithTitle("OK");
    }
    alert->addButtonWithTitle("Cancel");
    // The text the first button puts in the editor: the merge when codes differ, otherwise the
    // shared code.
    const std::string first = differ ? merged : reference.value_or("");
    std::weak_ptr<TPWidgetMarket> weakSelf = self();
    alert->beginSheetModalForWindow(view()->window(), [weakSelf, differ, first](long response) {
      auto me = weakSelf.lock();
      if (!me) return;
      tpProtect("-[TPWidgetMarket alertMultipleArtboardsIfDifferentCode]_block", [&] {
        const long button = response - appkit::NSAlertFirstButtonReturn;
        // Button 0 is "Merge all" when codes differ and "OK" otherwise.
        if (button == 0) return me->showCode(first);
        // "Clear all" exists only when codes differ; otherwise button 1 is Cancel.
        if (differ && button == 1) return me->showCode("");
        // Cancel: the whole page's code instead.
        if (me->widgetContextSegmented_) me->widgetContextSegmented_->setSelectedSegment(kSegmentPage);
        // With the page scope selected, this shows the page's code without another alert.
        me->updateForSegmentedSelection();
      });
    });
  });
}

void TPWidgetMarket::updatePlaceHolder() {
  if (!placeHolder_ || !codeTextView_) return;
  auto keyWindow = appkit::NSApplication::shared().keyWindow();
  // The placeholder also stays hidden while the code view has focus.
  const bool editing = keyWindow && keyWindow->firstResponder() == codeTextView_;
  placeHolder_->setHidden(!codeTextView_->string().empty() || editing);
}

// ---- saving ----

bool TPWidgetMarket::saveRequired() const {
  if (!codeTextView_) return false;
  const std::optional<std::string> stored = storedCode(sectionObject(sectionOfPresentedCode_));
  const std::string& shown = codeTextView_->string();
  // With no stored code, any non-empty text needs saving; with stored code, any difference does,
  // including emptied text. A stored "" against shown "" needs no save.
  return stored ? *stored != shown : !shown.empty();
}

void TPWidgetMarket::endEditingInKeyWindow() {
  // Making the window its own first responder ends editing in the code view.
  if (auto keyWindow = appkit::NSApplication::shared().keyWindow()) keyWindow->makeFirstResponder(keyWindow);
}

void TPWidgetMarket::segmentedSelectionChanged(const rt::ObjectPtr&) {
  tpProtect("-[TPWidgetMarket segmentedSelectionChanged:]", [&] {
    // With unsaved changes, the switch waits for the alert's answer.
    if (saveRequired()) return showSaveForSegmentChange();
    endEditingInKeyWindow();
    updateForSegmentedSelection();
  });
}

void TPWidgetMarket::showSaveForSegmentChange() {
  tpProtect("-[TPWidgetMarket showSaveForSegmentChange]", [&] {
    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setIcon(kMarketAlertIcon);
    alert->setMessageText("You've made changes");
    alert->setInformativeText("Would you like to save them?");
    alert->addButtonWithTitle("Save");
    alert->addButtonWithTitle("Delete");
    alert->addButtonWithTitle("Cancel");
    std::weak_ptr<TPWidgetMarket> weakSelf = self();
    alert->beginSheetModalForWindow(view()->window(), [weakSelf](long response) {
      auto me = weakSelf.lock();
      if (!me) return;
      tpProtect("-[TPWidgetMarket showSaveForSegmentChange]_block", [&] {
        switch (response - appkit::NSAlertFirstButtonReturn) {
          case 0:
            // What was typed is kept as it stands: no normalising here.
            me->save();
            me->updateForSegmentedSelection();
            break;
          case 1:
            me->updateForSegmentedSelection();
            break;
          default:
            // Cancel moves the control back to the scope the text belongs to, leaving the text
            // untouched.
            if (me->widgetContextSegmented_) me->widgetContextSegmented_->setSelectedSegment(me->sectionOfPresentedCode_);
        }
      });
    });
  });
}

void TPWidgetMarket::save() {
  tpProtect("-[TPWidgetMarket save]", [&] {
    if (!codeTextView_) return;
    const std::string code = codeTextView_->string();
    std::vector<std::shared_ptr<sketch::MSLayer>> targets;
    auto add = [&targets](std::shared_ptr<sketch::MSLayer> object) {
      // Duplicates and nulls are skipped, so each object is written once.
      if (object && std::find(targets.begin(), targets.end(), object) == targets.end()) targets.push_back(std::move(object));
    };
    switch (sectionOfPresentedCode_) {
      case kSegmentElement:
        for (const auto& layer : selectedLayers_) add(layer);
        break;
      case kSegmentArtboards:
        for (const auto& artboard : selectedArtboards()) {
          add(artboard);
          // The artboard scope also writes to every artboard that tp_screenSimilarArtboards
          // returns for each selected one.
          if (auto similars = tp_screenSimilarArtboards(artboard))
            for (const auto& similar : *similars) add(similar);
        }
        break;
      case kSegmentPage:
        add(TPHostAccess::currentPage());
        break;
      default:
        break;
    }
    // Every target receives the property, an empty string included.
    for (const auto& target : targets) TPHostAccess::setZeltoModelProperty(kWidgetSnippetKey, code, target);
    // Only the element scope changes view types and refreshes pictures.
    if (sectionOfPresentedCode_ != kSegmentElement) return;
    for (const auto& target : targets) {
      // Artboards and pages keep their view type.
      if (tp_isArtboard(target) || tp_isPage(target)) continue;
      // Empty code clears the view type; any other code marks the layer as a widget.
      setTp_viewType(target, code.empty() ? std::nullopt : std::optional<std::string>("TDModelWidget"));
      // An emptied widget is no widget any more: its fill keeps its last picture.
      tp_widgetRefreshImage(target);
    }
  });
}

// Always true once fixCode has rewritten the text, so savePressed never stops here.
bool TPWidgetMarket::validCode() {
  fixCode();
  return true;
}

void TPWidgetMarket::fixCode() {
  tpProtect("-[TPWidgetMarket fixCode]", [&] {
    if (codeTextView_) codeTextView_->setString(fixedCode(codeTextView_->string()));
  });
}

// ---- buttons ----

void TPWidgetMarket::savePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPWidgetMarket savePressed:]", [&] {
    // This path saves the normalised text, unlike the alert's Save.
    if (!validCode()) return;
    save();
    dismissController(nullptr);
  });
}

void TPWidgetMarket::cancelPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPWidgetMarket cancelPressed:]", [&] { dismissController(sender); });
}

void TPWidgetMarket::backPressed(const rt::ObjectPtr&) {
  // Back reloads the market's own URL.
  tpProtect("-[TPWidgetMarket backPressed:]", [&] { loadMarket(); });
}

void TPWidgetMarket::helpPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPWidgetMarket helpPressed:]", [&] {
    // If the sender is not a view, the help is shown with a null anchor.
    TDHelpController::showWithText(kWidgetMarketHelpText, std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

// ---- the market page ----

void TPWidgetMarket::loadMarket() {
  tpProtect("-[TPWidgetMarket loadMarket]", [&] {
    if (!webview_) return;
    ns::URLRequest request;
    // marketURL_ is set once in the constructor from defaultMarketURL.
    request.url = marketURL_;
    webview_->loadRequest(std::move(request));
  });
}

void TPWidgetMarket::decidePolicyForNavigationAction(
    appkit::WKWebView& webView, const appkit::WKNavigationAction& action,
    std::function<void(appkit::WKNavigationActionPolicy)> decisionHandler) {
  std::optional<appkit::WKNavigationActionPolicy> decision;
  std::optional<std::string> reload;
  tpProtect("-[TPWidgetMarket webView:decidePolicyForNavigationAction:decisionHandler:]", [&] {
    const std::string& url = action.request.url;
    // Addresses containing "/snippet", "/signup" or "webview=0", or outside the maker site, never
    // load here; web pages among them open in the browser.
    if (contains(url, "/snippet") || contains(url, "/signup") || contains(url, "webview=0") ||
        !isMakerSiteAddress(url)) {
      // Only web pages leave for the browser; "file:" and other schemes go nowhere.
      if (isWebPageURL(url))
        ns::Workspace::shared().openURL(url);
      else
        tpLogWarning("-[TPWidgetMarket webView:decidePolicyForNavigationAction:decisionHandler:]",
                         "Refused a market link that is no web page");
      decision = appkit::WKNavigationActionPolicy::Cancel;
      return;
    }
    if (contains(url, "?webview=1")) {
      if (backButton_) backButton_->setHidden(true);
      decision = appkit::WKNavigationActionPolicy::Allow;
      return;
    }
    decision = appkit::WKNavigationActionPolicy::Cancel;
    reload = url + "?webview=1";
  });
  // A decision is always given, even when the checks above failed.
  if (decisionHandler) decisionHandler(decision.value_or(appkit::WKNavigationActionPolicy::Cancel));
  // The new load starts only after the cancelled navigation has been answered.
  if (reload) {
    ns::URLRequest request;
    request.url = *reload;
    webView.loadRequest(std::move(request));
  }
}

void TPWidgetMarket::didFinishNavigation(appkit::WKWebView& webView) {
  tpProtect("-[TPWidgetMarket webView:didFinishNavigation:]", [&] {
    // The back button shows on any finished page whose URL is not exactly marketURL_.
    if (backButton_) backButton_->setHidden(webView.URL() == marketURL_);
    // The first finished page fades the loading image; later calls return early.
    hideLoadingImage();
  });
}

}  // namespace zelto
