#pragma once
// What the cloud sheets share: their result images, red failure texts,
// steps run later on the main queue, and the web app's addresses.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace appkit {
class NSButton;
class NSControl;
class NSImageView;
class NSProgressIndicator;
class NSTextField;
class NSView;
}  // namespace appkit

namespace zelto {

inline constexpr const char* kSuccessImage = "success";
inline constexpr const char* kFailureImage = "failure";

// Shows the bundle image of that name in the view.
void showResultImage(const std::shared_ptr<appkit::NSImageView>& view, const char* imageName);
// Shows the text in red.
void showFailureText(const std::shared_ptr<appkit::NSTextField>& label, const std::string& text);
// Null-tolerant state changes of a sheet's outlets.
void setShown(const std::shared_ptr<appkit::NSView>& view, bool shown);
void setUsable(const std::shared_ptr<appkit::NSControl>& control, bool enabled, bool shown);
// Shows and starts the spinner, or stops and hides it.
void spin(const std::shared_ptr<appkit::NSProgressIndicator>& progress, bool on);
// Controls of the sheets' built-in layouts, added to `root`.
std::shared_ptr<appkit::NSTextField> addSheetLabel(appkit::NSView& root, gfx::Rect frame);
std::shared_ptr<appkit::NSButton> addSheetButton(appkit::NSView& root, const std::string& title,
                                                 const rt::ObjectPtr& target, const std::string& action,
                                                 gfx::Rect frame);
// Runs `step` on the main queue `seconds` from now.
void afterDelay(double seconds, std::function<void()> step);
// The web app's address followed by `path` ("/#/…").
std::string webAppAddress(std::string_view path);

}  // namespace zelto
