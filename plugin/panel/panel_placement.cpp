// Where the panel sits in its document window: docked as the last part of
// the host's inspector column, whose content is shortened to end where the
// panel begins, or floating over the window's content at the bottom edge.
#include <cstdio>

#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/stack_view.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/panel/constraints_editor.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {
namespace {

// Split-view subviews narrower than this are skipped when picking the inspector column. Before
// host 44 it also sets the narrowest scroll view whose frame may be set.
constexpr double kMinimumColumnWidth = 200;
// Floating right margin from host 52 on; the next constant is used for earlier hosts.
constexpr double kFloatingRightOffset = 240;
constexpr double kFloatingRightOffsetBefore52 = 213;

std::shared_ptr<appkit::NSView> findByClassName(const char* name, const std::shared_ptr<appkit::NSView>& root) {
  return findViewOfClass(rt::NSClassFromString(name), root);
}

// Used only for the error log. %g drops trailing zeros, e.g. {{0, 12.5}, {240, 300}}.
std::string rectText(const gfx::Rect& r) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "{{%g, %g}, {%g, %g}}", r.x, r.y, r.width, r.height);
  return buf;
}

// Clears the re-entrancy guard however the re-layout ends.
struct GuardScope {
  bool& flag;
  // Sets the flag on construction and clears it in the destructor, so early returns inside
  // tpProtect still reset it.
  explicit GuardScope(bool& f) : flag(f) { flag = true; }
  ~GuardScope() { flag = false; }
};

}  // namespace

// Places the visible panel in one pass. It finds the inspector column once, then reparents the
// view into that column or the window content. After that it sets width, bottom and right offsets
// and the border, and finally hides and re-shows the view. It returns early when the controller is
// retired or its document is not current.
void TPPanelController::updateFrame() {
  tpProtect("-[TPPanelController updateFrame]", [&] {
    if (retired_ || !documentIsCurrent()) return;
    const auto& view = outlets_.view;
    // A one-shot request: the flag is cleared and the view unhidden before the hidden check, so a
    // panel waiting to appear is placed in this same call.
    if (showOnLocationChange_) {
      showOnLocationChange_ = false;
      view->setHidden(false);
    }
    if (view->isHidden()) return;
    auto window = viewWindow();
    // Falls back to the document's window when the view is not in a window yet.
    if (!window) window = relatedDocument()->window();
    auto content = window ? window->contentView() : nullptr;
    // Held weakly and looked up again only after the export stack has gone away.
    if (exportStackView_.expired()) exportStackView_ = findByClassName("MSExportStackView", view->superview());
    if (!inspectorView_) {
      // Picks the rightmost subview at least 200 wide. Example: columns at left 0 (w 240), 240 (w
      // 120) and 1200 (w 260) give 1200; the 120-wide one is skipped. Because the comparison is
      // strict against 0, a column at left 0 is never chosen.
      if (auto split = findByClassName("MSSplitView", content)) {
        double takenLeft = 0;
        for (const auto& sub : split->subviews()) {
          if (width(*sub) < kMinimumColumnWidth) continue;
          if (left(*sub) > takenLeft) {
            inspectorView_ = sub;
            takenLeft = left(*sub);
          }
        }
      }
      // Runs once per found column, since inspectorView_ is non-null on later calls.
      if (inspectorView_) observeInspectorSuperview();
    }
    if (showOutsideInspector_) {
      if (content && view->superview() != content) content->addSubview(view);
    } else if (inspectorView_ && view->superview() != inspectorView_) {
      inspectorView_->addSubview(view);
    }
    if (tp_sketchVersion >= 52) {
      setWidth(*view, kPanelWidth);
      if (outlets_.stackView) setWidth(*outlets_.stackView, kPanelWidth);
    }
    auto exportStack = exportStackView_.lock();
    if (showOutsideInspector_) {
      setBottom(*view, -1);
      setRight(*view, tp_sketchVersion >= 52 ? kFloatingRightOffset : kFloatingRightOffsetBefore52);
      setTnCornerRadius(*view, 1);
    } else {
      // Before host 44 a docked panel sits on the export stack: an 80-point stack gives bottom 79.
      // Otherwise the bottom is -1.
      setBottom(*view, tp_isSketchLessThan44 && exportStack ? height(*exportStack) - 1 : -1);
      setRight(*view, -1);
      setTnCornerRadius(*view, 0);
    }
    // A floating panel has its border however it came to float (woken
    // with the stored placement, or switched).
    setTnBorderWidth(*view, showOutsideInspector_ ? 1 : 0);
    if (showOutsideInspector_) setTnBorderColor(*view, TPUITheme::sharedInstance()->panelBorder());
    // Looked up once and handed to the constraints editor, which gets it only if its outlet
    // exists.
    if (exportStack && propertiesContentView_.expired()) {
      propertiesContentView_ = findByClassName("MSInspectorStackView", exportStack->superview());
      if (auto found = propertiesContentView_.lock(); found && outlets_.constraintsView)
        outlets_.constraintsView->setPropertiesContentView(found);
    }
    view->setHidden(true);
    view->setHidden(false);
  });
}

// With no selection only the bottom offset is reset. Neither the document check nor the
// reparenting applies here.
void TPPanelController::updateFrameWithNoSelection() {
  tpProtect("-[TPPanelController updateFrameWithNoSelection]", [&] {
    if (retired_) return;
    const auto& view = outlets_.view;
    if (showOnLocationChange_) {
      showOnLocationChange_ = false;
      view->setHidden(false);
    }
    if (view->isHidden()) return;
    setBottom(*view, -1);
    view->setHidden(true);
    view->setHidden(false);
  });
}

void TPPanelController::observeInspectorSuperview() {
  // The weak pointer keeps the observation from holding the controller alive; callbacks after
  // retirement do nothing.
  std::weak_ptr<TPPanelController> weak = std::static_pointer_cast<TPPanelController>(shared_from_this());
  inspectorObservation_ = appkit::addObserverForKeyPath(
      inspectorView_, "superview", weak, [weak](const rt::ObjectPtr& object, const std::string&) {
        auto panel = weak.lock();
        if (!panel || panel->retired_) return;
        tpProtect("-[TPPanelController observeValueForKeyPath:ofObject:change:context:]", [&] {
          // Reacts only to the inspector view itself, and only on host 44 and above.
          if (object != panel->inspectorView_ || !tp_isSketch44AndAbove) return;
          // The toggle flips whatever placement is current. A floating panel lives in the content
          // view, so it is never a descendant here and this call would dock it.
          if (!panel->view()->isDescendantOf(*panel->inspectorView_)) panel->toggleShowOutsideInspector(nullptr);
        });
      });
}

void TPPanelController::toggleShowOutsideInspector(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController toggleShowOutsideInspector:]", [&] {
    if (retired_) return;
    TPLogging::shared()->logMixpanelEvent("Panel-Bar.Toggle-position.Pressed");
    // Order matters: the flag flips and is stored, then updateFrame reparents. The properties
    // frame runs last because it reads both the flag and the panel height.
    showOutsideInspector_ = !showOutsideInspector_;
    ns::UserDefaults::standard().setObject(kShowOutsideInspectorKey, showOutsideInspector_);
    updateFrame();
    updateShowInInspectorButton();
    updatePropertiesTableFrame();
  });
}

void TPPanelController::updateShowInInspectorButton() {
  tpProtect("-[TPPanelController updateShowInInspectorButton]", [&] {
    if (!outlets_.showOutsideInspectorButton) return;
    outlets_.showOutsideInspectorButton->setImage(
        TPHostAccess::imageWithName(showOutsideInspector_ ? "panel_enter_inspector" : "panel_exit_inspector"));
  });
}

void TPPanelController::updatePropertiesTableFrame() {
  tpProtect("-[TPPanelController updatePropertiesTableFrame]", [&] {
    // Bails out while a nested update runs; hosts before 44 go to the frame-based path.
    if (retired_ || isUpdatingPropertiesFrame_) return;
    if (tp_isSketchLessThan44) {
      updatePropertiesTableFrameLessThan44();
      return;
    }
    GuardScope guard(isUpdatingPropertiesFrame_);
    const auto& view = outlets_.view;
    // h is 0 when the panel is hidden or floating, so the inspector content then reaches the
    // bottom.
    const float h = !view->isHidden() && !showOutsideInspector_ ? static_cast<float>(height(*view)) : 0.f;
    // From host 52 the docked panel overlaps the content by 3 points; with
    // no docked panel the content reaches the bottom.
    const float constant = tp_sketchVersion >= 52 && h > 0 ? h - 3.f : h;
    if (auto stack = findByClassName("NSStackView", inspectorView_)) {
      // Every bottom-to-bottom constraint of the stack view gets the same constant.
      for (const auto& constraint : stack->constraints())
        if (constraint->firstAttribute() == appkit::NSLayoutAttribute::Bottom &&
            constraint->secondAttribute() == appkit::NSLayoutAttribute::Bottom)
          constraint->setConstant(constant);
    }
    if (tp_sketchVersion >= 52) {
      setWidth(*view, kPanelWidth);
      if (outlets_.stackView) setWidth(*outlets_.stackView, kPanelWidth);
    }
  });
}

// Sets the scroll view's frame directly. Example: panel y 79 and h 200 give bottom 279; a
// 900-point holder with a 40-point alignment bar then leaves 581 available.
void TPPanelController::updatePropertiesTableFrameLessThan44() {
  tpProtect("-[TPPanelController updatePropertiesTableFrameLessThan44]", [&] {
    if (isUpdatingPropertiesFrame_) return;
    GuardScope guard(isUpdatingPropertiesFrame_);
    const auto& view = outlets_.view;
    auto exportStack = exportStackView_.lock();
    auto holder = exportStack ? exportStack->superview() : nullptr;
    const float h = !view->isHidden() && !showOutsideInspector_ ? static_cast<float>(height(*view)) : 0.f;
    const float bottom = static_cast<float>(view->frame().y) + h;
    auto bar = findByClassName("MSAlignmentBackgroundView", holder);
    const float available =
        (holder ? static_cast<float>(height(*holder)) : 0.f) - bottom - (bar ? static_cast<float>(height(*bar)) : 0.f);
    std::shared_ptr<appkit::NSView> target = findByClassName("MSStackViewScrollView", holder);
    while (target && target->superview() != holder) target = target->superview();
    const gfx::Rect proposed{target ? target->frame().x : 0, bottom, target ? width(*target) : 0, available};
    // A missing or too narrow target leaves layout untouched and logs both the proposed and the
    // current frame.
    if (!target || width(*target) < kMinimumColumnWidth) {
      TPLogging::shared()->logError("Invalid frame for inspector: " + rectText(proposed) + ", original " +
                                    rectText(target ? target->frame() : gfx::Rect{}));
      return;
    }
    target->setFrame(proposed);
    target->setNeedsLayout(true);
  });
}

// The flag is always stored, but the work runs only for a visible view, on a later main run-loop
// turn. There the flag is cleared, the view is hidden and re-shown, and the properties frame is
// recomputed.
void TPPanelController::setNeedsBringToFront(bool needs) {
  needsBringToFront_ = needs;
  if (!needs || !isViewVisible()) return;
  std::weak_ptr<TPPanelController> weak = std::static_pointer_cast<TPPanelController>(shared_from_this());
  ns::RunLoop::main().async([weak] {
    auto panel = weak.lock();
    // Skipped when the controller was freed or retired before the block ran.
    if (!panel || panel->retired_) return;
    tpProtect("-[TPPanelController setNeedsBringToFront:]", [&] {
      panel->needsBringToFront_ = false;
      panel->view()->setHidden(true);
      panel->view()->setHidden(false);
      panel->updatePropertiesTableFrame();
    });
  });
}

}  // namespace zelto
