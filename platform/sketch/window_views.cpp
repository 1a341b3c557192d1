/*
 * Builds the document window's view tree, draws the canvas and sidebar columns, and lays out the
 * inspector column's parts. installDocumentWindowViews creates every view and tags the ones looked
 * up later with identifiers. documentWindowViews finds them again by those same identifiers, so
 * the two must agree. The canvas view finds its document by matching its window among the shared
 * controller's documents, and fits every artboard of the current page into its bounds. The
 * inspector's content stack sizes its container from a bottom constraint, then places the
 * alignment bar, scroll view and export stack inside it.
 */
#include "platform/sketch/window_views.h"

#include <algorithm>

#include "platform/appkit/constraint.h"
#include "platform/appkit/stack_view.h"
#include "platform/graphics/context.h"
#include "platform/graphics/text.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_rendering.h"

namespace sketch {

RT_DEFINE_CLASS(MSSplitView, appkit::NSView)
RT_DEFINE_CLASS(MSContentDrawView, appkit::NSView)
RT_DEFINE_CLASS(MSInspectorStackView, appkit::NSView, "sectionViewControllers")
RT_DEFINE_CLASS(MSInspectorContentStackView, appkit::NSStackView)
RT_DEFINE_CLASS(MSSidebarColumnView, appkit::NSView)
RT_DEFINE_CLASS(MSAlignmentBackgroundView, appkit::NSView)
RT_DEFINE_CLASS(MSStackViewScrollView, appkit::NSView)

namespace {

// These sizes are used both by installDocumentWindowViews and by the inspector layout, so later
// layouts put parts where install first placed them.
constexpr double kLayerListWidth = 240;
constexpr double kExportStackHeight = 40;
constexpr double kAlignmentBarHeight = 30;

template <class T>
std::shared_ptr<T> named(const std::shared_ptr<appkit::NSView>& root, const char* identifier) {
  return root ? std::dynamic_pointer_cast<T>(root->viewWithIdentifier(identifier)) : nullptr;
}

// Margin around the fitted artboards; each artboard also gets a title band 6 points taller than
// the title size.
constexpr double kCanvasMargin = 40;
constexpr double kArtboardTitleSize = 11;

std::shared_ptr<MSDocument> documentOfWindow(const appkit::NSWindow* window) {
  // A linear search over the open documents; null for no window, or for a window no document owns.
  if (!window) return nullptr;
  for (const auto& document : DocumentController::shared().documents())
    if (document->window().get() == window) return document;
  return nullptr;
}

}  // namespace

std::optional<MSContentDrawView::Placement> MSContentDrawView::fittedPlacement() const {
  const gfx::Rect b = bounds();
  auto document = documentOfWindow(window().get());
  auto page = document ? document->currentPage() : nullptr;
  if (!page) return std::nullopt;
  const auto artboards = page->artboards();
  if (artboards.empty()) return std::nullopt;
  // Unions every artboard frame into one rect, starting from the first one.
  gfx::Rect all = artboards.front()->frame();
  for (const auto& artboard : artboards) {
    const gfx::Rect f = artboard->frame();
    const double x0 = std::min(all.x, f.x), y0 = std::min(all.y, f.y);
    all = {x0, y0, std::max(all.maxX(), f.maxX()) - x0, std::max(all.maxY(), f.maxY()) - y0};
  }
  const double title = kArtboardTitleSize + 6;
  // The zoom never exceeds 1, and fits the union inside the margins with room for titles; the max
  // with 1 keeps a zero-size union from dividing by zero. With bounds 800 by 600 and artboards
  // spanning 1440 by 900 at the origin, width gives 0.5 and height about 0.56, so zoom is 0.5 and
  // the origin is (40, 57).
  const double zoom = std::min({1.0, (b.width - 2 * kCanvasMargin) / std::max(all.width, 1.0),
                                (b.height - 2 * kCanvasMargin - title) / std::max(all.height, 1.0)});
  // A view no larger than its margins gives no placement.
  if (zoom <= 0) return std::nullopt;
  return Placement{zoom, {kCanvasMargin - all.x * zoom, kCanvasMargin + title - all.y * zoom}};
}

void MSContentDrawView::drawRect(gfx::Context& context, const gfx::Rect&) {
  const gfx::Rect b = bounds();
  context.setFillColor({0.93, 0.93, 0.93, 1});
  // The background is filled even when nothing is placed.
  context.fillRect(b);
  const auto placement = fittedPlacement();
  if (!placement) return;
  // A placement implies a document with a current page, so this repeated lookup finds one.
  auto page = documentOfWindow(window().get())->currentPage();
  const double zoom = placement->zoom;
  const double title = kArtboardTitleSize + 6;
  gfx::Context::State state(context);
  context.translate(placement->origin.x, placement->origin.y);
  context.scale(zoom, zoom);
  gfx::TextAttributes name;
  // Sizes are divided by zoom because the context is scaled: at zoom 0.5 the font is 22 units,
  // which draws at 11 points.
  name.size = kArtboardTitleSize / zoom;
  name.color = {0.45, 0.45, 0.45, 1};
  // A title never runs past its artboard into the next one's.
  name.lineBreak = gfx::LineBreakMode::TruncateTail;
  for (const auto& artboard : page->artboards()) {
    const gfx::Rect f = artboard->frame();
    // The title sits in a band just above the artboard, as wide as the artboard.
    context.drawText(artboard->name(), name, {f.x, f.y - title / zoom, f.width, title / zoom});
    drawLayer(context, *artboard);
  }
}

void MSInspectorContentStackView::layout() {
  // The stack's own layout runs first; this pass then overrides the frames of content pinned to
  // its bottom.
  NSStackView::layout();
  const gfx::Rect b = bounds();
  for (const auto& constraint : constraints()) {
    // Only constraints pinning this view's bottom to a subview's bottom are used; install adds
    // exactly one such constraint.
    if (constraint->firstAttribute() != appkit::NSLayoutAttribute::Bottom ||
        constraint->secondAttribute() != appkit::NSLayoutAttribute::Bottom || constraint->firstItem().get() != this)
      continue;
    auto content = constraint->secondItem();
    if (!content || content->superview().get() != this) continue;
    // The constant is clamped into the view's height. The content spans the height above that
    // bottom inset: at b.y + bottom when not flipped, and at b.y when flipped.
    const double bottom = std::clamp(constraint->constant(), 0.0, b.height);
    const gfx::Rect frame{content->frame().x, isFlipped() ? b.y : b.y + bottom, content->frame().width,
                          b.height - bottom};
    // An unchanged frame skips the parts, so repeated layouts do no work.
    if (frame == content->frame()) continue;
    content->setFrame(frame);
    // The content's parts, from scratch: the alignment bar at the top, the
    // export stack at the bottom, the sections' scroll view between.
    const double h = frame.height, w = frame.width;
    // With h = 600, the alignment bar spans 570 to 600, the export stack 0 to 40, and the scroll
    // view 40 to 570. A shorter content clamps each part to fit.
    for (const auto& part : content->subviews()) {
      if (part->isKindOfClass("MSAlignmentBackgroundView"))
        part->setFrame({0, std::max(0.0, h - kAlignmentBarHeight), w, std::min(h, kAlignmentBarHeight)});
      else if (part->isKindOfClass("MSExportStackView"))
        part->setFrame({0, 0, w, std::min(h, kExportStackHeight)});
      else if (part->isKindOfClass("MSStackViewScrollView"))
        part->setFrame({0, kExportStackHeight, w, std::max(0.0, h - kAlignmentBarHeight - kExportStackHeight)});
      else
        continue;
      // Only the three matched parts reach here; any inspector stack inside one is fitted to the
      // part and its sections are placed again.
      for (const auto& inner : part->subviews())
        if (auto sections = std::dynamic_pointer_cast<MSInspectorStackView>(inner)) {
          sections->setFrame(part->bounds());
          sections->placeSections();
        }
    }
  }
}

void MSSidebarColumnView::drawRect(gfx::Context& context, const gfx::Rect&) {
  const gfx::Rect b = bounds();
  context.setFillColor({0.975, 0.975, 0.975, 1});
  context.fillRect(b);
  context.setFillColor({0.82, 0.82, 0.82, 1});
  // A one-point separator on the left or right edge; the layer list passes false, putting it on
  // the edge toward the canvas.
  context.fillRect({separatorOnLeft_ ? b.x : b.maxX() - 1, b.y, 1, b.height});
}

void MSInspectorStackView::setSectionViewControllers(std::vector<std::shared_ptr<appkit::NSViewController>> sections) {
  // The old section views leave the view before the new ones are added.
  for (const auto& old : sections_) old->view()->removeFromSuperview();
  sections_ = std::move(sections);
  for (const auto& section : sections_) addSubview(section->view());
  placeSections();
}

void MSInspectorStackView::placeSections() {
  // Sections stack downward from the top, in order: with height 500 and views 100 and 200 tall,
  // the origins are 400 and 200. Only origins change.
  double top = bounds().height;
  for (const auto& section : sections_) {
    const auto& view = section->view();
    top -= view->frame().height;
    view->setFrameOrigin({0, top});
  }
}

std::shared_ptr<MSExportStackView> installDocumentWindowViews(appkit::NSWindow& window) {
  using appkit::NSView;
  const auto content = window.contentView();
  const gfx::Rect whole = content->bounds();
  auto split = NSView::make<MSSplitView>(whole);
  split->setIdentifier("splitView");
  split->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  content->addSubview(split);

  // The layer list gets no autoresizing mask, so its frame stays as created.
  auto layerList = NSView::make<MSSidebarColumnView>(gfx::Rect{0, 0, kLayerListWidth, whole.height}, false);
  layerList->setIdentifier("layerListColumn");
  split->addSubview(layerList);

  // The canvas takes the width left between the two sidebars.
  const double canvasWidth = whole.width - kLayerListWidth - kInspectorColumnWidth;
  auto holder = NSView::make(gfx::Rect{kLayerListWidth, 0, canvasWidth, whole.height});
  holder->setIdentifier("canvasHolder");
  holder->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  split->addSubview(holder);
  auto canvas = NSView::make(gfx::Rect{0, 0, canvasWidth, whole.height});
  canvas->setIdentifier("canvasContainer");
  canvas->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  holder->addSubview(canvas);
  auto drawView = NSView::make<MSContentDrawView>(gfx::Rect{0, 0, canvasWidth, whole.height});
  drawView->setIdentifier("contentDrawView");
  drawView->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  canvas->addSubview(drawView);

  auto column = NSView::make<MSSidebarColumnView>(
      gfx::Rect{whole.width - kInspectorColumnWidth, 0, kInspectorColumnWidth, whole.height}, true);
  column->setIdentifier("inspectorColumn");
  // The flexible left margin keeps the column against the right edge as the window resizes.
  column->setAutoresizingMask(appkit::NSViewMinXMargin | appkit::NSViewHeightSizable);
  split->addSubview(column);
  auto stack = NSView::make<MSInspectorContentStackView>(gfx::Rect{0, 0, kInspectorColumnWidth, whole.height});
  stack->setAutoresizingMask(appkit::NSViewHeightSizable);
  stack->setIdentifier("inspectorContentStack");
  stack->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  column->addSubview(stack);

  auto container = NSView::make(gfx::Rect{0, 0, kInspectorColumnWidth, whole.height});
  container->setIdentifier("inspectorContainer");
  stack->addSubview(container);
  // Stack bottom equals container bottom with constant 0; MSInspectorContentStackView::layout
  // reads this constant to size the container.
  appkit::NSLayoutConstraint::constraintWithItem(stack, appkit::NSLayoutAttribute::Bottom,
                                                 appkit::NSLayoutRelation::Equal, container,
                                                 appkit::NSLayoutAttribute::Bottom, 1, 0)
      ->setActive(true);

  auto alignment = NSView::make<MSAlignmentBackgroundView>(
      gfx::Rect{0, whole.height - kAlignmentBarHeight, kInspectorColumnWidth, kAlignmentBarHeight});
  container->addSubview(alignment);
  // The scroll view fills the space between the export stack at the bottom and the alignment bar
  // at the top.
  auto scroll = NSView::make<MSStackViewScrollView>(gfx::Rect{
      0, kExportStackHeight, kInspectorColumnWidth, whole.height - kAlignmentBarHeight - kExportStackHeight});
  container->addSubview(scroll);
  auto inspector = NSView::make<MSInspectorStackView>(scroll->bounds());
  inspector->setIdentifier("inspectorStackView");
  scroll->addSubview(inspector);
  auto exportStack = std::make_shared<MSExportStackView>();
  exportStack->setFrame({0, 0, kInspectorColumnWidth, kExportStackHeight});
  exportStack->setIdentifier("exportStackView");
  container->addSubview(exportStack);
  // Only the export stack is handed back; the other views are found later by identifier.
  return exportStack;
}

DocumentWindowViews documentWindowViews(const MSDocument& document) {
  // Without a window every member stays null; each lookup also gives null when its view is
  // missing.
  auto root = document.window() ? document.window()->contentView() : nullptr;
  DocumentWindowViews views;
  views.splitView = named<MSSplitView>(root, "splitView");
  views.canvasContainer = named<appkit::NSView>(root, "canvasContainer");
  views.contentDrawView = named<MSContentDrawView>(root, "contentDrawView");
  views.inspectorColumn = named<appkit::NSView>(root, "inspectorColumn");
  views.inspectorContentStack = named<appkit::NSStackView>(root, "inspectorContentStack");
  views.inspectorContainer = named<appkit::NSView>(root, "inspectorContainer");
  views.inspectorStackView = named<MSInspectorStackView>(root, "inspectorStackView");
  views.exportStackView = named<MSExportStackView>(root, "exportStackView");
  return views;
}

void moveInspectorColumn(const MSDocument& document) {
  auto views = documentWindowViews(document);
  if (!views.splitView || !views.inspectorColumn) return;
  const gfx::Rect frame = views.inspectorColumn->frame();
  auto holder = appkit::NSView::make(frame);
  holder->setIdentifier("inspectorHolder");
  // The holder takes the column's old frame in the split view.
  views.splitView->addSubview(holder);
  holder->addSubview(views.inspectorColumn);
  // Inside the holder the column sits at the holder's origin, so it stays where it was.
  views.inspectorColumn->setFrame({0, 0, frame.width, frame.height});
}

}  // namespace sketch
