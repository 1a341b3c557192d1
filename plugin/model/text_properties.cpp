/*
 * Implements nameViewAfterText, which builds a view's name from its capitalised ID prefix and a
 * text the view shows.
 */
#include "plugin/model/text_properties.h"

#include <cctype>

#include "plugin/model/view.h"

namespace zelto {

void nameViewAfterText(TDModelView& view, const std::optional<std::string>& text) {
  std::string prefix = view.beautyIDPrefix();
  if (!prefix.empty()) prefix[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(prefix[0])));
  // An empty or absent text resets the name to the prefix, even when the user chose the name.
  if (!text || text->empty())
    view.viewName = prefix;
  else if (!view.userChangedViewName)
    view.viewName = prefix + ": " + *text;
}

}  // namespace zelto
