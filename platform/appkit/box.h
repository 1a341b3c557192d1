#pragma once
// A box: a titled group drawn around the views it holds.
#include <string>

#include "platform/appkit/view.h"

namespace appkit {

class NSBox : public NSView {
  RT_CLASS(NSBox)
 public:
  using NSView::NSView;
  const std::string& title() const { return title_; }
  void setTitle(std::string title) {
    title_ = std::move(title);
    setNeedsDisplay();
  }

 private:
  std::string title_;
};

}  // namespace appkit
