/*
 * Builds and runs the same-page section of the side panel. Rows come from a nib that buildRow
 * assembles in code and registers on first need. dequeueRow hands out recycled rows before making
 * new ones, and removeAllRows returns every shown row to that pool. A reload clears the rows,
 * lists the selected artboard's group again, and resizes the header and its enclosing stacks only
 * when the row count changed; it runs on a new selection or on the similars notification observed
 * in awakeFromNib. A row's check box reaches the header through the row's weak delegate, which
 * edits the group on the page and then shows or hides the trash button.
 */
#include "plugin/panel/breakpoints_header.h"

#include <algorithm>
#include <cstdio>

#include "platform/appkit/nib.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPPanelBreakpointRow, appkit::NSView, "checkboxPressed:")
RT_DEFINE_CLASS(TPBreakpointsHeader, TPPanelHeader, "setSelectedLayer:", "updateForLayer", "loadRowsForArtboard:",
                "removeAllRows", "dequeueRow", "updateContainingStacks", "breakpointRowCheckboxPressed:",
                "artboardInBreakpointGroupIgnoringRow:", "updateTrash", "hasContent")

namespace {

// The action name set on each check box in awakeFromNib and matched in performAction; the two must
// stay the same string, or presses go to the base class instead.
constexpr const char* kCheckboxPressed = "checkboxPressed:";
// Height of the title bar; the header's height is this plus the rows container's fitting height,
// in both fittingSize and updateContainingStacks.
constexpr double kTitleBarHeight = 28;
constexpr double kRowHeight = 24;

// A read-only label with no bezel, border or background, so only its text shows.
std::shared_ptr<TDKernTextField> label(gfx::Rect frame) {
  auto field = std::make_shared<TDKernTextField>(frame);
  field->setEditable(false);
  field->setBezeled(false);
  field->setBordered(false);
  field->setDrawsBackground(false);
  return field;
}

// The top-level layer of the current page with that objectID.
std::shared_ptr<sketch::MSLayer> currentPageLayer(const std::string& objectID) {
  // Null when there is no current page or no top-level layer matches, as for an artboard deleted
  // since its row was filled; nested layers are not searched.
  auto page = TPHostAccess::currentPage();
  if (!page) return nullptr;
  for (const auto& layer : page->layers())
    if (layer->objectID() == objectID) return layer;
  return nullptr;
}

// The argument is ignored. The one top-level object is a 240-by-24 row with a check box at x 12, a
// name label from x 34 to 164 and a right-aligned width label from x 166 to 228, each given an
// identifier; setOutlets then connects them to the row.
std::vector<rt::ObjectPtr> buildRow(const rt::ObjectPtr&) {
  auto row = std::make_shared<TPPanelBreakpointRow>(gfx::Rect{0, 0, 240, kRowHeight});
  row->setIdentifier("TPPanelBreakpointRow");
  auto checkbox = appkit::NSButton::checkboxWithTitle("");
  checkbox->setIdentifier("checkbox");
  checkbox->setFrame({12, 3, 20, 18});
  auto name = label({34, 4, 130, 16});
  name->setIdentifier("artboardNameLabel");
  auto width = label({166, 4, 62, 16});
  width->setIdentifier("artboardWidthLabel");
  width->setAlignment(appkit::NSTextAlignment::Right);
  for (const auto& v : std::vector<std::shared_ptr<appkit::NSView>>{checkbox, name, width}) row->addSubview(v);
  row->setOutlets(checkbox, name, width);
  return {row};
}

}  // namespace

// dequeueRow calls this each time it must make a row, so the guard keeps an already registered nib
// of that name in place rather than replacing it.
void registerPanelBreakpointRowNibIfNeeded() {
  if (!appkit::NSNib::nibNamed(kPanelBreakpointRowNibName)) appkit::NSNib::registerNib(kPanelBreakpointRowNibName, buildRow);
}

// ---- rows ----

void TPPanelBreakpointRow::setOutlets(const std::shared_ptr<appkit::NSButton>& checkbox,
                                      const std::shared_ptr<TDKernTextField>& name,
                                      const std::shared_ptr<TDKernTextField>& width) {
  // The row owns these views as subviews and keeps only weak references, so its accessors return
  // null once the views are gone.
  checkbox_ = checkbox;
  nameLabel_ = name;
  widthLabel_ = width;
}

// Points the check box at the row itself, so the press arrives in performAction below;
// shared_from_this needs the row to be owned by a shared pointer by the time the nib wakes it.
void TPPanelBreakpointRow::awakeFromNib() {
  if (auto box = checkbox()) {
    box->setTarget(shared_from_this());
    box->setAction(kCheckboxPressed);
  }
}

// Handles only the check box action and passes every other action to NSView.
bool TPPanelBreakpointRow::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kCheckboxPressed) {
    checkboxPressed(sender);
    return true;
  }
  return NSView::performAction(action, sender);
}

// The delegate is weak, so once the header is gone a press does nothing.
void TPPanelBreakpointRow::checkboxPressed(const rt::ObjectPtr&) {
  if (auto d = delegate()) d->breakpointRowCheckboxPressed(*this);
}

// ---- the header ----

TPBreakpointsHeader::TPBreakpointsHeader(gfx::Rect frame) : TPPanelHeader(frame) {}

// A zero token means awakeFromNib never registered the observer, so there is nothing to remove.
TPBreakpointsHeader::~TPBreakpointsHeader() {
  if (observer_) ns::NotificationCenter::defaultCenter().removeObserver(observer_);
}

// Only the frame's origin and width are used; the header starts at title-bar height. The add and
// trash buttons sit 32 and 56 points from the right edge, so a 240-wide frame puts them at x 208
// and 184. updateContainingStacks then grows the header to the title bar plus the rows container.
std::shared_ptr<TPBreakpointsHeader> TPBreakpointsHeader::make(gfx::Rect frame) {
  auto header = std::make_shared<TPBreakpointsHeader>(gfx::Rect{frame.x, frame.y, frame.width, kTitleBarHeight});
  auto title = label({12, 6, 140, 16});
  title->setStringValue("Breakpoints");
  title->setThemeTextColorName("panelMainHeader");
  auto add = appkit::NSButton::buttonWithTitle("+");
  add->setIdentifier("breakpointsAddButton");
  add->setFrame({frame.width - 32, 4, 20, 20});
  auto trash = appkit::NSButton::buttonWithTitle("-");
  trash->setIdentifier("breakpointsTrashButton");
  trash->setFrame({frame.width - 56, 4, 20, 20});
  auto rows = std::make_shared<appkit::NSStackView>(gfx::Rect{0, 0, frame.width, 0});
  rows->setIdentifier("breakpointRowsContainer");
  rows->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  rows->setSpacing(0);
  // The two views the rows stand before: a little air and a hairline.
  auto air = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, frame.width, 4});
  auto line = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, frame.width, 1});
  line->setWantsLayer(true);
  setTnThemeColorName(*line, "panelBorder");
  // Rows are later inserted ahead of these two, so they stay last in the stack.
  rows->addArrangedSubview(air);
  rows->addArrangedSubview(line);
  for (const auto& v : std::vector<std::shared_ptr<appkit::NSView>>{title, add, trash, rows}) header->addSubview(v);
  header->setTitleLabel(title);
  header->setAddButton(add);
  header->setTrashButton(trash);
  header->setBreakpointRowsContainer(rows);
  header->updateContainingStacks();
  return header;
}

void TPBreakpointsHeader::awakeFromNib() {
  TPPanelHeader::awakeFromNib();
  // The block captures the header weakly so the observer does not keep it alive; any similars
  // change then reloads the rows.
  std::weak_ptr<TPBreakpointsHeader> weak = std::static_pointer_cast<TPBreakpointsHeader>(shared_from_this());
  observer_ = ns::NotificationCenter::defaultCenter().addObserver(
      kTPSimilarArtboardsContentOverlayViewSimilars, nullptr, [weak](const ns::Notification&) {
        if (auto self = weak.lock()) self->updateForLayer();
      });
  showAddOnly();
}

// Reads the rows container's fitting height on each call, so the result follows rows added or
// removed; without a container the header is just its title bar.
gfx::Size TPBreakpointsHeader::fittingSize() const {
  auto rows = breakpointRowsContainer();
  return {frame().width, kTitleBarHeight + (rows ? rows->fittingSize().height : 0)};
}

void TPBreakpointsHeader::setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  selectedLayer_ = layer;
  // Logs the call with the layer's name, or nil, before reloading.
  noteSectionCall(*this, std::string("setSelectedLayer:") + (layer ? layer->name() : "nil"));
  tpProtect("-[TPBreakpointsHeader setSelectedLayer:]", [&] { reload(); });
}

void TPBreakpointsHeader::updateForLayer() {
  tpProtect("-[TPBreakpointsHeader updateForLayer]", [&] { reload(); });
}

// hasContent_ reads false for the whole reload and is set from the rows only at the end. The row
// count taken before removal lets a reload that shows as many rows as before skip the resize and
// the stack layout, as when three rows are replaced by three.
void TPBreakpointsHeader::reload() {
  hasContent_ = false;
  const std::size_t shown = visibleRows_.size();
  removeAllRows();
  showAddOnly();
  auto layer = selectedLayer();
  if (layer && tp_isArtboard(layer)) loadRowsForArtboard(layer);
  if (visibleRows_.size() != shown) updateContainingStacks();
  hasContent_ = !visibleRows_.empty();
}

// Each row leaves the stack's arranged list and then the view tree, because removing an arranged
// subview does not take it out of its superview; it then waits in rowsToRecycle_ for dequeueRow.
void TPBreakpointsHeader::removeAllRows() {
  if (visibleRows_.empty()) return;
  auto container = breakpointRowsContainer();
  for (const auto& row : visibleRows_) {
    if (container) container->removeArrangedSubview(row);
    row->removeFromSuperview();
    rowsToRecycle_.push_back(row);
  }
  visibleRows_.clear();
}

// Recycled rows are reused oldest first and still carry their previous artboard ID, labels, colour
// and delegate until loadRowsForArtboard writes them again. When none is left, a row is made from
// the nib; the caller skips a null result.
std::shared_ptr<TPPanelBreakpointRow> TPBreakpointsHeader::dequeueRow() {
  if (!rowsToRecycle_.empty()) {
    auto row = rowsToRecycle_.front();
    rowsToRecycle_.erase(rowsToRecycle_.begin());
    return row;
  }
  registerPanelBreakpointRowNibIfNeeded();
  return instantiateFromNib<TPPanelBreakpointRow>(kPanelBreakpointRowNibName);
}

// The argument is ignored: rows always come from selectedLayer(). Nothing is listed unless that
// layer is an artboard and the container still exists.
void TPBreakpointsHeader::loadRowsForArtboard(const std::shared_ptr<sketch::MSLayer>&) {
  removeAllRows();
  auto selected = std::dynamic_pointer_cast<sketch::MSArtboardGroup>(selectedLayer());
  auto container = breakpointRowsContainer();
  if (!selected || !container) return;
  // A missing similars list counts as empty, and the selected artboard is appended so it is always
  // listed.
  auto artboards = tp_screenSimilarArtboards(selected).value_or(std::vector<std::shared_ptr<sketch::MSArtboardGroup>>{});
  artboards.push_back(selected);
  // Widest first; the stable sort keeps ties in list order, with the selected artboard after
  // equal-width similars. For similars of width 375 and 1440 and a selected 768, the rows read
  // 1440, 768, 375.
  std::stable_sort(artboards.begin(), artboards.end(),
                   [](const auto& a, const auto& b) { return a->frame().width > b->frame().width; });
  auto theme = TPUITheme::sharedInstance();
  auto self = std::static_pointer_cast<TPBreakpointsHeader>(shared_from_this());
  for (const auto& artboard : artboards) {
    auto row = dequeueRow();
    if (!row) continue;
    row->setArtboardID(artboard->objectID());
    // The selected artboard's row takes the selected tint and the others the plain label colour.
    // The colour is set only when the name label's current colour differs, so a recycled row
    // already in the right colour is left alone.
    const auto colour = artboard == selected ? theme->panelSelectedIconTint() : theme->panelLabel();
    auto name = row->artboardNameLabel();
    auto width = row->artboardWidthLabel();
    if (name && width && !(name->textColor() && colour && name->textColor()->isEqual(*colour))) {
      name->setTextColor(colour);
      width->setTextColor(colour);
    }
    if (name) name->setStringValue(artboard->name());
    char text[32];
    // The width is truncated to whole pixels, so 375.6 shows as 375px.
    std::snprintf(text, sizeof text, "%dpx", static_cast<int>(artboard->frame().width));
    if (width) width->setStringValue(text);
    // Every listed artboard is in the group, so each row starts checked, even a recycled row that
    // was left unchecked.
    if (auto box = row->checkbox()) box->setState(appkit::NSControlStateValueOn);
    row->setDelegate(self);
    // Inserting at the arranged count minus two keeps the air and the hairline last. The first row
    // goes to index 0; with two rows present the count is 4, so the third row goes to index 2.
    container->insertArrangedSubview(row, static_cast<long>(container->arrangedSubviews().size()) - 2);
    visibleRows_.push_back(row);
  }
}

// The old frame is read before the resize, because its height lets the title bar views keep their
// distance from the top.
void TPBreakpointsHeader::updateContainingStacks() {
  auto rows = breakpointRowsContainer();
  if (!rows) return;
  const double rowsHeight = rows->fittingSize().height;
  const gfx::Rect f = frame();
  setFrame({f.x, f.y, f.width, kTitleBarHeight + rowsHeight});
  rows->setFrame({0, 0, f.width, rowsHeight});
  // The title bar keeps to the top (y runs up here).
  for (const auto& view : subviews())
    if (view != rows) {
      gfx::Rect v = view->frame();
      // A view keeps its offset above the rows area. With an old height of 105 and the title at y
      // 83, the old rows area is 77 high; if the rows now fit in 29, the title moves to 29 + (83 -
      // 77) = 35.
      view->setFrame({v.x, rowsHeight + (v.y - (f.height - kTitleBarHeight)) , v.width, v.height});
    }
  // The stacks holding the header take its new height.
  for (auto stack = std::dynamic_pointer_cast<appkit::NSStackView>(superview()); stack;
       stack = std::dynamic_pointer_cast<appkit::NSStackView>(stack->superview()))
    stack->layout();
  // Runs after the enclosing stacks have laid out, so the panel sees the final height.
  if (expantionDelegate_) expantionDelegate_();
}

// Unchecking takes the row's artboard out of its group. Checking joins it to the group of another
// checked row's artboard; when no other row is checked, or an artboard has left the page, nothing
// changes. The trash button is updated in every case.
void TPBreakpointsHeader::breakpointRowCheckboxPressed(TPPanelBreakpointRow& row) {
  tpProtect("-[TPBreakpointsHeader breakpointRowCheckboxPressed:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Prototype.Flow.Breakpoints.Row-checkbox-pressed");
    auto artboard = std::dynamic_pointer_cast<sketch::MSArtboardGroup>(currentPageLayer(row.artboardID()));
    auto box = row.checkbox();
    if (box && box->state() == appkit::NSControlStateValueOff) {
      if (artboard) tp_screenDetachSimilarsArtboards(artboard);
    } else if (auto group = artboardInBreakpointGroupIgnoringRow(row)) {
      if (artboard) tp_screenAddSimilarArtboard(group, artboard);
    }
    updateTrash();
  });
}

std::shared_ptr<sketch::MSArtboardGroup> TPBreakpointsHeader::artboardInBreakpointGroupIgnoringRow(
    const TPPanelBreakpointRow& ignored) {
  // Scans from the last row, the narrowest, and returns the artboard of the first checked row
  // other than the ignored one. If that artboard is no longer on the page, the result is null and
  // no further rows are tried.
  for (auto it = visibleRows_.rbegin(); it != visibleRows_.rend(); ++it) {
    if (it->get() == &ignored) continue;
    auto box = (*it)->checkbox();
    if (!box || box->state() != appkit::NSControlStateValueOn) continue;
    return std::dynamic_pointer_cast<sketch::MSArtboardGroup>(currentPageLayer((*it)->artboardID()));
  }
  return nullptr;
}

void TPBreakpointsHeader::updateTrash() {
  // The trash shows once any row is unchecked and hides while all are checked, which includes
  // having no rows.
  bool allOn = true;
  for (const auto& row : visibleRows_)
    if (auto box = row->checkbox(); box && box->state() != appkit::NSControlStateValueOn) allOn = false;
  if (auto trash = trashButton()) trash->setHidden(allOn);
}

void TPBreakpointsHeader::addPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPBreakpointsHeader addPressed:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Prototype.Flow.Breakpoints.Add-pressed");
    addSimilarForSelectedArtboard();
  });
}

// Drops unchecked rows by rebuilding the list from the page. Their artboards were detached when
// unchecked, so only the remaining group members come back, all checked. A selection that is not
// an artboard leaves the rows as they are.
void TPBreakpointsHeader::trashPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPBreakpointsHeader trashPressed:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Prototype.Flow.Breakpoints.Trash-pressed");
    auto layer = selectedLayer();
    if (!layer || !tp_isArtboard(layer)) return;
    showAddOnly();
    loadRowsForArtboard(layer);
    updateContainingStacks();
  });
}

}  // namespace zelto
