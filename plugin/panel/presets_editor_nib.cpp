// The presets editor's nib, "TPPresetsEditor": its owner is the editor,
// whose outlets it connects. The outline on the left with the add/remove
// bar under it, the fields in a box on the right, the buttons along the
// bottom.
#include "platform/appkit/box.h"
#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/outline_view.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "plugin/panel/presets_editor.h"

namespace zelto {
namespace {

// y grows upward: the buttons sit at y = kMargin and the box's top edge at kHeight - kMargin.
constexpr double kWidth = 560;
constexpr double kHeight = 400;
constexpr double kMargin = 20;
constexpr double kListWidth = 220;
constexpr double kButtonsHeight = 32;

// The identifier is given the outlet's name.
std::shared_ptr<appkit::NSTextField> field(appkit::NSView& in, gfx::Rect frame, const char* identifier) {
  auto f = appkit::NSTextField::textFieldWithString("");
  f->setFrame(frame);
  f->setIdentifier(identifier);
  in.addSubview(f);
  return f;
}

std::shared_ptr<appkit::NSTextField> label(appkit::NSView& in, gfx::Rect frame, const char* text) {
  auto l = appkit::NSTextField::labelWithString(text);
  l->setFrame(frame);
  in.addSubview(l);
  return l;
}

// Runs as the nib's builder. An owner that is not a TPPresetsEditor gets no objects and no
// outlets.
std::vector<rt::ObjectPtr> buildPresetsEditor(const rt::ObjectPtr& owner) {
  auto editor = std::dynamic_pointer_cast<TPPresetsEditor>(owner);
  if (!editor) return {};
  auto& o = editor->mutableOutlets();
  // Placed in the middle of the stand-in's 1280 x 800 screen.
  o.window = appkit::NSWindow::make({(1280 - kWidth) / 2, (800 - kHeight) / 2, kWidth, kHeight}, "Screen Sizes");
  auto& content = *o.window->contentView();

  // listTop = 20 + 32 + 24 + 8 = 84, which leaves room for the button row and for the 22-high bar
  // 24 below the list. The list area is then 400 - 84 - 20 = 296 high.
  const double listTop = kMargin + kButtonsHeight + 24 + 8;
  // The list scrolls inside its own area, above its add and remove buttons.
  auto scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{kMargin, listTop, kListWidth, kHeight - listTop - kMargin});
  scroll->setBorderType(appkit::NSBorderType::BezelBorder);
  scroll->setHasVerticalScroller(true);
  // The outline is 2 smaller than the scroll area in each dimension, to fit within the bezel
  // border.
  o.tableView = std::make_shared<appkit::NSOutlineView>(gfx::Rect{0, 0, kListWidth - 2, kHeight - listTop - kMargin - 2});
  o.tableView->setIdentifier("tableView");
  scroll->setDocumentView(o.tableView);
  content.addSubview(scroll);

  // The bar's y = 84 - 24 = 60, just under the list.
  o.bottomBar = std::make_shared<appkit::NSSegmentedControl>(gfx::Rect{kMargin, listTop - 24, 48, 22});
  o.bottomBar->setSegmentCount(2);
  o.bottomBar->setLabel("+", 0);
  o.bottomBar->setLabel("-", 1);
  o.bottomBar->setTrackingMode(appkit::NSSegmentSwitchTracking::SelectOne);
  o.bottomBar->setTarget(editor);
  o.bottomBar->setAction("bottomBarPressed:");
  o.bottomBar->setIdentifier("bottomBar");
  content.addSubview(o.bottomBar);

  // boxX = 260 and boxWidth = 560 - 260 - 20 = 280; inner = 248 gives the title field a width of
  // 184.
  const double boxX = kMargin * 2 + kListWidth;
  const double boxWidth = kWidth - boxX - kMargin;
  o.box = std::make_shared<appkit::NSBox>(gfx::Rect{boxX, kHeight - kMargin - 150, boxWidth, 150});
  o.box->setIdentifier("box");
  content.addSubview(o.box);
  const double inner = boxWidth - 32;
  label(*o.box, {16, 110, 60, 20}, "Title");
  o.titleTextField = field(*o.box, {80, 108, inner - 64, 24}, "titleTextField");
  o.widthLabel = label(*o.box, {16, 70, 60, 20}, "Width");
  o.widthTextField = field(*o.box, {80, 68, 80, 24}, "widthTextField");
  o.heightLabel = label(*o.box, {16, 30, 60, 20}, "Height");
  o.heightTextField = field(*o.box, {80, 28, 80, 24}, "heightTextField");

  double x = kMargin;
  // Each call advances x by the width plus 8: Restore spans 20 to 150, Import 158 to 238, Export
  // 246 to 326.
  const auto button = [&](const char* title, const char* action, double width) {
    auto b = appkit::NSButton::buttonWithTitle(title, editor, action);
    b->setFrame({x, kMargin, width, kButtonsHeight - 4});
    x += width + 8;
    content.addSubview(b);
    return b;
  };
  o.restoreButton = button("Restore Defaults", "restoreDefaultsPressed:", 130);
  o.importButton = button("Import", "importPressed:", 80);
  o.exportButton = button("Export", "exportPressed:", 80);
  // x = 560 - 20 - 160 - 8 = 372, so Cancel spans 372 to 452 and Save 460 to 540, ending at the
  // right margin.
  x = kWidth - kMargin - 2 * 80 - 8;
  o.cancelButton = button("Cancel", "cancelPressed:", 80);
  o.saveButton = button("Save", "savePressed:", 80);
  return {o.window};
}

}  // namespace

void registerPresetsEditorNibIfNeeded() {
  // Registers only when no nib of that name exists, so each window load after the first reuses it.
  if (!appkit::NSNib::nibNamed(kPresetsEditorNibName)) appkit::NSNib::registerNib(kPresetsEditorNibName, buildPresetsEditor);
}

}  // namespace zelto
