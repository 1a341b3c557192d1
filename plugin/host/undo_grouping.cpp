// All plug-in changes of one run-loop turn, or of one mouse drag, form one
// host undo group; the mouse-up watchdog announces the end of a drag.
#include "platform/appkit/event.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"

namespace zelto {
namespace {

constexpr double kMouseWatchdogPeriod = 0.3;

bool gHasMouseTimer = false;
std::shared_ptr<ns::Timer> gMouseWatchdogTimer;
// The undo manager that began the open host group. The group is ended on
// this same manager even when the current document changed meanwhile, so
// no document is left with an unbalanced group.
std::weak_ptr<sketch::UndoManager> gGroupOwner;

}  // namespace

// Every caller of a turn raises the level once and queues one lowering; the
// lowerings run after the turn's work, so the group closes after the last.
void TPHostAccess::undoGroupBegin() {
  undoGroupBeginInternal();
  ns::RunLoop::main().async(&TPHostAccess::undoGroupEndInternal);
}

void TPHostAccess::undoGroupBeginInternal() {
  bool wasClosed = tp_undoGroupingCount == 0;
  ++tp_undoGroupingCount;
  if (!wasClosed) return;
  tpProtect("+[TPSketch undoGroupBeginInternal]", [] {
    auto document = currentDocument();
    if (!document) return;
    auto manager = document->undoManager();
    manager->beginUndoGrouping();
    gGroupOwner = manager;
  });
}

void TPHostAccess::undoGroupEndInternal() {
  if (tp_undoGroupingCount <= 0) return;
  if (--tp_undoGroupingCount > 0) return;
  tpProtect("+[TPSketch undoGroupEndInternal]", [] {
    auto manager = gGroupOwner.lock();
    gGroupOwner.reset();
    if (manager) manager->endUndoGrouping();
  });
}

void TPHostAccess::notifyMouseUp() {
  if (gHasMouseTimer) return;
  gHasMouseTimer = true;
  gMouseWatchdogTimer = ns::RunLoop::main().scheduleTimer(kMouseWatchdogPeriod, true, [](ns::Timer&) { checkTimer(); });
  undoGroupBeginInternal();  // the drag's own level, lowered when the release is noticed
}

void TPHostAccess::checkTimer() { fireMouseUpIfRequired(); }

void TPHostAccess::fireMouseUpIfRequired() {
  if (!gHasMouseTimer) {
    if (gMouseWatchdogTimer) gMouseWatchdogTimer->invalidate();
    gMouseWatchdogTimer.reset();
    return;
  }
  if (appkit::NSEvent::pressedMouseButtons() != 0) return;
  gMouseWatchdogTimer->invalidate();
  gMouseWatchdogTimer.reset();
  gHasMouseTimer = false;
  ns::NotificationCenter::defaultCenter().post(kTPNotificationEventTypeLeftMouseUp);
  undoGroupEndInternal();
}

namespace {

void resetUndoState() {
  if (gMouseWatchdogTimer) gMouseWatchdogTimer->invalidate();
  gMouseWatchdogTimer.reset();
  gHasMouseTimer = false;
  gGroupOwner.reset();
}

[[maybe_unused]] const bool kResetUndoState = registerTestReset(&resetUndoState);

}  // namespace

}  // namespace zelto
