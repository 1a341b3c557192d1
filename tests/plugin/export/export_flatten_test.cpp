/*
 * Checks when the export draws a layer as one image instead of a view tree, and how the host's
 * resizing pins become constraints. Most tests build layers on the fixture's board, run walk() and
 * look up the exported view by layer name with find; others call the flatten predicates directly.
 * Table-driven tests clear the board and call resetState between cases. resetState(true) is used
 * wherever a case stands for an animation export.
 */
#include <functional>
#include <map>

#include "platform/sketch/layer_style.h"
#include "platform/sketch/shapes.h"
#include "plugin/export/script/export/predicates.h"
#include "plugin/host/layer_timeline.h"
#include "tests/plugin/export/walk_fixture.h"

namespace zelto::test {
namespace {

using Arrange = std::function<void(const std::shared_ptr<sketch::MSLayer>& layer)>;

class ExportFlattenTest : public ExportWalkTest {
 protected:
  // Adds a style part and colours it, opaque blue by default; the returned fill lets a case change
  // its type afterwards.
  static std::shared_ptr<sketch::MSStyleFill> addFill(const std::shared_ptr<sketch::MSLayer>& layer,
                                                      gfx::Color color = {0, 0, 1, 1}) {
    auto fill = layer->style()->addStylePartOfType(0);
    fill->setColor(sketch::MSColor::colorWithRed(color.red, color.green, color.blue, color.alpha));
    return fill;
  }
  // The image/view decision is read only from model_class.
  static bool isImage(const rt::Value& view) { return view["model_class"] == rt::Value("TDModelImageView"); }
};

TEST_F(ExportFlattenTest, AGroupOfManyPlainShapesIsOneImageUnlessLayoutOrTextIsInside) {
  struct Case {
    const char* what;
    int shapes;
    bool nested;  // the shapes sit in a subgroup, which counts as one layer too
    Arrange arrangeFirst;
    bool image;
  };
  // The expected cutoff is more than 100 layers in the group, with a subgroup counted as one
  // layer. So 101 direct shapes give an image and 100 a view; 99 nested shapes plus their subgroup
  // make 100 and stay a view, while 100 nested shapes plus the subgroup make 101 and flatten. A
  // pinned child or a stack-typed holder keeps the group even past the cutoff.
  const std::vector<Case> cases = {
      {"101 shapes", 101, false, nullptr, true},
      {"100 shapes", 100, false, nullptr, false},
      {"99 shapes in a subgroup", 99, true, nullptr, false},
      {"100 shapes in a subgroup", 100, true, nullptr, true},
      {"101 shapes, one pinned", 101, false, [](const auto& l) { setTp_constraints(l, pinned()); }, false},
      {"101 shapes, one a stack", 101, true, [](const auto& l) { setViewType(l->parentGroup(), "TDModelStackView"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The board's list is copied before removing, for the same reason as in set-up; the reset then
    // stops one case's export state from reaching the next.
    for (const auto& l : std::vector<std::shared_ptr<sketch::MSLayer>>(board->layers())) l->removeFromParent();
    resetState();
    auto group = add<sketch::MSLayerGroup>(board, "Pattern", {0, 0, 100, 100});
    auto holder = c.nested ? add<sketch::MSLayerGroup>(group, "Inner", {0, 0, 100, 100}) : group;
    // Places shapes ten to a row on a 10-point grid; for example i = 23 lands at (30, 20), 5×5.
    for (int i = 0; i < c.shapes; ++i) add<sketch::MSRectangleShape>(holder, "Dot", {double(i % 10) * 10, double(i / 10) * 10, 5, 5});
    // The hook gets the holder's first shape; for the stack case its parentGroup is the holder, so
    // the holder itself is typed as a stack.
    if (c.arrangeFirst) c.arrangeFirst(holder->layers().front());
    auto screen = walk();
    const rt::Value* view = find(*screen, "Pattern");
    ASSERT_TRUE(view);
    EXPECT_EQ(isImage(*view), c.image);
    // A flattened group must have no subviews key and a kept group must have one.
    EXPECT_EQ(view->contains("subviews"), !c.image);
  }

  // A text anywhere inside keeps the group.
  for (const auto& l : std::vector<std::shared_ptr<sketch::MSLayer>>(board->layers())) l->removeFromParent();
  auto group = add<sketch::MSLayerGroup>(board, "Pattern", {0, 0, 100, 100});
  // All 101 shapes overlap at the origin; their position doesn't matter to the predicate.
  for (int i = 0; i < 101; ++i) add<sketch::MSRectangleShape>(group, "Dot", {0, 0, 5, 5});
  add<sketch::MSTextLayer>(group, "Caption", {0, 0, 50, 17})->setStringValue("Hi");
  EXPECT_FALSE(TPExport::shouldFlattenShapeGroup(group));
  // Removing the text, the last layer added, leaves the same 101 shapes, which must now flatten.
  group->layers().back()->removeFromParent();
  EXPECT_TRUE(TPExport::shouldFlattenShapeGroup(group));
}

TEST_F(ExportFlattenTest, MarkedFlippedOrExportableLayersAreImagesEvenGroupsWithText) {
  struct Case {
    const char* what;
    Arrange arrange;
  };
  const std::vector<Case> cases = {
      {"named +zelto", [](const auto& l) { l->setName("Header+zelto"); }},
      {"flipped", [](const auto& l) { sketch::setFlipped(*l, false, true); }},
      {"with an export format", [](const auto& l) { sketch::setExportFormats(*l, {{"png", 1}}); }},
      {"typed as an image", [](const auto& l) { setViewType(l, "TDModelImageView"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& l : std::vector<std::shared_ptr<sketch::MSLayer>>(board->layers())) l->removeFromParent();
    resetState();
    auto group = add<sketch::MSLayerGroup>(board, "Header", {0, 0, 100, 40});
    add<sketch::MSTextLayer>(group, "Caption", {0, 0, 50, 17})->setStringValue("Hi");
    // Each marking is applied to the group itself, while its text child would otherwise keep it as
    // a view.
    c.arrange(group);
    EXPECT_TRUE(script::should_flatten_layer(s, group));
    auto screen = walk();
    // The board's only subview is the marked group, drawn as an image with no children.
    ASSERT_EQ((*screen)["subviews"].size(), 1u);
    EXPECT_TRUE(isImage((*screen)["subviews"].at(0)));
    EXPECT_FALSE((*screen)["subviews"].at(0).contains("subviews"));
  }

  // Text is drawn as an image only for an animation.
  auto text = add<sketch::MSTextLayer>(board, "Caption", {0, 0, 50, 17});
  EXPECT_FALSE(script::should_flatten_layer(s, text));
  // Switching to an animation export flips the result for the same plain text layer.
  resetState(true);
  EXPECT_TRUE(script::should_flatten_layer(s, text));
}

TEST_F(ExportFlattenTest, PlainRectanglesAreViewsAndAnyOtherStyleIsRendered) {
  struct Case {
    const char* what;
    Arrange arrange;
    bool view;
  };
  // The two-fills case calls the same lambda twice through the comma operator.
  auto solid = [](const auto& l) { addFill(l); };
  const std::vector<Case> cases = {
      {"solid fill", solid, true},
      {"no fill", [](const auto&) {}, true},
      {"gradient fill", [](const auto& l) { addFill(l)->setFillType(sketch::MSStyleFill::Gradient); }, false},
      {"two fills", [&](const auto& l) { solid(l), solid(l); }, false},
      {"dashed border", [](const auto& l) { sketch::addBorder(*l, {}), sketch::setDashPattern(*l, {4, 2}); }, false},
      {"two borders", [](const auto& l) { sketch::addBorder(*l, {}), sketch::addBorder(*l, {}); }, false},
      {"arrow decoration", [](const auto& l) { sketch::setDecorationTypes(*l, 1, 0); }, false},
      {"shadow", [](const auto& l) { sketch::addShadow(*l, {}); }, false},
      {"inner shadow", [](const auto& l) { sketch::addInnerShadow(*l, {}); }, false},
      {"blur", [](const auto& l) { sketch::setBlur(*l, {true, 4}); }, false},
      {"mixed radii", [](const auto& l) { sketch::setCornerRadii(*l, {4, 4, 0, 0}); }, false},
      {"edited points", [](const auto& l) { sketch::setEdited(*l, true); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each rectangle is named after its case, so find picks out the right view.
    auto layer = add<sketch::MSRectangleShape>(board, c.what, {0, 0, 60, 30});
    c.arrange(layer);
    auto screen = walk();
    const rt::Value* view = find(*screen, c.what);
    ASSERT_TRUE(view);
    EXPECT_EQ((*view)["model_class"], rt::Value(c.view ? "TDModelView" : "TDModelImageView"));
    // A rendered rectangle carries none of a view's keys.
    EXPECT_EQ(view->contains("cornersRadius"), c.view);
    // Each case's rectangle is removed and the state reset, so each case exports alone on the
    // board.
    layer->removeFromParent();
    resetState();
  }
}

TEST_F(ExportFlattenTest, AShapeViewCarriesColourCornersAndBorder) {
  auto card = add<sketch::MSRectangleShape>(board, "Card", {0, 0, 60, 30});
  addFill(card, {1, 0, 0, 1});
  // A radius of 40 is more than a 60×30 shape can draw, which exercises the clamp checked below.
  sketch::setCornerRadius(*card, 40);
  sketch::addBorder(*card, sketch::Border{true, 2, sketch::Border::Inside, {0, 1, 0, 1}});
  auto oval = add<sketch::MSShapeGroup>(board, "Pill", {0, 40, 60, 30});
  // The fill is on the shape group, not on its path, so the colour must come from the group.
  add<sketch::MSRectangleShape>(oval, "Path", {0, 0, 60, 30});
  addFill(oval);
  auto screen = walk();

  const rt::Value& view = *find(*screen, "Card");
  EXPECT_EQ(view["model_class"], "TDModelView");
  EXPECT_EQ(view["cornersRadius"], rt::Value(15.0));  // half the smaller side
  EXPECT_EQ(view["color"]["red"], rt::Value(1.0));
  EXPECT_EQ(view["borderColor"]["green"], rt::Value(1.0));
  EXPECT_EQ(view["borderWidth"], rt::Value(2.0));
  EXPECT_EQ(view["borderPosition"], "inside");
  // A shape group drawing one rectangle path is a view too.
  EXPECT_EQ((*find(*screen, "Pill"))["model_class"], "TDModelView");
  EXPECT_EQ((*find(*screen, "Pill"))["color"]["blue"], rt::Value(1.0));
}

TEST_F(ExportFlattenTest, TheHostsResizingBecomesConstraintsInLayerExportsAndComponents) {
  using Pin = sketch::MSLayer::Pin;
  struct Expected {
    bool enabled;
    float multiplier, constant;
  };
  struct Case {
    const char* what;
    gfx::Rect frame;
    unsigned pins;
    bool forAnimation, inComponent, ownConstraints;
    // Expected multipliers are a side's share of the 200×100 parent. With frame {20,30,100,50},
    // right = 200−20−100 = 80 and bottom = 100−30−50 = 20, and an unfixed width gives 100/200 =
    // 0.5. For {10,45,100,50} the left gap is 10 (10/200 = 0.05) and the bottom gap is 5 (5/100 =
    // 0.05). Both are smaller than the opposite gaps, so left and bottom are pinned
    // proportionally; equal gaps, as in the centred case, choose centring.
    std::map<std::string, Expected> constraints;  // empty: not translated
  };
  // Every case starts from this mask, which turns a layout into fixed left and top offsets plus a
  // fixed size.
  const unsigned leftTopSize = Pin::FixedLeft | Pin::FixedTop | Pin::FixedWidth | Pin::FixedHeight;
  const std::vector<Case> cases = {
      {"left, top and size fixed", {20, 30, 100, 50}, leftTopSize, true, false, false,
       {{"left", {true, 0, 20}}, {"top", {true, 0, 30}}, {"width", {true, 0, 100}}, {"height", {true, 0, 50}},
        {"right", {false, 0, 0}}, {"centerHorizontally", {false, 0, 0}}}},
      {"right and bottom fixed", {20, 30, 100, 50}, Pin::FixedRight | Pin::FixedBottom, true, false, false,
       {{"right", {true, 0, 80}}, {"bottom", {true, 0, 20}}, {"width", {true, 0.5f, 0}}, {"height", {true, 0.5f, 0}}}},
      {"nothing fixed, centred", {50, 25, 100, 50}, 0, true, false, false,
       {{"centerHorizontally", {true, 0, 0}}, {"centerVertically", {true, 0, 0}}, {"width", {true, 0.5f, 0}},
        {"height", {true, 0.5f, 0}}, {"left", {false, 0, 0}}}},
      {"nothing fixed, nearer the left and bottom", {10, 45, 100, 50}, 0, true, false, false,
       {{"left", {true, 0.05f, 0}}, {"bottom", {true, 0.05f, 0}}, {"centerHorizontally", {false, 0, 0}}}},
      {"inside a component of a page", {20, 30, 100, 50}, leftTopSize, false, true, false, {{"left", {true, 0, 20}}}},
      {"a page's plain layer", {20, 30, 100, 50}, leftTopSize, false, false, false, {}},
      {"its own constraints", {20, 30, 100, 50}, leftTopSize, true, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& l : std::vector<std::shared_ptr<sketch::MSLayer>>(board->layers())) l->removeFromParent();
    resetState(c.forAnimation);
    auto root = add<sketch::MSLayerGroup>(board, "Card", {0, 0, 200, 100});
    add<sketch::MSRectangleShape>(root, "Frame", {0, 0, 200, 100});  // keeps the group's size
    auto box = add<sketch::MSRectangleShape>(root, "Box", c.frame);
    addFill(box);
    // Each of the six pins is set explicitly, so pins missing from the mask are cleared rather
    // than left at their defaults.
    for (Pin pin : {Pin::FixedLeft, Pin::FixedRight, Pin::FixedTop, Pin::FixedBottom, Pin::FixedWidth, Pin::FixedHeight})
      box->setHasFixed(pin, (c.pins & pin) != 0);
    if (c.inComponent) setTp_timelineType(root, "component");
    if (c.ownConstraints) setTp_constraints(box, pinned());
    // Animation cases export the root group on its own; the others walk the whole board.
    auto top = c.forAnimation ? script::processSingleGroup(s, root) : walk();
    const rt::Value* view = find(*top, "Box");
    ASSERT_TRUE(view);
    // An untranslated layer must have no override border position and no boolean translated flag.
    if (c.constraints.empty()) {
      EXPECT_FALSE(view->contains("overrideBorderPosition"));
      EXPECT_FALSE((*view)["constraints"]["translated"].isBool());
      continue;
    }
    EXPECT_EQ((*view)["overrideBorderPosition"], "inside");
    auto constraints =
        std::dynamic_pointer_cast<TDModelViewConstraints>(TDModel::decodeModelFromDictionary((*view)["constraints"]));
    ASSERT_TRUE(constraints);
    EXPECT_EQ(constraints->translated, std::optional<bool>(true));
    // Only the constraints a case lists are compared; the walk follows checkOrder, and slot is a
    // pointer-to-member into the decoded model.
    for (const auto& named : TDModelViewConstraints::checkOrder()) {
      auto found = c.constraints.find(named.name);
      if (found == c.constraints.end()) continue;
      const auto& k = *(constraints.get()->*named.slot);
      EXPECT_EQ(k.enabled, found->second.enabled) << named.name;
      // A disabled constraint's multiplier and constant are not compared.
      if (!k.enabled) continue;
      EXPECT_FLOAT_EQ(k.multiplier, found->second.multiplier) << named.name;
      EXPECT_FLOAT_EQ(k.constant, found->second.constant) << named.name;
    }
  }
}

TEST_F(ExportFlattenTest, AnArtboardsLayersAreTranslatedOnlyWhenItResizesThemAndTheirBorderIsInside) {
  auto box = add<sketch::MSRectangleShape>(board, "Box", {20, 30, 100, 50});
  addFill(box);
  sketch::addBorder(*box, sketch::Border{true, 2, sketch::Border::Centre, {0, 0, 0, 1}});
  box->setHasFixedLeft(true);
  // The board does not resize its content yet, so no translation even for an animation.
  EXPECT_FALSE(TPExport::needsToTranslateSketchResizing(box, true));
  sketch::setResizesContent(*board, true);
  // With a resizing board, a non-animation export still doesn't translate; only both conditions
  // together do.
  EXPECT_FALSE(TPExport::needsToTranslateSketchResizing(box, false));
  ASSERT_TRUE(TPExport::needsToTranslateSketchResizing(box, true));

  resetState(true);
  auto screen = walk();
  const rt::Value& view = *find(*screen, "Box");
  // The translated frame is the drawn one, border included, so the border
  // is drawn inside it.
  EXPECT_EQ(view["borderPosition"], "inside");
  EXPECT_EQ(view["constraints"]["left"]["constant"], view["x"]);
  // The centred 2-point border reaches 1 point beyond each side of the frame, so x moves from 20
  // to 19.
  EXPECT_EQ(view["x"], rt::Value(19.0));
}

}  // namespace
}  // namespace zelto::test
