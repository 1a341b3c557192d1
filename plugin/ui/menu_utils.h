#pragma once
// Menu items with a styled title and a grey subtitle line, bold items, and
// look-ups by title and by represented object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/menu.h"
#include "platform/runtime/value.h"

namespace zelto {

// A menu item that carries one more object for its action to read.
class TPMenuItem : public appkit::NSMenuItem {
  RT_CLASS(TPMenuItem)
 public:
  using NSMenuItem::NSMenuItem;
  const rt::Value& userInfo() const { return userInfo_; }
  void setUserInfo(rt::Value info) { userInfo_ = std::move(info); }

 private:
  rt::Value userInfo_;
};

// Adds an item titled by textWithTitle, with the plug-in image of that name
// (a blank one when none is given so that titles line up), the action
// selector, no key equivalent and no target.
std::shared_ptr<TPMenuItem> addItemWithTitle(appkit::NSMenu& menu, const std::string& title,
                                             const std::string& subtitle, const std::optional<std::string>& imageName,
                                             const std::string& action, const rt::Value& representedObject);
// A plain title and no image.
std::shared_ptr<TPMenuItem> addItemWithTitleWithNoCustomFont(appkit::NSMenu& menu, const std::string& title,
                                                             const std::string& action,
                                                             const rt::Value& representedObject);
std::shared_ptr<TPMenuItem> addBoldItemWithTitle(appkit::NSMenu& menu, const std::string& title,
                                                 const std::optional<std::string>& imageName,
                                                 const std::string& action);

// The title, and below it, when not empty, the subtitle in a light smaller
// font. The title's font is chosen once per process, by whether the first
// call had a subtitle (medium then, regular otherwise).
std::shared_ptr<appkit::NSAttributedString> textWithTitle(const std::string& title, const std::string& subtitle);
std::shared_ptr<appkit::NSAttributedString> boldTextWithTitle(const std::string& title);

// The first item whose title contains the text, ignoring case; null when none.
std::shared_ptr<appkit::NSMenuItem> itemWithTitleContains(const appkit::NSMenu& menu, const std::string& text);
// The first item whose represented object equals the object; for a null
// object, the first item without one.
std::shared_ptr<appkit::NSMenuItem> itemWithRepresentedObject(const appkit::NSMenu& menu, const rt::Value& object);
// A plain item with a selector action.
std::shared_ptr<appkit::NSMenuItem> itemWithTitle(const std::string& title, const std::string& action,
                                                  const std::string& key, std::uint64_t modifierMask);

// Tests: forget the fonts chosen by the first textWithTitle call.
void resetMenuTitleFontsForTesting();

}  // namespace zelto
