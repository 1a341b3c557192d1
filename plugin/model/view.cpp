/*
 * Registers TDModelView's persisted and transient fields and implements its defaults, upward
 * notifications, z-order moves and variable-ID naming. Parent and root are asked of the live
 * element in relatedUIElement, so every upward step stops at a model shown nowhere. Name filling
 * walks subviewsForTreeView, while the free-name checks read allVariableIDs.
 * enforceChildrenNamesDistinctFromParents renames clashing IDs and has every ancestor rewrite the
 * paths that named them.
 */
#include "plugin/model/view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/foundation/notification_center.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/string_utils.h"

namespace zelto {
namespace {

using V = TDModelView;

// The setter stores a copy of the object it is given; a value of another
// kind, or one that cannot be copied, leaves the field as it was.
template <class T>
ModelField copiedOnSet(std::string name, std::shared_ptr<T> V::*member) {
  return field<V>(
      std::move(name), [member](const V& v) { return rt::Value(v.*member); },
      [member](V& v, const rt::Value& value) {
        auto given = value.as<T>();
        auto copy = given ? given->template copyAs<T>() : nullptr;
        if (!copy) return false;
        v.*member = std::move(copy);
        return true;
      });
}

// An empty ID counts as missing, so the fill routines name empty and absent IDs alike.
bool hasVariableID(const TDModelView& view) { return view.variableID && !view.variableID->empty(); }

}  // namespace

// rotationX and rotationY are registered as transient, yet stateAffectedFields lists them so that
// states can still set them.
ZELTO_DEFINE_MODEL(TDModelView, TDModel, (ModelOptions{.prefix = "View"}), field("x", &V::x), field("y", &V::y),
                   field("width", &V::width), field("height", &V::height), field("color", &V::color),
                   field("borderColor", &V::borderColor), field("borderWidth", &V::borderWidth),
                   field("borderPosition", &V::borderPosition), field("alpha", &V::alpha),
                   field("rotation", &V::rotation), field("scale", &V::scale), field("hidden", &V::hidden),
                   field("cornersRadius", &V::cornersRadius), field("subviews", &V::subviews),
                   field("actions", &V::actions), field("constraints", &V::constraints),
                   field("viewName", &V::viewName), field("userChangedViewName", &V::userChangedViewName),
                   field("defaultData", &V::defaultData), field("relatedDataField", &V::relatedDataField),
                   field("userChangedVarId", &V::userChangedVarId), field("locked", &V::locked),
                   field("thumbLocalPath", &V::thumbLocalPath), field("thumbURLString", &V::thumbURLString),
                   field("sketchData", &V::sketchData), field("frameAsArray", &V::frameAsArray),
                   field("breakpoints", &V::breakpoints), field("maskToBounds", &V::maskToBounds),
                   field("isAnchorTarget", &V::isAnchorTarget), field("isForm", &V::isForm),
                   copiedOnSet("hover", &V::hover), copiedOnSet("enterAnimation", &V::enterAnimation),
                   field("widgetSnippet", &V::widgetSnippet), field("isFixedPosition", &V::isFixedPosition),
                   field("loadOnScroll", &V::loadOnScroll), field("states", &V::states),
                   field("isGroup", &V::isGroup), field("exportSettings", &V::exportSettings),
                   field("timelineType", &V::timelineType), field("videoURL", &V::videoURL),
                   field("defaultStateName", &V::defaultStateName), field("padding", &V::padding),
                   field("originalFrame", &V::originalFrame), transientField("rotationX", &V::rotationX),
                   transientField("rotationY", &V::rotationY))

void TDModelView::fillDefaultValues() {
  // Only these fields are reset and the rest keep their values. The two colours get objects here,
  // which the member initializers leave null.
  TDModel::fillDefaultValues();
  x = y = 0;
  width = height = 100;
  color = TDModelColor::clearColor();
  borderColor = TDModelColor::colorWithRed(0, 0, 0, 0);
  alpha = 1;
  scale = 1;
  viewName = "View";
}

std::vector<std::string> TDModelView::lightFieldNames() const {
  std::vector<std::string> names = fieldNames();
  // A null constraint set keeps its field name; only a present but empty set drops it.
  if (constraints && constraints->isEmpty()) std::erase(names, "constraints");
  return names;
}

std::vector<std::string> TDModelView::stateAffectedFields() const {
  std::vector<std::string> names = TDModel::stateAffectedFields();
  for (const char* name : {"x", "y", "width", "height", "alpha", "rotation", "rotationX", "rotationY", "scale",
                           "cornersRadius", "constraints"})
    names.emplace_back(name);
  return names;
}

std::string TDModelView::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "[" + std::string(address) + "] <" + model().name() + "> " + viewName;
}

// ---- tree and notifications ----

TDModelViewPtr TDModelView::parentModel() {
  auto element = relatedUIElement.lock();
  return element ? element->modelViewOfSuperView(self()) : nullptr;
}

TDModelViewPtr TDModelView::rootModel() {
  auto element = relatedUIElement.lock();
  return element ? element->modelViewOfRootView(self()) : nullptr;
}

void TDModelView::subviewDidUpdate() {
  // Each ancestor calls its own parent in turn, so the news climbs until an element answers no
  // parent.
  if (auto parent = parentModel()) parent->subviewDidUpdate();
}

void TDModelView::postUpdateNotification() {
  TDModel::postUpdateNotification();
  if (auto parent = parentModel()) parent->subviewDidUpdate();
}

void TDModelView::postViewDeletedNotification() {
  // shared_from_this needs the model to be owned by a shared_ptr.
  ns::NotificationCenter::defaultCenter().post(kModelViewDeletedNotification, shared_from_this());
}

void TDModelView::removeSubview(const TDModelViewPtr& view) {
  if (!view) return;
  // Null entries stay, and every equal entry goes, not only the first.
  std::erase_if(subviews, [&](const TDModelViewPtr& s) { return s && s->isEqual(*view); });
}

void TDModelView::changeZPositionBy(std::int32_t delta, const TDModelViewPtr& container) {
  if (!container) return;
  std::vector<TDModelViewPtr> list = container->subviews;
  auto at = std::find_if(list.begin(), list.end(), [&](const TDModelViewPtr& s) { return s && s->isEqual(*this); });
  if (at == list.end()) return;
  const auto count = static_cast<std::int64_t>(list.size());
  TDModelViewPtr moved = *at;
  // 64-bit, so that a large delta cannot overflow.
  const std::int64_t index = std::max<std::int64_t>(std::min(std::int64_t(at - list.begin()) + delta, count - 1), 0);
  list.erase(at);
  list.insert(list.begin() + index, std::move(moved));
  container->subviews = std::move(list);
  // Only a live container element is told; a container shown nowhere changes its order silently.
  if (auto element = container->relatedUIElement.lock()) element->modelViewUpdatedSubviewsOrder(self());
}

// A fresh object replaces the old one rather than emptying it, so anything still holding the old
// set keeps its contents.
void TDModelView::clearConstraints() { constraints = create<TDModelViewConstraints>(); }

void TDModelView::enumerateActionsWithBlock(
    const std::function<void(const TDModelViewPtr&, const TDModelActionPtr&)>& block) {
  enumerateModelsWithBlock([&](const ModelPtr& m) {
    // Non-view models met by the walk are skipped, and null actions never reach `block`.
    auto view = std::dynamic_pointer_cast<TDModelView>(m);
    if (!view) return;
    for (const auto& action : view->actions)
      if (action) block(view, action);
  });
}

// ---- names ----

std::vector<std::optional<std::string>> TDModelView::allVariableIDs() const {
  std::vector<std::optional<std::string>> ids;
  // Direct children only, taken from currentSubviews. Absent IDs are included as empty optionals.
  for (const auto& s : currentSubviews())
    if (s) ids.push_back(s->variableID);
  return ids;
}

std::vector<std::string> TDModelView::allActionNames() const {
  std::vector<std::string> names;
  for (const auto& action : actions)
    if (action) names.push_back(action->name);
  return names;
}

bool TDModelView::isLegalVariableOrActionName(const std::string& name) const {
  // Case is ignored by comparing lower-cased forms, so "Button1" clashes with "button1". Absent
  // IDs never clash.
  const std::string lower = asciiLowercase(name);
  for (const auto& id : allVariableIDs())
    if (id && asciiLowercase(*id) == lower) return false;
  for (const auto& actionName : allActionNames())
    if (asciiLowercase(actionName) == lower) return false;
  return true;
}

std::string TDModelView::uniqueNameForVariable(const TDModelView& view,
                                               const std::optional<std::string>& suggestedName,
                                               const std::vector<std::string>& forbiddenNamesLower) const {
  auto isFree = [&](const std::string& name) {
    return isLegalVariableOrActionName(name) && !listContains(forbiddenNamesLower, asciiLowercase(name));
  };
  // An absent suggestion, or one that legalizes to empty text, falls back to the class's prefix,
  // which is always numbered. The loop has no bound and ends only at a free name.
  const std::string legal = toLegalVarName(suggestedName.value_or(""));
  if (!legal.empty() && isFree(legal)) return legal;
  const std::string base = legal.empty() ? view.beautyIDPrefix() : legal;
  for (unsigned k = 1;; ++k) {
    std::string candidate = toLegalVarName(base + std::to_string(k));
    if (isFree(candidate)) return candidate;
  }
}

void TDModelView::fillMissingVarNamesForSubViewsRecursive() {
  for (const auto& child : subviewsForTreeView()) {
    if (!child) continue;
    // The ID is stored before the recursion and before the next sibling, so a later check through
    // allVariableIDs can see it when the child is among currentSubviews.
    if (!hasVariableID(*child))
      child->variableID = uniqueNameForVariable(
          *child, child->viewName.empty() ? std::nullopt : std::optional<std::string>(child->viewName));
    child->fillMissingVarNamesForSubViewsRecursive();
  }
}

void TDModelView::fillVarNamesUniquePerContainer() {
  std::vector<std::string> taken;
  // `taken` holds the receiver's ID plus the IDs made during this call, all lower case. IDs the
  // tree already had are checked only within their container.
  if (hasVariableID(*this)) taken.push_back(asciiLowercase(*variableID));
  std::function<void(TDModelView&)> fill = [&](TDModelView& container) {
    for (const auto& child : container.subviewsForTreeView()) {
      if (!child) continue;
      if (!hasVariableID(*child)) {
        child->variableID = container.uniqueNameForVariable(
            *child, child->viewName.empty() ? std::nullopt : std::optional<std::string>(child->viewName), taken);
        taken.push_back(asciiLowercase(*child->variableID));
      }
      fill(*child);
    }
  };
  fill(*this);
}

void TDModelView::enforceChildrenNamesDistinctFromParents() {
  // `forbidden` is taken by value: each subtree starts from the list as it
  // stood after its own siblings, so cousins do not forbid each other.
  // A view without an ID is passed over (names are filled before this runs).
  std::function<void(TDModelView&, std::vector<TDModelViewPtr>, std::vector<std::string>)> enforce =
      [&](TDModelView& view, std::vector<TDModelViewPtr> hierarchy, std::vector<std::string> forbidden) {
        hierarchy.push_back(view.self());
        for (const auto& child : view.currentSubviews()) {
          if (!child || !hasVariableID(*child)) continue;
          const std::string oldID = *child->variableID;
          if (listContains(forbidden, asciiLowercase(oldID))) {
            // oldID is itself forbidden, so the shortcut in uniqueNameForVariable fails and the
            // result is a numbered form of its legal form.
            const std::string newID = view.uniqueNameForVariable(*child, oldID, forbidden);
            child->setVariableID(newID);
            // Each ancestor rewrites its paths. With hierarchy [root, A, B] and a child of B
            // renamed, root gets [A, B], A gets [B] and B gets [].
            for (auto member = hierarchy.begin(); member != hierarchy.end(); ++member)
              (*member)->refactorVar(oldID, newID, std::vector<TDModelViewPtr>(member + 1, hierarchy.end()));
          }
          // The final ID, renamed or not, is forbidden for later siblings and for every subtree.
          forbidden.push_back(asciiLowercase(*child->variableID));
        }
        // Subtrees run only after the whole sibling row is checked, so a grandchild must also
        // differ from its parent's later siblings.
        for (const auto& child : view.currentSubviews())
          if (child) enforce(*child, hierarchy, forbidden);
      };
  // The receiver's ID seeds the list and is never changed itself.
  enforce(*this, {}, hasVariableID(*this) ? std::vector<std::string>{asciiLowercase(*variableID)} : std::vector<std::string>{});
}

}  // namespace zelto
