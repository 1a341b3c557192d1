#pragma once
// A panel's actions by the selector its nib sends: one row per action. The
// same rows answer which actions the panel performs, so what a menu
// validates is what a click runs.
#include <span>
#include <string_view>
#include <utility>

#include "platform/runtime/object.h"

namespace zelto {

template <class Panel>
using PanelActionRow = std::pair<std::string_view, void (Panel::*)(const rt::ObjectPtr&)>;
template <class Panel>
using PanelActionRows = std::span<const PanelActionRow<Panel>>;

template <class Panel>
bool hasPanelAction(PanelActionRows<Panel> rows, std::string_view action) {
  for (const auto& row : rows)
    if (row.first == action) return true;
  return false;
}

// Runs the row of `action`; answers whether there was one.
template <class Panel>
bool runPanelAction(PanelActionRows<Panel> rows, Panel& panel, std::string_view action, const rt::ObjectPtr& sender) {
  for (const auto& [name, member] : rows)
    if (name == action) {
      (panel.*member)(sender);
      return true;
    }
  return false;
}

}  // namespace zelto
