#pragma once
// Notifications the layout engine posts or observes (default centre, main
// thread).
namespace zelto {

// Object: the changed layer or none; user info {kTDNotificationsSenderKey: poster}.
inline constexpr const char* kTDConstraintsPinsUpdatedNotification = "kTDConstraintsPinsUpdatedNotification";
inline constexpr const char* kTDNotificationsSenderKey = "kTDNotificationsSenderKey";
// One of the host's own position or size fields changed; no object.
inline constexpr const char* kTPNotificationInspectorValueUpdated = "kTPNotificationInspectorValueUpdated";
// Object: the selected layers.
inline constexpr const char* kNotificationSelectionChanged = "kNotificationSelectionChanged";
// Object: the padding editor's window.
inline constexpr const char* kTPPaddingChangedNotification = "com.zeltoapp.TPPaddingPopoverView.PaddingChanged";

}  // namespace zelto
