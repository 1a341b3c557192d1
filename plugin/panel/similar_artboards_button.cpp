/*
 * Implements the same-page button: the runtime class definition exposes its actions and accessors
 * by name, and performAction routes the "pressed" action that awakeFromNib wires to the button
 * itself. setSelectedLayer stores the artboard weakly and immediately recomputes the highlight
 * through updateForLayer. Every entry point runs inside tpProtect.
 */
#include "plugin/panel/similar_artboards_button.h"

#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/panel/panel_sections.h"

namespace zelto {

RT_DEFINE_CLASS(TPSimilarArtboardsButton, appkit::NSButton, "pressed", "setSelectedLayer:", "selectedLayer",
                "selectedArtboard", "updateForLayer")

void TPSimilarArtboardsButton::awakeFromNib() {
  NSButton::awakeFromNib();
  // A title set in the nib is kept; the default applies only when the title is empty.
  if (title().empty()) setTitle("Add Breakpoint Artboard");
  setTarget(shared_from_this());
  setAction("pressed");
}

bool TPSimilarArtboardsButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "pressed") {
    pressed();
    return true;
  }
  return NSButton::performAction(action, sender);
}

void TPSimilarArtboardsButton::pressed() {
  tpProtect("-[TPSimilarArtboardsButton pressed]", [] { addSimilarForSelectedArtboard(); });
}

void TPSimilarArtboardsButton::setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[TPSimilarArtboardsButton setSelectedLayer:]", [&] {
    noteSectionCall(*this, std::string("setSelectedLayer:") + (layer ? layer->name() : "nil"));
    // A non-artboard or null layer clears the selection. Because the reference is weak, an
    // artboard deleted later also reads as none.
    selectedLayer_ = tp_isArtboard(layer) ? std::dynamic_pointer_cast<sketch::MSArtboardGroup>(layer) : nullptr;
    updateForLayer();
  });
}

void TPSimilarArtboardsButton::updateForLayer() {
  tpProtect("-[TPSimilarArtboardsButton updateForLayer]", [&] {
    auto artboard = selectedLayer();
    // With no artboard, similars is nullopt and the button is not highlighted; an empty list also
    // leaves it unhighlighted.
    const auto similars = artboard ? tp_screenSimilarArtboards(artboard) : std::nullopt;
    setHighlighted(similars && !similars->empty());
  });
}

}  // namespace zelto
