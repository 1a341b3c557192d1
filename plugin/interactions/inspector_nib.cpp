/*
 * Builds the interactions inspector's view hierarchy in code and registers that builder as the nib
 * under the inspector's nib name. buildInspector creates the inspector, a flipped content view and
 * an InspectorLayout whose y cursor moves down past each row it places. buildGeometry, buildTiming
 * and buildModePanes run in that order, so that is the order on screen, and each stores the
 * controls it makes in the inspector's outlet members. The final y sizes both the content and the
 * inspector. The content then becomes the document view of a vertical scroll view inside the
 * inspector.
 */
#include "plugin/interactions/inspector_nib.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/slider.h"
#include "platform/appkit/text_field.h"
#include "plugin/interactions/component_actions_pane.h"
#include "plugin/interactions/inspector_loop_pane.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/timeline/bezier_curve_view.h"
#include "plugin/ui/suffix_text_field.h"

namespace zelto {

namespace {

// Each row has 240 − 2 × 12 = 216 points of room; rows are 22 high, with 8 between groups.
constexpr double kWidth = 240;
constexpr double kMargin = 12;
constexpr double kRow = 22;
constexpr double kGap = 8;
// The narrowest label before a field; a longer text takes what it needs.
constexpr double kLabelWidth = 14;
constexpr double kButtonGap = 2;

double labelWidth(const appkit::NSTextField& label) { return std::max(kLabelWidth, label.intrinsicContentSize().width); }

// Lays out top-down in the inspector's content (a flipped view); the
// controls target the inspector.
class InspectorLayout {
 public:
  InspectorLayout(TPInteractionsProperties& inspector, appkit::NSView& content)
      : inspector_(inspector), content_(content) {}

  // The top of the next row; every placing call moves it below what it added, so call order is
  // screen order.
  double y = kMargin;

  void title(const std::string& text) {
    auto label = appkit::NSTextField::labelWithString(text);
    // The title is 4 shorter than a row but moves y by a full row with no gap, keeping it tight
    // above its fields.
    label->setFrame({kMargin, y, kWidth - 2 * kMargin, kRow - 4});
    content_.addSubview(label);
    y += kRow;
  }
  // Fields side by side, each after a short label.
  std::vector<std::shared_ptr<TDSuffixTextField>> fields(const std::vector<std::string>& labels,
                                                         const std::string& suffix) {
    std::vector<std::shared_ptr<TDSuffixTextField>> out;
    // Each label-and-field pair gets an equal share of the 216 room: two labels get 108 each,
    // three get 72.
    double cell = (kWidth - 2 * kMargin) / static_cast<double>(labels.size());
    double x = kMargin;
    for (const auto& text : labels) {
      auto label = appkit::NSTextField::labelWithString(text);
      const double w = labelWidth(*label);
      // Three below the row top and six shorter than a row, so the label sits centred against the
      // 22-high field.
      label->setFrame({x, y + 3, w, kRow - 6});
      content_.addSubview(label);
      // The field starts 2 past its label and ends 6 before the next cell: with a 14-wide label in
      // a 108 cell it is 108 − 14 − 8 = 86 wide.
      auto field = std::make_shared<TDSuffixTextField>(gfx::Rect{x + w + 2, y, cell - w - 8, kRow});
      field->setEditable(true);
      field->setBezeled(true);
      field->setSuffix(suffix);
      field->setAllowUpDownArrows(true);
      // The label text doubles as the identifier; callers rename fields whose labels repeat
      // elsewhere, such as the rotation's X and Y.
      field->setIdentifier(text);
      content_.addSubview(field);
      out.push_back(field);
      x += cell;
    }
    y += kRow + kGap;
    return out;
  }
  // Buttons in rows, each as wide as its title needs, at least a quarter
  // of the row: a button that does not fit starts the next row.
  std::shared_ptr<appkit::NSButton> flowButton(const std::string& title, const char* action) {
    auto b = appkit::NSButton::buttonWithTitle(title, inspector_.shared_from_this(), action);
    const double room = kWidth - 2 * kMargin;
    // A quarter of 216 is 54, less the 2 gap gives a 52 minimum; four such buttons end at 12 + 3 ×
    // 54 + 52 = 226, inside 228, and a fifth wraps.
    const double width = std::max(room / 4 - kButtonGap, b->intrinsicContentSize().width);
    // The flowX_ > kMargin test keeps the first button of a row in that row even when it is wider
    // than the row.
    if (flowX_ > kMargin && flowX_ + width > kWidth - kMargin) {
      flowX_ = kMargin;
      y += kRow + 4;
    }
    b->setFrame({flowX_, y, width, kRow});
    flowX_ += width + kButtonGap;
    content_.addSubview(b);
    return b;
  }
  // Must follow the last flowButton: it moves below the last button row and resets x for any later
  // flow.
  void endFlow() {
    flowX_ = kMargin;
    y += kRow + kGap;
  }
  template <class V>
  std::shared_ptr<V> place(std::shared_ptr<V> view, double height) {
    view->setFrame({kMargin, y, kWidth - 2 * kMargin, height});
    content_.addSubview(view);
    y += height + kGap;
    return view;
  }

 private:
  TPInteractionsProperties& inspector_;
  appkit::NSView& content_;
  double flowX_ = kMargin;
};

void buildGeometry(TPInteractionsProperties& inspector, appkit::NSView& content, InspectorLayout& layout) {
  layout.title("Position and size");
  auto xy = layout.fields({"X", "Y"}, "");
  auto wh = layout.fields({"W", "H"}, "");
  // Indexes follow the label order given to fields.
  inspector.positionXInput = xy[0], inspector.positionYInput = xy[1];
  inspector.widthInput = wh[0], inspector.heightInput = wh[1];

  layout.title("Rotation");
  auto rotation = layout.fields({"R", "X", "Y"}, "°");
  // The identifiers replace the one-letter labels, which would clash with the position fields' X
  // and Y.
  rotation[0]->setIdentifier("Rotate"), rotation[1]->setIdentifier("Rotate X"), rotation[2]->setIdentifier("Rotate Y");
  inspector.rotateInput = rotation[0], inspector.rotateXInput = rotation[1], inspector.rotateYInput = rotation[2];

  layout.title("Opacity");
  auto opacity = layout.fields({"%"}, "%");
  opacity[0]->setIdentifier("Opacity");
  opacity[0]->setMaxValue(100);
  opacity[0]->setForbidNegativeValues(true);
  // The field is moved back up to the row just passed (y − kRow − kGap) and narrowed to 60,
  // leaving room for the slider on the same row.
  opacity[0]->setFrame({opacity[0]->frame().x, layout.y - kRow - kGap, 60, kRow});
  inspector.opacityInput = opacity[0];
  // Starts at 12 + 90 = 102 and is 240 − 90 − 24 = 126 wide, so it ends at 228, the right margin.
  auto slider = std::make_shared<appkit::NSSlider>(gfx::Rect{kMargin + 90, layout.y - kRow - kGap, kWidth - 90 - 2 * kMargin, kRow});
  slider->setMinValue(0);
  slider->setMaxValue(100);
  // Starts full, matching an opacity of 100 percent.
  slider->setDoubleValue(100);
  slider->setContinuous(true);
  slider->setTarget(inspector.shared_from_this());
  slider->setAction("opacitySliderChanged:");
  content.addSubview(slider);
  inspector.opacitySlider = slider;

  layout.title("Align");
  // Each entry pairs a title and action with a pointer to the inspector member that receives the
  // button.
  struct Align {
    const char* title;
    const char* action;
    std::shared_ptr<appkit::NSButton> TPInteractionsProperties::*outlet;
  };
  const Align row[] = {
      {"Left", "alignLeft:", &TPInteractionsProperties::alignLeft},
      {"Center", "alignHorizontally:", &TPInteractionsProperties::alignHorizontal},
      {"Right", "alignRight:", &TPInteractionsProperties::alignRight},
      {"Top", "alignTop:", &TPInteractionsProperties::alignTop},
      {"Middle", "alignVertically:", &TPInteractionsProperties::alignVertically},
      {"Bottom", "alignBottom:", &TPInteractionsProperties::alignBottom},
      {"Spread H", "distributeHorizontally:", &TPInteractionsProperties::distributeHorizontally},
      {"Spread V", "distributeVertically:", &TPInteractionsProperties::distributeVertically},
  };
  // Eight buttons wrap four to a row while each title fits the 52-point minimum; a wider title
  // pushes later buttons along.
  for (const auto& align : row) {
    auto b = layout.flowButton(align.title, align.action);
    // The action string doubles as the button's identifier.
    b->setIdentifier(align.action);
    inspector.*(align.outlet) = b;
  }
  layout.endFlow();
}

void buildTiming(TPInteractionsProperties& inspector, InspectorLayout& layout) {
  layout.title("Keyframe");
  auto name = layout.fields({"N"}, "");
  name[0]->setIdentifier("Name");
  // The name field holds text, so the arrow-key stepping that fields turns on is switched off
  // here.
  name[0]->setAllowUpDownArrows(false);
  inspector.animationNameInput = name[0];
  auto timing = layout.fields({"D", "T"}, "s");
  timing[0]->setIdentifier("Delay"), timing[1]->setIdentifier("Duration");
  for (const auto& field : timing) {
    // Delay and duration step by a tenth of a second and refuse negative values.
    field->setArrowsStep(0.1f);
    field->setForbidNegativeValues(true);
  }
  inspector.animationDelayInput = timing[0], inspector.animationDurationInput = timing[1];

  layout.title("Easing");
  auto popup = std::make_shared<appkit::NSPopUpButton>();
  popup->addItemsWithTitles(TPInteractionsProperties::curveNames());
  popup->setTarget(inspector.shared_from_this());
  popup->setAction("curvePopupChanged:");
  popup->setIdentifier("Curve");
  inspector.animationCurvePopupButton = layout.place(popup, kRow);
  // The curve view gets a fixed 120-point height at full row width.
  inspector.bezierCurveView = layout.place(TPBezierCurveView::create({0, 0, kWidth - 2 * kMargin, 120}), 120);
  auto p1 = layout.fields({"x1", "y1"}, ""), p2 = layout.fields({"x2", "y2"}, "");
  for (const auto& field : {p1[0], p1[1], p2[0], p2[1]}) {
    field->setAllowLongFriction(true);
    // The four control-point fields step by hundredths.
    field->setArrowsStep(0.01f);
  }
  inspector.animationBezierPoint1X = p1[0], inspector.animationBezierPoint1Y = p1[1];
  inspector.animationBezierPoint2X = p2[0], inspector.animationBezierPoint2Y = p2[1];
}

void buildModePanes(TPInteractionsProperties& inspector, InspectorLayout& layout) {
  // Remembered so the actions pane can be laid over the loop pane's place.
  double top = layout.y;
  auto loop = std::make_shared<TPAnimationProperties>();
  auto box = appkit::NSButton::checkboxWithTitle("Loop whole animation", loop, "loopWholeAnimationCheckboxPressed:");
  box->setFrame({0, 0, kWidth - 2 * kMargin, kRow});
  box->setIdentifier("Loop");
  loop->addSubview(box);
  loop->loopWholeAnimationCheckbox = box;
  inspector.generalAnimationProperties = layout.place(loop, kRow);
  // The component's actions pane shares the loop box's place.
  layout.y = top;
  // create may return none; then the inspector gets no actions pane and y stays at the shared top.
  if (auto pane = TPComponentActionsProperties::create()) {
    // Its rows keep their own margins: it takes the inspector's width.
    inspector.actionsProperties = layout.place(pane, pane->frame().height);
    // place set x to the margin and width to 216; this widens it to the full 240 from x 0, keeping
    // place's y and the pane's own height.
    pane->setFrame({0, pane->frame().y, kWidth, pane->frame().height});
    // Starts hidden, so the loop pane shows first.
    inspector.actionsProperties->setHidden(true);
  }
}

// The controls are taller than the editor's right bar: they sit in a
// vertical scroll view that fills the inspector, the inspector being as
// tall as its content until its owner sizes it.
std::vector<rt::ObjectPtr> buildInspector(const rt::ObjectPtr&) {
  auto inspector = std::make_shared<TPInteractionsProperties>();
  inspector->setIdentifier(TPInteractionsProperties::kNibName);
  // Zero height at first; it is sized once the layout is done.
  auto content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, kWidth, 0});
  // Flipped so y grows downward, matching the layout's top-down cursor.
  content->setFlipped(true);
  content->setAutoresizingMask(appkit::NSViewWidthSizable);
  InspectorLayout layout(*inspector, *content);
  buildGeometry(*inspector, *content, layout);
  buildTiming(*inspector, layout);
  buildModePanes(*inspector, layout);
  // Content and inspector both take the final cursor plus a bottom margin.
  content->setFrameSize({kWidth, layout.y + kMargin});
  inspector->setFrame({0, 0, kWidth, layout.y + kMargin});

  // Matches the inspector's bounds and resizes with it in both directions, so its owner's sizing
  // reaches the scroll view.
  auto scroll = std::make_shared<appkit::NSScrollView>(inspector->bounds());
  scroll->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  scroll->setHasVerticalScroller(true);
  scroll->setDrawsBackground(false);
  scroll->contentView()->drawsBackground = false;
  scroll->setDocumentView(content);
  scroll->setIdentifier("Inspector scroll view");
  inspector->addSubview(scroll);
  inspector->scrollView = scroll;
  return {inspector};
}

}  // namespace

// Registers only when no nib of that name exists, so repeated calls keep the first registration.
void registerInspectorNibIfNeeded() {
  if (!appkit::NSNib::nibNamed(TPInteractionsProperties::kNibName))
    appkit::NSNib::registerNib(TPInteractionsProperties::kNibName, buildInspector);
}

}  // namespace zelto
