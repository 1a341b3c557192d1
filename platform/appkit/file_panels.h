#pragma once
// Open and save panels, answered by a scripted responder with a path.
//
// Contract:
// - A panel begun (on its own or as a sheet on a window) is recorded and
//   takes the next queued answer: a path answers NSModalResponseOK with
//   that path as its URL, a cancel (or an empty queue) answers
//   NSModalResponseCancel. The handler runs on the next turn of the main
//   run loop, as the user answers after looking.
// - A save panel's path is the answer as given; the name field only
//   suggests. An open panel answers the path as its only URL.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/window.h"
#include "platform/runtime/object.h"

namespace appkit {


struct FilePanelRecord {
  bool open = false;  // an open panel, else a save panel
  bool sheet = false;
  std::string nameFieldStringValue;
  bool canChooseFiles = false, canChooseDirectories = false;
  bool modal = false;  // run with `runModal`
  std::string prompt;
  std::vector<std::string> allowedFileTypes;
  bool extensionHidden = true;  // the name field hides the extension
  std::optional<std::string> chosenPath;
};

class ScriptedFilePanels {
 public:
  static ScriptedFilePanels& shared();
  void pushPath(std::string path);
  void pushCancel();
  std::optional<std::string> takeAnswer();  // nothing: cancel
  std::vector<FilePanelRecord> panels() const { return records_; }
  void record(FilePanelRecord record) { records_.push_back(std::move(record)); }
  void reset();

 private:
  std::deque<std::optional<std::string>> answers_;
  std::vector<FilePanelRecord> records_;
};

class NSSavePanel : public rt::Object {
  RT_CLASS(NSSavePanel)
 public:
  static std::shared_ptr<NSSavePanel> savePanel() { return std::make_shared<NSSavePanel>(); }
  const std::string& nameFieldStringValue() const { return nameField_; }
  void setNameFieldStringValue(std::string name) { nameField_ = std::move(name); }
  // The chosen path once answered OK.
  const std::optional<std::string>& URL() const { return path_; }

  using Handler = std::function<void(long response)>;
  void beginWithCompletionHandler(Handler handler);
  void beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, Handler handler);
  // Answers at once, from the same script.
  long runModal();
  const std::string& prompt() const { return prompt_; }
  void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }
  const std::vector<std::string>& allowedFileTypes() const { return allowedFileTypes_; }
  void setAllowedFileTypes(std::vector<std::string> types) { allowedFileTypes_ = std::move(types); }
  bool isExtensionHidden() const { return extensionHidden_; }
  void setExtensionHidden(bool hidden) { extensionHidden_ = hidden; }

 protected:
  virtual bool isOpenPanel() const { return false; }
  virtual FilePanelRecord makeRecord(bool sheet) const;
  void begin(bool sheet, Handler handler);
  std::optional<std::string> path_;

 private:
  std::string nameField_;
  std::string prompt_;
  std::vector<std::string> allowedFileTypes_;
  bool extensionHidden_ = true;
};

class NSOpenPanel : public NSSavePanel {
  RT_CLASS(NSOpenPanel)
 public:
  static std::shared_ptr<NSOpenPanel> openPanel() { return std::make_shared<NSOpenPanel>(); }
  bool canChooseFiles() const { return canChooseFiles_; }
  void setCanChooseFiles(bool on) { canChooseFiles_ = on; }
  bool canChooseDirectories() const { return canChooseDirectories_; }
  void setCanChooseDirectories(bool on) { canChooseDirectories_ = on; }
  std::vector<std::string> URLs() const { return path_ ? std::vector<std::string>{*path_} : std::vector<std::string>{}; }

 protected:
  bool isOpenPanel() const override { return true; }
  FilePanelRecord makeRecord(bool sheet) const override;

 private:
  bool canChooseFiles_ = true;
  bool canChooseDirectories_ = false;
};

}  // namespace appkit
