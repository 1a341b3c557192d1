/*
 * Builds and runs the sheet that edits one text value of the current page. A scene identifier
 * picks a row of `kScenes`, which sets the title, the page property key, the help text and the
 * layout. `loadView` then lays out either a scrolling text view or a one-line field, with Help,
 * Cancel and Save buttons whose selector strings `performAction` routes to the handlers.
 * `viewDidAppear` reads the page property into the editor, and `savePressed` writes the normalised
 * text back and dismisses. Each handler body runs inside `tpProtect` under its method's name.
 */
#include "plugin/website/app_field_controller.h"

#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/ui/help_controller.h"

namespace zelto {

// Registers the class with the action names its buttons send and `performAction` dispatches, plus
// the help entry point.
RT_DEFINE_CLASS(TPAppFieldController, appkit::NSViewController, "savePressed:", "cancelPressed:", "dismiss",
                "helpPressed:", "showHelpWithURL:sender:")

namespace {

constexpr const char* kStarlaneHelpPath = "/docs/v1/starlane/";

}  // namespace

// What a scene sets on its controller.
struct AppFieldScene {
  const char* identifier;
  const char* title;
  const char* fieldName;
  const char* helpText;
  bool multiLine;

  // Each call returns a new controller; `multiLine_` has no setter and is set through the friend
  // declaration.
  std::shared_ptr<TPAppFieldController> make() const {
    auto controller = std::make_shared<TPAppFieldController>();
    controller->setTitle(title);
    controller->setFieldName(fieldName);
    controller->setHelpText(helpText);
    controller->multiLine_ = multiLine;
    return controller;
  }
};

namespace {

// Meta tags run over several lines of HTML; font fallbacks are one CSS
// font list. The meta tags' help is the website tools' guide.
const AppFieldScene kScenes[] = {
    {kAppFieldMetaScene, "Custom Meta Tags", "customMetaTags", "", true},
    {kAppFieldFontScene, "Font Fallbacks", "fontFallbacks",
     "Fonts the browser uses when a web font cannot load, as a CSS font list, for example: "
     "Helvetica, Arial, sans-serif",
     false},
};

}  // namespace

// An empty text gives no value, so `savePressed` stores an empty `rt::Value`. For example, “Arial”
// becomes "Arial", while ‘x’ is stored unchanged.
std::optional<std::string> pageTextForStoring(const std::string& typed) {
  if (typed.empty()) return std::nullopt;
  // Single curly quotes are kept as typed.
  return straightenedQuotes(typed, CurlyQuotes::Double);
}

// Compares against each scene identifier in turn; an unknown identifier yields nullptr, and a
// match builds a fresh controller.
std::shared_ptr<TPAppFieldController> TPAppFieldController::sceneWithIdentifier(std::string_view identifier) {
  for (const auto& scene : kScenes)
    if (identifier == scene.identifier) return scene.make();
  return nullptr;
}

void TPAppFieldController::loadView() {
  // The editor frame below is `height - 104` tall: 196 points in the multi-line layout and 46 in
  // the one-line layout.
  const double height = multiLine_ ? 300 : 150;
  auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 480, height});
  auto self = shared_from_this();

  auto titleLabel = appkit::NSTextField::labelWithString(title());
  titleLabel->setFont(appkit::NSFont::boldSystemFontOfSize(13));
  titleLabel->setFrame({20, height - 36, 440, 18});
  view->addSubview(titleLabel);

  // The editor sits 56 points up, above the button row at 12–40.
  const gfx::Rect editorFrame{20, 56, 440, height - 104};
  if (multiLine_) {
    auto scroll = std::make_shared<appkit::NSScrollView>(editorFrame);
    scroll->setHasVerticalScroller(true);
    auto text = std::make_shared<appkit::NSTextView>(gfx::Rect{0, 0, editorFrame.width, editorFrame.height});
    text->setIdentifier("textView");
    text->setFont(appkit::NSFont::systemFontOfSize(12));
    text->setTextContainerInset({6, 6});
    // Typed quotes stay straight: the text is HTML.
    text->setAutomaticQuoteSubstitutionEnabled(false);
    scroll->setDocumentView(text);
    view->addSubview(scroll);
    // Kept weak: the scroll view holds the text view, so the view tree owns it.
    textView_ = text;
  } else {
    auto field = appkit::NSTextField::textFieldWithString("");
    field->setIdentifier("textField");
    // The field goes at the top of the editor frame; for a height of 150 its y is 56 + 46 − 24 =
    // 78.
    field->setFrame({editorFrame.x, editorFrame.y + editorFrame.height - 24, editorFrame.width, 24});
    field->setPlaceholderString("Helvetica, Arial, sans-serif");
    view->addSubview(field);
    textField_ = field;
  }

  // Targets are selector strings on `self`; the clicks reach the handlers through `performAction`.
  auto help = appkit::NSButton::buttonWithTitle("?", self, "helpPressed:");
  help->setIdentifier("helpButton");
  help->setFrame({20, 14, 24, 24});
  view->addSubview(help);
  helpButton_ = help;
  auto cancel = appkit::NSButton::buttonWithTitle("Cancel", self, "cancelPressed:");
  cancel->setIdentifier("cancelButton");
  cancel->setFrame({280, 12, 88, 28});
  view->addSubview(cancel);
  auto save = appkit::NSButton::buttonWithTitle("Save", self, "savePressed:");
  save->setIdentifier("saveButton");
  save->setFrame({372, 12, 88, 28});
  view->addSubview(save);
  setView(view);
}

// Returns true when one of this sheet's actions was handled; any other action goes to the base
// class.
bool TPAppFieldController::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "savePressed:") savePressed(sender);
  else if (action == "cancelPressed:") cancelPressed(sender);
  else if (action == "helpPressed:") helpPressed(sender);
  else if (action == "dismiss") dismissController(sender);
  else return NSViewController::performAction(action, sender);
  return true;
}

// The value is read when the sheet appears, so it comes from the page current at that moment; a
// missing or non-string property shows as empty text.
void TPAppFieldController::viewDidAppear() {
  NSViewController::viewDidAppear();
  tpProtect("-[TPAppFieldController viewDidAppear]", [&] {
    const rt::Value stored = tp_getProperty(TPHostAccess::currentPage(), fieldName_);
    const std::string text = stored.isString() ? stored.string() : std::string();
    // Only the editor made by `loadView` exists, so the other weak pointer yields null and is
    // skipped.
    if (auto view = textView()) view->setString(text);
    if (auto field = textField()) field->setStringValue(text);
  });
}

void TPAppFieldController::savePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPAppFieldController savePressed:]", [&] {
    std::string typed;
    // When a text view exists its text wins over the field's.
    if (auto view = textView())
      typed = view->string();
    else if (auto field = textField())
      typed = field->stringValue();
    const auto text = pageTextForStoring(typed);
    tp_setProperty(TPHostAccess::currentPage(), fieldName_, text ? rt::Value(*text) : rt::Value());
    dismissController(nullptr);
  });
}

void TPAppFieldController::cancelPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPAppFieldController cancelPressed:]", [&] { dismissController(sender); });
}

void TPAppFieldController::helpPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPAppFieldController helpPressed:]", [&] {
    auto view = std::dynamic_pointer_cast<appkit::NSView>(sender);
    // With help text, that text is shown in a popover; the meta tags scene has none, so it falls
    // through to the guide address.
    if (!helpText_.empty()) return TDHelpController::showWithText(helpText_, view);
    showHelpWithURL(config::makerSiteAddress(kStarlaneHelpPath), view);
  });
}

void TPAppFieldController::showHelpWithURL(const std::string& url, const std::shared_ptr<appkit::NSView>& sender) {
  tpProtect("-[TPAppFieldController showHelpWithURL:sender:]", [&] {
    auto help = TPHelpController::fromNib();
    if (!help) return;
    help->setUrl(url);
    // The anchor rectangle is the sender's bounds in its superview's coordinates; without a sender
    // or superview it is an empty rectangle.
    auto superview = sender ? sender->superview() : nullptr;
    const gfx::Rect rect = superview ? sender->convertRectToView(sender->bounds(), superview.get()) : gfx::Rect{};
    help->showInPopover(rect, superview);
  });
}

}  // namespace zelto
