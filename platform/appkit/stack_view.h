#pragma once
// Stack views: arranged subviews in a row or a column.
//
// Contract: a stack view is flipped (a column runs from the top). Its
// fitting size along the axis is the sum of the arranged views' fitting
// sizes, the spacing between them and the edge insets; across, the
// largest plus the insets. Hidden views take no room while
// `detachesHiddenViews` (the default). Layout runs at once whenever the
// frame, the arranged views, or their hidden states change: views keep
// their fitting sizes along the axis (fill-equally shares the room,
// equal-spacing spreads them), and across the axis they are placed by the
// alignment (width / height alignment stretches them).
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/constraint.h"
#include "platform/appkit/view.h"

namespace appkit {

enum class NSUserInterfaceLayoutOrientation { Horizontal = 0, Vertical = 1 };
enum class NSStackViewDistribution { GravityAreas = -1, Fill = 0, FillEqually = 1, FillProportionally = 2,
                                     EqualSpacing = 3, EqualCentering = 4 };

class NSStackView : public NSView {
  RT_CLASS(NSStackView)
 public:
  using NSView::NSView;
  static std::shared_ptr<NSStackView> stackViewWithViews(const std::vector<std::shared_ptr<NSView>>& views);

  NSUserInterfaceLayoutOrientation orientation() const { return orientation_; }
  void setOrientation(NSUserInterfaceLayoutOrientation orientation);
  NSLayoutAttribute alignment() const;
  void setAlignment(NSLayoutAttribute alignment);
  NSStackViewDistribution distribution() const { return distribution_; }
  void setDistribution(NSStackViewDistribution distribution);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);
  const NSEdgeInsets& edgeInsets() const { return insets_; }
  void setEdgeInsets(const NSEdgeInsets& insets);
  bool detachesHiddenViews() const { return detaches_; }
  void setDetachesHiddenViews(bool on);

  const std::vector<std::shared_ptr<NSView>>& arrangedSubviews() const { return arranged_; }
  void addArrangedSubview(const std::shared_ptr<NSView>& view);
  void insertArrangedSubview(const std::shared_ptr<NSView>& view, long index);
  // Stops arranging the view; it stays a subview, as the host's does.
  void removeArrangedSubview(const std::shared_ptr<NSView>& view);
  void setViews(const std::vector<std::shared_ptr<NSView>>& views);

  bool isFlipped() const override { return true; }
  gfx::Size fittingSize() const override;
  void layout() override;
  void didChangeSubviewHidden(NSView& subview) override;

 protected:
  void frameDidChange(gfx::Size oldSize) override;

 private:
  std::vector<std::shared_ptr<NSView>> visibleArranged() const;
  NSUserInterfaceLayoutOrientation orientation_ = NSUserInterfaceLayoutOrientation::Horizontal;
  std::optional<NSLayoutAttribute> alignment_;
  NSStackViewDistribution distribution_ = NSStackViewDistribution::GravityAreas;
  double spacing_ = 8;
  NSEdgeInsets insets_;
  bool detaches_ = true;
  std::vector<std::shared_ptr<NSView>> arranged_;
};

}  // namespace appkit
