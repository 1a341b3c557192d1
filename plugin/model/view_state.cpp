/*
 * Implements view states, named override sets held as a dictionary keyed by relative view path,
 * where each value maps field names to override values. updateWithOriginalModel finds the original
 * twin of a changed view and diffs the two through recordChangesetOfModel, which recurses into
 * subviews matched by variableID. reversedOverridesWithModel reads the current values back for the
 * same keys, and refactorPath renames keys. Decoding rewrites keys to the ";" delimiter.
 */
#include "plugin/model/view_state.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "plugin/model/action_paths.h"
#include "plugin/model/view.h"

namespace zelto {
namespace {

using VS = TDModelViewState;

// Older data joined paths with "."; data never mixes the two delimiters.
rt::Value withCurrentDelimiter(const rt::Value& overrides) {
  // Only keys are converted; each key's field dictionary is kept as it is.
  rt::Value out = rt::Value::Dictionary{};
  for (const auto& [key, fields] : overrides.dict()) out.mutableDict().emplace(pathWithCurrentDelimiter(key), fields);
  return out;
}

}  // namespace

ZELTO_DEFINE_MODEL(TDModelViewState, TDModel, (ModelOptions{}), field("name", &VS::name),
                   field<VS>(
                       "overrides", [](const VS& s) { return s.overrides; },
                       [](VS& s, const rt::Value& v) {
                         // A non-dictionary value rejects the field and leaves `overrides` as it
                         // was.
                         if (!v.isDictionary()) return false;
                         s.overrides = withCurrentDelimiter(v);
                         return true;
                       }))

void TDModelViewState::fillDefaultValues() {
  TDModel::fillDefaultValues();
  modelID.clear();
  name.reset();
  overrides = rt::Value();
}

bool TDModelViewState::isEqual(const rt::Object& other) const {
  // A state with an empty modelID equals only itself.
  return this == &other || (!modelID.empty() && TDModel::isEqual(other));
}

std::string TDModelViewState::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "[" + std::string(address) + "] <" + model().name() + "> " + name.value_or("(null)");
}

void TDModelViewState::updateWithOriginalModel(const ViewPtr& original, const ViewPtr& state,
                                               const ViewPtr& changedModel) {
  // If any of the three views is missing, the overrides are left untouched.
  if (!original || !state || !changedModel) return;
  // The same relative path is resolved in the original tree to find the changed view's twin.
  const std::string path = state->relativePathToModel(changedModel);
  ViewPtr twin = original->modelWithRelativePath(path);
  if (!twin) return;
  // Changes are built in `res` and stored only at the end; a non-dictionary `overrides` starts
  // over from empty.
  rt::Value res = overrides.isDictionary() ? overrides : rt::Value(rt::Value::Dictionary{});
  recordChangesetOfModel(twin, changedModel, path, res, true);
  // relativePathToModel yields just "this" only when the changed model is the state itself, and
  // that entry is discarded.
  res.erase("this");
  overrides = std::move(res);
}

void TDModelViewState::recordChangesetOfModel(const ViewPtr& model, const ViewPtr& stateModel,
                                              const std::string& path, rt::Value& res, bool isIncremental) const {
  const rt::Value old = res[path];
  std::optional<rt::Value> entry;
  if (old.isDictionary()) entry = old;
  // Model values (constraint sets) come as copies, so the state shares
  // nothing with the views it was recorded from.
  const rt::Value defaults = model->currentOverrides();
  const rt::Value values = stateModel->currentOverrides();
  // Only stateAffectedFields are compared. A field that is null in the state, or equal to the
  // original's value, is removed from the entry; any other field is set.
  for (const auto& field : model->stateAffectedFields()) {
    const rt::Value& value = values[field];
    if (value.isNull() || value == defaults[field]) {
      if (entry) entry->erase(field);
    } else {
      if (!entry) entry = rt::Value(rt::Value::Dictionary{});
      entry->set(field, value);
    }
  }

  auto entryValue = [&](const char* field) { return entry ? (*entry)[field] : rt::Value(); };
  // Example: an old width of 100 against an entry width of 120 counts as a change, so in
  // incremental mode the subviews are revisited.
  const bool sizeChanged = old["width"] != entryValue("width") || old["height"] != entryValue("height");
  if (!isIncremental || sizeChanged) {
    // Subviews without an ID are skipped. A matched child's key extends the path with ";" and its
    // ID.
    for (const auto& child : model->subviews) {
      if (!child || !child->variableID) continue;
      auto twin = std::find_if(stateModel->subviews.begin(), stateModel->subviews.end(),
                               [&](const ViewPtr& s) { return s && s->variableID == child->variableID; });
      if (twin != stateModel->subviews.end())
        recordChangesetOfModel(child, *twin, path + ";" + *child->variableID, res, isIncremental);
    }
  }

  // With no entry before and no difference now, `res` is left alone. An entry that was emptied
  // removes its key.
  if (!entry) return;
  if (entry->size() > 0)
    res.set(path, std::move(*entry));
  else
    res.erase(path);
}

// Stored paths that no longer resolve are left out. A resolved path with no differing, non-null
// current values still gets an empty dictionary.
rt::Value TDModelViewState::reversedOverridesWithModel(const ViewPtr& component) const {
  rt::Value out = rt::Value::Dictionary{};
  if (!component) return out;
  for (const auto& [path, fields] : overrides.dict()) {
    ViewPtr view = component->modelWithRelativePath(path);
    if (!view) continue;
    const rt::Value current = view->currentOverrides();
    rt::Value entry = rt::Value::Dictionary{};
    for (const auto& [field, value] : fields.dict()) {
      const rt::Value& now = current[field];
      if (!now.isNull() && now != value) entry.set(field, now);
    }
    out.set(path, std::move(entry));
  }
  return out;
}

bool TDModelViewState::refactorPath(const std::string& oldPath, const std::string& newPath) {
  rt::Value::Dictionary out;
  std::vector<std::pair<std::string, rt::Value>> moves;
  for (const auto& [key, fields] : overrides.dict()) {
    std::optional<std::string> next = refactoredPath(key, oldPath, newPath);
    if (next && *next != key)
      moves.emplace_back(std::move(*next), fields);
    else
      out.emplace(key, fields);
  }
  // When no key changes, the overrides stay as they were and the call succeeds.
  if (moves.empty()) return true;
  // Renaming is prefix replacement, so moved keys never meet each other:
  // only an entry that stays can be in the way.
  for (auto& [key, fields] : moves)
    if (!out.emplace(std::move(key), std::move(fields)).second) return false;
  overrides = std::move(out);
  return true;
}

}  // namespace zelto
