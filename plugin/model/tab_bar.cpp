/*
 * Registers tab bar items and the tab bar. A new bar gets three items. Its tree-view children are
 * its subviews followed by its items in reverse, and its ID list walks that same sequence.
 */
#include "plugin/model/tab_bar.h"

namespace zelto {

using Item = TDModelTabBarItem;
using Bar = TDModelTabBar;

ZELTO_DEFINE_MODEL(TDModelTabBarItem, TDModelView, (ModelOptions{.prefix = "TabBarItem"}),
                   field("screenId", &Item::screenId), field("title", &Item::title),
                   field("imageName", &Item::imageName), field("selectedImageName", &Item::selectedImageName))

void TDModelTabBarItem::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "TabBar Item";
}

ZELTO_DEFINE_MODEL(TDModelTabBar, TDModelView, (ModelOptions{.prefix = "TabBar"}),
                   field("tabbarButtonsColor", &Bar::tabbarButtonsColor), field("tabbarItems", &Bar::tabbarItems),
                   field("firstSelectedTabIndex", &Bar::firstSelectedTabIndex))

void TDModelTabBar::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "TabBar";
  height = 49;
  // The bar and its buttons take the nav-bar default colours.
  color = TDModelColor::navBarDefaultColor();
  tabbarButtonsColor = TDModelColor::navBarDefaultTintColor();
  // Three items, each made through create.
  tabbarItems = {create<TDModelTabBarItem>(), create<TDModelTabBarItem>(), create<TDModelTabBarItem>()};
}

std::vector<TDModelViewPtr> TDModelTabBar::subviewsForTreeView() const {
  std::vector<TDModelViewPtr> children = subviews;
  // Reverse iterators append the items last to first. For example, items A, B, C come after the
  // subviews as C, B, A.
  children.insert(children.end(), tabbarItems.rbegin(), tabbarItems.rend());
  return children;
}

std::vector<std::optional<std::string>> TDModelTabBar::allVariableIDs() const {
  std::vector<std::optional<std::string>> ids;
  // Null children are skipped. A child with no ID still adds an empty entry.
  for (const auto& child : subviewsForTreeView())
    if (child) ids.push_back(child->variableID);
  return ids;
}

}  // namespace zelto
