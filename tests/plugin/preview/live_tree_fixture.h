#pragma once
// A canvas in a window with a tree of live views at its origin, as the
// editor's state view hosts one; presses go through the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/animation.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/preview/interactions_services.h"

namespace zelto {

// A plain view model at (x, y) top-down in its parent.
template <class M = TDModelView>
std::shared_ptr<M> modelAt(std::string id, gfx::Rect frame, std::vector<TDModelViewPtr> children = {}) {
  auto m = TDModel::create<M>();
  m->variableID = std::move(id);
  m->x = static_cast<float>(frame.x);
  m->y = static_cast<float>(frame.y);
  m->width = static_cast<float>(frame.width);
  m->height = static_cast<float>(frame.height);
  m->subviews = std::move(children);
  return m;
}

// A fresh editing context and its canvas, the plug-in's state reset.
class PreviewContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    context = TDWindowContext::make();
    canvas = std::make_shared<TPInteractionsCanvasController>(context);
  }

  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<TPInteractionsCanvasController> canvas;
};

class LiveTreeTest : public PreviewContextTest {
 protected:
  void SetUp() override {
    PreviewContextTest::SetUp();
    window = appkit::NSWindow::make({0, 0, 1000, 1000});
    content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 1000, 1000});
    window->setContentView(content);
    ns::RunLoop::main().advance(1);  // far from any earlier press
  }
  void TearDown() override {
    send(appkit::NSEventType::FlagsChanged, {}, 0);
    appkit::NSAnimationContext::reset();
    ns::RunLoop::main().reset();
  }

  // Builds the tree of `model` and hosts it at the canvas origin.
  TDUIViewPtr host(const TDModelViewPtr& model) {
    root = TDUIBuilder::viewForModel(model, canvas);
    content->addSubview(root);
    return root;
  }
  // The live view of `model` in the hosted tree.
  static TDUIViewPtr liveOf(const TDModelViewPtr& model) {
    return std::dynamic_pointer_cast<TDUIView>(
        std::dynamic_pointer_cast<appkit::NSView>(model->relatedUIElement.lock()));
  }
  void send(appkit::NSEventType type, gfx::Point at, appkit::NSEventModifierFlags flags = 0, long clicks = 1) {
    auto event = type == appkit::NSEventType::FlagsChanged ? appkit::NSEvent::keyEvent(type, "", 0, flags)
                                                           : appkit::NSEvent::mouseEvent(type, at, flags, clicks);
    window->sendEvent(*event);
  }
  // A press and release at `at`, dragged by `by` (none: a click).
  void press(gfx::Point at, gfx::Point by = {}, appkit::NSEventModifierFlags flags = 0) {
    send(appkit::NSEventType::LeftMouseDown, at, flags);
    gfx::Point to{at.x + by.x, at.y + by.y};
    if (by.x != 0 || by.y != 0) {
      ns::RunLoop::main().advance(0.2);
      send(appkit::NSEventType::LeftMouseDragged, to, flags);
    }
    send(appkit::NSEventType::LeftMouseUp, to, flags);
  }
  // Counts type-5 model updates of `model` while alive.
  struct UpdateCounter {
    explicit UpdateCounter(TDModelViewPtr model) {
      token = ns::NotificationCenter::defaultCenter().addObserver(
          kModelUpdatedNotification, nullptr, [this, model](const ns::Notification& n) {
            if (n.object == model && n.userInfo["type"] == rt::Value(5)) ++count;
          });
    }
    ~UpdateCounter() { ns::NotificationCenter::defaultCenter().removeObserver(token); }
    int count = 0;
    ns::NotificationCenter::Token token;
  };

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSView> content;
  TDUIViewPtr root;
};

}  // namespace zelto
