/*
 * Registers every runtime class the host exposes, and restores host-wide state between tests.
 * registerClasses registers the UI kit's classes, then the host images, then calls each host
 * class's staticClass(), whose first call registers that class. resetHostForTesting clears the
 * export host, the runtime and the faults, then resets each shared singleton and UI kit state in
 * turn.
 */
#include "platform/sketch/export_host.h"
#include "platform/sketch/register_classes.h"
#include "platform/sketch/host_images.h"

#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/register_classes.h"
#include "platform/foundation/notification_center.h"
#include "platform/sketch/application.h"
#include "platform/sketch/co_script.h"
#include "platform/sketch/document.h"
#include "platform/sketch/hook_points.h"
#include "platform/sketch/host_faults.h"
#include "platform/sketch/layer_inspector.h"
#include "platform/sketch/plugin_context.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/symbol.h"
#include "platform/sketch/undo_manager.h"
#include "platform/sketch/window_views.h"

namespace sketch {

void registerClasses() {
  appkit::registerClasses();
  registerHostImages();
  // Only the side effect matters here; the result of each staticClass() call is discarded.
  MSLayer::staticClass();
  MSStyle::staticClass();
  MSLayerArray::staticClass();
  MSLayerGroup::staticClass();
  MSArtboardGroup::staticClass();
  MSSymbolMaster::staticClass();
  MSSymbolInstance::staticClass();
  MSOverrideRepresentation::staticClass();
  MSShapeGroup::staticClass();
  MSRectangleShape::staticClass();
  MSTextLayer::staticClass();
  MSOvalShape::staticClass();
  MSShapePathLayer::staticClass();
  MSBitmapLayer::staticClass();
  MSImageData::staticClass();
  MSExportRequest::staticClass();
  MSImmutableSymbolMaster::staticClass();
  MSPage::staticClass();
  MSDocumentData::staticClass();
  MSDocument::staticClass();
  DocumentController::staticClass();
  UndoManager::staticClass();
  MSExportStackView::staticClass();
  MSSplitView::staticClass();
  MSContentDrawView::staticClass();
  MSInspectorStackView::staticClass();
  MSLayerInspectorViewController::staticClass();
  MSAlignmentBackgroundView::staticClass();
  MSStackViewScrollView::staticClass();
  MSTogglePresentationModeAction::staticClass();
  MSInsertArtboardEventHandler::staticClass();
  MSCreateSymbolNamingSheet::staticClass();
  MSCreateSymbolAction::staticClass();
  BCTableRowView::staticClass();
  BCTableCellView::staticClass();
  MSPluginBundle::staticClass();
  MSPluginCommand::staticClass();
  COScript::staticClass();
  ScriptBlock::staticClass();
}

void resetHostForTesting() {
  // The export host is reset first, then the runtime and the faults, and only then the shared
  // controllers and UI kit objects below.
  resetExportHost();
  rt::resetRuntimeForTesting();
  resetHostFaults();
  // Documents, the host application and the UI kit's application, responder and file panels each
  // drop their state through reset() on their shared instance.
  DocumentController::shared().reset();
  Application::shared().reset();
  appkit::NSApplication::shared().reset();
  appkit::ScriptedResponder::shared().reset();
  appkit::ScriptedFilePanels::shared().reset();
  appkit::closeMenuUp();
  appkit::resetWaitedMenus();
  appkit::NSPopover::forgetShownPopovers();
  // A mask of 0 means no mouse button is reported as pressed.
  appkit::NSEvent::setPressedMouseButtons(0);
  // Notification and key-value observers are cleared last, after every object above has been
  // reset.
  ns::NotificationCenter::defaultCenter().reset();
  appkit::resetKeyValueObserving();
}

}  // namespace sketch
