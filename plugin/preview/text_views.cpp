/*
 * Live views for text models. A shared base hosts an NSTextField as its internal view plus a
 * second, hidden field used only to measure text, and two subclasses refresh them from a label or
 * a text-input model. Each update maps the model's alignment code, line-break code, colour and
 * font onto the field, sets the attributed text, then re-centres the field vertically at the
 * measured height. Editing begins on a click on an already selected view and ends on deselection
 * or loss of focus, when the edited text is written back to the model. A string read from the
 * view's data can stand in for the model text.
 */
#include "plugin/preview/text_views.h"

#include <cmath>
#include <cstdlib>

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/view_animator.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/font.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/color.h"
#include "plugin/ui/theme.h"

namespace zelto {

RT_DEFINE_CLASS(TDUITextLiveView, TDUIView, "attributedString", "isFirstResponder", "editText", "textDidEndEditing:",
                "textDidChange:")
RT_DEFINE_CLASS(TDUILabel, TDUITextLiveView)
RT_DEFINE_CLASS(TDUITextView, TDUITextLiveView, "attributedPlaceHolder", "attributedStringWithString:color:")

namespace {
std::optional<gfx::Color> colorOf(const std::shared_ptr<TDModelColor>& color) {
  if (!color) return std::nullopt;
  return colorFromModelColor(*color);
}

// The headless kit's main window is its key window.
std::shared_ptr<appkit::NSWindow> mainWindow(const appkit::NSView& view) {
  if (auto key = appkit::NSApplication::shared().keyWindow()) return key;
  return view.window();
}
}  // namespace

// ---- making ----

TDUITextLiveView::~TDUITextLiveView() {
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
}

void TDUITextLiveView::initWithModel(const TDModelViewPtr& model) {
  auto field = std::make_shared<appkit::NSTextField>();
  field->setBezeled(false);
  field->setDrawsBackground(false);
  field->setEditable(false);
  field->setSelectable(false);
  field->setStringValue("");
  field->setAlignment(appkit::NSTextAlignment::Center);
  // shared_from_this requires the view to already be owned by a shared_ptr when initWithModel
  // runs.
  field->setDelegate(std::static_pointer_cast<TDUITextLiveView>(shared_from_this()));
  setInternalView(field);
  field->setMaximumNumberOfLines(measuringLines());  // the label unlimited, the input one line
  canContainViews = false;  // text views take no dropped children
  // A second field, never shown, which updateInternalViewFrame fills with the same text and font
  // to measure it.
  textSizeHelper_ = std::make_shared<appkit::NSTextField>();
  textSizeHelper_->setBezeled(false);
  textSizeHelper_->setEditable(false);
  textSizeHelper_->setSelectable(false);
  std::weak_ptr<TDUITextLiveView> weak = std::static_pointer_cast<TDUITextLiveView>(shared_from_this());
  auto& center = ns::NotificationCenter::defaultCenter();
  // Both observers filter on this field, so edits in other text views don't reach this one. They
  // hold the view weakly, and the destructor removes them.
  observers_.push_back(center.addObserver(appkit::NSControlTextDidEndEditingNotification, field,
                                          [weak](const ns::Notification& n) {
                                            if (auto self = weak.lock()) self->textDidEndEditing(n);
                                          }));
  observers_.push_back(center.addObserver(appkit::NSControlTextDidChangeNotification, field,
                                          [weak](const ns::Notification& n) {
                                            if (auto self = weak.lock()) self->textDidChange(n);
                                          }));
  // The base init runs last, once the field, the measuring helper and the observers are in place.
  TDUIView::initWithModel(model);
}

std::shared_ptr<appkit::NSTextField> TDUITextLiveView::textField() const {
  return std::dynamic_pointer_cast<appkit::NSTextField>(internalView());
}

TDModelWithTextProperties* TDUITextLiveView::textModel() const {
  // A raw, non-owning pointer into the represented model, null when that model has no text
  // properties.
  return dynamic_cast<TDModelWithTextProperties*>(representedModel().get());
}

// ---- tables ----

appkit::NSTextAlignment TDUITextLiveView::nsAlignment(std::int32_t code) {
  switch (code) {
    // Only codes 2 and 1 map to left and right; every other value draws centred.
    case 2: return appkit::NSTextAlignment::Left;
    case 1: return appkit::NSTextAlignment::Right;
    default: return appkit::NSTextAlignment::Center;  // centre, and justified drawn centred
  }
}

appkit::NSLineBreakMode TDUITextLiveView::nsLinebreak(std::int32_t code) {
  switch (code) {
    case 1:
    // Codes 1 and 2 both wrap by character, and any code outside 1 to 5 wraps by word.
    case 2: return appkit::NSLineBreakMode::CharWrapping;
    case 3: return appkit::NSLineBreakMode::TruncatingHead;
    case 4: return appkit::NSLineBreakMode::TruncatingTail;
    case 5: return appkit::NSLineBreakMode::TruncatingMiddle;
    default: return appkit::NSLineBreakMode::WordWrapping;
  }
}

appkit::NSFont TDUITextLiveView::fontForModel(const TDModelWithTextProperties& model) {
  // strtod reads a leading number and ignores the rest: "14px" gives 14, while an empty,
  // unparseable or zero size gives 0 and falls back to 11.
  double size = model.textSize ? std::strtod(model.textSize->c_str(), nullptr) : 0;
  if (size == 0 || std::isnan(size)) size = 11;
  auto name = TDModelLabel::fixFontNameForMacOS(model.font);
  // The named font is used only if it resolves at that size; otherwise the system font of the same
  // size is used.
  if (name && gfx::Font::withName(*name, size)) return appkit::NSFont::fontWithName(*name, size);
  return appkit::NSFont::systemFontOfSize(size);
}

appkit::TextAttributes TDUITextLiveView::textAttributes(const std::optional<gfx::Color>& color) const {
  appkit::TextAttributes a;
  auto* m = textModel();
  if (!m) return a;
  a.foregroundColor = color;
  a.alignment = nsAlignment(m->alignment);
  // Equal minimum and maximum fix every line at the model's height.
  a.minimumLineHeight = a.maximumLineHeight = m->lineHeight;
  a.paragraphSpacing = m->pSpacing;
  a.backgroundColor = gfx::Color{0, 0, 0, 0};
  a.font = fontForModel(*m);
  a.kern = m->kern;
  return a;
}

std::string TDUITextLiveView::shownText() const {
  // While editing, the field's live text wins over bound data and the model, so text rebuilt
  // during an edit keeps what is being typed.
  if (isFirstResponder()) return textField()->stringValue();
  if (dataString_) return *dataString_;
  auto* m = textModel();
  return m && m->text() ? *m->text() : std::string();
}

// ---- the update ----

void TDUITextLiveView::applyAlignment() {
  auto field = textField();
  auto a = nsAlignment(textModel()->alignment);
  // An unchanged alignment leaves the field as it is. A change also empties the field, so callers
  // set the text again afterwards.
  if (a == field->alignment()) return;
  field->setAlignment(a);
  field->setStringValue("");
}

void TDUITextLiveView::applyLinebreak() { textField()->setLineBreakMode(nsLinebreak(textModel()->linebreak)); }

void TDUITextLiveView::applyColorAndFont() {
  auto field = textField();
  auto* m = textModel();
  auto color = colorOf(m->textColor);
  field->setTextColor(color ? appkit::NSColor::withColor(*color) : nullptr);
  field->setFont(fontForModel(*m));
}

void TDUILabel::updateFromModel() {
  TDUIView::updateFromModel();
  tpProtect("-[TDUILabel updateFromModel]", [&] {
    auto* m = dynamic_cast<TDModelLabel*>(representedModel().get());
    if (!m) return;
    auto field = textField();
    applyLinebreak();
    applyAlignment();
    // The plain string goes in first; the attributed string set below replaces it with the model's
    // styling.
    field->setStringValue(dataString() ? *dataString() : m->text().value_or(""));
    applyColorAndFont();
    field->setAttributedStringValue(attributedString());
    setNeedsDisplay();
    // The line limit is set before updateInternalViewFrame, which measures with the field's
    // current limit through measuringLines.
    field->setMaximumNumberOfLines(m->lines);
    updateInternalViewFrame();
  });
}

void TDUITextView::updateFromModel() {
  TDUIView::updateFromModel();
  tpProtect("-[TDUITextView updateFromModel]", [&] {
    auto* m = dynamic_cast<TDModelTextView*>(representedModel().get());
    if (!m) return;
    auto field = textField();
    applyAlignment();
    applyLinebreak();
    applyColorAndFont();
    field->setPlaceholderAttributedString(attributedPlaceHolder());
    field->setAttributedStringValue(attributedString());
    // The input's own frame, where the model leaves corners and border at 0.
    if (m->nativeBackground && m->cornersRadius == 0) selfOrAnimator().setCornerRadius(5);
    // Likewise, a native-background input with no border gets a 1-point border in the theme's
    // text-field colour.
    if (m->nativeBackground && m->borderWidth == 0) {
      layer()->borderWidth = 1;
      layer()->borderColor = TPUITheme::sharedInstance()->tduiTextFieldBorderColor()->CGColor();
    }
    setNeedsDisplay();
    updateInternalViewFrame();
  });
}

// ---- the drawn text ----

std::shared_ptr<appkit::NSAttributedString> TDUILabel::attributedString() {
  auto* m = textModel();
  return std::make_shared<appkit::NSAttributedString>(shownText(),
                                                      textAttributes(m ? colorOf(m->textColor) : std::nullopt));
}

std::shared_ptr<appkit::NSAttributedString> TDUITextView::attributedString() {
  auto* m = textModel();
  return attributedStringWithString(shownText(), m ? colorOf(m->textColor) : std::nullopt);
}

std::shared_ptr<appkit::NSAttributedString> TDUITextView::attributedStringWithString(
    const std::string& string, const std::optional<gfx::Color>& color) {
  return std::make_shared<appkit::NSAttributedString>(string, textAttributes(color));
}

std::shared_ptr<appkit::NSAttributedString> TDUITextView::attributedPlaceHolder() {
  auto* m = dynamic_cast<TDModelTextView*>(representedModel().get());
  if (!m) return nullptr;
  // Without a placeholder colour in the model, a fixed default colour is used.
  return attributedStringWithString(m->placeHolder, colorOf(m->phColor).value_or(defaultPlaceholedrColor()));
}

gfx::Color TDUITextView::defaultPlaceholedrColor() { return {187 / 255.0, 186 / 255.0, 194 / 255.0, 1}; }

// The label measures with whatever line limit its field has, which updateFromModel sets from the
// model.
long TDUILabel::measuringLines() const { return textField()->maximumNumberOfLines(); }

double TDUITextView::horizontalInset() const {
  auto* m = dynamic_cast<TDModelTextView*>(representedModel().get());
  return m && m->nativeBackground ? 5 : 0;
}

// ---- placing the field ----

void TDUITextLiveView::updateInternalViewFrame() {
  auto field = textField();
  if (!field || !textModel() || !textSizeHelper_) return;
  textSizeHelper_->setFont(field->font());
  textSizeHelper_->setAttributedStringValue(attributedString());
  textSizeHelper_->setLineBreakMode(field->lineBreakMode());
  textSizeHelper_->setMaximumNumberOfLines(measuringLines());
  gfx::Rect b = bounds();
  double h = textSizeHelper_->fittingHeightForWidth(b.width - 2);
  double dx = horizontalInset(), dy = (b.height - h) / 2;
  // Centres the field vertically at the measured height: bounds 100×40, text 20 high and an inset
  // of 5 give (5, 10, 90, 20).
  gfx::Rect frame{b.x + dx, b.y + dy, b.width - 2 * dx, b.height - 2 * dy};
  // Text taller than the view gives a negative y, so the field takes the whole bounds, dropping
  // the horizontal inset too.
  if (frame.y < 0) frame = b;  // taller text fills the view
  if (shouldUseAnimator())
    appkit::NSAnimator::animatorFor(field)->setFrame(frame);
  else
    field->setFrame(frame);
}

// ---- editing ----

bool TDUITextLiveView::isFirstResponder() const {
  auto w = mainWindow(*this);
  auto responder = w ? w->firstResponder() : nullptr;
  // A window that is its own first responder means nothing inside it has focus.
  if (!responder || std::dynamic_pointer_cast<appkit::NSWindow>(responder)) return false;
  auto field = textField();
  auto view = std::dynamic_pointer_cast<appkit::NSView>(responder);
  if (!view) return false;
  auto up = view->superview();
  // Focus while editing may sit on the field or on a view up to two levels inside it, so the
  // responder, its superview and that view's superview are all compared.
  return view == field || up == field || (up && up->superview() == field);
}

void TDUITextLiveView::viewDidBeginDragging() {
  // Recorded before the base drag handling, so viewDidClick can tell a click on an already
  // selected view from the click that selected it.
  wasSelectedBeforeStartedDrag_ = selected();
  TDUIView::viewDidBeginDragging();
}

void TDUITextLiveView::viewDidClick() {
  // A click on a view that was already selected and is not editing starts editing. Any other click
  // turns editing off and clears the window's first responder.
  if (wasSelectedBeforeStartedDrag_ && !isFirstResponder()) {
    editText();
    return;
  }
  textField()->setEditable(false);
  textField()->setSelectable(false);
  if (auto w = mainWindow(*this)) w->makeFirstResponder(nullptr);
}

void TDUITextLiveView::editText() {
  tpLogAction(editTextActionName());
  auto field = textField();
  field->setEditable(true);
  field->setSelectable(true);
  if (auto w = field->window()) w->makeFirstResponder(field);
}

void TDUITextLiveView::stopEditing() {
  textField()->setEditable(false);
  textField()->setSelectable(false);
}

void TDUITextLiveView::setSelected(bool selected) {
  bool was = this->selected();
  TDUIView::setSelected(selected);
  if (!was || selected) return;
  stopEditing();
  // Giving up the field editor ends the edit, which commits the text.
  if (isFirstResponder())
    if (auto w = mainWindow(*this)) w->makeFirstResponder(nullptr);
}

// The field is re-measured as the user types, so changing text stays centred.
void TDUITextLiveView::textDidChange(const ns::Notification&) { updateInternalViewFrame(); }

void TDUITextLiveView::textDidEndEditing(const ns::Notification&) {
  tpProtect("-[TDUILabel textDidEndEditing:]", [&] {
    stopEditing();
    auto* m = textModel();
    auto field = textField();
    // The model is written and an update posted only when the text differs; a model with no text
    // compares as empty.
    if (m && field->stringValue() != m->text().value_or("")) {
      m->setText(field->stringValue());
      representedModel()->postUpdateNotification();
    }
    // Editing has ended, so shownText now gives the bound data or the model's text rather than the
    // field's.
    field->setAttributedStringValue(attributedString());
  });
}

// ---- writing back and data ----

void TDUITextLiveView::updateModelAndPostNotification() {
  auto* m = textModel();
  std::string shown = textField()->stringValue();
  // A bound view does not copy the data's text into its model.
  if (m && !(dataString_ && *dataString_ == shown)) m->setText(shown);
  TDUIView::updateModelAndPostNotification();
}

void TDUITextLiveView::updateFromData() {
  auto m = representedModel();
  if (!m || !m->relatedDataField || m->relatedDataField->empty()) return;
  rt::Value data = relevantData();
  auto value = data.isNull() ? std::nullopt : objectForPath(data, *m->relatedDataField);
  if (value && !value->isNull())
    dataString_ = value->isString() ? value->string() : value->description();
  else
    dataString_.reset();
  // With no data, the bound string is cleared but the field keeps showing its current text.
  if (!data.isNull() && dataString_) {
    textField()->setStringValue(*dataString_);
    updateInternalViewFrame();
  }
}

}  // namespace zelto
