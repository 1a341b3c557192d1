#pragma once
// Component models for tests and benchmarks.
#include <memory>
#include <string>
#include <vector>

#include "plugin/model/view.h"
#include "plugin/model/view_state.h"

namespace zelto {

// Makes `model` a component with states of these names, the first the
// default, none of them overriding anything.
inline void makeComponent(const TDModelViewPtr& model, const std::vector<std::string>& states) {
  model->timelineType = "component";
  std::vector<std::shared_ptr<TDModelViewState>> list;
  for (const auto& name : states) {
    auto state = TDModel::create<TDModelViewState>();
    state->name = name;
    list.push_back(state);
  }
  model->states = list;
  model->defaultStateName = states.front();
}

}  // namespace zelto
