#pragma once
// TDModelWithTextProperties: the text fields that labels, text inputs and
// styled runs share, so code that styles text works on any of the three.
// Only the label also has `lines`; reach it through the label's class.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "plugin/model/color.h"
#include "plugin/model/model.h"

namespace zelto {

class TDModelView;

class TDModelWithTextProperties {
 public:
  virtual ~TDModelWithTextProperties() = default;

  // Line breaks are line feeds.
  const std::optional<std::string>& text() const { return text_; }
  // Stores the text; labels and text inputs also rename themselves.
  virtual void setText(std::optional<std::string> text) { text_ = std::move(text); }

  std::optional<std::string> font;      // PostScript name, or "System"
  std::optional<std::string> textSize;  // points as a decimal number
  std::shared_ptr<TDModelColor> textColor;
  // 0 wraps at words, 1 and 2 at characters, 3, 4, 5 truncate the head,
  // the tail, the middle.
  std::int32_t linebreak = 0;
  std::int32_t alignment = 0;  // 0 centred, 1 right, 2 left, 3 justified
  float kern = 0;              // letter spacing in points
  float lineHeight = 0;
  float pSpacing = 0;  // paragraph spacing in points

 protected:
  std::optional<std::string> text_;
};

// A persisted field of `T` backed by one of the shared text members.
template <class T, class M>
ModelField textPropertyField(std::string name, M TDModelWithTextProperties::*member) {
  M T::*own = member;
  return field(std::move(name), own);
}

// The "text" field of `T`, set through its `setText`.
template <class T>
ModelField textField() {
  return field<T>(
      "text", [](const T& o) { return o.text() ? rt::Value(*o.text()) : rt::Value(); },
      [](T& o, const rt::Value& v) {
        if (!v.isNull() && !v.isString()) return false;
        o.setText(v.isNull() ? std::nullopt : std::optional<std::string>(v.string()));
        return true;
      });
}

// Names a view after a text it shows (its text, its image's name): P is
// the view's ID prefix with a capital first letter. A non-empty text gives
// "P: text" unless the user named the view; an empty or absent one gives P.
void nameViewAfterText(TDModelView& view, const std::optional<std::string>& text);

}  // namespace zelto
