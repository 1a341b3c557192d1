#pragma once
// The same-page section of the side panel: a header whose rows list the
// artboards of the selected artboard's same-page group, widest first, with
// their widths and a check box each. Unchecking a row takes its artboard
// out of the group, checking it joins it again, the trash button drops the
// unchecked rows from the list and the add button opens the canvas overlay
// that connects artboards. The header keeps no copy of the groups: every
// reload reads the page again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/stack_view.h"
#include "platform/foundation/notification_center.h"
#include "plugin/ui/panel_header.h"
#include "plugin/ui/text_fields.h"

namespace sketch {
class MSArtboardGroup;
class MSLayer;
}  // namespace sketch

namespace zelto {

inline constexpr const char* kPanelBreakpointRowNibName = "TPPanelBreakpointRow";

class TPPanelBreakpointRow;

class TPPanelBreakpointRowDelegate {
 public:
  virtual ~TPPanelBreakpointRowDelegate() = default;
  virtual void breakpointRowCheckboxPressed(TPPanelBreakpointRow& row) = 0;
};

class TPPanelBreakpointRow : public appkit::NSView {
  RT_CLASS(TPPanelBreakpointRow)
 public:
  using NSView::NSView;
  void awakeFromNib() override;
  void checkboxPressed(const rt::ObjectPtr& sender);

  std::shared_ptr<TPPanelBreakpointRowDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TPPanelBreakpointRowDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<appkit::NSButton> checkbox() const { return checkbox_.lock(); }
  std::shared_ptr<TDKernTextField> artboardNameLabel() const { return nameLabel_.lock(); }
  std::shared_ptr<TDKernTextField> artboardWidthLabel() const { return widthLabel_.lock(); }
  const std::string& artboardID() const { return artboardID_; }
  void setArtboardID(std::string id) { artboardID_ = std::move(id); }

  // Outlets, connected by the row's nib.
  void setOutlets(const std::shared_ptr<appkit::NSButton>& checkbox, const std::shared_ptr<TDKernTextField>& name,
                  const std::shared_ptr<TDKernTextField>& width);

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<TPPanelBreakpointRowDelegate> delegate_;
  std::weak_ptr<appkit::NSButton> checkbox_;
  std::weak_ptr<TDKernTextField> nameLabel_, widthLabel_;
  std::string artboardID_;
};

class TPBreakpointsHeader : public TPPanelHeader, public TPPanelBreakpointRowDelegate {
  RT_CLASS(TPBreakpointsHeader)
 public:
  explicit TPBreakpointsHeader(gfx::Rect frame = {});
  ~TPBreakpointsHeader() override;
  // The header with its title, buttons and rows container, as the panel's
  // nib makes it.
  static std::shared_ptr<TPBreakpointsHeader> make(gfx::Rect frame);
  void awakeFromNib() override;

  std::shared_ptr<sketch::MSLayer> selectedLayer() const { return selectedLayer_.lock(); }
  void setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  void updateForLayer();
  void loadRowsForArtboard(const std::shared_ptr<sketch::MSLayer>& artboard);
  void removeAllRows();
  std::shared_ptr<TPPanelBreakpointRow> dequeueRow();
  void updateContainingStacks();
  void breakpointRowCheckboxPressed(TPPanelBreakpointRow& row) override;
  std::shared_ptr<sketch::MSArtboardGroup> artboardInBreakpointGroupIgnoringRow(const TPPanelBreakpointRow& row);
  void updateTrash();
  void addPressed(const rt::ObjectPtr& sender) override;
  void trashPressed(const rt::ObjectPtr& sender) override;
  bool hasContent() const { return hasContent_; }

  const std::vector<std::shared_ptr<TPPanelBreakpointRow>>& visibleRows() const { return visibleRows_; }
  const std::vector<std::shared_ptr<TPPanelBreakpointRow>>& rowsToRecycle() const { return rowsToRecycle_; }
  std::shared_ptr<appkit::NSStackView> breakpointRowsContainer() const { return rowsContainer_.lock(); }
  void setBreakpointRowsContainer(const std::shared_ptr<appkit::NSStackView>& container) { rowsContainer_ = container; }
  // Told after the section's height changed, so the panel can fit it
  // (the nib connects the panel).
  void setExpantionDelegate(std::function<void()> didResize) { expantionDelegate_ = std::move(didResize); }
  // The title bar above the rows and the rows container's fitting height.
  gfx::Size fittingSize() const override;

 private:
  // The refresh itself; its callers' protected blocks log a failure under
  // their own names.
  void reload();
  std::weak_ptr<sketch::MSLayer> selectedLayer_;
  std::weak_ptr<appkit::NSStackView> rowsContainer_;
  std::vector<std::shared_ptr<TPPanelBreakpointRow>> visibleRows_;
  std::vector<std::shared_ptr<TPPanelBreakpointRow>> rowsToRecycle_;
  std::function<void()> expantionDelegate_;
  bool hasContent_ = false;
  ns::NotificationCenter::Token observer_ = 0;
};

// Registers the row's nib unless one of that name is registered already.
void registerPanelBreakpointRowNibIfNeeded();

}  // namespace zelto
