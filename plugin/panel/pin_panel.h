#pragma once
// The pin panel: the compact pin editor of the side panel. Six round pin
// buttons (four sides, two centres) on a picture of a layer, and a button
// that turns every constraint off. It is a constraints editor without
// number fields, check boxes or px/% toggles: the editor's refresh, stack
// item rules and multiple-selection counts drive the pins, and a pin's
// state is only a display of the selected layers' stored sets until a
// click stores it (a mixed pin never changes the layers' own values).
#include <memory>

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/foundation/notification_center.h"
#include "plugin/panel/constraints_editor.h"

namespace zelto {

class TPPinButton : public appkit::NSButton {
  RT_CLASS(TPPinButton)
 public:
  enum PinState : int { NotPinned = 0, Pinned = 1, Mixed = 2 };
  explicit TPPinButton(gfx::Rect frame = {});

  int pinState() const { return pinState_; }
  // Shows the pinned image for 1, the mixed one for 2, none otherwise.
  void setPinState(int state);
  // Only the circle inscribed in the button answers; elsewhere the click
  // reaches whatever lies behind.
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point point) override;

 private:
  int pinState_ = NotPinned;
};

class TPPinPanel : public TDConstraintsPropertiesCell {
  RT_CLASS(TPPinPanel)
 public:
  explicit TPPinPanel(gfx::Rect frame = {});
  // The panel with its pins and pictures, as its nib makes it.
  static std::shared_ptr<TPPinPanel> make(gfx::Rect frame);
  void awakeFromNib() override;

  void setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) override;
  void updateForLayer(const std::shared_ptr<sketch::MSLayer>& layer, bool updateConstraintsFromFrame) override;
  void updateCheckbox(appkit::NSButton& checkbox, bool isOn) override;
  void updateCheckbox(appkit::NSButton& checkbox, std::size_t count) override;
  void enableAll(bool enable) override;

  // Actions.
  void pinPressed(TPPinButton& pin);
  void clearPinsPressed(const rt::ObjectPtr& sender);
  void zeroConstraintForPinIfDisabled(TPPinButton& pin);
  void storeProperties(const rt::ObjectPtr& sender) override;
  void storePropertiesForLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  // The pin panel's edits never come from the host's frame fields.
  void notifyInspectorUpdate() override {}

  // Outlets.
  std::shared_ptr<TPPinButton> topCheckbox, rightCheckbox, bottomCheckbox, leftCheckbox;
  std::shared_ptr<TPPinButton> centerHorizontallyCheckbox, centerVerticallyCheckbox;
  std::shared_ptr<appkit::NSImageView> sidePinsImage, hCenterPinImage, vCenterPinImage;
  std::shared_ptr<appkit::NSButton> clearButton;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::vector<std::shared_ptr<TPPinButton>> pins() const;
  void pinsUpdatedNotification(const ns::Notification& notification);
  void breakpointUpdatedNotification(const ns::Notification& notification);
  bool windowIsCurrent() const;
  std::vector<ns::NotificationCenter::Token> observers_;
};

}  // namespace zelto
