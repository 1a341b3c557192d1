#pragma once
// The host's "select:byExpandingSelection:" on a layer: selecting or
// deselecting one layer of its document. Expanding keeps the rest of the
// selection; otherwise selecting makes the layer the whole selection and
// deselecting empties it. It goes through the document data's hookable
// "changeSelectionTo:", as a click in the canvas does. A layer on no page
// of a document changes nothing.
#include <memory>

namespace sketch {

class MSLayer;

void selectLayer(const std::shared_ptr<MSLayer>& layer, bool select, bool expandSelection);

}  // namespace sketch
