#pragma once
// Re-fitting a panel's stack view after one of its rows showed or hid.
namespace appkit {
class NSStackView;
}

namespace zelto {

// Gives the stack view its fitting height, keeping its origin and width, so
// the rows below a row that showed or hid follow it.
void fitStackViewHeight(appkit::NSStackView& stack);

}  // namespace zelto
