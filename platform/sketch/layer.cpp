/*
 * Implements the host's layer tree: colours, styles and their fills, layers, groups, text layers
 * and pages, each registered with the runtime under the selectors it answers. A layer finds its
 * document by walking parent links up to a page and asking that page's document data. Through the
 * document, changes bump the change count and setters register undo steps. Groups own their
 * children through shared pointers; each child points back with a raw pointer that the group
 * clears on removal and on destruction. Undo steps hold their layers and groups weakly, except a
 * removal step, which holds the removed layer.
 */
#include "platform/sketch/layer.h"

#include <algorithm>
#include <atomic>

#include "platform/appkit/key_value_observing.h"
#include "platform/foundation/uuid.h"
#include "platform/sketch/document.h"
#include "platform/sketch/host_faults.h"
#include "platform/sketch/layer_coding.h"
#include "platform/sketch/text_layer.h"

namespace sketch {

RT_DEFINE_CLASS(MSColor, rt::Object, "red", "green", "blue", "alpha")

std::shared_ptr<MSColor> MSColor::colorWithRed(double red, double green, double blue, double alpha) {
  auto color = std::make_shared<MSColor>();
  color->color_ = {red, green, blue, alpha};
  return color;
}

RT_DEFINE_CLASS(MSStyleFill, rt::Object, "color", "setColor:", "isEnabled", "setIsEnabled:", "fillType", "setFillType:",
                "gradient", "image", "setImage:", "patternFillType", "setPatternFillType:")

RT_DEFINE_CLASS(MSStyle, rt::Object, "opacity", "setOpacity:", "fills", "addStylePartOfType:")

std::vector<std::shared_ptr<MSStyleFill>> MSStyle::enabledFills() const {
  std::vector<std::shared_ptr<MSStyleFill>> result;
  for (const auto& fill : fills_)
    if (fill->isEnabled()) result.push_back(fill);
  return result;
}

std::shared_ptr<MSStyleFill> MSStyle::addStylePartOfType(int type) {
  // Only type 0 makes a part: a new fill appended to the style's fills. Any other type answers
  // null and adds nothing.
  if (type != 0) return nullptr;
  return fills_.emplace_back(std::make_shared<MSStyleFill>());
}

// ---- MSLayer ----

RT_DEFINE_CLASS(MSLayer, rt::Object, "objectID", "name", "setName:", "frame", "setFrame:", "setRect:", "setOrigin:",
                "setSize:", "setWidth:", "setHeight:", "absoluteRect", "setAbsoluteRect:", "shouldConstrainProportions",
                "setConstrainProportions:", "hasFixedWidth", "hasFixedHeight", "setHasFixedWidth:", "setHasFixedHeight:",
                "setHasFixedTop:", "setHasFixedRight:", "setHasFixedBottom:", "setHasFixedLeft:", "isSelected",
                "isVisible", "setIsVisible:", "isLocked", "setIsLocked:", "layerDidResizeFromInspector",
                "layerDidResizeFromInspector:", "userInfo", "setUserInfo:", "hasClippingMask", "setHasClippingMask:",
                "style", "parentGroup", "parentPage", "parentArtboard", "documentData", "removeFromParent", "copy")

MSLayer::MSLayer() : objectID_(ns::uuidString()), style_(std::make_shared<MSStyle>()) {}

// A layer in no document (not under a page with document data) bumps no count; registerUndo below
// has the same rule, so such a layer changes without undo steps.
void MSLayer::markChanged() const {
  if (auto doc = document()) doc->updateChangeCount();
}

void MSLayer::registerUndo(const std::string& name, UndoBlock undo) const {
  if (auto doc = document()) doc->undoManager()->registerUndo(name, std::move(undo));
}

void MSLayer::setName(std::string name) { changeUndoably(&MSLayer::name_, std::move(name), "Rename Layer"); }

void MSLayer::setFrame(const gfx::Rect& frame) {
  // An equal frame returns early and registers no undo step; a changed frame does not touch the
  // change count here.
  if (frame == frame_) return;
  gfx::Rect old = frame_;
  frame_ = frame;
  // Small enough to be kept inline by the undo manager.
  registerUndo("Change Frame", [weak = weak_from_this(), old] {
    // Undoing calls setFrame again, which registers a new step holding the frame it replaces.
    if (auto layer = weak.lock()) static_cast<MSLayer&>(*layer).setFrame(old);
  });
}

void MSLayer::setOrigin(gfx::Point origin) { setFrame({origin, frame_.size()}); }
void MSLayer::setSize(gfx::Size size) { setFrame({frame_.origin(), size}); }
// Origin and height are kept; for example, frame (10,20,30,40) with width 50 becomes
// (10,20,50,40).
void MSLayer::setWidth(double width) { setFrame({frame_.x, frame_.y, width, frame_.height}); }
void MSLayer::setHeight(double height) { setFrame({frame_.x, frame_.y, frame_.width, height}); }

namespace {

// Where the layer's frame origin lies in page coordinates.
gfx::Point parentOrigin(const MSLayerGroup* parent) {
  gfx::Point origin;
  // Adds the origins of the enclosing groups up to the page, without the page's own. For example,
  // a layer at (5,5) in a group at (10,0) in an artboard at (100,100) has absolute origin
  // (115,105).
  for (const MSLayerGroup* p = parent; p && !p->isKindOfClass(&MSPage::staticClass()); p = p->parentGroupPointer())
    origin = origin + p->frame().origin();
  return origin;
}

}  // namespace

gfx::Rect MSLayer::absoluteRect() const {
  gfx::Point origin = parentOrigin(parent_.group);
  return frame_.offsetBy(origin.x, origin.y);
}

void MSLayer::setAbsoluteRect(const gfx::Rect& rect) {
  gfx::Point origin = parentOrigin(parent_.group);
  // This subtracts the same parent origin that absoluteRect adds, so the two are inverses while
  // the parents stay put.
  setFrame(rect.offsetBy(-origin.x, -origin.y));
}

void MSLayer::setConstrainProportions(bool on) {
  changeUndoably(&MSLayer::constrainProportions_, on, "Constrain Proportions");
}

void MSLayer::setHasFixed(Pin pin, bool on) {
  // The pins are bit flags: turning one on ORs it in, turning it off masks it out, and the other
  // pins are left as they are.
  changeUndoably(&MSLayer::pins_, on ? (pins_ | pin) : (pins_ & ~pin), "Change Resizing");
}

bool MSLayer::isSelected() const {
  auto doc = document();
  if (!doc) return false;
  // Compared by identity against the document's selection; a layer with no document is never
  // selected.
  for (const auto& layer : doc->selectedLayers())
    if (layer.get() == this) return true;
  return false;
}

void MSLayer::setIsVisible(bool visible) {
  dispatch("setIsVisible:", {visible}, [this, visible] {
    // An unchanged value registers nothing; the undo step sets the opposite of the new value,
    // which is the old one.
    if (visible != visible_) {
      visible_ = visible;
      std::weak_ptr<MSLayer> weak = std::static_pointer_cast<MSLayer>(shared_from_this());
      registerUndo(visible ? "Show Layer" : "Hide Layer", [weak, visible] {
        if (auto layer = weak.lock()) layer->setIsVisible(!visible);
      });
    }
    return rt::Value();
  });
}

void MSLayer::setIsLocked(bool locked) { changeUndoably(&MSLayer::locked_, locked, locked ? "Lock Layer" : "Unlock Layer"); }

void MSLayer::layerDidResizeFromInspector() {
  dispatch("layerDidResizeFromInspector", {}, [] { return rt::Value(); });
}

void MSLayer::layerDidResizeFromInspector(int kind) {
  dispatch("layerDidResizeFromInspector:", {kind}, [] { return rt::Value(); });
}

void MSLayer::setUserInfo(const rt::Value& userInfo) {
  // An equal value returns without a new stamp or undo step.
  if (userInfo_ == userInfo) return;
  rt::PackedValue old = std::move(userInfo_);
  storeUserInfo(rt::PackedValue(userInfo));
  // The new value is stored and stamped even without a document; only the undo step, which would
  // restore the old value, is skipped.
  if (!document()) return;
  std::weak_ptr<MSLayer> weak = std::static_pointer_cast<MSLayer>(shared_from_this());
  registerUndo("Change Plug-in Data", [weak, old = std::move(old)] {
    if (auto layer = weak.lock()) layer->setUserInfo(old.value());
  });
}

void MSLayer::storeUserInfo(rt::PackedValue userInfo) {
  // Rendering threads make layers too.
  static std::atomic<std::uint64_t> lastStamp{0};
  // The counter is atomic and shared by all layers, so each store gets a stamp no other store in
  // the process gets, even across threads.
  userInfo_ = std::move(userInfo);
  userInfoStamp_ = ++lastStamp;
}

void MSLayer::setHasClippingMask(bool mask) { changeUndoably(&MSLayer::hasClippingMask_, mask, "Mask"); }

void MSLayer::setAttributes(rt::Value attributes) {
  changeUndoably(&MSLayer::attributes_, std::move(attributes), "Change Attributes");
}

const std::shared_ptr<MSStyle>& MSLayer::style() const {
  // Checked before answering, so a test can make "style" throw.
  raiseIfAsked("style");
  return style_;
}

namespace {

// `object` as a shared pointer of its own class; null for none.
template <class T>
std::shared_ptr<T> shared(const T* object) {
  // Goes through shared_from_this, so the result shares ownership with the tree's existing owners
  // instead of starting a new one.
  return object ? std::static_pointer_cast<T>(std::const_pointer_cast<rt::Object>(object->shared_from_this())) : nullptr;
}

// The page holding `group` (itself when it is one), if any: the top of the
// tree, since a page sits in no group. Classes are told by the runtime's
// class chain, which a walk can afford; a C++ cast is taken once, at the end.
const MSPage* pageOf(const MSLayerGroup* group) {
  if (!group) return nullptr;
  while (group->parentGroupPointer()) group = group->parentGroupPointer();
  // A tree whose top group is not a page, such as a detached group, gives null.
  return group->isKindOfClass(&MSPage::staticClass()) ? dynamic_cast<const MSPage*>(group) : nullptr;
}

}  // namespace

std::shared_ptr<MSLayerGroup> MSLayer::parentGroup() const { return shared(parent_.group); }

std::shared_ptr<MSPage> MSLayer::parentPage() const { return shared(pageOf(parent_.group)); }

std::shared_ptr<MSArtboardGroup> MSLayer::parentArtboard() const {
  // An artboard answers itself, as the host does.
  const rt::Class& artboard = MSArtboardGroup::staticClass();
  if (isKindOfClass(&artboard)) return shared(dynamic_cast<const MSArtboardGroup*>(this));
  // The walk goes outward, so the nearest enclosing artboard wins.
  for (const MSLayerGroup* p = parent_.group; p; p = p->parentGroupPointer())
    if (p->isKindOfClass(&artboard)) return shared(dynamic_cast<const MSArtboardGroup*>(p));
  return nullptr;
}

std::shared_ptr<MSDocument> MSLayer::document() const {
  // A page uses itself; any other layer uses the page at the top of its tree. No page, no document
  // data, or data without a document gives null.
  const MSPage* page = isKindOfClass(&MSPage::staticClass()) ? dynamic_cast<const MSPage*>(this) : pageOf(parent_.group);
  auto data = page ? page->documentData() : nullptr;
  return data ? data->document() : nullptr;
}

void MSLayer::removeFromParent() {
  // A layer with no parent does nothing.
  if (parent_.group) parent_.group->removeLayer(std::static_pointer_cast<MSLayer>(shared_from_this()));
}

std::shared_ptr<MSLayer> MSLayer::copy() const { return LayerCoding::copy(*this, true); }

// ---- MSLayerGroup ----

RT_DEFINE_CLASS(MSLayerGroup, MSLayer, "layers", "addLayer:", "insertLayer:atIndex:", "removeLayer:",
                "indexOfLayer:", "children", "layerWithID:", "resizeToFitChildrenWithOption:", "fixGeometryWithOptions:",
                "resizeToFitChildren")

MSLayerGroup::~MSLayerGroup() {
  // Children can outlive the group through other owners; clearing their back pointers keeps them
  // from pointing at a destroyed group.
  for (const auto& layer : layers_) layer->parent_.group = nullptr;
}

void MSLayerGroup::addLayer(const std::shared_ptr<MSLayer>& layer) { insertLayer(layer, layers_.size()); }

void MSLayerGroup::insertLayer(const std::shared_ptr<MSLayer>& given, std::size_t index) {
  if (!given) return;
  // Held here: `given` may be an entry of the old parent's list.
  const std::shared_ptr<MSLayer> layer = given;
  // A group cannot hold itself or one of its ancestors.
  for (const MSLayer* p = this; p; p = p->parent_.group)
    if (p == layer.get()) return;
  // The layer leaves its old parent before the index is clamped. For example, inserting A at index
  // 2 into [A,B,C] first gives [B,C], then [B,C,A]. The removal registers its own undo step when
  // the old parent is in a document.
  layer->removeFromParent();
  // An index past the end appends.
  index = std::min(index, layers_.size());
  layers_.insert(layers_.begin() + static_cast<long>(index), layer);
  layer->parent_.group = this;
  // The change counts on this group's document.
  markChanged();
  // The layer is in the tree while this step can run: weak links suffice.
  registerUndo("Add Layer", [group = weak_from_this(), weak = std::weak_ptr<MSLayer>(layer)] {
    auto self = group.lock();
    auto added = weak.lock();
    // The step removes the layer only while it is still this group's child, so a layer moved
    // elsewhere since then is left alone.
    if (self && added && added->parent_.group == self.get()) static_cast<MSLayerGroup&>(*self).removeLayer(added);
  });
}

void MSLayerGroup::removeLayer(const std::shared_ptr<MSLayer>& given) {
  // Compared by pointer; a layer that is not a direct child changes nothing.
  auto it = std::find(layers_.begin(), layers_.end(), given);
  if (it == layers_.end()) return;
  const std::shared_ptr<MSLayer> layer = *it;  // `given` may be that very entry
  // The position is kept so undo puts the layer back where it was.
  const auto index = static_cast<std::size_t>(it - layers_.begin());
  markChanged();  // while the layer still leads to the document
  layers_.erase(it);
  layer->parent_.group = nullptr;
  // Only this step keeps the removed layer: it holds it until it is undone
  // or dropped. The group is held weakly, so a step never keeps a tree.
  registerUndo("Remove Layer", [group = weak_from_this(), layer, index] {
    if (auto self = group.lock()) static_cast<MSLayerGroup&>(*self).insertLayer(layer, index);
  });
}

// Only direct children are found; a deeper descendant or a stranger gives -1.
long MSLayerGroup::indexOfLayer(const MSLayer& layer) const {
  for (std::size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].get() == &layer) return static_cast<long>(i);
  return -1;
}

// Depth first, each child followed by its own descendants: a group G holding A and B, then C,
// gives G, A, B, C.
std::vector<std::shared_ptr<MSLayer>> MSLayerGroup::allDescendants() const {
  std::vector<std::shared_ptr<MSLayer>> out;
  for (const auto& layer : layers_) {
    out.push_back(layer);
    if (auto group = std::dynamic_pointer_cast<MSLayerGroup>(layer)) {
      auto below = group->allDescendants();
      out.insert(out.end(), below.begin(), below.end());
    }
  }
  return out;
}

std::shared_ptr<MSLayer> MSLayerGroup::layerWithID(const std::string& objectID) const {
  // The first match in depth-first order wins; the whole list is rebuilt on each lookup.
  for (const auto& layer : allDescendants())
    if (layer->objectID() == objectID) return layer;
  return nullptr;
}

void MSLayerGroup::resizeToFitChildrenWithOption(int option) {
  dispatch("resizeToFitChildrenWithOption:", {option}, [this] {
    // The default body ignores the option's value and fits plain groups only.
    if (fitsToLayersByOption()) fitToLayers();
    return rt::Value();
  });
}

void MSLayerGroup::fixGeometryWithOptions(int options) {
  dispatch("fixGeometryWithOptions:", {options}, [this] {
    if (fitsToLayersByOption()) fitToLayers();
    return rt::Value();
  });
}

void MSLayerGroup::resizeToFitChildren() { fitToLayers(); }

bool MSLayerGroup::fitsToLayersByOption() const {
  // Artboards and pages keep their frames under the option calls; resizeToFitChildren fits any
  // group.
  return !isKindOfClass(&MSArtboardGroup::staticClass()) && !isKindOfClass(&MSPage::staticClass());
}

void MSLayerGroup::fitToLayers() {
  // An empty group keeps its frame.
  if (layers_.empty()) return;
  // Children at (10,10,20,20) and (40,0,10,10) give bounds (10,0,40,30). They shift by (-10,0),
  // and the group moves by (10,0) and takes the size 40×30, so every child keeps its place in the
  // page.
  gfx::Rect bounds = layers_.front()->frame().standardized();
  for (const auto& layer : layers_) bounds = bounds.unionWith(layer->frame());
  for (const auto& layer : layers_) layer->setFrame(layer->frame().offsetBy(-bounds.x, -bounds.y));
  setFrame(bounds.offsetBy(frame().x, frame().y));
}

RT_DEFINE_CLASS(MSLayerArray, rt::Object, "layers")

RT_DEFINE_CLASS(MSArtboardGroup, MSLayerGroup, "hasBackgroundColor")
RT_DEFINE_CLASS(MSShapeGroup, MSLayerGroup, "style")
RT_DEFINE_CLASS(MSRectangleShape, MSLayer, "cornerRadiusFloat")

// ---- MSTextLayer ----

RT_DEFINE_CLASS(MSTextLayer, MSLayer, "stringValue", "setStringValue:", "textBehaviour", "setTextBehaviour:",
                "finishEditing", "adjustFrameToFit")

gfx::Size MSTextLayer::measure(const std::string& text, double fixedWidth) {
  std::size_t perLine = 0;
  // Characters per line come from the fixed width, at least 1; 0 means lines never wrap.
  if (fixedWidth > 0) perLine = std::max<std::size_t>(1, static_cast<std::size_t>(fixedWidth / kGlyphWidth));
  std::size_t lines = 0, longest = 0, column = 0;
  auto endLine = [&] {
    longest = std::max(longest, column);
    // A line takes ceil(columns / perLine) lines and never fewer than one; with 10 per line, 25
    // columns give 3 lines.
    lines += perLine ? std::max<std::size_t>(1, (column + perLine - 1) / perLine) : 1;
    column = 0;
  };
  for (unsigned char c : text) {
    if (c == '\n')
      endLine();
    else if ((c & 0xC0) != 0x80)  // not a UTF-8 continuation byte
      ++column;
  }
  // The last line always ends, so empty text measures one line and a trailing newline adds an
  // empty line.
  endLine();
  // A fixed width is kept; otherwise the width is the longest line times the glyph width, at least
  // 1.
  double width = fixedWidth > 0 ? fixedWidth : std::max(1.0, static_cast<double>(longest) * kGlyphWidth);
  return {width, static_cast<double>(lines) * kLineHeight};
}

void MSTextLayer::adjustFrameToFit() {
  bool autoWidth = textBehaviour_ == static_cast<int>(TextBehaviour::AutoWidth);
  // Auto width passes 0 as the width; any other behaviour passes the current width.
  setSize(measureTextLayer(*this, autoWidth ? 0 : frame().width));
}

void MSTextLayer::setStringValue(std::string value) {
  if (value == stringValue_) return;
  std::string old = std::move(stringValue_);
  stringValue_ = std::move(value);
  std::weak_ptr<MSTextLayer> weak = std::static_pointer_cast<MSTextLayer>(shared_from_this());
  registerUndo("Edit Text", [weak, old] {
    if (auto layer = weak.lock()) layer->setStringValue(old);
  });
  // Only auto-width text resizes on edit. Undo goes back through this setter, so the undone text
  // resizes too.
  if (textBehaviour_ == static_cast<int>(TextBehaviour::AutoWidth)) adjustFrameToFit();
}

void MSTextLayer::setTextBehaviour(int behaviour) {
  dispatch("setTextBehaviour:", {behaviour}, [this, behaviour] {
    if (behaviour != textBehaviour_) {
      int old = textBehaviour_;
      textBehaviour_ = behaviour;
      std::weak_ptr<MSTextLayer> weak = std::static_pointer_cast<MSTextLayer>(shared_from_this());
      registerUndo("Change Text Behaviour", [weak, old] {
        if (auto layer = weak.lock()) layer->setTextBehaviour(old);
      });
      // Switching to auto width fits the frame at once; switching away keeps the current frame.
      if (behaviour == static_cast<int>(TextBehaviour::AutoWidth)) adjustFrameToFit();
    }
    return rt::Value();
  });
}

void MSTextLayer::finishEditing() {
  dispatch("finishEditing", {}, [] { return rt::Value(); });
}

// ---- MSPage ----

RT_DEFINE_CLASS(MSPage, MSLayerGroup, "artboards", "currentArtboard", "setCurrentArtboard:", "zoomValue",
                "setZoomValue:", "scrollOrigin", "setScrollOrigin:")

std::shared_ptr<MSPage> MSPage::parentPage() const {
  // A page is its own parent page.
  return std::static_pointer_cast<MSPage>(std::const_pointer_cast<rt::Object>(shared_from_this()));
}

std::vector<std::shared_ptr<MSArtboardGroup>> MSPage::artboards() const {
  std::vector<std::shared_ptr<MSArtboardGroup>> out;
  // Only direct children that are artboards count; nested ones are not listed.
  for (const auto& layer : layers())
    if (auto artboard = std::dynamic_pointer_cast<MSArtboardGroup>(layer)) out.push_back(artboard);
  return out;
}

std::shared_ptr<MSArtboardGroup> MSPage::currentArtboard() const {
  auto artboard = currentArtboard_.lock();
  // The artboard is held weakly; it answers null once it is gone or no longer inside this page.
  return artboard && pageOf(artboard->parentGroupPointer()) == this ? artboard : nullptr;
}

void MSPage::setCurrentArtboard(const std::shared_ptr<MSArtboardGroup>& artboard) {
  dispatch("setCurrentArtboard:", {rt::Value(artboard)}, [this, artboard] {
    // Any artboard is stored unchecked; currentArtboard filters on reading.
    currentArtboard_ = artboard;
    return rt::Value();
  });
}

void MSPage::setZoomValue(double zoom) {
  // An equal value returns before observers hear of it; a change notifies observers of the key,
  // with no undo step and no change count.
  if (zoom == zoomValue_) return;
  zoomValue_ = zoom;
  appkit::didChangeValueForKey(*this, "zoomValue");
}

void MSPage::setScrollOrigin(gfx::Point origin) {
  // Same rule as zoomValue, for "scrollOrigin".
  if (origin == scrollOrigin_) return;
  scrollOrigin_ = origin;
  appkit::didChangeValueForKey(*this, "scrollOrigin");
}

}  // namespace sketch
