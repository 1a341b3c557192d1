#pragma once
// The small icon button at the right end of a host layer-list row whose
// layer is a component or a keyframe animation (it, or the master of a
// symbol instance, has a timeline type). Its menu edits the timeline in the
// interactions editor or removes it.
//
// Contract:
// - The host bridge's layer-list hooks call `updateButtonForCell` for every
//   cell the host hands out or refreshes; that call adds, moves, updates or
//   removes the cell's button. Between calls a button keeps what it showed,
//   even when its layer loses its type by another path.
// - A cell holds at most one button, strongly, as an associated value; the
//   button sits in the cell while the cell holds it. Nothing else keeps
//   buttons.
// - A button holds its layer weakly, as the list shows it: a symbol
//   instance stays the instance; its type is read from the master.
// - Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/control.h"

namespace appkit {
class NSImage;
class NSMenu;
}  // namespace appkit
namespace sketch {
class MSLayer;
}

namespace zelto {

inline constexpr double kTimelineLayerListButtonWidth = 14;
inline constexpr double kTimelineLayerListButtonHeight = 24;

class TPTimelineLayerListButton : public appkit::NSButton {
  RT_CLASS(TPTimelineLayerListButton)
 public:
  // Use `dequeueButtonWithFrame`: it also makes the button its own target.
  explicit TPTimelineLayerListButton(gfx::Rect frame = {});

  // `cell` is the host's cell view, `row` its row view (nothing happens
  // without one), `layer` the row's layer.
  static void updateButtonForCell(const rt::ObjectPtr& cell, const rt::ObjectPtr& row,
                                  const std::shared_ptr<sketch::MSLayer>& layer);
  static std::shared_ptr<TPTimelineLayerListButton> getButtonForCell(const rt::ObjectPtr& cell);
  // A null button clears the cell's.
  static void setButton(const std::shared_ptr<TPTimelineLayerListButton>& button, const rt::ObjectPtr& cell);
  // A new button each time: image only, no border, the normal icon,
  // pressing it pops up its menu.
  static std::shared_ptr<TPTimelineLayerListButton> dequeueButtonWithFrame(gfx::Rect frame);

  std::shared_ptr<sketch::MSLayer> relatedLayer() const { return relatedLayer_.lock(); }
  void setRelatedLayer(const std::shared_ptr<sketch::MSLayer>& layer) { relatedLayer_ = layer; }
  // "component" or "animation", as read at the last update.
  const std::optional<std::string>& timelineType() const { return timelineType_; }
  void setTimelineType(std::optional<std::string> type) { timelineType_ = std::move(type); }
  bool selected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }

  // Sets `imageForState` when it is not the image shown already.
  void updateImage();
  // Null without a type; the selected icon for a selected row.
  std::shared_ptr<appkit::NSImage> imageForState() const;

  // Pops up `menuForLayer` of the related layer, its first item at (0, 30).
  void pressed(const rt::ObjectPtr& sender);
  // "Timeline Settings": edit and remove, worded for the layer's type;
  // null for a layer without one.
  std::shared_ptr<appkit::NSMenu> menuForLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  // Opens the related layer in the interactions editor, in its type's mode.
  void showTimeline(const rt::ObjectPtr& sender);
  // Removes the timeline (the master's for an instance) without asking,
  // then the button itself, and refreshes the panel's timeline header.
  void removeTimelineAnimation(const rt::ObjectPtr& sender);

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<sketch::MSLayer> relatedLayer_;
  std::optional<std::string> timelineType_;
  bool selected_ = false;
};

}  // namespace zelto
