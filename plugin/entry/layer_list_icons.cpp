/*
 * Supplies custom layer-list icons for layers the plug-in marks as views, submit actions, stacks
 * or padding, and hooks the host's list cells so those icons replace the preview image. Both hooks
 * end in updateLayerListCell, which refreshes the timeline button and then sets the icon chosen by
 * customIconForLayer. The images are loaded lazily into one process-wide set, tinted once for a
 * dark theme, and dropped by the registered test reset so the next call reloads them.
 */
#include "plugin/entry/layer_list_icons.h"

#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_list.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/model/action.h"
#include "plugin/timeline/timeline_layer_list_button.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"

namespace zelto {
namespace {

using Image = std::shared_ptr<appkit::NSImage>;

struct Variant {
  Image plain;
  Image selected;
  // Picks the selected or plain image by the row's selection state.
  const Image& operator()(bool isSelected) const { return isSelected ? selected : plain; }
};

// Loaded together on the first call and kept for the process: the host asks
// for every visible row on every refresh of the list.
struct Icons {
  Image stackTreeH, stackTreeV, stackOpened, stackClosed, paddingOpened, paddingClosed;
  Variant video, input, submit, widget;
  // Set once the unselected images were tinted for the dark theme; they
  // stay tinted for the process, whatever the theme does later.
  bool tintedForDarkTheme = false;
};

// Heap-held so the set survives static destruction; the test reset empties it.
std::unique_ptr<Icons>& iconsSlot() {
  static auto* icons = new std::unique_ptr<Icons>;
  return *icons;
}

// Version 52 is the threshold for the _17 images and for the open/closed stack and padding icons.
bool isModernHost() { return tp_sketchVersion >= 52; }

Icons& icons() {
  auto& slot = iconsSlot();
  if (slot) return *slot;
  // Hosts from 52 on draw 17-point rows; older ones have their own sizes.
  const std::string suffix = isModernHost() ? "_17" : "";
  // For example, on a modern host variant("video") loads video_layer_list_icon_17 and
  // video_layer_list_icon_selected_17.
  auto variant = [&suffix](const std::string& kind) {
    return Variant{TPSketch::imageWithName(kind + "_layer_list_icon" + suffix),
                   TPSketch::imageWithName(kind + "_layer_list_icon_selected" + suffix)};
  };
  // The stack and padding open/closed images always use the _17 names; the order follows Icons'
  // members for aggregate initialisation.
  slot = std::make_unique<Icons>(Icons{
      TPSketch::imageWithName("stack_tree_view_h"),
      TPSketch::imageWithName("stack_tree_view_v"),
      TPSketch::imageWithName("stack_layer_list_icon_opened_17"),
      TPSketch::imageWithName("stack_layer_list_icon_closed_17"),
      TPSketch::imageWithName("padding_layer_list_icon_opened_17"),
      TPSketch::imageWithName("padding_layer_list_icon_closed_17"),
      variant("video"),
      variant("input"),
      variant("submit"),
      variant("widget"),
  });
  return *slot;
}

// The unselected images are drawn for a light list; on a dark one they take
// the theme's content colour. Selected rows keep their own images.
void tintForDarkThemeOnce(Icons& set) {
  if (set.tintedForDarkTheme) return;
  auto theme = TPUITheme::sharedInstance();
  // A light theme leaves the flag unset, so a later switch to dark still tints; once tinted, later
  // theme changes are not followed.
  if (theme->type() != TPUITheme::Dark) return;
  for (Variant* variant : {&set.video, &set.input, &set.submit, &set.widget})
    if (variant->plain) variant->plain = imageTintedWithColor(*variant->plain, theme->panelMediumContent());
  set.tintedForDarkTheme = true;
}

// A row that cannot tell counts as closed.
bool isRowExpanded(const rt::ObjectPtr& row) {
  // The selector check comes before the cast, and a null row counts as closed.
  if (!row || !row->respondsToSelector("isNodeExpanded")) return false;
  auto listRow = std::dynamic_pointer_cast<sketch::MSLayerListRowView>(row);
  return listRow && listRow->isNodeExpanded();
}

}  // namespace

Image customIconForLayer(const std::shared_ptr<sketch::MSLayer>& layer, const rt::ObjectPtr& row) {
  return tpProtect("-[TPSketch customIconForLayer:row:]", [&]() -> Image {
    if (!layer) return nullptr;
    Icons& set = icons();
    tintForDarkThemeOnce(set);
    // Unlike tp_viewType, a cleared kind ("") still counts as a kind here.
    rt::Value storedKind = TPSketch::valueForKey(kViewTypeKey, layer);
    // A stored non-string value counts as a kind but matches none of the names below.
    bool hasKind = !storedKind.isNull();
    std::string kind = storedKind.isString() ? storedKind.string() : "";
    bool hasSubmit = false;
    if (!hasKind) {
      // Only layers without a kind are checked for submit actions; neither actions nor padding
      // means no icon, and an empty action list does not count as submit.
      auto actions = tp_actionsOfClass(layer, TDModelSubmitAction::modelClass());
      if (!actions && !tp_padding(layer)) return nullptr;
      hasSubmit = actions && !actions->empty();
    }
    bool selected = layer->isSelected();
    // Kind checks come before the stack and padding checks, so a stack group with a view kind
    // shows the kind's icon.
    if (kind == "TDModelVideoView") return set.video(selected);
    if (kind == "TDModelTextView") return set.input(selected);
    if (!hasKind && hasSubmit) return set.submit(selected);
    if (kind == "TDModelWidget") return set.widget(selected);
    if (tp_isStackGroup(layer)) {
      // Modern hosts show open or closed by the row's expansion; older ones by stack direction,
      // type 1 taking the horizontal tree image.
      if (isModernHost()) return isRowExpanded(row) ? set.stackOpened : set.stackClosed;
      return tp_stackGroupType(layer) == 1 ? set.stackTreeH : set.stackTreeV;
    }
    // Padding icons appear only on modern hosts.
    if (tp_padding(layer) && isModernHost()) return isRowExpanded(row) ? set.paddingOpened : set.paddingClosed;
    return nullptr;
  });
}

void updateLayerListCell(const rt::ObjectPtr& cell, const rt::ObjectPtr& row,
                         const std::shared_ptr<sketch::MSLayer>& layer) {
  // Cells without previewView are skipped entirely, including the timeline button update.
  if (!cell || !cell->respondsToSelector("previewView")) return;
  TPTimelineLayerListButton::updateButtonForCell(cell, row, layer);
  auto listCell = std::dynamic_pointer_cast<sketch::MSLayerListCellView>(cell);
  if (!listCell) return;
  auto icon = customIconForLayer(layer, row);
  const auto& preview = listCell->previewView();
  // The image is set only when it differs; no icon leaves the host's own preview untouched.
  if (icon && preview && preview->image() != icon) preview->setImage(icon);
}

void layerListRowViewAtColumn(rt::HookInfo& info) {
  // The original method runs first, so the cell it returns exists before it is decorated.
  info.originalInvocation->invoke();
  auto row = std::dynamic_pointer_cast<sketch::BCTableRowView>(info.instance);
  auto layer = row ? row->node() : nullptr;
  // Override representations keep the host's own icon.
  if (tp_isOverrideLayerRepresentation(layer)) return;
  updateLayerListCell(info.originalInvocation->returnValue().object(), row, layer);
}

void layerListCellIsNodeLocked(rt::HookInfo& info) {
  auto cell = std::dynamic_pointer_cast<sketch::BCTableCellView>(info.instance);
  if (!cell) return;
  auto listCell = std::dynamic_pointer_cast<sketch::MSLayerListCellView>(cell);
  // The row comes from the cell only when it is a list cell view; otherwise null, so stacks and
  // padding show as closed.
  updateLayerListCell(cell, listCell ? listCell->rowView() : nullptr, cell->node());
}

void resetLayerListIconsForTesting() { iconsSlot().reset(); }

namespace {
// Registered at load so a test reset clears the cached icons.
[[maybe_unused]] const bool kResetLayerListIconsForTesting = registerTestReset(&resetLayerListIconsForTesting);
}  // namespace

}  // namespace zelto
