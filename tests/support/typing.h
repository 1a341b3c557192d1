#pragma once
// Typing into a text field as the user would: the field takes focus, all of
// its text is selected and replaced, then the user leaves the field.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"

namespace zelto::test {

inline void typeAndLeave(const std::shared_ptr<appkit::NSTextField>& field, const std::string& text) {
  auto window = field->window();
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->makeFirstResponder(field));
  field->currentEditor()->selectAll();
  field->currentEditor()->insertText(text);
  window->makeFirstResponder(nullptr);
}

}  // namespace zelto::test
