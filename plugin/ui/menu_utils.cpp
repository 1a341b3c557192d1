/*
 * Builds the plug-in's menu items and finds items in a menu. addTPItem creates each item with its
 * action and an empty key equivalent and appends it. The public adders then give it an image from
 * the host bundle, an attributed title and a represented object. The title fonts are picked on the
 * first textWithTitle call and stay cached until resetMenuTitleFontsForTesting clears them. Both
 * look-ups scan the items in menu order and return the first match, or null.
 */
#include "plugin/ui/menu_utils.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/appkit/image.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"

namespace zelto {

RT_DEFINE_CLASS(TPMenuItem, appkit::NSMenuItem)

namespace {

// Image name used when the caller gives none.
constexpr const char* kEmptyMenuItemImage = "empty_menu_item";

struct TitleFonts {
  appkit::NSFont title;
  appkit::NSFont subtitle;
};

// Chosen by the first call and kept (main thread only, no lock).
std::optional<TitleFonts>& titleFonts() {
  // Empty until the first textWithTitle call, and again after the testing reset.
  static std::optional<TitleFonts> fonts;
  return fonts;
}

// The item is already in the menu when the callers set its image and title.
std::shared_ptr<TPMenuItem> addTPItem(appkit::NSMenu& menu, const std::string& title, const std::string& action) {
  auto item = std::make_shared<TPMenuItem>(title);
  item->setActionSelector(action);
  item->setKeyEquivalent("");
  menu.addItem(item);
  return item;
}

std::shared_ptr<appkit::NSImage> itemImage(const std::optional<std::string>& imageName) {
  return TPHostAccess::imageWithName(imageName ? *imageName : kEmptyMenuItemImage);
}

}  // namespace

std::shared_ptr<appkit::NSAttributedString> textWithTitle(const std::string& title, const std::string& subtitle) {
  auto& fonts = titleFonts();
  // Only the first call chooses: if it is ("Copy", "") the title font stays regular, even for
  // later calls that have a subtitle.
  if (!fonts) {
    fonts = TitleFonts{subtitle.empty() ? appkit::NSFont::fontWithName("Helvetica Neue", 11)
                                        : appkit::NSFont::fontWithName("HelveticaNeue-Medium", 11),
                       appkit::NSFont::fontWithName("HelveticaNeue-Light", 10)};
  }
  auto text = std::make_shared<appkit::NSMutableAttributedString>();
  appkit::TextAttributes titleAttributes;
  titleAttributes.font = fonts->title;
  text->append(title, titleAttributes);
  if (!subtitle.empty()) {
    appkit::TextAttributes subtitleAttributes;
    subtitleAttributes.font = fonts->subtitle;
    // The newline puts the subtitle on its own line, in the subtitle font.
    text->append("\n" + subtitle, subtitleAttributes);
  }
  return text;
}

std::shared_ptr<appkit::NSAttributedString> boldTextWithTitle(const std::string& title) {
  // Created once, on the first call.
  static const appkit::NSFont bold = appkit::NSFont::fontWithName("HelveticaNeue-Bold", 11);
  appkit::TextAttributes attributes;
  attributes.font = bold;
  return std::make_shared<appkit::NSAttributedString>(title, attributes);
}

void resetMenuTitleFontsForTesting() { titleFonts().reset(); }

std::shared_ptr<TPMenuItem> addItemWithTitle(appkit::NSMenu& menu, const std::string& title,
                                             const std::string& subtitle, const std::optional<std::string>& imageName,
                                             const std::string& action, const rt::Value& representedObject) {
  auto item = addTPItem(menu, title, action);
  item->setImage(itemImage(imageName));
  item->setAttributedTitle(textWithTitle(title, subtitle));
  item->setRepresentedObject(representedObject);
  return item;
}

std::shared_ptr<TPMenuItem> addItemWithTitleWithNoCustomFont(appkit::NSMenu& menu, const std::string& title,
                                                             const std::string& action,
                                                             const rt::Value& representedObject) {
  auto item = addTPItem(menu, title, action);
  item->setRepresentedObject(representedObject);
  return item;
}

std::shared_ptr<TPMenuItem> addBoldItemWithTitle(appkit::NSMenu& menu, const std::string& title,
                                                 const std::optional<std::string>& imageName,
                                                 const std::string& action) {
  auto item = addTPItem(menu, title, action);
  item->setImage(itemImage(imageName));
  item->setAttributedTitle(boldTextWithTitle(title));
  return item;
}

std::shared_ptr<appkit::NSMenuItem> itemWithTitleContains(const appkit::NSMenu& menu, const std::string& text) {
  // Both sides are lowercased, so "copy" finds "Copy Style". An empty text matches the first item,
  // and an empty menu returns null.
  std::string wanted = asciiLowercase(text);
  for (const auto& item : menu.items())
    if (asciiLowercase(item->title()).find(wanted) != std::string::npos) return item;
  return nullptr;
}

std::shared_ptr<appkit::NSMenuItem> itemWithRepresentedObject(const appkit::NSMenu& menu, const rt::Value& object) {
  // A copy: the comparison may run code that changes the menu.
  const std::vector<std::shared_ptr<appkit::NSMenuItem>> items = menu.items();
  for (const auto& item : items) {
    const rt::Value& represented = item->representedObject();
    // A null object matches only an item whose represented object is null; any other object is
    // compared with ==.
    if (object.isNull() ? represented.isNull() : represented == object) return item;
  }
  return nullptr;
}

std::shared_ptr<appkit::NSMenuItem> itemWithTitle(const std::string& title, const std::string& action,
                                                  const std::string& key, std::uint64_t modifierMask) {
  auto item = appkit::NSMenuItem::make(title, {}, key);
  item->setActionSelector(action);
  item->setKeyEquivalentModifierMask(modifierMask);
  return item;
}

}  // namespace zelto
