#pragma once
// Section headers of the side panel and the layout editors: a title with
// add, add-with-group, trash and expand buttons, and the expand button that
// shows and hides the section below it.
//
// Both are built in nibs: outlets are weak (the header's subviews own the
// buttons), and `awakeFromNib` wires the buttons to their handlers. A
// missing outlet makes an operation do nothing; an exception inside one is
// logged and the control keeps its look.
#include <memory>
#include <string>
#include <string_view>

#include "platform/appkit/control.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view.h"

namespace zelto {

class TPPanelHeader;
class TPPanelExpandButton;

class TPPanelHeaderDelegate {
 public:
  virtual ~TPPanelHeaderDelegate() = default;
  virtual void headerAddPressed(TPPanelHeader& header) = 0;
  virtual void headerTrashPressed(TPPanelHeader& header) = 0;
};

class TPPanelExpandButtonDelegate {
 public:
  virtual ~TPPanelExpandButtonDelegate() = default;
  virtual void expandButtonDidToggle(TPPanelExpandButton& button) = 0;
};

class TPPanelHeader : public appkit::NSView {
  RT_CLASS(TPPanelHeader)
 public:
  using NSView::NSView;

  std::shared_ptr<TPPanelHeaderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TPPanelHeaderDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<appkit::NSButton> addButton() const { return addButton_.lock(); }
  void setAddButton(const std::shared_ptr<appkit::NSButton>& button) { addButton_ = button; }
  std::shared_ptr<appkit::NSButton> addButtonWithGroup() const { return addButtonWithGroup_.lock(); }
  void setAddButtonWithGroup(const std::shared_ptr<appkit::NSButton>& button) { addButtonWithGroup_ = button; }
  std::shared_ptr<appkit::NSButton> trashButton() const { return trashButton_.lock(); }
  void setTrashButton(const std::shared_ptr<appkit::NSButton>& button) { trashButton_ = button; }
  std::shared_ptr<TPPanelExpandButton> expandButton() const { return expandButton_.lock(); }
  void setExpandButton(const std::shared_ptr<TPPanelExpandButton>& button) { expandButton_ = button; }
  std::shared_ptr<appkit::NSTextField> titleLabel() const { return titleLabel_.lock(); }
  void setTitleLabel(const std::shared_ptr<appkit::NSTextField>& label) { titleLabel_ = label; }

  // Both add buttons send `addPressed:`, the trash button `trashPressed:`.
  void awakeFromNib() override;
  virtual void addPressed(const rt::ObjectPtr& sender);
  virtual void trashPressed(const rt::ObjectPtr& sender);

  // The add-with-group button stays hidden whatever `hide` is: it is shown
  // only by `showAddWithGroupOnly`.
  void hideAllActions(bool hide);
  void showAddOnly();
  void showAddWithGroupOnly();
  void showTrashOnly();

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  struct Visibility {
    bool add, addWithGroup, trash, expand;  // true: hidden
  };
  void applyVisibility(const char* method, Visibility hidden);

  std::weak_ptr<TPPanelHeaderDelegate> delegate_;
  std::weak_ptr<appkit::NSButton> addButton_;
  std::weak_ptr<appkit::NSButton> addButtonWithGroup_;
  std::weak_ptr<appkit::NSButton> trashButton_;
  std::weak_ptr<TPPanelExpandButton> expandButton_;
  std::weak_ptr<appkit::NSTextField> titleLabel_;
};

// A toggle button; state on = the section is shown. A section the user
// closed stays closed when the owner asks for `expandIfUserAllows` (the
// layout panels do as the selection changes) until the user opens it again.
class TPPanelExpandButton : public appkit::NSButton {
  RT_CLASS(TPPanelExpandButton)
 public:
  using NSButton::NSButton;

  std::shared_ptr<TPPanelExpandButtonDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TPPanelExpandButtonDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<appkit::NSView> expantionView() const { return expantionView_.lock(); }
  void setExpantionView(const std::shared_ptr<appkit::NSView>& view) { expantionView_ = view; }
  bool collapsedByUser() const { return collapsedByUser_; }
  void setCollapsedByUser(bool collapsed) { collapsedByUser_ = collapsed; }
  // The analytics event a user's click sends; empty: none.
  const std::string& mixpanelEvent() const { return mixpanelEvent_; }
  void setMixpanelEvent(std::string event) { mixpanelEvent_ = std::move(event); }

  // Makes the button its own target with `pressedToggle:`.
  void awakeFromNib() override;
  // The user's click, after the state flipped.
  void pressedToggle(const rt::ObjectPtr& sender);
  // The owner's calls: they leave `collapsedByUser` alone and send nothing.
  void collapse();
  void expand();
  void expandIfUserAllows();
  // Shows or hides the expansion view by the state. When that view sits in
  // a stack view, the stack view takes its fitting height and the delegate
  // is told; otherwise the delegate is not told.
  void updateFromButtonState();

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  void update();

  std::weak_ptr<TPPanelExpandButtonDelegate> delegate_;
  std::weak_ptr<appkit::NSView> expantionView_;
  bool collapsedByUser_ = false;
  std::string mixpanelEvent_;
};

}  // namespace zelto
