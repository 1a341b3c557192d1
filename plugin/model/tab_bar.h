#pragma once
// TDModelTabBar and its items. The live preview builds a tab bar from its
// items, not from `subviews`.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/model/view.h"

namespace zelto {

class TDModelTabBarItem : public TDModelView {
  ZELTO_MODEL(TDModelTabBarItem)
 public:
  std::string screenId;  // the screen the item opens
  std::string title;
  std::string imageName;          // normal state
  std::string selectedImageName;  // selected state

  void fillDefaultValues() override;
};

class TDModelTabBar : public TDModelView {
  ZELTO_MODEL(TDModelTabBar)
 public:
  std::shared_ptr<TDModelColor> tabbarButtonsColor;
  std::vector<std::shared_ptr<TDModelTabBarItem>> tabbarItems;  // in order; a new bar has three
  std::int32_t firstSelectedTabIndex = 0;                       // from 0
  bool tabbarTransparent = false;                               // not persisted

  void fillDefaultValues() override;
  bool builderShouldGenerateSubviews() const override { return false; }
  // The subviews, then the items from last to first, so the naming walks
  // name the items too.
  std::vector<TDModelViewPtr> subviewsForTreeView() const override;
  // The IDs of those same children, so new names avoid the items' too.
  std::vector<std::optional<std::string>> allVariableIDs() const override;
};

}  // namespace zelto
