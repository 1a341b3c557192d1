#pragma once
// TDModelViewState: one named state of a component. Its overrides record,
// per descendant of the component, the state-affected fields whose values
// differ from the component's default look; applying a state writes them,
// transitions animate between them.
#include <memory>
#include <optional>
#include <string>

#include "plugin/model/model.h"

namespace zelto {

class TDModelView;

class TDModelViewState : public TDModel {
  ZELTO_MODEL(TDModelViewState)
 public:
  using ViewPtr = std::shared_ptr<TDModelView>;

  // Unique among the component's states; case matters.
  std::optional<std::string> name;
  // Relative path from the component ("this;card;title") → field → value;
  // null when there are none. Setting the field by key (decoding included)
  // turns the legacy "." delimiter of the keys into ";".
  rt::Value overrides;

  // Base defaults without a model ID: states are found by name or by
  // identity.
  void fillDefaultValues() override;
  // Without a model ID a state equals only itself.
  bool isEqual(const rt::Object& other) const override;
  // "[address] <class> name".
  std::string description() const override;

  // Records the differences of `changedModel`, a view of `state` (the
  // component's copy shown in this state), from its twin in `original`
  // (the component in its default look). Its children are recorded again
  // only when its overridden width or height changed. The component itself
  // never keeps an entry.
  void updateWithOriginalModel(const ViewPtr& original, const ViewPtr& state, const ViewPtr& changedModel);
  // The recording step for one view: `model` of the default look, its twin
  // `stateModel`, their relative `path`, into `res`. Fields equal to the
  // default look leave `res`; a path without differences has no entry. A
  // full run visits the whole subtree; an incremental one descends only
  // when the overridden width or height changed.
  void recordChangesetOfModel(const ViewPtr& model, const ViewPtr& stateModel, const std::string& path,
                              rt::Value& res, bool isIncremental) const;
  // For each overridden path that names a view of `component`: that view's
  // current values of the overridden fields where they differ from this
  // state's (the values to return to). A path that names no view gets no
  // entry; one whose values all agree gets an empty one.
  rt::Value reversedOverridesWithModel(const ViewPtr& component) const;
  // Re-keys the overrides of `oldPath` and of the paths below it to
  // `newPath`. Refused, leaving the overrides as they were, when a re-keyed
  // entry would land on a key that already holds one (answers false), so
  // no recorded values are lost; true otherwise.
  bool refactorPath(const std::string& oldPath, const std::string& newPath);
};

using TDModelViewStatePtr = std::shared_ptr<TDModelViewState>;

}  // namespace zelto
