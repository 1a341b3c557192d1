/*
 * Drives the presets window around a working copy of the presets table, kept in platformsPresets_:
 * a dictionary whose "platforms" array lists names and whose "presets" dictionary maps each name
 * to an array of preset dictionaries. The editor is the outline's data source and delegate and
 * reads that copy on every reload. Text edits and the add/remove bar rewrite the copy; only Save
 * writes it to user defaults and posts the new-presets notification. The window loads lazily from
 * the registered nib. awakeFromNib then wires the formatters, the outline and a text-change
 * observer, and loads the stored table unless setPlatformsPresets ran first.
 */
#include "plugin/panel/presets_editor.h"

#include "platform/appkit/alert.h"
#include "platform/appkit/box.h"
#include "platform/appkit/control.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/logging.h"
#include "plugin/layout/screen_presets.h"
#include "plugin/ui/control_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPPresetsEditor, appkit::NSResponder, "storedPresets", "defaults", "restoreDefaults", "windowNibName",
                "canBecomeKeyWindow", "showWindow:", "savePressed:", "cancelPressed:", "importPressed:",
                "exportPressed:", "restoreDefaultsPressed:", "bottomBarPressed:", "controlTextDidChange:",
                "outlineView:numberOfChildrenOfItem:", "outlineView:child:ofItem:", "outlineView:isItemExpandable:",
                "outlineView:viewForTableColumn:item:", "outlineView:shouldSelectItem:", "numberOfRowsInTableView:")

namespace {

rt::Value newPreset() { return rt::Value::dictOf({{"title", "Custom"}, {"width", 100}, {"height", 100}}); }

// Falls back to an empty array when the table is not a dictionary or the entry is missing or of
// another type, so callers can append without checking.
rt::Value arrayEntry(const rt::Value& table, const char* key) {
  const auto* v = table.isDictionary() ? table.find(key) : nullptr;
  return v && v->isArray() ? *v : rt::Value(rt::Value::Array{});
}

// Like arrayEntry, but with an empty dictionary as the fallback.
rt::Value dictionaryEntry(const rt::Value& table, const char* key) {
  const auto* v = table.isDictionary() ? table.find(key) : nullptr;
  return v && v->isDictionary() ? *v : rt::Value(rt::Value::Dictionary{});
}

// The raw list of a platform's presets, as the table holds it.
rt::Value platformList(const rt::Value& table, const std::string& platform) {
  const rt::Value presets = dictionaryEntry(table, "presets");
  const auto* list = presets.find(platform);
  return list && list->isArray() ? *list : rt::Value(rt::Value::Array{});
}

// Copies the "presets" dictionary, replaces one platform's list and writes the whole dictionary
// back. Other platforms' lists are kept, and the entry is created if it was absent.
void setPlatformList(rt::Value& table, const std::string& platform, rt::Value list) {
  rt::Value presets = dictionaryEntry(table, "presets");
  presets.set(platform, std::move(list));
  table.set("presets", std::move(presets));
}

// The top-level row at or above `row`, and how many top-level rows come
// before it: which platform a row belongs to, whatever its name.
struct PlatformRow {
  long row = -1;
  std::size_t index = 0;
};
// Scans from row 0 up to `row`, keeping the last level-0 row seen. Example: rows A(0), preset(1),
// preset(2), B(3), preset(4); row 4 gives row 3 with index 1, and row 2 gives row 0 with index 0.
// A negative row gives row -1 and index 0.
PlatformRow platformRowFor(const appkit::NSOutlineView& outline, long row) {
  PlatformRow found;
  for (long r = 0; r <= row && r < outline.numberOfRows(); ++r)
    if (outline.levelForRow(r) == 0) {
      if (found.row >= 0) ++found.index;
      found.row = r;
    }
  return found;
}

}  // namespace

// Removes the observer added in awakeFromNib. Its block holds only a weak pointer, so it never
// keeps the editor alive.
TPPresetsEditor::~TPPresetsEditor() {
  if (textObserver_) ns::NotificationCenter::defaultCenter().removeObserver(*textObserver_);
}

rt::Value TPPresetsEditor::storedPresets() { return zelto::storedPresets(); }

const rt::Value& TPPresetsEditor::defaults() const { return builtInPresets(); }

// Setting workingCopySet_ keeps a later awakeFromNib from replacing this copy with the stored
// table. Only a reload is done here; restoreDefaultsPressed adds the expansion.
void TPPresetsEditor::restoreDefaults() {
  platformsPresets_ = defaults();
  workingCopySet_ = true;
  storeBuiltInPresets();
  if (outlets_.tableView) outlets_.tableView->reloadData();
}

// With the outline already loaded, the new table shows at once. Otherwise workingCopySet_ makes
// awakeFromNib keep it.
void TPPresetsEditor::setPlatformsPresets(rt::Value table) {
  platformsPresets_ = std::move(table);
  workingCopySet_ = true;
  if (outlets_.tableView) reloadAndExpandAll();
}

// Instantiating the nib with the editor as owner fills outlets_. awakeFromNib is then called by
// hand. If no nib is found, the result stays null and showWindow does nothing.
std::shared_ptr<appkit::NSWindow> TPPresetsEditor::window() {
  if (!outlets_.window) {
    registerPresetsEditorNibIfNeeded();
    if (auto nib = appkit::NSNib::nibNamed(windowNibName())) {
      nib->instantiateWithOwner(shared_from_this());
      awakeFromNib();
    }
  }
  return outlets_.window;
}

void TPPresetsEditor::showWindow(const rt::ObjectPtr&) {
  tpProtect("-[TPPresetsEditor showWindow:]", [&] {
    if (auto w = window()) w->makeKeyAndOrderFront();
  });
}

void TPPresetsEditor::awakeFromNib() {
  tpProtect("-[TPPresetsEditor awakeFromNib]", [&] {
    // Integer-only formatters back the integerValue reads in controlTextDidChange.
    if (outlets_.widthTextField) outlets_.widthTextField->setFormatter(std::make_shared<OnlyIntegerValueFormatter>());
    if (outlets_.heightTextField) outlets_.heightTextField->setFormatter(std::make_shared<OnlyIntegerValueFormatter>());
    auto self = std::static_pointer_cast<TPPresetsEditor>(shared_from_this());
    if (outlets_.tableView) {
      // Data source and delegate are weak, so the outline does not keep the editor alive.
      outlets_.tableView->setDataSource(std::weak_ptr<appkit::NSOutlineViewDataSource>(self));
      outlets_.tableView->setDelegate(std::weak_ptr<appkit::NSOutlineViewDelegate>(self));
    }
    // Only the first wake-up reads user defaults. A copy from restoreDefaults or
    // setPlatformsPresets is kept.
    if (!workingCopySet_) {
      platformsPresets_ = ns::UserDefaults::standard().objectForKey(kAutoLayoutPlatformsDefaultsKey);
      workingCopySet_ = true;
    }
    reloadAndExpandAll();
    // Registered once, with a null object, so it hears every control's text change.
    // controlTextDidChange sorts them by comparing the sender with the outlets.
    if (!textObserver_) {
      std::weak_ptr<TPPresetsEditor> weak = self;
      textObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
          appkit::NSControlTextDidChangeNotification, nullptr, [weak](const ns::Notification& n) {
            if (auto editor = weak.lock()) editor->controlTextDidChange(n);
          });
    }
  });
}

void TPPresetsEditor::reloadAndExpandAll() {
  if (!outlets_.tableView) return;
  outlets_.tableView->reloadData();
  // Platform items are their name strings, so each platform is expanded by name.
  for (const auto& name : presetPlatforms(platformsPresets_)) outlets_.tableView->expandItem(name);
}

bool TPPresetsEditor::isPlatformItem(const rt::Value& item) const { return item.isString(); }

// ---- the outline ----

long TPPresetsEditor::outlineViewNumberOfChildrenOfItem(appkit::NSOutlineView&, const rt::Value& item) {
  // The null root's children are the platform names, a name's children are its presets, and a
  // preset dictionary has none.
  if (item.isNull()) return static_cast<long>(presetPlatforms(platformsPresets_).size());
  if (item.isString()) return static_cast<long>(presetsOfPlatform(platformsPresets_, item.string()).size());
  return 0;
}

rt::Value TPPresetsEditor::outlineViewChildOfItem(appkit::NSOutlineView&, long index, const rt::Value& item) {
  const auto i = static_cast<std::size_t>(index);
  if (item.isNull()) {
    const auto names = presetPlatforms(platformsPresets_);
    // An index past the end gives a null value rather than failing.
    return i < names.size() ? rt::Value(names[i]) : rt::Value();
  }
  if (item.isString()) {
    const auto presets = presetsOfPlatform(platformsPresets_, item.string());
    return i < presets.size() ? presets[i] : rt::Value();
  }
  return {};
}

// A name expands only while it is still in the platform list, so a name just renamed away no
// longer expands.
bool TPPresetsEditor::outlineViewIsItemExpandable(appkit::NSOutlineView&, const rt::Value& item) {
  if (item.isNull()) return true;
  if (!item.isString()) return false;
  const auto names = presetPlatforms(platformsPresets_);
  return std::find(names.begin(), names.end(), item.string()) != names.end();
}

std::shared_ptr<appkit::NSView> TPPresetsEditor::outlineViewViewForTableColumn(appkit::NSOutlineView& view,
                                                                               const std::string& column,
                                                                               const rt::Value& item) {
  // Only the first column gets a view; the others get null.
  if (view.tableColumns().empty() || column != view.tableColumns().front()) return nullptr;
  // A cell is reused by column identifier. When none can be reused, a 20-high cell with a label
  // inset by 2 is built.
  auto cell = std::dynamic_pointer_cast<appkit::NSTableCellView>(view.makeViewWithIdentifier(column, shared_from_this()));
  if (!cell) {
    cell = std::make_shared<appkit::NSTableCellView>(gfx::Rect{0, 0, view.frame().width, 20});
    auto label = appkit::NSTextField::labelWithString("");
    label->setFrame({2, 2, view.frame().width - 4, 16});
    cell->addSubview(label);
    cell->setTextField(label);
  }
  if (auto text = cell->textField()) text->setStringValue(isPlatformItem(item) ? item.string() : presetTitle(item));
  return cell;
}

// Fills the fields as soon as a row is asked to be selected, and always allows the selection.
bool TPPresetsEditor::outlineViewShouldSelectItem(appkit::NSOutlineView&, const rt::Value& item) {
  fillFields(item);
  return true;
}

long TPPresetsEditor::numberOfRowsInTableView(appkit::NSOutlineView&) {
  return static_cast<long>(presetPlatforms(platformsPresets_).size());
}

// For a platform, the box is titled "Platform", the title shows the name, and the size fields and
// labels are hidden. For a preset, a missing width or height shows as an empty field.
void TPPresetsEditor::fillFields(const rt::Value& item) {
  const bool platform = isPlatformItem(item);
  if (outlets_.box) outlets_.box->setTitle(platform ? "Platform" : "Preset");
  if (outlets_.titleTextField) outlets_.titleTextField->setStringValue(platform ? item.string() : presetTitle(item));
  const auto size = [&](const std::shared_ptr<appkit::NSTextField>& field, std::optional<double> number) {
    if (!field) return;
    if (!platform) field->setStringValue(number ? presetNumberText(*number) : "");
    field->setHidden(platform);
  };
  size(outlets_.widthTextField, presetWidth(item));
  size(outlets_.heightTextField, presetHeight(item));
  for (const auto& label : {outlets_.widthLabel, outlets_.heightLabel})
    if (label) label->setHidden(platform);
}

// ---- editing ----

void TPPresetsEditor::controlTextDidChange(const ns::Notification& notification) {
  tpProtect("-[TPPresetsEditor controlTextDidChange:]", [&] {
    auto& outline = outlets_.tableView;
    if (!outline) return;
    // Edits apply to whichever row is selected; with none selected the change is ignored.
    const long row = outline->selectedRow();
    if (row < 0) return;
    const rt::Value item = outline->itemAtRow(row);
    const auto field = std::dynamic_pointer_cast<appkit::NSTextField>(notification.object);
    if (field && field == outlets_.titleTextField && isPlatformItem(item)) {
      const std::string text = field->stringValue();
      // Unchanged text returns early, so no reload happens and the selection stays.
      if (text == item.string()) return;
      // The platform is found by its position among top-level rows, because the outline item still
      // holds the old name.
      auto renamed = presetsByRenamingPlatform(platformsPresets_, platformRowFor(*outline, row).index, text);
      // Another platform's presets would be lost under the shared name.
      if (!renamed) return appkit::NSBeep();
      platformsPresets_ = std::move(*renamed);
      // The reload drops the old name's item, so the new name must be expanded again.
      outline->reloadData();
      outline->expandItem(text);
    } else if (field && field == outlets_.titleTextField) {
      changePreset(item, "title", field->stringValue());
    } else if (field && (field == outlets_.widthTextField || field == outlets_.heightTextField)) {
      // The formatter keeps these fields to integers, stored as 64-bit numbers in the preset.
      changePreset(item, field == outlets_.widthTextField ? "width" : "height",
                   static_cast<std::int64_t>(field->integerValue()));
    }
    // Selects the edited row again after the reload, so later keystrokes go to the same item.
    outline->selectRowIndexes(row);
  });
}

// The preset is found by equality within its platform's list. With two equal presets the first one
// changes, and an item not found is ignored.
void TPPresetsEditor::changePreset(const rt::Value& item, const char* key, const rt::Value& value) {
  auto& outline = *outlets_.tableView;
  const rt::Value platform = outline.itemAtRow(platformRowFor(outline, outline.selectedRow()).row);
  if (!platform.isString()) return;
  rt::Value list = platformList(platformsPresets_, platform.string());
  const auto& items = list.array();
  const auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) return;
  rt::Value changed = item;
  changed.set(key, value);
  list = arrayByReplacingObjectAtIndexWith(list, static_cast<std::size_t>(it - items.begin()), changed);
  setPlatformList(platformsPresets_, platform.string(), std::move(list));
  // The dictionaries were replaced, so the outline must fetch the new ones.
  outline.reloadData();
}

void TPPresetsEditor::addPressed() {
  auto& outline = *outlets_.tableView;
  const long row = outline.selectedRow();
  // With a row selected, the new preset goes to that row's platform, whether the row is the
  // platform itself or one of its presets.
  if (row >= 0) {
    const PlatformRow at = platformRowFor(outline, row);
    const std::string platform = outline.itemAtRow(at.row).string();
    rt::Value list = platformList(platformsPresets_, platform);
    list.mutableArray().push_back(newPreset());
    const long count = static_cast<long>(list.size());
    setPlatformList(platformsPresets_, platform, std::move(list));
    outline.reloadData();
    outline.expandItem(platform);
    // The platform row is found again after the reload and expansion. count puts the selection on
    // its last child: a platform at row 3 with two presets gets count 3, giving row 6.
    const long added = platformRowFor(outline, row).row + count;
    outline.selectRowIndexes(added);
    fillFields(outline.itemAtRow(added));
    return;
  }
  // With no selection, a new platform is added. It gets a name but no presets list until one is
  // added.
  const std::string name = newPlatformName(platformsPresets_);
  // A table that is not a dictionary is replaced by an empty one so the "platforms" entry can be
  // set.
  if (!platformsPresets_.isDictionary()) platformsPresets_ = rt::Value::Dictionary{};
  rt::Value names = arrayEntry(platformsPresets_, "platforms");
  names.mutableArray().push_back(name);
  platformsPresets_.set("platforms", std::move(names));
  outline.reloadData();
  long added = -1;
  // The new platform is the last top-level row.
  for (long r = 0; r < outline.numberOfRows(); ++r)
    if (outline.levelForRow(r) == 0) added = r;
  outline.selectRowIndexes(added);
  fillFields(name);
}

void TPPresetsEditor::removePressed() {
  auto& outline = *outlets_.tableView;
  const long row = outline.selectedRow();
  if (row < 0) return;
  const rt::Value item = outline.itemAtRow(row);
  const PlatformRow at = platformRowFor(outline, row);
  const std::string platform = outline.itemAtRow(at.row).string();
  // A platform row removes both its presets entry and its name, the name by position via at.index.
  // A preset row removes that preset from its platform's list.
  if (isPlatformItem(item)) {
    platformsPresets_.set("presets", dictionaryByRemovingKey(dictionaryEntry(platformsPresets_, "presets"), platform));
    platformsPresets_.set("platforms", arrayByRemovingObjectAtIndex(arrayEntry(platformsPresets_, "platforms"), at.index));
  } else {
    setPlatformList(platformsPresets_, platform, arrayByRemovingObject(platformList(platformsPresets_, platform), item));
  }
  outline.reloadData();
}

void TPPresetsEditor::bottomBarPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPPresetsEditor bottomBarPressed:]", [&] {
    auto bar = std::dynamic_pointer_cast<appkit::NSSegmentedControl>(sender);
    if (!bar || !outlets_.tableView) return;
    // The bar's tracking mode is select-one, so the selected segment is the one just clicked.
    if (bar->selectedSegment() == 0)
      addPressed();
    else
      removePressed();
  });
}

// ---- the buttons ----

void TPPresetsEditor::savePressed(const rt::ObjectPtr&) {
  // The protected block's result is false if it throws or if synchronize reports failure.
  const bool stored = tpProtect("-[TPPresetsEditor savePressed:]", false, [&] {
    auto& defaults = ns::UserDefaults::standard();
    defaults.setObject(kAutoLayoutPlatformsDefaultsKey, platformsPresets_);
    return defaults.synchronize();
  });
  if (!stored) {
    // Closing now would drop the user's edits without a word.
    appkit::NSAlert alert;
    alert.setMessageText("The presets could not be saved.");
    alert.setInformativeText("Your changes are still in this window. Try again, or export them to a file.");
    alert.addButtonWithTitle("OK");
    alert.runModal();
    return;
  }
  // The notification is posted, and the window closed, only after a successful store.
  tpProtect("-[TPPresetsEditor savePressed:]", [&] {
    ns::NotificationCenter::defaultCenter().post(kAutoLayoutNewPresetsSavedNotification);
  });
  closeWindow();
}

// Closes without storing. Restore Defaults is the only other path that stores.
void TPPresetsEditor::cancelPressed(const rt::ObjectPtr&) { closeWindow(); }

void TPPresetsEditor::closeWindow() {
  tpProtect("-[TPPresetsEditor close]", [&] {
    if (outlets_.window) outlets_.window->close();
  });
}

void TPPresetsEditor::restoreDefaultsPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPPresetsEditor restoreDefaultsPressed:]", [&] {
    restoreDefaults();
    reloadAndExpandAll();
  });
}

void TPPresetsEditor::importPressed(const rt::ObjectPtr&) {
  auto panel = appkit::NSOpenPanel::openPanel();
  panel->setCanChooseFiles(true);
  panel->setCanChooseDirectories(false);
  std::weak_ptr<TPPresetsEditor> weak = std::static_pointer_cast<TPPresetsEditor>(shared_from_this());
  // The completion holds the editor weakly and the panel strongly, so the URLs can still be read.
  panel->beginWithCompletionHandler([weak, panel](long response) {
    auto self = weak.lock();
    if (!self || response != appkit::NSModalResponseOK) return;
    tpProtect("-[TPPresetsEditor importPressed:]_block_invoke", [&] {
      const auto urls = panel->URLs();
      if (urls.empty()) return;
      // An unreadable file or invalid JSON ends the import silently. A parsed value that cannot be
      // merged raises an exception inside tpProtect.
      const auto bytes = ns::readFile(urls.front());
      if (!bytes) return;
      const auto parsed = ns::parseJSON(*bytes);
      if (!parsed) return;
      auto merged = presetsByImporting(self->platformsPresets_, *parsed);
      if (!merged) throw rt::Exception("NSInvalidArgumentException", "The presets file holds no dictionary");
      self->platformsPresets_ = std::move(*merged);
      self->reloadAndExpandAll();
    });
  });
}

void TPPresetsEditor::exportPressed(const rt::ObjectPtr&) {
  auto panel = appkit::NSSavePanel::savePanel();
  panel->setNameFieldStringValue(kPresetsExportFileName);
  std::weak_ptr<TPPresetsEditor> weak = std::static_pointer_cast<TPPresetsEditor>(shared_from_this());
  // The panel runs as a sheet on the editor window. A table that does not convert to JSON writes
  // nothing.
  panel->beginSheetModalForWindow(outlets_.window, [weak, panel](long response) {
    auto self = weak.lock();
    if (!self || response != appkit::NSModalResponseOK || !panel->URL()) return;
    tpProtect("-[TPPresetsEditor exportPressed:]_block_invoke", [&] {
      if (const auto json = ns::toJSON(self->platformsPresets_, true)) ns::writeFileAtomically(*panel->URL(), *json);
    });
  });
}

// Maps the action names used by the nib's buttons and bar to handlers; other names go to
// NSResponder.
bool TPPresetsEditor::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  using Handler = void (TPPresetsEditor::*)(const rt::ObjectPtr&);
  static const std::pair<std::string_view, Handler> kActions[] = {
      {"savePressed:", &TPPresetsEditor::savePressed},
      {"cancelPressed:", &TPPresetsEditor::cancelPressed},
      {"importPressed:", &TPPresetsEditor::importPressed},
      {"exportPressed:", &TPPresetsEditor::exportPressed},
      {"restoreDefaultsPressed:", &TPPresetsEditor::restoreDefaultsPressed},
      {"bottomBarPressed:", &TPPresetsEditor::bottomBarPressed},
  };
  for (const auto& [name, handler] : kActions)
    if (name == action) {
      (this->*handler)(sender);
      return true;
    }
  return NSResponder::performAction(action, sender);
}

}  // namespace zelto
