#include "platform/sketch/window_views.h"

#include "platform/appkit/constraint.h"
#include "platform/appkit/stack_view.h"
#include "platform/sketch/document.h"

namespace sketch {

RT_DEFINE_CLASS(MSSplitView, appkit::NSView)
RT_DEFINE_CLASS(MSContentDrawView, appkit::NSView)
RT_DEFINE_CLASS(MSInspectorStackView, appkit::NSView, "sectionViewControllers")
RT_DEFINE_CLASS(MSAlignmentBackgroundView, appkit::NSView)
RT_DEFINE_CLASS(MSStackViewScrollView, appkit::NSView)

namespace {

constexpr double kLayerListWidth = 240;
constexpr double kExportStackHeight = 40;
constexpr double kAlignmentBarHeight = 30;

template <class T>
std::shared_ptr<T> named(const std::shared_ptr<appkit::NSView>& root, const char* identifier) {
  return root ? std::dynamic_pointer_cast<T>(root->viewWithIdentifier(identifier)) : nullptr;
}

}  // namespace

void MSInspectorStackView::setSectionViewControllers(std::vector<std::shared_ptr<appkit::NSViewController>> sections) {
  for (const auto& old : sections_) old->view()->removeFromSuperview();
  sections_ = std::move(sections);
  double top = bounds().height;
  for (const auto& section : sections_) {
    const auto& view = section->view();
    top -= view->frame().height;
    view->setFrameOrigin({0, top});
    addSubview(view);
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

  auto layerList = NSView::make(gfx::Rect{0, 0, kLayerListWidth, whole.height});
  layerList->setIdentifier("layerListColumn");
  split->addSubview(layerList);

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

  auto column = NSView::make(gfx::Rect{whole.width - kInspectorColumnWidth, 0, kInspectorColumnWidth, whole.height});
  column->setIdentifier("inspectorColumn");
  column->setAutoresizingMask(appkit::NSViewMinXMargin | appkit::NSViewHeightSizable);
  split->addSubview(column);
  auto stack = NSView::make<appkit::NSStackView>(gfx::Rect{0, 0, kInspectorColumnWidth, whole.height});
  stack->setIdentifier("inspectorContentStack");
  stack->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  column->addSubview(stack);

  auto container = NSView::make(gfx::Rect{0, 0, kInspectorColumnWidth, whole.height});
  container->setIdentifier("inspectorContainer");
  stack->addSubview(container);
  appkit::NSLayoutConstraint::constraintWithItem(container, appkit::NSLayoutAttribute::Bottom,
                                                 appkit::NSLayoutRelation::Equal, stack,
                                                 appkit::NSLayoutAttribute::Bottom, 1, 0)
      ->setActive(true);

  auto alignment = NSView::make<MSAlignmentBackgroundView>(
      gfx::Rect{0, whole.height - kAlignmentBarHeight, kInspectorColumnWidth, kAlignmentBarHeight});
  container->addSubview(alignment);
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
  return exportStack;
}

DocumentWindowViews documentWindowViews(const MSDocument& document) {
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
  views.splitView->addSubview(holder);
  holder->addSubview(views.inspectorColumn);
  views.inspectorColumn->setFrame({0, 0, frame.width, frame.height});
}

}  // namespace sketch
