#pragma once
// Services for other plug-ins, which reach them by class name ("ZeltoAPI")
// at run time and so need nothing of the plug-in at build time.
//
// By name, "doesDocumentHaveZeltoProperties:" takes the document and
// answers a bool; "doesLayerHaveZeltoProperties:" takes a layer;
// "prepareForExportWithInputDocument:outputPath:artboardIDs:completionBlock:"
// takes the document, the output path, an array of artboard object IDs or
// null, and a sketch::ScriptBlock called with (prepared document or null,
// error or null); the error is a dictionary with "domain", "code" and
// "localizedDescription".
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/object.h"
#include "plugin/ui/dialog_controller.h"

namespace sketch {
class MSDocument;
class MSLayer;
}  // namespace sketch

namespace appkit {
class NSTextField;
class NSButton;
}  // namespace appkit

namespace zelto {

class ZeltoAPI : public rt::Object {
  RT_CLASS(ZeltoAPI)
 public:
  using Completion =
      std::function<void(const std::shared_ptr<sketch::MSDocument>& document, const std::optional<ns::Error>& error)>;

  // YES when a page is marked as using the plug-in's layout, else when a
  // layer directly inside an artboard passes the layer test (its page is
  // then marked). Layers directly on a page are not examined.
  static bool doesDocumentHaveZeltoProperties(const std::shared_ptr<sketch::MSDocument>& document);
  // Layout data only: non-empty constraints, a stack or padding on the
  // layer (an instance's master in its place) or anything inside it.
  static bool doesLayerHaveZeltoProperties(const std::shared_ptr<sketch::MSLayer>& layer);
  // A prepared copy saved to `outputPath`; the copy keeps no file and is
  // closed once saved. The input document is not changed.
  static void prepareForExportWithInputDocument(const std::shared_ptr<sketch::MSDocument>& document,
                                                const std::string& outputPath, const rt::Value& artboardIDs,
                                                const Completion& completion);
};

// The e-mail preview sheet of the upload sheet: it explains the viewer
// app; send sends nothing.
inline constexpr const char* kViewerAppStoreAddress = "https://apps.apple.com/app/zelto-viewer/id0000000000";

class TDEmailPreviewController : public TDDialogController {
  RT_CLASS(TDEmailPreviewController)
 public:
  TDEmailPreviewController();
  // The scene: the explaining label, the address field, the send button
  // (the dialog's perform button), a dismiss button and the spinner.
  void loadView() override;
  void viewDidLoad() override;
  // Spins the activity indicator and disables the perform button; the
  // dismiss button stays usable so the sheet can still be closed.
  void sendPressed(const rt::ObjectPtr& sender);
  void dismissPressed(const rt::ObjectPtr& sender);

  std::string releaseShortId;
  std::shared_ptr<appkit::NSTextField> label() const { return label_.lock(); }
  void setLabel(const std::shared_ptr<appkit::NSTextField>& label) { label_ = label; }
  std::shared_ptr<appkit::NSTextField> textField() const { return textField_.lock(); }
  void setTextField(const std::shared_ptr<appkit::NSTextField>& field) { textField_ = field; }
  std::shared_ptr<appkit::NSButton> sendButton() const { return sendButton_.lock(); }
  void setSendButton(const std::shared_ptr<appkit::NSButton>& button) { sendButton_ = button; }

 private:
  std::weak_ptr<appkit::NSTextField> label_;
  std::weak_ptr<appkit::NSTextField> textField_;
  std::weak_ptr<appkit::NSButton> sendButton_;
};

}  // namespace zelto
