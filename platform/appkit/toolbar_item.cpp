#include "platform/appkit/toolbar_item.h"

namespace appkit {

RT_DEFINE_CLASS(NSToolbarItem, rt::Object, "itemIdentifier", "label", "setLabel:", "image", "setImage:", "view",
                "setView:", "isEnabled", "setEnabled:")
RT_DEFINE_CLASS(NSTableCellView, NSView, "textField", "setTextField:", "imageView", "setImageView:", "objectValue",
                "setObjectValue:")

}  // namespace appkit
