#pragma once
// The interactions editor of a document window, as the side panel enters
// it: one controller per window, made on first use, asked to load a group
// as a keyframe animation (mode 0) or an interactive component (mode 1).
//
// This is the least form the panel needs until the editor itself lands: it
// loads nothing and records each load in `loads`.
#include <memory>
#include <vector>

#include "platform/runtime/object.h"

namespace appkit {
class NSWindow;
}
namespace sketch {
class MSLayer;
}

namespace zelto {

class TPInteractionsController : public rt::Object {
  RT_CLASS(TPInteractionsController)
 public:
  struct Load {
    std::weak_ptr<sketch::MSLayer> group;
    long mode;
    bool show;
  };

  // The controller of the current document's window; null without one.
  static std::shared_ptr<TPInteractionsController> controllerForCurrentWindow();

  void loadModelOfGroup(const std::shared_ptr<sketch::MSLayer>& group, long mode, bool show);

  std::shared_ptr<appkit::NSWindow> window() const { return window_.lock(); }
  const std::vector<Load>& loads() const { return loads_; }

 private:
  std::weak_ptr<appkit::NSWindow> window_;
  std::vector<Load> loads_;
};

}  // namespace zelto
