#pragma once

// The set-up the editor's scenario tests share: a card document in a fresh
// folder, opened with the panel shown and its group opened in the editor as
// a component, before the test's own steps.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace zelto::test {

// A "Screen" artboard holding the group "Card" with its "Button" inside.
inline constexpr const char* kCardDocument = R"({
 "format": "zelto-standin-sketch", "version": 1, "objectID": "DOC-EDITOR", "currentPage": "PAGE-1",
 "pages": [{"class": "MSPage", "objectID": "PAGE-1", "name": "Page", "frame": {"x": 0, "y": 0, "width": 0, "height": 0},
  "isVisible": true, "isLocked": false, "currentArtboard": "ARTBOARD-1",
  "layers": [{"class": "MSArtboardGroup", "objectID": "ARTBOARD-1", "name": "Screen",
   "frame": {"x": 0, "y": 0, "width": 375, "height": 667}, "isVisible": true, "isLocked": false,
   "layers": [{"class": "MSLayerGroup", "objectID": "GROUP-1", "name": "Card",
    "frame": {"x": 20, "y": 40, "width": 200, "height": 100}, "isVisible": true, "isLocked": false,
    "layers": [{"class": "MSRectangleShape", "objectID": "RECT-1", "name": "Button",
     "frame": {"x": 20, "y": 20, "width": 80, "height": 30}, "isVisible": true, "isLocked": false}]}]}]}]
})";

// One scenario step from its fields, "do" first.
inline rt::Value step(std::initializer_list<std::pair<const std::string, rt::Value>> fields) {
  return rt::Value::dictOf(fields);
}

// Opens the document at `documentPath` under host version 52 with the
// update prompt declined and the panel shown, plays `beforeOpen`, then opens
// "Card" in the editor as a component.
inline rt::Value::Array editorOpeningSteps(const std::string& documentPath,
                                           const std::vector<rt::Value>& beforeOpen = {}) {
  rt::Value::Array steps{step({{"do", "answer"}, {"button", "Disable"}}),
                         step({{"do", "open"}, {"path", documentPath}}),
                         step({{"do", "hostVersion"}, {"version", 52}}),
                         step({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                         step({{"do", "advance"}, {"seconds", 2}})};
  steps.insert(steps.end(), beforeOpen.begin(), beforeOpen.end());
  steps.push_back(step({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}}));
  return steps;
}

// Writes the card to a fresh folder named after `name`, plays the opening
// steps and then `steps`, and answers the trace; the run must end with
// status 0. The folder, where the run's output files land, goes to `folder`.
inline std::vector<rt::Value> playEditorScenario(const std::string& name, const std::vector<rt::Value>& steps,
                                                 const std::vector<rt::Value>& beforeOpen = {},
                                                 std::string* folder = nullptr) {
  std::string dir = makeTempDir(name);
  if (folder) *folder = dir;
  EXPECT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kCardDocument)));
  rt::Value::Array all = editorOpeningSteps(dir + "/card.json", beforeOpen);
  all.insert(all.end(), steps.begin(), steps.end());
  auto scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                     {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                     {"steps", rt::Value(all)}});
  EXPECT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  EXPECT_EQ(status, 0) << (trace.empty() ? std::string("no trace") : trace.back().description());
  return trace;
}

// As playEditorScenario, ending with Done; the card's stored states, actions
// and default state are printed before the editor opens and after Done.
inline std::vector<rt::Value> playEditorThroughDone(const std::string& name, const std::vector<rt::Value>& steps) {
  const rt::Value printStored =
      step({{"do", "printStored"},
            {"layer", "Card"},
            {"keys", rt::Value::arrayOf({"states", "actions", "defaultStateName"})}});
  std::vector<rt::Value> all(steps);
  all.push_back(step({{"do", "editor-done"}}));
  all.push_back(printStored);
  return playEditorScenario(name, all, {printStored});
}

}  // namespace zelto::test
