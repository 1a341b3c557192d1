// The canvas as a person sees it: artboards with their titles above them.
#include <gtest/gtest.h>

#include "platform/appkit/constraint.h"
#include "platform/appkit/window.h"
#include "platform/graphics/bitmap.h"
#include "platform/sketch/layer_inspector.h"
#include "platform/sketch/layer_list.h"
#include "platform/sketch/window_views.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using zelto::test::DocumentBuilder;
using zelto::test::HostTest;

class CanvasTest : public HostTest {};

// Narrow artboards side by side, as an overview of screen sizes lays them
// out: a long title stops at its own artboard's edge.
TEST_F(CanvasTest, ATitleNeverRunsIntoTheNextArtboard) {
  DocumentBuilder builder;
  builder.artboard("A very long artboard title", {0, 0, 60, 100});
  builder.artboard("Second", {80, 0, 60, 100});
  builder.finish();
  auto draw = sketch::documentWindowViews(*builder.doc()).contentDrawView;
  ASSERT_TRUE(draw);
  const gfx::Bitmap pixels = draw->renderToBitmap();
  const auto placement = draw->fittedPlacement();
  ASSERT_TRUE(placement);
  // The title row of the gap between the artboards shows the canvas alone.
  const double zoom = placement->zoom;
  const int gapLeft = int(std::ceil(placement->origin.x + 61 * zoom)), gapRight = int(placement->origin.x + 79 * zoom);
  const gfx::Color canvas = pixels.pixel(gapLeft, 1);
  int inked = 0;
  for (int x = gapLeft; x < gapRight; ++x)
    for (int y = 0; y < pixels.height(); ++y) inked += !(pixels.pixel(x, y) == canvas);
  EXPECT_EQ(inked, 0);
}

// A plug-in docking a panel of height 300 under the inspector sets the
// content stack's bottom constraint to it: the host's content (alignment
// bar, sections, export stack) then sits whole above the panel.
TEST_F(CanvasTest, TheInspectorContentEndsWhereItsBottomConstraintSays) {
  DocumentBuilder builder;
  builder.artboard("Screen", {0, 0, 375, 600});
  builder.finish();
  const auto doc = builder.doc();
  const auto views = sketch::documentWindowViews(*doc);
  ASSERT_EQ(views.inspectorContentStack->constraints().size(), 1u);
  views.inspectorContentStack->constraints().front()->setConstant(300);
  doc->window()->snapshot();
  const gfx::Rect column = views.inspectorColumn->bounds();
  // The frame of a view in an unflipped ancestor's coordinates, y up.
  auto yUp = [](const appkit::NSView& view) {
    gfx::Rect f = view.frame();
    if (auto parent = view.superview(); parent->isFlipped()) f.y = parent->bounds().height - f.maxY();
    return f;
  };
  auto frameIn = [&](const appkit::NSView& view, const appkit::NSView& ancestor) {
    gfx::Rect f = yUp(view);
    for (auto v = view.superview(); v.get() != &ancestor; v = v->superview()) {
      const gfx::Rect c = yUp(*v);
      f.x += c.x, f.y += c.y;
    }
    return f;
  };
  const gfx::Rect content = frameIn(*views.inspectorContainer, *views.inspectorColumn);
  EXPECT_DOUBLE_EQ(content.y, 300);
  EXPECT_DOUBLE_EQ(content.maxY(), column.maxY());
  const auto section = sketch::layerInspector(*doc)->positionView();
  for (const auto& part : {std::shared_ptr<appkit::NSView>(views.exportStackView), section}) {
    const gfx::Rect inColumn = frameIn(*part, *views.inspectorColumn);
    EXPECT_GE(inColumn.y, 300) << part->identifier();
    EXPECT_LE(inColumn.maxY(), column.maxY()) << part->identifier();
  }
  // The sections stay at the top of the shortened content.
  EXPECT_DOUBLE_EQ(frameIn(*section, *views.inspectorColumn).maxY(), column.maxY() - 30);
  // A taller panel and back: the sections come back to the top.
  views.inspectorContentStack->constraints().front()->setConstant(790);
  doc->window()->snapshot();
  views.inspectorContentStack->constraints().front()->setConstant(300);
  doc->window()->snapshot();
  EXPECT_DOUBLE_EQ(frameIn(*section, *views.inspectorColumn).maxY(), column.maxY() - 30);
}

// The window's layer list shows the current page's layers, top down, each
// name indented by the groups it sits in, and follows a change of the
// page by the next time the window draws.
TEST_F(CanvasTest, TheLayerListShowsThePagesLayersByName) {
  DocumentBuilder builder;
  auto screen = builder.artboard("Screen", {0, 0, 375, 600});
  auto card = builder.add<sketch::MSLayerGroup>("Card", {0, 0, 100, 100}, screen);
  builder.add("Title", {0, 0, 50, 20}, card);
  builder.artboard("Other", {400, 0, 375, 600});
  builder.finish();
  const auto doc = builder.doc();
  doc->window()->snapshot();
  const auto list = sketch::MSLayerList::inWindowOf(doc);
  ASSERT_TRUE(list);
  std::vector<std::pair<std::string, int>> rows;
  for (const auto& row : list->rows()) rows.emplace_back(row->node()->name(), row->indentLevel());
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{{"Screen", 0}, {"Card", 1}, {"Title", 2}, {"Other", 0}}));
  // Top down from the top of its column.
  const auto column = list->superview();
  EXPECT_DOUBLE_EQ(list->frame().maxY(), column->bounds().maxY());
  EXPECT_DOUBLE_EQ(list->rows().front()->frame().y, 0);
  // A row draws its name: the row's pixels are not all one colour.
  const gfx::Bitmap pixels = list->rows().front()->renderToBitmap();
  int inked = 0;
  for (int x = 0; x < pixels.width(); ++x) inked += !(pixels.pixel(x, pixels.height() / 2) == pixels.pixel(0, 0));
  EXPECT_GT(inked, 10);

  builder.add("Later", {0, 200, 50, 20}, screen);
  doc->window()->snapshot();
  ASSERT_EQ(list->rows().size(), 5u);
  EXPECT_EQ(list->rows()[3]->node()->name(), "Later");
}

}  // namespace
