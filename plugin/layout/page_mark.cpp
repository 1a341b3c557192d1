/*
 * Marks the page of a layer that carries layout data, using the host to set the page's autolayout
 * flag.
 */
#include "plugin/layout/page_mark.h"

#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/padding.h"

namespace zelto {

void tp_markPageIfLayoutData(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return;
  auto rules = tpConstraintRulesIfExist(layer);
  // Constraint rules count only when present and not empty, so a layer whose only rules are empty
  // leaves its page unmarked.
  if ((rules && !rules->isEmpty()) || tp_padding(layer) || tp_isStackGroup(layer))
    TPHostAccess::setPageUsesAutolayout(layer->parentPage());
}

}  // namespace zelto
