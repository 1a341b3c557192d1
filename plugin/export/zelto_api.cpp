/*
 * The plug-in's run-time "ZeltoAPI" class and the e-mail preview sheet. The class's methods are
 * registered by selector name, and each one unwraps its argument array and forwards it to the
 * matching static method. The document test reads page marks first, then walks artboard layers and
 * marks the page when it finds a hit. The sheet controller builds its views in code, keeps only
 * weak references to them, and routes its two buttons to handlers set in its constructor.
 */
#include "plugin/export/zelto_api.h"

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "platform/sketch/co_script.h"
#include "platform/sketch/document.h"
#include "platform/sketch/symbol.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/export/prepare_third_party.h"
#include "plugin/foundation/html_text.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/padding.h"
#include "plugin/model/view_constraints.h"

namespace zelto {

RT_DEFINE_CLASS(TDEmailPreviewController, TDDialogController, "sendPressed:")

namespace {

// Turns an error into the dictionary the script's block receives; with no error it gives a null
// value, so the block sees null in that argument.
rt::Value errorValue(const std::optional<ns::Error>& error) {
  if (!error) return rt::Value();
  return rt::Value::dictOf({{"domain", error->domain},
                            {"code", error->code},
                            {"localizedDescription", error->localizedDescription()}});
}

}  // namespace

const rt::Class& ZeltoAPI::staticClass() {
  // The class is defined once, by a function-local static, on the first call; every later call
  // returns that same registration.
  static const rt::Class& cls = []() -> const rt::Class& {
    auto& c = rt::Class::define("ZeltoAPI", &rt::Object::staticClass());
    c.addClassMethod("doesDocumentHaveZeltoProperties:", [](const std::vector<rt::Value>& args) {
      // args.at throws std::out_of_range when a call passes too few arguments, rather than reading
      // past the array.
      return rt::Value(doesDocumentHaveZeltoProperties(args.at(0).as<sketch::MSDocument>()));
    });
    c.addClassMethod("doesLayerHaveZeltoProperties:", [](const std::vector<rt::Value>& args) {
      return rt::Value(doesLayerHaveZeltoProperties(args.at(0).as<sketch::MSLayer>()));
    });
    c.addClassMethod("prepareForExportWithInputDocument:outputPath:artboardIDs:completionBlock:",
                     [](const std::vector<rt::Value>& args) {
                       // The block is captured by value so it outlives this call; a null block is
                       // skipped when the completion fires.
                       auto block = args.at(3).as<sketch::ScriptBlock>();
                       prepareForExportWithInputDocument(
                           args.at(0).as<sketch::MSDocument>(), args.at(1).string(), args.at(2),
                           [block](const std::shared_ptr<sketch::MSDocument>& document,
                                   const std::optional<ns::Error>& error) {
                             if (block) block->call({rt::Value(document), errorValue(error)});
                           });
                       // The method returns null at once; the result reaches the script only
                       // through the block.
                       return rt::Value();
                     });
    return c;
  }();
  return cls;
}

bool ZeltoAPI::doesDocumentHaveZeltoProperties(const std::shared_ptr<sketch::MSDocument>& document) {
  return tpProtect("+[ZeltoAPI doesDocumentHaveZeltoProperties:]", [&] {
    if (!document) return false;
    // Marked pages are checked first, so a document with any marked page is never walked layer by
    // layer.
    for (const auto& page : document->pages())
      if (TPHostAccess::isPageUsingAutolayout(page)) return true;
    // The walk starts only from layers directly inside an artboard; the layer test then recurses
    // into their children.
    for (const auto& page : document->pages())
      for (const auto& artboard : page->artboards())
        for (const auto& layer : artboard->layers())
          if (doesLayerHaveZeltoProperties(layer)) {
            // Remembered, so the next question about this page is cheap.
            TPHostAccess::setPageUsesAutolayout(page);
            return true;
          }
    return false;
  });
}

bool ZeltoAPI::doesLayerHaveZeltoProperties(const std::shared_ptr<sketch::MSLayer>& given) {
  return tpProtect("+[ZeltoAPI doesLayerHaveZeltoProperties:]", [&] {
    std::shared_ptr<sketch::MSLayer> layer = given;
    // A symbol instance is judged by its master, so an instance with no properties of its own
    // still counts when its master has a stack or constraints.
    if (tp_isSymbolInstance(layer))
      layer = std::static_pointer_cast<sketch::MSSymbolInstance>(layer)->symbolMaster();
    if (!layer) return false;
    // A constraint rule set that exists but is empty does not count.
    if (auto rules = tpConstraintRulesIfExist(layer); rules && !rules->isEmpty()) return true;
    if (tp_isStackGroup(layer) || tp_padding(layer)) return true;
    // The recursion is depth-first and stops at the first child that passes; a layer with no child
    // list ends here with false.
    if (auto children = tp_layers(layer))
      for (const auto& child : *children)
        if (doesLayerHaveZeltoProperties(child)) return true;
    return false;
  });
}

void ZeltoAPI::prepareForExportWithInputDocument(const std::shared_ptr<sketch::MSDocument>& document,
                                                 const std::string& outputPath, const rt::Value& artboardIDs,
                                                 const Completion& completion) {
  std::optional<std::vector<std::string>> ids;
  // Anything other than an array leaves `ids` unset, which is not the same as an empty list.
  // Inside an array, entries that are not strings are dropped without notice, so ["a", 3] gives
  // {"a"}.
  if (artboardIDs.isArray()) {
    ids.emplace();
    for (const auto& id : artboardIDs.array())
      if (id.isString()) ids->push_back(id.string());
  }
  // The two flags are fixed, so every call through this API prepares the document the same way.
  TPPrepareForThirdPartyExport::prepareForExportWithInputDocument(document, outputPath, ids, true, false, completion);
}

// ---- e-mail preview sheet ----

TDEmailPreviewController::TDEmailPreviewController() {
  // The handlers live in this object, so `this` outlives them.
  setActionHandler("sendPressed:", [this](const rt::ObjectPtr& sender) { sendPressed(sender); });
  setActionHandler("dismissPressed:", [this](const rt::ObjectPtr& sender) { dismissPressed(sender); });
}

void TDEmailPreviewController::loadView() {
  auto self = shared_from_this();
  // The rows stack without overlapping inside the 180-point height: the label at 106–160, the
  // field at 66–90, and the buttons and spinner at 16–44.
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 440, 180});
  auto text = addSheetLabel(*root, {20, 106, 400, 54});
  text->setIdentifier("label");
  text->setLineBreakMode(appkit::NSLineBreakMode::WordWrapping);
  text->setPreferredMaxLayoutWidth(400);
  text->setSelectable(true);  // the link is clicked in place
  setLabel(text);
  auto address = appkit::NSTextField::textFieldWithString("");
  address->setIdentifier("textField");
  address->setFrame({20, 66, 400, 24});
  root->addSubview(address);
  setTextField(address);
  auto spinner = std::make_shared<appkit::NSProgressIndicator>(gfx::Rect{20, 22, 16, 16});
  spinner->setStyle(appkit::NSProgressIndicatorStyle::Spinning);
  spinner->setHidden(true);
  root->addSubview(spinner);
  setActivityIndicator(spinner);
  setDismissButton(addSheetButton(*root, "Dismiss", self, "dismissPressed:", {230, 16, 90, 28}));
  auto send = addSheetButton(*root, "Send", self, "sendPressed:", {330, 16, 90, 28});
  send->setIdentifier("sendButton");
  setSendButton(send);
  // The send button is also the dialog's perform button, which is the one sendPressed disables.
  setPerformButton(send);
  setView(root);
}

void TDEmailPreviewController::viewDidLoad() {
  TDDialogController::viewDidLoad();
  if (auto field = label()) {
    // The label's HTML is turned into attributed text in the label's own font, so the link shows
    // as a link inside the sentence.
    field->setAttributedStringValue(stringFromHTML(
        std::string("Please use our <a href=\"") + kViewerAppStoreAddress +
            "\">Zelto Viewer iOS app</a> to preview a live version of your exported code",
        field->font()));
  }
  // The address field is cleared every time the view loads.
  if (auto field = textField()) field->setStringValue("");
}

void TDEmailPreviewController::sendPressed(const rt::ObjectPtr&) {
  spin(activityIndicator(), true);
  if (auto button = performButton()) button->setEnabled(false);
}

void TDEmailPreviewController::dismissPressed(const rt::ObjectPtr& sender) {
  // The spinner is stopped before the sheet is dismissed; the indicator's weak reference may
  // already be gone, hence the check.
  if (activityIndicator()) activityIndicator()->stopAnimation(nullptr);
  dismissController(sender);
}

}  // namespace zelto
