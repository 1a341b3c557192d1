#pragma once
// The widget market sheet: the maker's market page in a web view beside a
// code view, and a three-segment scope control that chooses where the
// HTML snippet is stored ("widgetSnippet" of the element, of the selected
// artboards with their same-page artboards, or of the current page).
//
// Contract:
// - The selection is captured once, when the sheet appears; the sheet never
//   reads the live selection again.
// - Save normalises the code (a bare link becomes an iframe around it,
//   curly quotes become straight ones) and never refuses it; an element
//   saved with code becomes a widget and is rendered into its fill, saved
//   empty it stops being one and keeps its last picture.
// - The save prompt of a scope change stores the code exactly as typed;
//   Cancel closes the sheet without asking.
// - Only the maker's own site (its configured host, or a name ending in "."
//   and that host) opens inside the sheet, and only with "?webview=1";
//   snippet and sign-up pages, pages marked "webview=0" and other hosts go
//   to the user's browser when they are http or https, and nowhere
//   otherwise.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/view_controller.h"
#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/notification_center.h"

namespace appkit {
class NSButton;
class NSImageView;
class NSSegmentedControl;
class NSTextView;
}  // namespace appkit
namespace sketch {
class MSArtboardGroup;
class MSLayer;
}  // namespace sketch

namespace zelto {

inline constexpr const char* kWidgetSnippetKey = "widgetSnippet";
inline constexpr const char* kWidgetMarketHelpText =
    "Widgets are code snippets embedded into your Starlane website.\nWe've gathered some awesome services that gives "
    "yuo much power, and all it takes is to signup, copy their snippet and paste it here.\n\nLayer section is for "
    "snippets that needs to pe positioned on the screen.\n\nPage/Website sections are for snippets that has fixed "
    "position ot no UI at all (i.e. analytics).";


class TPWidgetMarket : public appkit::NSViewController, public appkit::WKNavigationDelegate {
  RT_CLASS(TPWidgetMarket)
 public:
  enum Segment : long { kSegmentElement = 0, kSegmentArtboards = 1, kSegmentPage = 2 };

  TPWidgetMarket();
  ~TPWidgetMarket() override;

  // The market page: the maker's site, "/market" with "webview=1".
  static std::string defaultMarketURL();
  // Whether the address is a web page (http or https) whose host is the
  // maker's configured domain or a sub-domain of it. Lookalikes
  // ("<domain>.evil.test", "evil<domain>") and addresses without a host
  // are outside.
  static bool isMakerSiteAddress(const std::string& url);
  // Whether the whole text is a bare link: "http://" or "https://" and one
  // or more word characters, "-", "|", "." or "/", at least one of the last
  // three among them. One scan, linear in the length.
  static bool isCodeUrl(std::string_view code);
  // The normalised form of the code (what `fixCode` puts into the view).
  static std::string fixedCode(const std::string& code);

  // ---- life cycle ----
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;

  // ---- actions ----
  void backPressed(const rt::ObjectPtr& sender);
  void savePressed(const rt::ObjectPtr& sender);
  void cancelPressed(const rt::ObjectPtr& sender);
  void helpPressed(const rt::ObjectPtr& sender);
  void segmentedSelectionChanged(const rt::ObjectPtr& sender);

  // ---- steps ----
  void loadMarket();
  // The distinct artboards of the captured selection, in selection order.
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> selectedArtboards() const;
  void updateSegmentedForSelectedLayers();
  void updateForSegmentedSelection();
  void alertMultipleArtboardsIfDifferentCode();
  void updatePlaceHolder();
  bool saveRequired() const;
  void showSaveForSegmentChange();
  void save();
  bool validCode();
  void fixCode();

  // ---- web view ----
  void decidePolicyForNavigationAction(appkit::WKWebView& webView, const appkit::WKNavigationAction& action,
                                       std::function<void(appkit::WKNavigationActionPolicy)> decisionHandler) override;
  void didFinishNavigation(appkit::WKWebView& webView) override;

  // ---- state and outlets ----
  const std::vector<std::shared_ptr<sketch::MSLayer>>& selectedLayers() const { return selectedLayers_; }
  const std::shared_ptr<appkit::WKWebView>& webview() const { return webview_; }
  const std::shared_ptr<appkit::NSTextView>& codeTextView() const { return codeTextView_; }
  const std::shared_ptr<appkit::NSSegmentedControl>& widgetContextSegmented() const { return widgetContextSegmented_; }
  const std::string& marketURL() const { return marketURL_; }
  long sectionOfPresentedCode() const { return sectionOfPresentedCode_; }
  const std::shared_ptr<appkit::NSButton>& backButton() const { return backButton_; }
  const std::shared_ptr<appkit::NSView>& placeHolder() const { return placeHolder_; }
  const std::shared_ptr<appkit::NSImageView>& loadingImage() const { return loadingImage_; }
  const std::shared_ptr<appkit::NSButton>& helpButton() const { return helpButton_; }

 private:
  std::shared_ptr<TPWidgetMarket> self();
  // The stored code of an object; none when it has no text stored.
  static std::optional<std::string> storedCode(const std::shared_ptr<sketch::MSLayer>& object);
  // The object whose code a section shows: first selected layer, first
  // selected artboard, current page; null when the section has none.
  std::shared_ptr<sketch::MSLayer> sectionObject(long section) const;
  void showCode(const std::string& code);
  void endEditingInKeyWindow();
  void hideLoadingImage();

  std::vector<std::shared_ptr<sketch::MSLayer>> selectedLayers_;
  std::shared_ptr<appkit::WKWebView> webview_;
  std::shared_ptr<appkit::NSTextView> codeTextView_;
  std::shared_ptr<appkit::NSSegmentedControl> widgetContextSegmented_;
  std::string marketURL_;
  long sectionOfPresentedCode_ = kSegmentPage;
  std::shared_ptr<appkit::NSButton> backButton_;
  std::shared_ptr<appkit::NSView> placeHolder_;
  std::shared_ptr<appkit::NSImageView> loadingImage_;
  std::shared_ptr<appkit::NSButton> helpButton_;
  std::optional<ns::NotificationCenter::Token> beginEditingToken_;
  bool loadingImageFading_ = false;
};

}  // namespace zelto
