#pragma once
// The system share picker. Headless: showing it records the items, the
// anchor view, the rectangle and the preferred edge; tests read the last
// picker shown.
#include <memory>
#include <vector>

#include "platform/appkit/view_controller.h"
#include "platform/graphics/geometry.h"
#include "platform/runtime/value.h"

namespace appkit {

class NSSharingServicePicker {
 public:
  explicit NSSharingServicePicker(std::vector<rt::Value> items) : items_(std::move(items)) {}

  void showRelativeToRect(const gfx::Rect& rect, const std::shared_ptr<NSView>& view, NSRectEdge preferredEdge);

  const std::vector<rt::Value>& items() const { return items_; }
  std::shared_ptr<NSView> anchor() const { return anchor_.lock(); }
  const gfx::Rect& rect() const { return rect_; }
  NSRectEdge preferredEdge() const { return edge_; }
  bool isShown() const { return shown_; }

  // Tests: the last picker shown, and forgetting it.
  static std::shared_ptr<NSSharingServicePicker> lastShown();
  static void resetForTesting();

 private:
  std::vector<rt::Value> items_;
  std::weak_ptr<NSView> anchor_;
  gfx::Rect rect_;
  NSRectEdge edge_ = NSRectEdge::MinY;
  bool shown_ = false;
};

}  // namespace appkit
