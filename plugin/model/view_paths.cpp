// View paths: ";"-joined variable IDs with the steps "this" (stay) and
// "parent". The tree is climbed only through the live elements, so paths
// of models shown nowhere are empty.
#include <algorithm>

#include "plugin/model/action_paths.h"
#include "plugin/model/view.h"

namespace zelto {
namespace {

constexpr char kSeparator = ';';

// Splits at every ";" and keeps empty pieces: "a;;b" gives a, "" and b. An empty string gives no
// components at all rather than one empty component.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  if (path.empty()) return out;
  std::size_t start = 0;
  for (std::size_t at; (at = path.find(kSeparator, start)) != std::string::npos; start = at + 1)
    out.push_back(path.substr(start, at - start));
  out.push_back(path.substr(start));
  return out;
}

// Inverse of components: joining its output restores the original string.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += kSeparator;
    out += parts[i];
  }
  return out;
}

}  // namespace

// Starts from the view's own ID and prepends each ancestor's ID while that ancestor has a
// non-empty ID and a parent of its own. The root's ID is therefore never included. Example: for R
// > A > B the path is "A;B", and for R > B it is "B". A view without a parent gets "".
std::string TDModelView::viewPath() {
  TDModelViewPtr ancestor = parentModel();
  if (!ancestor) return "";
  std::string path = variableID.value_or("");
  for (TDModelViewPtr above; !ancestor->variableID.value_or("").empty() && (above = ancestor->parentModel());
       ancestor = above)
    path = *ancestor->variableID + kSeparator + path;
  return path;
}

std::string TDModelView::relativePathToModel(const TDModelViewPtr& model) {
  const std::vector<std::string> from = components(viewPath());
  // A null target is treated as an empty path, so the result climbs out of every component of this
  // view's path.
  const std::vector<std::string> to = model ? components(model->viewPath()) : std::vector<std::string>{};
  // `shared` is the length of the common prefix. Example: from "A;B" to "A;C;D" shared is 1, which
  // gives "this;parent;C;D".
  const auto shared = static_cast<std::size_t>(std::mismatch(from.begin(), from.end(), to.begin(), to.end()).first -
                                               from.begin());
  std::vector<std::string> parts = {"this"};
  parts.insert(parts.end(), from.size() - shared, "parent");
  parts.insert(parts.end(), to.begin() + static_cast<std::ptrdiff_t>(shared), to.end());
  return joined(parts);
}

TDModelViewPtr TDModelView::modelWithRelativePath(const std::string& path) {
  return modelWithRelativePathComponents(components(path));
}

// Resolution starts at this view. "parent" steps up the tree, and any other step picks the first
// current subview whose variableID matches.
TDModelViewPtr TDModelView::modelWithRelativePathComponents(const std::vector<std::string>& parts) {
  TDModelViewPtr at = self();
  for (const auto& part : parts) {
    if (part.empty()) return at;  // an empty step names the view reached so far
    if (part == "this") continue;
    if (part == "parent") {
      at = at->parentModel();
    } else {
      const std::vector<TDModelViewPtr> children = at->currentSubviews();
      auto child = std::find_if(children.begin(), children.end(),
                                [&](const TDModelViewPtr& s) { return s && s->variableID == part; });
      at = child == children.end() ? nullptr : *child;
    }
    // A missing parent or an unmatched name ends the walk with null instead of continuing from
    // nothing.
    if (!at) return nullptr;
  }
  return at;
}

// Only leading "this" and "parent" steps are consumed, each "parent" dropping one trailing
// component; the remaining steps are appended literally. Example: from "A;B", "this;parent;C"
// gives "A;C".
std::optional<std::string> TDModelView::relativeToAbsolutePath(const std::string& relativePath) {
  std::vector<std::string> absolute = components(viewPath());
  const std::vector<std::string> relative = components(relativePath);
  auto step = relative.begin();
  for (; step != relative.end() && (*step == "this" || *step == "parent"); ++step) {
    if (*step != "parent") continue;
    if (absolute.empty()) return std::nullopt;  // climbs above the root
    absolute.pop_back();
  }
  absolute.insert(absolute.end(), step, relative.end());
  return joined(absolute);
}

// Returns relativePath unchanged when it climbs above the root or when refactoredPath yields no
// result.
std::string TDModelView::fixedRelativePath(const std::string& relativePath, const std::string& oldAbsolutePath,
                                           const TDModelViewPtr& model) {
  const std::optional<std::string> absolute = relativeToAbsolutePath(relativePath);
  if (!absolute) return relativePath;
  return refactoredPath(*absolute, oldAbsolutePath, relativePathToModel(model)).value_or(relativePath);
}

void TDModelView::updateActionsRelativePathsRecursiveForModel(const TDModelViewPtr& model,
                                                              const std::string& oldAbsolutePath) {
  // Each action's paths are resolved against the view that owns the action, because
  // fixedRelativePath runs on this view.
  for (const auto& action : actions)
    if (action)
      action->updateRelativePathsWithBlock(
          [&](const std::string& p) { return fixedRelativePath(p, oldAbsolutePath, model); });
  // Prototypes are rewritten as well as current subviews, so views created from them later carry
  // updated paths.
  for (const auto& list : {currentSubviews(), subviewsPrototypes()})
    for (const auto& view : list)
      if (view) view->updateActionsRelativePathsRecursiveForModel(model, oldAbsolutePath);
}

void TDModelView::setVariableID(const std::optional<std::string>& newID) {
  // Without a live element no rewrite happens and only the ID changes.
  if (relatedUIElement.expired()) {
    variableID = newID;
    return;
  }
  // The old path is read before the ID changes, since the rewrite matches stored paths against it.
  const std::string oldPath = viewPath();
  variableID = newID;
  if (auto root = rootModel()) root->updateActionsRelativePathsRecursiveForModel(self(), oldPath);
}

void TDModelView::refactorVar(const std::string& oldID, const std::string& newID,
                              const std::vector<TDModelViewPtr>& hierarchy) {
  // Each hierarchy ID is followed by the separator. Example: IDs A and B with x renamed to y maps
  // both "A;B;x" and "this;A;B;x" to "this;A;B;y"; the new path always carries "this".
  std::string prefix;
  for (const auto& view : hierarchy) prefix += view->variableID.value_or("") + kSeparator;
  const std::string oldPath = prefix + oldID;
  const std::string oldPathWithThis = "this;" + oldPath;
  const std::string newPath = "this;" + prefix + newID;
  for (const auto& state : states.value_or(std::vector<std::shared_ptr<TDModelViewState>>{}))
    if (state)
      for (const auto& from : {oldPath, oldPathWithThis}) state->refactorPath(from, newPath);
  for (const auto& action : actions)
    if (action)
      for (const auto& from : {oldPath, oldPathWithThis}) action->refactorPath(from, newPath);
}

// Returns the first action with a matching name, or null when there is none.
TDModelActionPtr TDModelView::actionWithName(const std::string& name) const {
  for (const auto& action : actions)
    if (action && action->name == name) return action;
  return nullptr;
}

}  // namespace zelto
