#pragma once
// The frames a layout works on. A layout writes a frame several times on
// its way (a group fitted to its layers, then laid out again from its
// constraints, moves its layers and back), and reads what it wrote. Each
// write to the host is an undo action and a change the host reacts to, so
// while a layout runs its frames live in a table of its own: reads answer
// the frame written last, writes go into the table, and when the outermost
// layout ends the table is written to the host, one write per layer whose
// frame ended up different. Nested layouts share the table.
//
// Every frame the layout code reads or writes goes through these functions
// (outside a layout they are the host's own). A host call that works on
// frames itself (a text layer's refit) is preceded by `tpFlushFrame` of the
// layers it reads. Off while a symbol renders or is detached or created
// (that code works on the host's frames), and with the layout shortcuts off.
#include <memory>

#include "platform/graphics/geometry.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

gfx::Rect tpFrame(const sketch::MSLayer& layer);
inline gfx::Rect tpFrame(const std::shared_ptr<sketch::MSLayer>& layer) { return tpFrame(*layer); }
void tpSetFrame(const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& frame);
// The frame in page coordinates: offset by the origins of the ancestors
// below the page, as the host's `absoluteRect`.
gfx::Rect tpAbsoluteRect(const sketch::MSLayer& layer);
void tpSetAbsoluteRect(const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& rect);
// The host's fit of a group to its layers, on these frames:
// `resizeToFitChildrenWithOption:` (plain groups only) with `anyGroup`
// false, `resizeToFitChildren` (artboards and masters too) with it true.
void tpFitGroupToLayers(const std::shared_ptr<sketch::MSLayer>& layer, bool anyGroup = false);

// The layer's frame, or every frame, written to the host now and read from
// the host from then on.
void tpFlushFrame(const sketch::MSLayer& layer);
void tpFlushFrames();

// A layout in progress: the outermost one on this thread starts the table
// and writes it to the host when it ends, however it ends.
class LayoutFrames {
 public:
  LayoutFrames();
  ~LayoutFrames();
  LayoutFrames(const LayoutFrames&) = delete;
  LayoutFrames& operator=(const LayoutFrames&) = delete;

 private:
  bool outermost_;
};

}  // namespace zelto
