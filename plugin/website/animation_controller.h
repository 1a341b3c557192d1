#pragma once
// The website editors: the web animation sheet (`TPAnimationController`)
// and, in hover_controller.h, the hover effect sheet. Both come from the
// storyboard "Starlane", read the document's selection when they are about
// to be shown, show one of the bundle's catalogue pages in a web view with
// a picture of the layer, and store nothing before Save or Remove.
//
// Contract of the catalogue pages:
// - The only page a sheet's web view loads is its own bundle page; every
//   other navigation is refused, so a page can never take the sheet to
//   the web or to another file.
// - A link "animation://<from>?after=<to>" (or "hover://<css>"), each part
//   percent-encoded with declarations separated by "; ", is a pick: it
//   fills the CSS boxes, one declaration per line. A pick that is not
//   well-formed changes nothing.
// - The page defines `update_image_path(path)`; the sheet calls it with
//   the layer's picture (or "hover-image.png", shipped next to the page),
//   the path passed as an escaped string literal whatever it holds.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/view_controller.h"
#include "platform/appkit/wk_web_view.h"

namespace appkit {
class NSButton;
class NSPopUpButton;
class NSTextField;
class NSTextView;
}  // namespace appkit
namespace sketch {
class MSLayer;
}

namespace zelto {

class TDModelAnimationWeb;


// ---- the catalogue protocol ----
// The texts of the two boxes picked by an "animation://" link; nothing for
// another address, one without "?after=", or a part that does not decode.
struct WebAnimationPick {
  std::string fromCSS;
  std::string toCSS;
};
std::optional<WebAnimationPick> webAnimationPick(const std::string& url);
// The CSS picked by a "hover://" link; nothing when it is none.
std::optional<std::string> webHoverPick(const std::string& url);
// Percent-decoded (UTF-8), every "; " made ";" and a line break; nothing
// for a malformed escape or text that is not UTF-8.
std::optional<std::string> webEditorCSSText(std::string_view encoded);
// "update_image_path('…');" with `path` as a single-quoted script string.
std::string updateImagePathScript(const std::string& path);
// A single-quoted script string literal that reads back as `text`.
std::string javaScriptStringLiteral(std::string_view text);

// What both sheets share: the layers, the web view with the catalogue
// page, the navigation rules, the layer preview and closing.
class TPWebEditorController : public appkit::NSViewController, public appkit::WKNavigationDelegate {
  RT_CLASS(TPWebEditorController)
 public:
  // The layers edited, in selection order (those still alive).
  std::vector<std::shared_ptr<sketch::MSLayer>> selectedLayers() const;
  // Stores the layers and fills the controls from them.
  void setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers);
  const std::shared_ptr<appkit::WKWebView>& webview() const { return webview_; }
  // The last picture of the layer, none when its export failed.
  const std::optional<std::string>& layerPreviewFile() const { return layerPreviewFile_; }
  // The address of the sheet's own page; empty when the bundle lacks it.
  std::string pageURL() const;

  virtual void updateForLayers() = 0;
  // Exports the picture and hands it to the page once the page is loaded.
  void runLayerPreview();

  void awakeFromNib() override;
  void viewWillAppear() override;
  void cancelPressed(const rt::ObjectPtr& sender);

  void decidePolicyForNavigationAction(appkit::WKWebView& webView, const appkit::WKNavigationAction& action,
                                       std::function<void(appkit::WKNavigationActionPolicy)> decisionHandler) override;
  void didFinishNavigation(appkit::WKWebView& webView) override;

 protected:
  TPWebEditorController();
  // The bundle page ("animation-enter", "hover") and the picture's file name.
  virtual const char* pageName() const = 0;
  virtual const char* previewFileName() const = 0;
  // The layer drawn for the preview; the first selected one by default.
  virtual std::shared_ptr<sketch::MSLayer> previewLayer() const;
  // A navigation that is not the page itself; answers whether it was a pick.
  virtual bool takePick(const std::string& url) = 0;
  // "-[<class> <selector>]" for the protected blocks.
  std::string methodName(const char* selector) const;
  // Makes the web view at `frame` in the root view.
  void addWebView(const gfx::Rect& frame);

  // ---- what the sheets' layouts share ----
  static constexpr const char* kDefaultCurve = "ease-in-out";
  static constexpr const char* kDefaultDuration = "0.2";
  // A number as the timing fields show it, two decimals.
  static std::string formattedNumber(float value);
  // The root view in the sheets' size, made the controller's view.
  std::shared_ptr<appkit::NSView> makeRootView();
  // Controls added to `root` at `frame`.
  static std::shared_ptr<appkit::NSTextField> addLabel(appkit::NSView& root, const std::string& text,
                                                       const gfx::Rect& frame);
  static std::shared_ptr<appkit::NSTextField> addNumberField(appkit::NSView& root, const std::string& text,
                                                             const gfx::Rect& frame);
  // A CSS box, in the boxes' look.
  static std::shared_ptr<appkit::NSTextView> addCSSBox(appkit::NSView& root, const gfx::Rect& frame);
  // Help, Remove, Cancel and Save along the bottom, sent to this controller.
  void addButtonRow(appkit::NSView& root);
  // The CSS boxes' look.
  static void styleCSSTextView(appkit::NSTextView& textView);
  // The curve pop-up with the curve names, "ease-in-out" chosen.
  static std::shared_ptr<appkit::NSPopUpButton> addCurvePopup(appkit::NSView& root, const gfx::Rect& frame);

 private:
  std::vector<std::weak_ptr<sketch::MSLayer>> selectedLayers_;
  std::shared_ptr<appkit::WKWebView> webview_;
  std::optional<std::string> layerPreviewFile_;
};

class TPAnimationController : public TPWebEditorController {
  RT_CLASS(TPAnimationController)
 public:
  TPAnimationController();

  // Overlay mode: the animation of each layer's overlay link; set before
  // the sheet is presented.
  bool updateActionWebAnimation() const { return updateActionWebAnimation_; }
  void setUpdateActionWebAnimation(bool on);

  // Outlets (the root view holds them).
  std::shared_ptr<appkit::NSTextView> cssTextViewBefore() const { return cssTextViewBefore_.lock(); }
  std::shared_ptr<appkit::NSTextView> cssTextViewAfter() const { return cssTextViewAfter_.lock(); }
  std::shared_ptr<appkit::NSPopUpButton> curvePopup() const { return curvePopup_.lock(); }
  std::shared_ptr<appkit::NSTextField> durationTextField() const { return durationTextField_.lock(); }
  std::shared_ptr<appkit::NSTextField> delayTextField() const { return delayTextField_.lock(); }
  std::shared_ptr<appkit::NSButton> loadOnScroll() const { return loadOnScroll_.lock(); }
  std::shared_ptr<appkit::NSTextField> controllerTitleLabel() const { return controllerTitleLabel_.lock(); }

  void updateForLayers() override;
  // The animation the controls describe (no name).
  std::shared_ptr<TDModelAnimationWeb> animationFromControls() const;

  void savePressed(const rt::ObjectPtr& sender);
  void removePressed(const rt::ObjectPtr& sender);
  void helpPressed(const rt::ObjectPtr& sender);
  void loadOnScrollPressed(const rt::ObjectPtr& sender);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;

 protected:
  const char* pageName() const override { return "animation-enter"; }
  const char* previewFileName() const override { return "animationPreviewImage.png"; }
  std::shared_ptr<sketch::MSLayer> previewLayer() const override;
  bool takePick(const std::string& url) override;

 private:
  bool updateActionWebAnimation_ = false;
  std::weak_ptr<appkit::NSTextView> cssTextViewBefore_;
  std::weak_ptr<appkit::NSTextView> cssTextViewAfter_;
  std::weak_ptr<appkit::NSPopUpButton> curvePopup_;
  std::weak_ptr<appkit::NSTextField> durationTextField_;
  std::weak_ptr<appkit::NSTextField> delayTextField_;
  std::weak_ptr<appkit::NSButton> loadOnScroll_;
  std::weak_ptr<appkit::NSTextField> controllerTitleLabel_;
};

}  // namespace zelto
