#pragma once
// The breakpoints bar: a strip of breakpoint segments over the canvas of a
// document window (one per window, kept on it, made hidden on first ask).
// For the selected artboards it shows the breakpoint they are at and, per
// segment, a light telling on how many of them that width is enabled.
// Choosing a segment resizes the selected artboards into its width range
// and lays them out; the width becomes pending when it is not yet enabled on
// all of them, and the next constraint edit enables it (`addPendingBreakpoint`).
// The default layout (width 0) is never pending: it needs no enabling.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/view.h"

namespace appkit {
class NSButton;
class NSImageView;
class NSStackView;
class NSTextField;
class NSWindow;
}  // namespace appkit
namespace sketch {
class MSArtboardGroup;
}

namespace zelto {

inline constexpr const char* kTPBreakpointUpdatedNotification = "kTPBreakpointUpdatedNotification";
inline constexpr const char* kBreakpointsBarNibName = "TPBreakpointsBar";
inline constexpr double kBreakpointsBarHeight = 32;

class TPBreakpointsBar;

class TPBreakpointSegment : public appkit::NSView {
  RT_CLASS(TPBreakpointSegment)
 public:
  static std::shared_ptr<TPBreakpointSegment> make(gfx::Rect frame, unsigned long width, const std::string& title);
  explicit TPBreakpointSegment(gfx::Rect frame);
  void awakeFromNib() override;

  void setDelegate(const std::shared_ptr<TPBreakpointsBar>& bar) { delegate_ = bar; }
  unsigned long breakpointValue() const { return breakpointValue_; }
  void setBreakpointValue(unsigned long width);
  int ledValue() const { return ledValue_; }
  void setLedValue(int value);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  void setTitle(const std::string& title);
  std::string title() const;
  // The overlay button's action.
  void selected(const rt::ObjectPtr& sender);

  const std::shared_ptr<appkit::NSButton>& overlayButton() const { return overlayButton_; }
  const std::shared_ptr<appkit::NSImageView>& enabledLed() const { return enabledLed_; }
  const std::shared_ptr<appkit::NSView>& selectionBackground() const { return selectionBackground_; }
  const std::shared_ptr<appkit::NSTextField>& nameLabel() const { return nameLabel_; }

 private:
  void updateLed();
  std::weak_ptr<TPBreakpointsBar> delegate_;
  std::shared_ptr<appkit::NSButton> overlayButton_;
  std::shared_ptr<appkit::NSTextField> nameLabel_;
  std::shared_ptr<appkit::NSView> selectionBackground_;
  std::shared_ptr<appkit::NSImageView> enabledLed_;
  unsigned long breakpointValue_ = 0;
  int ledValue_ = 0;
  bool selected_ = false;
  bool enabled_ = true;
};

class TPBreakpointsBar : public appkit::NSView {
  RT_CLASS(TPBreakpointsBar)
 public:
  explicit TPBreakpointsBar(gfx::Rect frame = {});
  ~TPBreakpointsBar() override;

  // ---- one bar per window ----
  static std::shared_ptr<TPBreakpointsBar> barForWindow(const std::shared_ptr<appkit::NSWindow>& window);
  static std::shared_ptr<TPBreakpointsBar> barForCurrentWindow();
  // The bar already kept on the window; never makes one.
  static std::shared_ptr<TPBreakpointsBar> existingBarForWindow(const std::shared_ptr<appkit::NSWindow>& window);
  static bool currentWindowHasBar();
  static std::shared_ptr<TPBreakpointsBar> instantiate();
  // Shows a hidden bar of the current window, hides a shown one.
  static void toggleBarForCurrentWindow();
  // The window's bar, if it has one and it shows, follows the selection.
  static void refreshBarOfWindow(const std::shared_ptr<appkit::NSWindow>& window);

  void awakeFromNib() override;
  void show() { setHidden(false); }
  void hide() { setHidden(true); }
  void hidePressed(const rt::ObjectPtr&) { setHidden(true); }
  void setHidden(bool hidden);
  void updateForSelection();
  void updateForArtboards(const std::vector<std::shared_ptr<sketch::MSArtboardGroup>>& artboards);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  void segmentSelected(TPBreakpointSegment& segment);
  void addPendingBreakpoint();
  void deletePressed(const rt::ObjectPtr& sender);
  void segmentRemoved(TPBreakpointSegment& segment);
  std::optional<unsigned long> selectedBreakpoint() const;
  std::optional<unsigned long> pendingBreakpoint() const { return pendingBreakpoint_; }
  std::shared_ptr<TPBreakpointSegment> selectedSegment() const { return selectedSegment_; }
  std::vector<std::shared_ptr<TPBreakpointSegment>> segments() const;
  std::shared_ptr<TPBreakpointSegment> segmentOfWidth(unsigned long width) const;

  // Outlets.
  std::shared_ptr<appkit::NSStackView> segmentsStack;
  std::shared_ptr<appkit::NSButton> hideButton;
  std::shared_ptr<appkit::NSButton> deleteButton;
  std::shared_ptr<appkit::NSView> contentDrawView() const { return contentDrawView_.lock(); }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  void resignFirstResponderIfRequired();
  void updateInspector();
  std::weak_ptr<appkit::NSView> contentDrawView_;
  std::optional<unsigned long> pendingBreakpoint_;
  std::shared_ptr<TPBreakpointSegment> selectedSegment_;
  bool enabled_ = true;
  std::uint64_t observer_ = 0;
};

// Registers the bar's nib unless one of that name is registered already.
void registerBreakpointsBarNibIfNeeded();

}  // namespace zelto
