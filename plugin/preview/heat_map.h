#pragma once
// TDComponentHeatMap: a short-lived overlay over a running component that
// shows where it can be interacted with — an orange zone over every live
// view answering some interaction, fading in (0.5 s) and out (0.8 s), then
// gone. At most one exists at a time, across all components and windows;
// it never takes a mouse event, so taps pass through to the views below.
#include <memory>

#include "plugin/preview/ui_view.h"

namespace zelto {

class TDComponentHeatMap : public appkit::NSView {
  RT_CLASS(TDComponentHeatMap)
 public:
  using NSView::NSView;
  static constexpr double kFadeInSeconds = 0.5;
  static constexpr double kFadeOutSeconds = 0.8;

  // Shows the component's heat map; none when one is showing already.
  static std::shared_ptr<TDComponentHeatMap> showHeatMapForComponent(const TDUIViewPtr& component);
  // A new heat map with its zones, computed now, not yet shown.
  static std::shared_ptr<TDComponentHeatMap> heatMapForComponent(const TDUIViewPtr& component);
  // The heat map on screen, or none.
  static std::shared_ptr<TDComponentHeatMap> activeHeatMap();

  // Adds `view`'s zone when it answers interactions, then its live
  // subviews' — unless it is fully transparent.
  void addHeatZoneIfRequired(TDUIView& view, TDUIView& component);
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point) override { return nullptr; }
};

}  // namespace zelto
