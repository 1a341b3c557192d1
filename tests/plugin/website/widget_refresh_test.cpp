/*
 * Checks tp_widgetRefreshImage, which renders a widget layer's stored snippet into its first fill.
 * widget() builds a layer marked TDModelWidget that carries the snippet and an enabled image fill.
 * A refresh resets that fill to a plain colour fill, halves the opacity and starts a web view,
 * which viewOf finds by snippet. Each test plays a snapshot and a finish, or a process end, then
 * advances time and checks whether the picture was applied and the opacity restored. It also
 * covers a raising colour-space path, layers that cannot show a picture, layers changed during
 * rendering and a failed rendering.
 */
#include <gtest/gtest.h>

#include "platform/sketch/export_host.h"
#include "platform/sketch/host_faults.h"
#include "platform/sketch/shapes.h"
#include "plugin/host/host_access.h"
#include "plugin/website/widget_refresh.h"
#include "tests/plugin/website/web_to_image_fixture.h"

namespace zelto::test {
namespace {

class WebToImageWidgetTest : public WebToImageTest {
 protected:
  // A widget shape group with one enabled image fill, carrying `snippet`.
  template <class T = sketch::MSShapeGroup>
  std::shared_ptr<T> widget(const std::string& snippet, bool fill = true) {
    auto layer = add<T>(artboard, "Widget", {0, 0, 200, 100});
    TPHostAccess::setValue("TDModelWidget", kViewTypeKey, layer);
    // An empty snippet stores nothing, leaving no widget code.
    if (!snippet.empty()) TPHostAccess::setZeltoModelProperty("widgetSnippet", snippet, layer);
    if (fill) {
      auto f = layer->style()->addStylePartOfType(0);
      f->setFillType(4);
      // The pattern value here differs from the one showsPicture expects, so a passing
      // showsPicture proves the refresh set it.
      f->setPatternFillType(2);
      f->setImage(sketch::MSImageData::withBitmap(gfx::Bitmap(2, 2)));
    }
    return layer;
  }
  static std::shared_ptr<sketch::MSStyleFill> fill(const std::shared_ptr<sketch::MSLayer>& layer) {
    return layer->style()->fills().at(0);
  }
  static bool isColourFill(const std::shared_ptr<sketch::MSLayer>& layer) {
    auto f = fill(layer);
    // This is the reset state: no image and both type values zero.
    return !f->image() && f->fillType() == 0 && f->patternFillType() == 0;
  }
  static bool showsPicture(const std::shared_ptr<sketch::MSLayer>& layer) {
    auto f = fill(layer);
    // The rendered picture is 4 by 4, unlike the 2 by 2 placeholder that widget() sets, so the
    // size shows which one is applied.
    return f->image() && f->image()->size() == (gfx::Size{4, 4}) && f->fillType() == 4 && f->patternFillType() == 1;
  }
};

TEST_F(WebToImageWidgetTest, RendersTheSnippetIntoTheFirstEnabledFill) {
  auto layer = widget("<b>w</b>");
  tp_widgetRefreshImage(layer);
  // Before any snapshot, the fill is already reset and the layer half opaque.
  EXPECT_TRUE(isColourFill(layer));
  EXPECT_EQ(sketch::opacity(*layer), 0.5);
  auto view = viewOf("<b>w</b>");
  ASSERT_TRUE(view);
  // The web view renders at the layer's own size.
  EXPECT_EQ(view->frame().size(), (gfx::Size{200, 100}));
  view->setPlayedSnapshot(picture());
  view->playFinish();
  advance(0.5);  // the intermediate picture already shows
  EXPECT_EQ(sketch::opacity(*layer), 1.0);
  EXPECT_TRUE(showsPicture(layer));
  // Ten more seconds of run loop do not take the picture away again.
  advance(10);
  EXPECT_TRUE(showsPicture(layer));
}

TEST_F(WebToImageWidgetTest, FallsBackToThePlainImageDataWhenTheColourSpaceOneRaises) {
  // Every colour-space image conversion raises until it is switched back off below.
  sketch::setRaiseOnCall("initWithImage:convertColorSpace:", true);
  auto layer = widget("<b>raise</b>");
  tp_widgetRefreshImage(layer);
  viewOf("<b>raise</b>")->setPlayedSnapshot(picture());
  viewOf("<b>raise</b>")->playFinish();
  advance(0.5);
  EXPECT_TRUE(showsPicture(layer));
  sketch::setRaiseOnCall("initWithImage:convertColorSpace:", false);
}

TEST_F(WebToImageWidgetTest, LayersThatCannotShowAPictureAreLeftAlone) {
  auto empty = widget("");
  tp_widgetRefreshImage(empty);
  // Even an empty snippet resets the fill, but it leaves the opacity alone and starts no
  // rendering.
  EXPECT_TRUE(isColourFill(empty));  // reset, but nothing rendered
  EXPECT_EQ(sketch::opacity(*empty), 1.0);

  auto unfilled = widget("<b>a</b>", false);
  tp_widgetRefreshImage(unfilled);
  EXPECT_EQ(sketch::opacity(*unfilled), 1.0);

  auto disabled = widget("<b>b</b>");
  fill(disabled)->setIsEnabled(false);
  tp_widgetRefreshImage(disabled);
  // A disabled fill is not reset, and neither is the fill of a rectangle shape, which is not a
  // shape group.
  EXPECT_FALSE(isColourFill(disabled));

  auto rectangle = widget<sketch::MSRectangleShape>("<b>c</b>");
  tp_widgetRefreshImage(rectangle);
  EXPECT_FALSE(isColourFill(rectangle));

  auto plain = add<sketch::MSShapeGroup>(artboard, "Plain");
  plain->style()->addStylePartOfType(0)->setFillType(4);
  // A layer with a snippet but no widget view type keeps its fill, and no rendering task starts
  // for any of these layers.
  TPHostAccess::setZeltoModelProperty("widgetSnippet", "<b>d</b>", plain);
  tp_widgetRefreshImage(plain);
  EXPECT_EQ(fill(plain)->fillType(), 4);
  EXPECT_TRUE(renderer()->tasksInProgressByWebview().empty());
}

TEST_F(WebToImageWidgetTest, PicturesOfALayerThatChangedMeanwhileAreNotApplied) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<sketch::MSShapeGroup>&)> change;
  };
  const std::vector<Case> cases = {
      {"snippet edited",
       [](const auto& l) { TPHostAccess::setZeltoModelProperty("widgetSnippet", "<b>new</b>", l); }},
      {"layer deleted", [](const auto& l) { l->removeFromParent(); }},
      {"fill disabled", [](const auto& l) { l->style()->fills().at(0)->setIsEnabled(false); }},
  };
  for (const auto& c : cases) {
    // A snippet per case lets viewOf find this case's web view among those still running.
    const std::string snippet = std::string("<b>") + c.name + "</b>";
    auto layer = widget(snippet);
    tp_widgetRefreshImage(layer);
    auto view = viewOf(snippet);
    view->setPlayedSnapshot(picture());
    // The change happens after rendering starts but before it finishes, so the refresh must check
    // the layer again when the picture comes.
    c.change(layer);
    view->playFinish();
    advance(10);
    // The layer is made opaque again, but no picture is applied.
    EXPECT_EQ(sketch::opacity(*layer), 1.0) << c.name;
    EXPECT_FALSE(fill(layer)->image()) << c.name;
  }
}

TEST_F(WebToImageWidgetTest, AFailedRenderingLeavesTheFillResetAndTheLayerOpaque) {
  auto layer = widget("<b>fail</b>");
  tp_widgetRefreshImage(layer);
  // The web process ending stands for a failed rendering: the opacity is restored and the fill
  // stays reset.
  viewOf("<b>fail</b>")->playProcessEnd();
  EXPECT_EQ(sketch::opacity(*layer), 1.0);
  EXPECT_TRUE(isColourFill(layer));
}

}  // namespace
}  // namespace zelto::test
