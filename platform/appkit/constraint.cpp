/*
 * Builds validated layout constraints and installs them on views. constraintWithItem classifies
 * each attribute by axis to reject impossible pairings, then stores the items as weak pointers.
 * setActive finds the host view, the common ancestor of the items, and records it in installedOn_,
 * which is also what isActive reads. Changing the constant marks only that host for layout.
 */
#include "platform/appkit/constraint.h"

#include <cstdio>

#include "platform/appkit/view.h"
#include "platform/runtime/exception.h"

namespace appkit {

RT_DEFINE_CLASS(NSLayoutConstraint, rt::Object, "firstItem", "secondItem", "firstAttribute", "secondAttribute",
                "relation", "multiplier", "constant", "setConstant:", "priority", "setPriority:", "identifier",
                "setIdentifier:", "isActive", "setActive:")

namespace {
enum class Kind { None, Horizontal, Vertical, Size };
// Groups attributes so checks can compare axes. Edges, centres and baselines are locations on one
// axis, width and height are sizes, and NotAnAttribute is None.
Kind kindOf(NSLayoutAttribute a) {
  switch (a) {
    case NSLayoutAttribute::Left:
    case NSLayoutAttribute::Right:
    case NSLayoutAttribute::Leading:
    case NSLayoutAttribute::Trailing:
    case NSLayoutAttribute::CenterX:
      return Kind::Horizontal;
    case NSLayoutAttribute::Top:
    case NSLayoutAttribute::Bottom:
    case NSLayoutAttribute::CenterY:
    case NSLayoutAttribute::LastBaseline:
    case NSLayoutAttribute::FirstBaseline:
      return Kind::Vertical;
    case NSLayoutAttribute::Width:
    case NSLayoutAttribute::Height:
      return Kind::Size;
    case NSLayoutAttribute::NotAnAttribute:
      break;
  }
  return Kind::None;
}

void refuse(const std::string& why) { throw rt::Exception(rt::kInvalidArgumentException, why); }
}  // namespace

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(
    const std::shared_ptr<NSView>& item, NSLayoutAttribute attribute, NSLayoutRelation relation,
    const std::shared_ptr<NSView>& toItem, NSLayoutAttribute toAttribute, double multiplier, double constant) {
  if (!item) refuse("A constraint needs a first item");
  Kind first = kindOf(attribute);
  if (first == Kind::None) refuse("A constraint needs a first attribute");
  // Without a second item only a size may be constrained. For example, Width equal to a constant
  // 100 passes, while Left with no second item is refused.
  bool location = first != Kind::Size;
  if (!toItem && location)
    refuse("A constraint with a location attribute needs a second item: a location cannot equal a constant");
  if (toItem) {
    Kind second = kindOf(toAttribute);
    if (second == Kind::None) refuse("A second item needs an attribute");
    // Width paired with Height is accepted, since both are sizes. Left paired with Top is refused
    // because the axes differ.
    if (location && second != first) refuse("Constraint items must pair locations of the same axis");
    if (!location && second != Kind::Size) refuse("A size cannot be related to a location");
    if (location && multiplier == 0) refuse("A multiplier of 0 with a location attribute makes an illegal constraint");
  }
  auto c = std::make_shared<NSLayoutConstraint>();
  c->first_ = item;
  c->firstAttribute_ = attribute;
  c->relation_ = relation;
  c->second_ = toItem;
  // With no second item, the attribute and multiplier arguments are ignored and stored as
  // NotAnAttribute and 1.
  c->secondAttribute_ = toItem ? toAttribute : NSLayoutAttribute::NotAnAttribute;
  c->multiplier_ = toItem ? multiplier : 1;
  c->constant_ = constant;
  return c;
}

void NSLayoutConstraint::setConstant(double constant) {
  constant_ = constant;
  // Only a constraint that is installed marks a view for layout.
  if (auto view = installedOn_.lock()) view->setNeedsLayout(true);
}

void NSLayoutConstraint::setActive(bool active) {
  // isActive reads the weak host pointer, so a constraint whose host view was destroyed counts as
  // inactive and can be activated again.
  if (active == isActive()) return;
  // shared_from_this needs the constraint to be owned by a shared_ptr, which constraintWithItem
  // provides.
  auto self = std::static_pointer_cast<NSLayoutConstraint>(shared_from_this());
  if (!active) {
    if (auto view = installedOn_.lock()) view->removeConstraint(self);
    installedOn_.reset();
    return;
  }
  auto first = firstItem();
  auto second = secondItem();
  if (!first) throw rt::Exception(rt::kInternalInconsistencyException, "The constraint's item is gone");
  // A constraint without a second item is installed on its own first item.
  auto host = second ? first->ancestorSharedWithView(*second) : first;
  if (!host)
    throw rt::Exception(rt::kInternalInconsistencyException,
                        "Unable to activate constraint " + description() + ": its items have no common ancestor");
  host->addConstraint(self);
  installedOn_ = host;
}

void NSLayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
  for (const auto& c : constraints)
    if (c) c->setActive(true);
}

void NSLayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
  for (const auto& c : constraints)
    if (c) c->setActive(false);
}

std::string NSLayoutConstraint::description() const {
  char buf[160];
  // Attributes print as their enum numbers. Any relation other than Equal or LessThanOrEqual
  // prints as ">=".
  std::snprintf(buf, sizeof buf, "<NSLayoutConstraint attr %d %s attr %d x %g + %g @%g>", int(firstAttribute_),
                relation_ == NSLayoutRelation::Equal ? "==" : relation_ == NSLayoutRelation::LessThanOrEqual ? "<=" : ">=",
                int(secondAttribute_), multiplier_, constant_, double(priority_));
  return buf;
}

}  // namespace appkit
