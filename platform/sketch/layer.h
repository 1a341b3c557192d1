#pragma once
// The host's layer tree: layers, groups, artboards, shapes, text and pages.
//
// Contract:
// - Ownership: a group owns its layers; `parentGroup` is a weak back link.
//   A page belongs to its document data (weak link up), so `document()` of
//   any layer is found through its page; a layer outside a document has
//   none. Adding a layer to a group takes it out of its old parent first.
// - `frame` is relative to the parent group; `absoluteRect` adds the
//   origins of the ancestors below the page.
// - Every layer gets a new UUID as objectID when made; copies get new ones.
// - Changes made through setters mark the document edited. Every setter of
//   a persisted field (name, frame, visibility, lock, proportion lock,
//   pins, clipping mask, attributes, userInfo — so every plug-in value
//   write —, a bitmap's image, symbol IDs and overrides, text), and adding
//   or removing layers, register on a layer in a document an undo action
//   on the document's undo manager (their own inverse, so redo works too).
//   Fills are not undoable.
// - Hookable methods (through rt::Object::dispatch, whoever calls them):
//   "setIsVisible:", "layerDidResizeFromInspector",
//   "layerDidResizeFromInspector:" (MSLayer); "setTextBehaviour:",
//   "finishEditing" (MSTextLayer); "setCurrentArtboard:" (MSPage);
//   "resizeToFitChildrenWithOption:", "fixGeometryWithOptions:"
//   (MSLayerGroup: the two names, newer and older, of one operation that
//   moves and sizes the group to the bounds of its layers, keeping where
//   they are on the canvas; an empty group is left alone).
// - Every layer has one MSStyle, made with it; of the style only its fills
//   are persisted, as is `hasClippingMask`. `style` raises when a test asks
//   (host_faults.h).
// - Frames: `setRect`, `setOrigin`, `setSize`, `setWidth`, `setHeight` and
//   `setAbsoluteRect` are shorthands that end in `setFrame`. The proportion
//   lock (`shouldConstrainProportions` / `setConstrainProportions`) and the
//   resizing pins (`hasFixedWidth` ...) are persisted flags the host keeps
//   for its own resizing; the stand-in never resizes by them.
// - Fitting: `resizeToFitChildrenWithOption:` / `fixGeometryWithOptions:`
//   fit plain groups only; an artboard, a symbol master or a page keeps its
//   frame. `resizeToFitChildren` fits any group, artboards and symbol
//   masters included. A fit sets the group's frame to the union of its
//   layers' frames and moves the layers so they keep their place on the
//   canvas; a group without layers is left alone.
// - Text is measured deterministically (MSTextLayer).
// - `isSelected`: the layer is in its document's selection.
// - MSLayerArray is the host's selection wrapper: an immutable list of
//   layers ("layers").
// - `userInfo` is a dictionary where plug-ins keep data, keyed by plug-in
//   identifier (see MSPluginCommand); null when nothing is kept.
//   `userInfoStamp` changes with every write that changes it, whatever the
//   path (the plug-in command, undo, a document load or copy): it is taken
//   from one process-wide counter that only goes up, so a stamp is never
//   seen twice, on this layer or any other. Equal stamps mean the userInfo
//   is the one it was; a reader may keep what it derived until the stamp
//   moves. 0 on a layer whose userInfo was never written.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"
#include "platform/runtime/packed_value.h"
#include "platform/sketch/undo_manager.h"

namespace sketch {

class MSArtboardGroup;
class MSDocument;
class MSDocumentData;
class MSLayerGroup;
class MSPage;
struct LayerCoding;

class MSColor : public rt::Object {
  RT_CLASS(MSColor)
 public:
  static std::shared_ptr<MSColor> colorWithRed(double red, double green, double blue, double alpha);
  const gfx::Color& color() const { return color_; }

 private:
  gfx::Color color_;
};

class MSImageData;

// A gradient in the unit square of the shape it fills: (0, 0) its top
// left, (1, 1) its bottom right.
struct MSGradient {
  enum Type { Linear = 0, Radial = 1 };
  int gradientType = Linear;
  gfx::Point from{0.5, 0};
  gfx::Point to{0.5, 1};
  std::vector<gfx::Color> colors{gfx::Color::white(), gfx::Color::black()};
  std::vector<double> locations{0, 1};
  bool operator==(const MSGradient&) const = default;
};

// A fill of a style: a colour, a gradient or an image (by `fillType`).
class MSStyleFill : public rt::Object {
  RT_CLASS(MSStyleFill)
 public:
  enum FillType { Solid = 0, Gradient = 1, Image = 4 };
  enum PatternFillType { Tile = 0, Fill = 1, Stretch = 2, Fit = 3 };

  const std::shared_ptr<MSColor>& color() const { return color_; }
  void setColor(std::shared_ptr<MSColor> color) { color_ = std::move(color); }
  bool isEnabled() const { return enabled_; }
  void setIsEnabled(bool enabled) { enabled_ = enabled; }
  int fillType() const { return fillType_; }
  void setFillType(int type) { fillType_ = type; }
  const MSGradient& gradient() const { return gradient_; }
  void setGradient(MSGradient gradient) { gradient_ = std::move(gradient); }
  const std::shared_ptr<MSImageData>& image() const { return image_; }
  void setImage(std::shared_ptr<MSImageData> image) { image_ = std::move(image); }
  int patternFillType() const { return patternFillType_; }
  void setPatternFillType(int type) { patternFillType_ = type; }
  double patternTileScale() const { return tileScale_; }
  void setPatternTileScale(double scale) { tileScale_ = scale; }

 private:
  std::shared_ptr<MSColor> color_ = MSColor::colorWithRed(0, 0, 0, 1);
  bool enabled_ = true;
  int fillType_ = Solid;
  MSGradient gradient_;
  std::shared_ptr<MSImageData> image_;
  int patternFillType_ = Fill;
  double tileScale_ = 1;
};

class MSStyle : public rt::Object {
  RT_CLASS(MSStyle)
 public:
  double opacity() const { return opacity_; }
  void setOpacity(double opacity) { opacity_ = opacity; }

  const std::vector<std::shared_ptr<MSStyleFill>>& fills() const { return fills_; }
  std::vector<std::shared_ptr<MSStyleFill>> enabledFills() const;
  // Type 0 adds a fill (and answers it); other types add nothing.
  std::shared_ptr<MSStyleFill> addStylePartOfType(int type);

 private:
  double opacity_ = 1;
  std::vector<std::shared_ptr<MSStyleFill>> fills_;
};

class MSLayer : public rt::Object {
  RT_CLASS(MSLayer)
 public:
  MSLayer();

  const std::string& objectID() const { return objectID_; }
  const std::string& name() const { return name_; }
  void setName(std::string name);

  const gfx::Rect& frame() const { return frame_; }
  void setFrame(const gfx::Rect& frame);
  void setRect(const gfx::Rect& rect) { setFrame(rect); }
  void setOrigin(gfx::Point origin);
  void setSize(gfx::Size size);
  void setWidth(double width);
  void setHeight(double height);
  gfx::Rect absoluteRect() const;
  void setAbsoluteRect(const gfx::Rect& rect);

  bool shouldConstrainProportions() const { return constrainProportions_; }
  void setConstrainProportions(bool on);

  enum Pin : unsigned { FixedLeft = 1, FixedRight = 2, FixedTop = 4, FixedBottom = 8, FixedWidth = 16, FixedHeight = 32 };
  unsigned resizingPins() const { return pins_; }
  bool hasFixed(Pin pin) const { return (pins_ & pin) != 0; }
  void setHasFixed(Pin pin, bool on);
  bool hasFixedWidth() const { return hasFixed(FixedWidth); }
  bool hasFixedHeight() const { return hasFixed(FixedHeight); }
  void setHasFixedWidth(bool on) { setHasFixed(FixedWidth, on); }
  void setHasFixedHeight(bool on) { setHasFixed(FixedHeight, on); }
  void setHasFixedTop(bool on) { setHasFixed(FixedTop, on); }
  void setHasFixedRight(bool on) { setHasFixed(FixedRight, on); }
  void setHasFixedBottom(bool on) { setHasFixed(FixedBottom, on); }
  void setHasFixedLeft(bool on) { setHasFixed(FixedLeft, on); }

  bool isSelected() const;

  bool isVisible() const { return visible_; }
  void setIsVisible(bool visible);  // hookable "setIsVisible:"
  bool isLocked() const { return locked_; }
  void setIsLocked(bool locked);

  // Hookable: the inspector tells the layer it was resized from its fields.
  void layerDidResizeFromInspector();          // "layerDidResizeFromInspector"
  void layerDidResizeFromInspector(int kind);  // "layerDidResizeFromInspector:"

  // Kept packed: plug-ins store data on every layer of large documents.
  rt::Value userInfo() const { return userInfo_.value(); }
  // The value under nested keys of the userInfo, unpacked alone.
  rt::Value userInfoAt(std::initializer_list<std::string_view> keys) const { return userInfo_.valueAt(keys); }
  void setUserInfo(const rt::Value& userInfo);
  std::uint64_t userInfoStamp() const { return userInfoStamp_; }

  bool hasClippingMask() const { return hasClippingMask_; }
  void setHasClippingMask(bool mask);
  // Host attributes the export reads (rotation, flips, shadows, borders,
  // export options, prototype link...): a dictionary persisted and copied
  // with the layer, read and written through export_host.h.
  const rt::Value& attributes() const { return attributes_; }
  void setAttributes(rt::Value attributes);
  const std::shared_ptr<MSStyle>& style() const;

  std::shared_ptr<MSLayerGroup> parentGroup() const;
  // The same group without taking a reference: for walks up the tree.
  MSLayerGroup* parentGroupPointer() const { return parent_.group; }
  virtual std::shared_ptr<MSPage> parentPage() const;
  std::shared_ptr<MSArtboardGroup> parentArtboard() const;
  std::shared_ptr<MSDocument> document() const;
  void removeFromParent();

  // A deep copy with new objectIDs (symbol masters keep their symbolID).
  std::shared_ptr<MSLayer> copy() const;

 protected:
  // The document's change count goes up (no-op outside a document).
  void markChanged() const;
  // Registers `undo` on the document's undo manager (which marks the
  // document edited); outside a document, nothing happens.
  void registerUndo(const std::string& name, UndoBlock undo) const;
  // `value` into `field` of this layer (of class L) as an undoable change
  // named `action`, whose undo writes the old value back the same way (so
  // it is redoable); nothing when the value is already there.
  template <class L, class T>
  void changeUndoably(T L::*field, T value, const char* action);
  // The only way userInfo_ is written, so the stamp cannot be forgotten.
  void storeUserInfo(rt::PackedValue userInfo);

 private:
  friend class MSLayerGroup;
  friend struct LayerCoding;

  std::string objectID_;
  std::string name_;
  gfx::Rect frame_;
  bool constrainProportions_ = false;
  unsigned pins_ = 0;
  bool visible_ = true;
  bool locked_ = false;
  bool hasClippingMask_ = false;
  rt::PackedValue userInfo_;
  std::uint64_t userInfoStamp_ = 0;
  rt::Value attributes_;
  std::shared_ptr<MSStyle> style_;
  // The group holding this layer, which clears it when it lets the layer go
  // or is destroyed: walks up the tree take no reference counts. A copy of
  // a layer belongs to no group.
  struct ParentLink {
    MSLayerGroup* group = nullptr;
    ParentLink() = default;
    ParentLink(const ParentLink&) {}
    ParentLink& operator=(const ParentLink&) { return *this; }
  } parent_;
};

class MSLayerGroup : public MSLayer {
  RT_CLASS(MSLayerGroup)
 public:
  MSLayerGroup() = default;
  MSLayerGroup(const MSLayerGroup&) = delete;
  MSLayerGroup& operator=(const MSLayerGroup&) = delete;
  ~MSLayerGroup() override;  // its layers belong to no group afterwards
  const std::vector<std::shared_ptr<MSLayer>>& layers() const { return layers_; }
  void addLayer(const std::shared_ptr<MSLayer>& layer);
  // `index` is clamped to [0, layers().size()].
  void insertLayer(const std::shared_ptr<MSLayer>& layer, std::size_t index);
  void removeLayer(const std::shared_ptr<MSLayer>& layer);
  // -1 when the layer is not a direct child.
  long indexOfLayer(const MSLayer& layer) const;

  // Every layer below this group, depth first, parents before children.
  std::vector<std::shared_ptr<MSLayer>> allDescendants() const;
  std::shared_ptr<MSLayer> layerWithID(const std::string& objectID) const;

  void resizeToFitChildrenWithOption(int option);  // hookable
  void fixGeometryWithOptions(int options);        // hookable
  void resizeToFitChildren();

 private:
  // Artboards, symbol masters and pages keep their own frame.
  bool fitsToLayersByOption() const;
  void fitToLayers();
  std::vector<std::shared_ptr<MSLayer>> layers_;
};

class MSArtboardGroup : public MSLayerGroup {
  RT_CLASS(MSArtboardGroup)
};

class MSShapeGroup : public MSLayerGroup {
  RT_CLASS(MSShapeGroup)
};

class MSRectangleShape : public MSLayer {
  RT_CLASS(MSRectangleShape)
};

enum class TextBehaviour : int { AutoWidth = 0, Fixed = 1 };

// Text measure (text_layer.h measures text set in installed fonts; this is
// the fixed measure of all other text): every character (UTF-8 code point) is kGlyphWidth wide and
// every line kLineHeight high; lines end at "\n". With a fixed width, lines
// wrap after as many characters as the width holds (at least one). With
// automatic width, setting the text or switching to automatic width fits
// the frame at once; `adjustFrameToFit` fits it in both behaviours (fixed:
// the height only). The frame's origin stays.
class MSTextLayer : public MSLayer {
  RT_CLASS(MSTextLayer)
 public:
  static constexpr double kGlyphWidth = 7;
  static constexpr double kLineHeight = 17;
  static gfx::Size measure(const std::string& text, double fixedWidth = 0);

  const std::string& stringValue() const { return stringValue_; }
  void setStringValue(std::string value);
  int textBehaviour() const { return textBehaviour_; }
  void setTextBehaviour(int behaviour);  // hookable "setTextBehaviour:"
  void finishEditing();                  // hookable "finishEditing"
  void adjustFrameToFit();

 private:
  friend struct LayerCoding;
  std::string stringValue_;
  int textBehaviour_ = static_cast<int>(TextBehaviour::AutoWidth);
};

class MSPage : public MSLayerGroup {
  RT_CLASS(MSPage)
 public:
  std::shared_ptr<MSPage> parentPage() const override;
  std::shared_ptr<MSDocumentData> documentData() const { return documentData_.lock(); }

  // The artboards directly on the page (symbol masters included), in order.
  std::vector<std::shared_ptr<MSArtboardGroup>> artboards() const;
  // Null once that artboard left the page (an undo step may still hold it).
  std::shared_ptr<MSArtboardGroup> currentArtboard() const;
  // Hookable "setCurrentArtboard:"; the argument is the artboard or null.
  void setCurrentArtboard(const std::shared_ptr<MSArtboardGroup>& artboard);
  // The canvas zoom the page is shown at (1 is 100 %). A change is
  // announced to key-value observers of "zoomValue".
  double zoomValue() const { return zoomValue_; }
  void setZoomValue(double zoom);
  // Where the canvas shows the page: the view point of the page's origin
  // (canvas points times zoom, plus this, give view points). A change is
  // announced to key-value observers of "scrollOrigin".
  gfx::Point scrollOrigin() const { return scrollOrigin_; }
  void setScrollOrigin(gfx::Point origin);

 private:
  friend class MSDocumentData;
  friend struct LayerCoding;
  std::weak_ptr<MSDocumentData> documentData_;
  std::weak_ptr<MSArtboardGroup> currentArtboard_;
  double zoomValue_ = 1;
  gfx::Point scrollOrigin_{};
};

class MSLayerArray : public rt::Object {
  RT_CLASS(MSLayerArray)
 public:
  explicit MSLayerArray(std::vector<std::shared_ptr<MSLayer>> layers) : layers_(std::move(layers)) {}
  const std::vector<std::shared_ptr<MSLayer>>& layers() const { return layers_; }

 private:
  std::vector<std::shared_ptr<MSLayer>> layers_;
};

template <class L, class T>
void MSLayer::changeUndoably(T L::*field, T value, const char* action) {
  T& current = static_cast<L&>(*this).*field;
  if (current == value) return;
  T old = std::exchange(current, std::move(value));
  registerUndo(action, [weak = weak_from_this(), field, old = std::move(old), action]() mutable {
    if (auto layer = weak.lock()) static_cast<L&>(*layer).changeUndoably(field, std::move(old), action);
  });
}

}  // namespace sketch
