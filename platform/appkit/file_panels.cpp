/*
 * Implements save and open panels that take their answers from a shared script queue instead of a
 * user. Each begin or runModal builds a record of the panel's settings through the virtual
 * makeRecord, pops the next scripted answer into it and stores the record. runModal sets the path
 * and returns at once, while begin defers both the path and the handler to the main run loop.
 * ScriptedFilePanels::reset clears both the queue and the records between runs.
 */
#include "platform/appkit/file_panels.h"

#include "platform/foundation/run_loop.h"

namespace appkit {

RT_DEFINE_CLASS(NSSavePanel, rt::Object, "nameFieldStringValue", "setNameFieldStringValue:", "URL",
                "beginWithCompletionHandler:", "beginSheetModalForWindow:completionHandler:", "runModal", "prompt",
                "setPrompt:", "allowedFileTypes", "setAllowedFileTypes:")
RT_DEFINE_CLASS(NSOpenPanel, NSSavePanel, "canChooseFiles", "setCanChooseFiles:", "canChooseDirectories",
                "setCanChooseDirectories:", "URLs")

ScriptedFilePanels& ScriptedFilePanels::shared() {
  static ScriptedFilePanels panels;
  return panels;
}

void ScriptedFilePanels::pushPath(std::string path) { answers_.push_back(std::move(path)); }
void ScriptedFilePanels::pushCancel() { answers_.push_back(std::nullopt); }

std::optional<std::string> ScriptedFilePanels::takeAnswer() {
  // An empty queue answers as a cancel, the same as a queued pushCancel.
  if (answers_.empty()) return std::nullopt;
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void ScriptedFilePanels::reset() {
  answers_.clear();
  records_.clear();
}

FilePanelRecord NSSavePanel::makeRecord(bool sheet) const {
  FilePanelRecord r;
  r.sheet = sheet;
  r.nameFieldStringValue = nameField_;
  r.prompt = prompt_;
  r.allowedFileTypes = allowedFileTypes_;
  r.extensionHidden = extensionHidden_;
  return r;
}

FilePanelRecord NSOpenPanel::makeRecord(bool sheet) const {
  // Starts from the save panel's fields so the shared settings are filled in one place, then marks
  // the record as an open panel.
  FilePanelRecord r = NSSavePanel::makeRecord(sheet);
  r.open = true;
  r.canChooseFiles = canChooseFiles_;
  r.canChooseDirectories = canChooseDirectories_;
  return r;
}

void NSSavePanel::begin(bool sheet, Handler handler) {
  auto& script = ScriptedFilePanels::shared();
  FilePanelRecord r = makeRecord(sheet);
  r.chosenPath = script.takeAnswer();
  script.record(r);
  // Captured strongly so the panel lives until the deferred handler has run, even if the caller
  // drops it.
  auto self = std::static_pointer_cast<NSSavePanel>(shared_from_this());
  ns::RunLoop::main().async([self, path = r.chosenPath, handler = std::move(handler)] {
    self->path_ = path;
    if (handler) handler(path ? NSModalResponseOK : NSModalResponseCancel);
  });
}

long NSSavePanel::runModal() {
  auto& script = ScriptedFilePanels::shared();
  FilePanelRecord r = makeRecord(false);
  r.modal = true;
  r.chosenPath = script.takeAnswer();
  script.record(r);
  path_ = r.chosenPath;
  return path_ ? NSModalResponseOK : NSModalResponseCancel;
}

void NSSavePanel::beginWithCompletionHandler(Handler handler) { begin(false, std::move(handler)); }

void NSSavePanel::beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, Handler handler) {
  // A null window records the panel as not being a sheet.
  begin(window != nullptr, std::move(handler));
}

}  // namespace appkit
