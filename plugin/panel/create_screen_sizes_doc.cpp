/*
 * Makes an overview copy of the current document. The host duplicates the document, and on the
 * copy each artboard starts a row of resized copies, one per preset of the panel's screen-size
 * tool; then the canvas is centered. run records the source and asks the host to duplicate it, and
 * keepAlive_ owns the generator until the callback reaches runAfterDuplicate through a weak
 * pointer. Arranging happens in an undo group of the copy, and zoomOut runs only after something
 * was arranged.
 */
#include "plugin/panel/create_screen_sizes_doc.h"

#include <algorithm>

#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/sketch/document.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/screen_match.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/screen_size_button.h"

namespace zelto {

RT_DEFINE_CLASS(TPCreateScreenSizesDoc, rt::Object, "run", "runAfterDuplicate:", "arrangeAndDuplicateArtboards",
                "artboardsFromTopLeft", "zoomOut")

void TPCreateScreenSizesDoc::createScreenSizesDoc() {
  // make_shared lets run call shared_from_this; this temporary is the generator's only owner until
  // run sets keepAlive_.
  tpProtect("+[TPCreateScreenSizesDoc createScreenSizesDoc]", [] { std::make_shared<TPCreateScreenSizesDoc>()->run(); });
}

void TPCreateScreenSizesDoc::createScreenSizesDocFromCommand() {
  tpProtect("+[TPSketch createScreenSizesDoc:]", [] {
    TPLogging::shared()->logMixpanelEvent("Pressed 'Generate Screen Sizes Overview' in Sketch top menu");
    createScreenSizesDoc();
  });
}

void TPCreateScreenSizesDoc::run() {
  tpProtect("-[TPCreateScreenSizesDoc run]", [&] {
    TPHostAccess::undoGroupBegin();
    immutableDocument_ = sketch::DocumentController::shared().currentDocument();
    // With no current document nothing is duplicated and keepAlive_ stays empty, so the generator
    // is released with the caller's temporary.
    if (!immutableDocument_) return;
    // The host holds its delegate weakly, as a plain reference.
    keepAlive_ = std::static_pointer_cast<TPCreateScreenSizesDoc>(shared_from_this());
    std::weak_ptr<TPCreateScreenSizesDoc> delegate = keepAlive_;
    // Only a weak pointer is captured, so the callback never owns the generator. Its document
    // argument is unused, because runAfterDuplicate reads the current document itself.
    sketch::duplicateDocumentWithDelegate(immutableDocument_, [delegate](const std::shared_ptr<sketch::MSDocument>&) {
      if (auto self = delegate.lock()) {
        self->keepAlive_.reset();  // `self` holds it to the end of the callback
        self->runAfterDuplicate();
      }
    });
  });
}

void TPCreateScreenSizesDoc::runAfterDuplicate() {
  tpProtect("-[TPCreateScreenSizesDoc runAfterDuplicate:]", [&] {
    document_ = sketch::DocumentController::shared().currentDocument();
    // A current document that is still the source means the duplication failed, so the source is
    // never arranged.
    if (document_ == immutableDocument_) {
      tpLogErrorLine("-[TPCreateScreenSizesDoc runAfterDuplicate:]", "Failed to get duplicated doc");
      return;
    }
    // The group `run` opened was the source's and closed with its turn; the
    // copy's arrangement is one step of the copy, whichever document the
    // plug-in's cached current document still is.
    sketch::UndoGroupScope step(document_->undoManager());
    if (arrangeAndDuplicateArtboards()) zoomOut();
  });
}

// Top row first, left to right within a row. Rows match on exact y, so frames at (0,0), (500,0)
// and (0,800) keep that order. Without a document or page the list is empty.
std::vector<std::shared_ptr<sketch::MSArtboardGroup>> TPCreateScreenSizesDoc::artboardsFromTopLeft() const {
  auto page = document_ ? document_->currentPage() : nullptr;
  if (!page) return {};
  auto artboards = page->artboards();
  std::stable_sort(artboards.begin(), artboards.end(), [](const auto& a, const auto& b) {
    const auto &fa = a->frame(), &fb = b->frame();
    return fa.y != fb.y ? fa.y < fb.y : fa.x < fb.x;
  });
  return artboards;
}

bool TPCreateScreenSizesDoc::arrangeAndDuplicateArtboards() {
  return tpProtect("-[TPCreateScreenSizesDoc arrangeAndDuplicateArtboards]", [&] {
    // Taken before any copy is made, so copies added in the loop are never visited themselves.
    const auto artboards = artboardsFromTopLeft();
    if (artboards.empty()) {
      tpLogErrorLine("-[TPCreateScreenSizesDoc arrangeAndDuplicateArtboards]", "The page has no artboards");
      return false;
    }
    auto panel = TPPanelController::panelForCurrentWindow();
    auto tool = panel ? panel->outlets().screenSizeButton : nullptr;
    // Without the tool nothing is arranged and false is returned, even when artboards exist, so no
    // zoom follows.
    if (!tool) return false;
    const gfx::Point origin = artboards.front()->frame().origin();
    gfx::Point position = origin;
    for (const auto& artboard : artboards) {
      const gfx::Size size = artboard->frame().size();
      const auto match = tool->resSizeFromArtboardSize(size);
      // When the match leaves orientation open, the artboard decides it; a square artboard counts
      // as portrait.
      const bool landscape = match.landscape.value_or(size.width > size.height);
      // Read before the first preset resizes the artboard. For example, 375×812 sized to 320×568
      // and then copied to 414×896 gives max(812, 568, 896) = 896, so the next row starts 896 +
      // 100 = 996 lower.
      auto rowHeight = static_cast<float>(size.height);
      bool first = true;
      tool->enumeratePresetsForPlatform([&](const std::string& title, bool&, float width, float height) {
        // The first preset takes the artboard itself; later ones copy it as
        // it is by then.
        std::shared_ptr<sketch::MSLayer> copy = first ? artboard : sketch::duplicate(artboard);
        first = false;
        // A failed duplicate skips its preset without moving the position or setting a name.
        if (!copy) return;
        const gfx::Size target = presetSizeForArtboard({width, height}, match.scale, landscape);
        copy->setRect({position.x, position.y, target.width, target.height});
        tp_applyModelConstraintsForSublayers(copy);
        // Read back from the frame: a 375-wide copy at x 0 puts the next copy at x 475.
        position.x += copy->frame().width + kGap;
        rowHeight = std::max(static_cast<float>(copy->frame().height), rowHeight);
        copy->setName(title);
      });
      position.y += static_cast<double>(rowHeight + static_cast<float>(kGap));
      position.x = origin.x;
    }
    return true;
  });
}

// A missing menu, item or action anywhere on the path from View to Center Canvas ends this without
// effect.
void TPCreateScreenSizesDoc::zoomOut() {
  tpProtect("-[TPCreateScreenSizesDoc zoomOut]", [] {
    auto main = appkit::NSApplication::shared().mainMenu();
    auto view = main ? main->itemWithTitle("View") : nullptr;
    auto submenu = view ? view->submenu() : nullptr;
    auto item = submenu ? submenu->itemWithTitle("Center Canvas") : nullptr;
    if (item && item->hasAction()) item->performAction();
  });
}

}  // namespace zelto
