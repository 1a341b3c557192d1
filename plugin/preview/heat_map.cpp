/*
 * Builds a short-lived overlay that marks the views of a component which take interactions, and
 * shows it. heatMapForComponent walks the view tree once and adds a tinted, bordered zone for each
 * qualifying view, in the component's coordinates. showHeatMapForComponent adds the overlay to the
 * component and chains two animation groups, fade in then fade out, before removing it. A
 * process-wide weak slot records the overlay on screen, so a second one is refused until the first
 * has left.
 */
#include "plugin/preview/heat_map.h"

#include "platform/appkit/animation.h"
#include "platform/appkit/color.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TDComponentHeatMap, appkit::NSView, "addHeatZoneIfRequired:component:")

namespace {

// Weak, so the animation completions and not this slot keep the overlay alive; heap-allocated and
// never freed.
std::weak_ptr<TDComponentHeatMap>& active() {
  static auto* heatMap = new std::weak_ptr<TDComponentHeatMap>;
  return *heatMap;
}
void resetActiveHeatMap() { active().reset(); }
[[maybe_unused]] const bool kResetActiveHeatMap = registerTestReset(&resetActiveHeatMap);

constexpr gfx::Color kZoneColor{250 / 255.0, 150 / 255.0, 8 / 255.0, 1};

}  // namespace

std::shared_ptr<TDComponentHeatMap> TDComponentHeatMap::activeHeatMap() { return active().lock(); }

std::shared_ptr<TDComponentHeatMap> TDComponentHeatMap::heatMapForComponent(const TDUIViewPtr& component) {
  if (!component) return nullptr;
  auto heatMap = std::make_shared<TDComponentHeatMap>(component->bounds());
  heatMap->addHeatZoneIfRequired(*component, *component);
  return heatMap;
}

std::shared_ptr<TDComponentHeatMap> TDComponentHeatMap::showHeatMapForComponent(const TDUIViewPtr& component) {
  // Refused while the slot still locks, that is, until the previous overlay's fade-out completion
  // has cleared it.
  if (!component || activeHeatMap()) return nullptr;
  auto heatMap = heatMapForComponent(component);
  active() = heatMap;
  heatMap->setAlphaValue(0);
  component->addSubview(heatMap);
  // The groups hold the heat map until it has faded out and left.
  appkit::NSAnimationContext::runAnimationGroup(
      [&](appkit::NSAnimationContext& context) {
        context.setDuration(kFadeInSeconds);
        appkit::animator(heatMap).setAlphaValue(1);
      },
      [heatMap] {
        appkit::NSAnimationContext::runAnimationGroup(
            [&](appkit::NSAnimationContext& context) {
              context.setDuration(kFadeOutSeconds);
              appkit::animator(heatMap).setAlphaValue(0);
            },
            [heatMap] {
              heatMap->removeFromSuperview();
              // Cleared only while it still holds this overlay, so a late completion cannot drop a
              // newer one.
              if (active().lock() == heatMap) active().reset();
            });
      });
  return heatMap;
}

void TDComponentHeatMap::addHeatZoneIfRequired(TDUIView& view, TDUIView& component) {
  if (view.interactionsMask != 0 && view.alphaValue() > 0) {
    auto zone = std::make_shared<appkit::NSView>(component.convertRect(view.bounds(), &view));
    zone->setWantsLayer(true);
    setTdBackgroundColor(*zone, appkit::NSColor::withColor({kZoneColor.red, kZoneColor.green, kZoneColor.blue, 0.2}));
    setTnBorderColor(*zone, appkit::NSColor::withColor(kZoneColor));
    setTnBorderWidth(*zone, 2);
    setTnCornerRadius(*zone, 2);
    addSubview(zone);
  }
  // A fully transparent view hides its whole subtree's zones.
  if (view.alphaValue() == 0) return;
  // The subview list is copied before the loop; subviews that are not TDUIView are skipped along
  // with their whole subtree.
  for (const auto& sub : std::vector(view.subviews()))
    if (auto* live = dynamic_cast<TDUIView*>(sub.get())) addHeatZoneIfRequired(*live, component);
}

}  // namespace zelto
