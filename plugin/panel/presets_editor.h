#pragma once
// The window in which the user edits the screen-size presets: platforms and
// their presets in an outline, the selected one's fields in a box beside
// it. Edits change a working copy only; Save stores it and tells the
// screen-size tools, Restore Defaults stores the built-in table at once.
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/outline_view.h"
#include "platform/appkit/responder.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/value.h"

namespace appkit {
class NSBox;
class NSButton;
class NSSegmentedControl;
class NSTextField;
class NSWindow;
}  // namespace appkit

namespace zelto {

inline constexpr const char* kPresetsEditorNibName = "TPPresetsEditor";
inline constexpr const char* kPresetsExportFileName = "AutoLayoutPresets.json";

struct TPPresetsEditorOutlets {
  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSOutlineView> tableView;
  std::shared_ptr<appkit::NSBox> box;
  std::shared_ptr<appkit::NSTextField> titleTextField, widthTextField, heightTextField, widthLabel, heightLabel;
  std::shared_ptr<appkit::NSSegmentedControl> bottomBar;
  std::shared_ptr<appkit::NSButton> saveButton, cancelButton, importButton, exportButton, restoreButton;
};

class TPPresetsEditor : public appkit::NSResponder,
                        public appkit::NSOutlineViewDataSource,
                        public appkit::NSOutlineViewDelegate {
  RT_CLASS(TPPresetsEditor)
 public:
  TPPresetsEditor() = default;
  ~TPPresetsEditor() override;

  // The stored table; the first read with nothing stored stores the built-in one.
  static rt::Value storedPresets();
  const rt::Value& defaults() const;
  // The built-in table becomes the working copy and is stored at once.
  void restoreDefaults();

  static std::string windowNibName() { return kPresetsEditorNibName; }
  static bool canBecomeKeyWindow() { return true; }
  // Loads the window from its nib the first time.
  std::shared_ptr<appkit::NSWindow> window();
  void showWindow(const rt::ObjectPtr& sender);
  void awakeFromNib() override;

  void savePressed(const rt::ObjectPtr& sender);
  void cancelPressed(const rt::ObjectPtr& sender);
  void importPressed(const rt::ObjectPtr& sender);
  void exportPressed(const rt::ObjectPtr& sender);
  void restoreDefaultsPressed(const rt::ObjectPtr& sender);
  // Segment 0 adds, any other removes.
  void bottomBarPressed(const rt::ObjectPtr& sender);
  void controlTextDidChange(const ns::Notification& notification);

  // The outline's data source and delegate. Items are platform names and
  // preset dictionaries; the root is null.
  long outlineViewNumberOfChildrenOfItem(appkit::NSOutlineView& view, const rt::Value& item) override;
  rt::Value outlineViewChildOfItem(appkit::NSOutlineView& view, long index, const rt::Value& item) override;
  bool outlineViewIsItemExpandable(appkit::NSOutlineView& view, const rt::Value& item) override;
  std::shared_ptr<appkit::NSView> outlineViewViewForTableColumn(appkit::NSOutlineView& view, const std::string& column,
                                                                const rt::Value& item) override;
  bool outlineViewShouldSelectItem(appkit::NSOutlineView& view, const rt::Value& item) override;
  long numberOfRowsInTableView(appkit::NSOutlineView& view);

  const rt::Value& platformsPresets() const { return platformsPresets_; }
  // Set before the window loads, the editor starts from it instead of the
  // stored table.
  void setPlatformsPresets(rt::Value table);

  const TPPresetsEditorOutlets& outlets() const { return outlets_; }
  TPPresetsEditorOutlets& mutableOutlets() { return outlets_; }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  void reloadAndExpandAll();
  void fillFields(const rt::Value& item);
  bool isPlatformItem(const rt::Value& item) const;
  void changePreset(const rt::Value& item, const char* key, const rt::Value& value);
  void addPressed();
  void removePressed();
  void closeWindow();

  TPPresetsEditorOutlets outlets_;
  rt::Value platformsPresets_;
  bool workingCopySet_ = false;
  std::optional<ns::NotificationCenter::Token> textObserver_;
};

// Registers the "TPPresetsEditor" nib once.
void registerPresetsEditorNibIfNeeded();

}  // namespace zelto
