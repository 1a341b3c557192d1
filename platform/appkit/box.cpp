/*
 * Defines NSBox's runtime class entry under NSView, listing its title accessors.
 */
#include "platform/appkit/box.h"

namespace appkit {

RT_DEFINE_CLASS(NSBox, NSView, "title", "setTitle:")

}  // namespace appkit
