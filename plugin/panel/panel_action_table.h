#pragma once
// A panel's actions by the selector its nib sends: one row per action.
#include <string_view>
#include <utility>

#include "platform/runtime/object.h"

namespace zelto {

template <class Panel>
using PanelActionRow = std::pair<std::string_view, void (Panel::*)(const rt::ObjectPtr&)>;

// Runs the row of `action`; answers whether there was one.
template <class Panel, std::size_t N>
bool runPanelAction(const PanelActionRow<Panel> (&rows)[N], Panel& panel, std::string_view action,
                    const rt::ObjectPtr& sender) {
  for (const auto& [name, member] : rows)
    if (name == action) {
      (panel.*member)(sender);
      return true;
    }
  return false;
}

}  // namespace zelto
