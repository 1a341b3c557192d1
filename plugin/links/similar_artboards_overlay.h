#pragma once
// The same-page overlay: laid over the canvas for one selected artboard, it
// puts a button over every other artboard of the page and joins the clicked
// artboard to the selected one's same-page group ("Connect"), or takes it
// out ("Connected", "Detach" while hovered). Any button click closes it;
// Esc and its cancel button close it without change.
//
// Contract:
// - The selected artboard and the buttons are fixed when it opens; it does
//   not follow the selection.
// - A join first takes the target out of whatever group it was in.
// - After every join or detach it posts
//   `kTPSimilarArtboardsContentOverlayViewSimilars` (object: the selected
//   artboard) and shows a popup; it closes even when the change failed.
// - One per document window, beside a canvas link overlay if one is open.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/links/canvas_overlay.h"

namespace sketch {
class MSArtboardGroup;
}

namespace zelto {

// The button over one artboard. Its looks, with b = 2 / zoom:
// - a member of the selected artboard's group: orange, "Connected"; hovered
//   red, "Detach";
// - an artboard of another group: grey with its note; hovered orange;
// - any other artboard: invisible; hovered orange "Connect".
// Borders and corners are b, titles 20 points on screen at any zoom.
class TPSimilarArtboardButton : public TPCreateLinkButton {
  RT_CLASS(TPSimilarArtboardButton)
 public:
  using TPCreateLinkButton::TPCreateLinkButton;

  void updateNotHovered() override;
  void updateHovered() override;
  void updateForScale(float scale);

  bool isAddAction() const { return isAddAction_; }
  void setIsAddAction(bool on) { isAddAction_ = on; }
  bool isMemberOfDifferentGroup() const { return isMemberOfDifferentGroup_; }
  void setIsMemberOfDifferentGroup(bool on) { isMemberOfDifferentGroup_ = on; }
  std::shared_ptr<sketch::MSArtboardGroup> representedArtboard() const { return representedArtboard_.lock(); }
  void setRepresentedArtboard(const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
    representedArtboard_ = artboard;
  }
  bool hovered() const { return hovered_; }

 private:
  // The border width, corner radius and font at `zoom`.
  void applySizes(double zoom, bool bordered);

  bool isAddAction_ = false;
  bool isMemberOfDifferentGroup_ = false;
  std::weak_ptr<sketch::MSArtboardGroup> representedArtboard_;
  bool hovered_ = false;
};

class TPSimilarArtboardsContentOverlayView : public TPCanvasOverlayView {
  RT_CLASS(TPSimilarArtboardsContentOverlayView)
 public:
  using TPCanvasOverlayView::TPCanvasOverlayView;

  static constexpr const char* kNibName = "TPSimilarArtboardsContentOverlayView";
  // An artboard wider than this gets its "Connected to Another" note on
  // one line.
  static constexpr double kOneLineNoteWidth = 600;

  // Class load: the nib and the way in from the menu command and the panel.
  static void load();
  // Opens the overlay for the current document's window (see the base);
  // null without a window or without a single selected artboard.
  static std::shared_ptr<TPSimilarArtboardsContentOverlayView> createOverlayForCurrentDocument();
  // The window's same-page overlay, if any.
  static std::shared_ptr<TPSimilarArtboardsContentOverlayView> overlayOfWindow(
      const std::shared_ptr<appkit::NSWindow>& window);
  // The title of the button over `artboard` for these flags.
  // The note goes on one line only where it also fits the artboard as
  // shown at `zoom`.
  static std::string buttonTitle(bool member, bool memberOfDifferentGroup, double artboardWidth, double zoom = 1);

  // Set-up: the selected artboard, the canvas, the buttons, the line, the
  // observation and Esc. False (and nothing shown) without a single
  // selected artboard.
  bool setupWithDocument(const std::shared_ptr<sketch::MSDocument>& document);
  // Takes the single selected artboard of the document, if any.
  void updateLayer();
  void setupArtboardsButtons() override;
  // The base's line in the same-page colours.
  void setupMouseLinkLine() override;
  void updateLayersButtonsLayout() override;

  void addScreenLinkPressed(TPSimilarArtboardButton& button);
  void removeScreenLinkPressed(TPSimilarArtboardButton& button);
  void addSimilarArtboard(const std::shared_ptr<sketch::MSArtboardGroup>& target);
  void removeSimilarArtboard(const std::shared_ptr<sketch::MSArtboardGroup>& target);
  void cancelPressed(const rt::ObjectPtr& sender);

  std::shared_ptr<sketch::MSLayer> lineSourceLayer() const override;
  bool observesWindowFrame() const override { return true; }

  std::shared_ptr<sketch::MSArtboardGroup> selectedArtboard() const { return selectedArtboard_.lock(); }
  const std::vector<std::shared_ptr<TPSimilarArtboardButton>>& artboardButtons() const { return artboardButtons_; }
  const std::shared_ptr<sketch::MSArtboardGroup>& linkTargetArtboard() const { return linkTargetArtboard_; }
  const std::shared_ptr<appkit::NSView>& topBarView() const { return topBarView_; }
  std::shared_ptr<TPCreateLinkButton> cancelButton() const { return cancelButton_.lock(); }
  // Nib outlets.
  void setTopBarView(std::shared_ptr<appkit::NSView> view) { topBarView_ = std::move(view); }
  void setCancelButton(const std::shared_ptr<TPCreateLinkButton>& button) { cancelButton_ = button; }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  // Posts the change, shows `popup`, and closes, whatever `change` did.
  void changeGroup(const char* method, const std::string& popup, const std::function<void()>& change);

  std::weak_ptr<sketch::MSArtboardGroup> selectedArtboard_;
  std::shared_ptr<appkit::NSView> topBarView_;
  std::vector<std::shared_ptr<TPSimilarArtboardButton>> artboardButtons_;
  std::shared_ptr<sketch::MSArtboardGroup> linkTargetArtboard_;
  std::weak_ptr<TPCreateLinkButton> cancelButton_;
};

}  // namespace zelto
