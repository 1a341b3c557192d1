#pragma once
// What the site sheet's source files share.
#include <memory>
#include <string>

namespace appkit {
class NSImageView;
}

namespace zelto::site_sheet {

// Shows the image of a file (a path or file address) or of a web address,
// the latter once it arrives; an address that does not load leaves the view
// as it is.
void showImageFromAddress(const std::shared_ptr<appkit::NSImageView>& view, const std::string& address);

}  // namespace zelto::site_sheet
