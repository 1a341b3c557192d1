#pragma once
// What the cloud sheets share: their result images, red failure texts,
// steps run later on the main queue, and the web app's addresses.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace appkit {
class NSImageView;
class NSTextField;
}  // namespace appkit

namespace zelto {

inline constexpr const char* kSuccessImage = "success";
inline constexpr const char* kFailureImage = "failure";

// Shows the bundle image of that name in the view.
void showResultImage(const std::shared_ptr<appkit::NSImageView>& view, const char* imageName);
// Shows the text in red.
void showFailureText(const std::shared_ptr<appkit::NSTextField>& label, const std::string& text);
// Runs `step` on the main queue `seconds` from now.
void afterDelay(double seconds, std::function<void()> step);
// The web app's address followed by `path` ("/#/…").
std::string webAppAddress(std::string_view path);

}  // namespace zelto
