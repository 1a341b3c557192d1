#pragma once
// Layout constraints, recorded as data: item.attribute relation
// secondItem.attribute × multiplier + constant, at a priority. Nothing
// solves them; views keep the frames they are given, unless a view's own
// layout reads the constraints installed on it (a changed constant marks
// that view as needing layout).
//
// Contract: `constraintWithItem` refuses, as the host does, with an
// NSInvalidArgumentException: a location attribute (edges, centres,
// baselines) without a second item, a multiplier of 0 on a location
// attribute, and a location paired with a size or another axis. Activating
// installs the constraint on the closest common ancestor of its items (the
// item itself without a second item) and throws an
// NSInternalInconsistencyException when they share none; deactivating
// removes it.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/object.h"

namespace appkit {

class NSView;

enum class NSLayoutAttribute {
  NotAnAttribute = 0,
  Left = 1,
  Right = 2,
  Top = 3,
  Bottom = 4,
  Leading = 5,
  Trailing = 6,
  Width = 7,
  Height = 8,
  CenterX = 9,
  CenterY = 10,
  LastBaseline = 11,
  FirstBaseline = 12,
};

enum class NSLayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

using NSLayoutPriority = float;
inline constexpr NSLayoutPriority NSLayoutPriorityRequired = 1000;
inline constexpr NSLayoutPriority NSLayoutPriorityDefaultHigh = 750;
inline constexpr NSLayoutPriority NSLayoutPriorityDefaultLow = 250;

class NSLayoutConstraint : public rt::Object {
  RT_CLASS(NSLayoutConstraint)
 public:
  static std::shared_ptr<NSLayoutConstraint> constraintWithItem(const std::shared_ptr<NSView>& item,
                                                                NSLayoutAttribute attribute, NSLayoutRelation relation,
                                                                const std::shared_ptr<NSView>& toItem,
                                                                NSLayoutAttribute toAttribute, double multiplier,
                                                                double constant);
  static void activateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
  static void deactivateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);

  std::shared_ptr<NSView> firstItem() const { return first_.lock(); }
  std::shared_ptr<NSView> secondItem() const { return second_.lock(); }
  NSLayoutAttribute firstAttribute() const { return firstAttribute_; }
  NSLayoutAttribute secondAttribute() const { return secondAttribute_; }
  NSLayoutRelation relation() const { return relation_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  // The view it is installed on lays out again before it next draws.
  void setConstant(double constant);
  NSLayoutPriority priority() const { return priority_; }
  void setPriority(NSLayoutPriority priority) { priority_ = priority; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  bool isActive() const { return installedOn_.lock() != nullptr; }
  void setActive(bool active);
  std::string description() const override;

 private:
  std::weak_ptr<NSView> first_;
  std::weak_ptr<NSView> second_;
  NSLayoutAttribute firstAttribute_ = NSLayoutAttribute::NotAnAttribute;
  NSLayoutAttribute secondAttribute_ = NSLayoutAttribute::NotAnAttribute;
  NSLayoutRelation relation_ = NSLayoutRelation::Equal;
  double multiplier_ = 1;
  double constant_ = 0;
  NSLayoutPriority priority_ = NSLayoutPriorityRequired;
  std::string identifier_;
  std::weak_ptr<NSView> installedOn_;
};

}  // namespace appkit
