/*
 * Stores keyboard shortcuts in the user defaults as a two-entry dictionary, turns them back into
 * Shortcut values and fires bound actions on key presses. ShortcutBinder keeps, for each defaults
 * key, an action and the last undecodable value. Every lookup rereads the defaults through
 * storedShortcut, so a binding always follows the value stored now. ShortcutRecorderView writes
 * and clears the same defaults key and draws from it. Undecodable values go to the log handler,
 * which is standard error unless one is set.
 */
#include "platform/appkit/hot_keys.h"

#include <cstdio>
#include <limits>

#include "platform/appkit/application.h"
#include "platform/graphics/context.h"
#include "platform/graphics/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/exception.h"

namespace appkit {

RT_DEFINE_CLASS(ShortcutRecorderView, NSView, "associatedUserDefaultsKey", "setAssociatedUserDefaultsKey:",
                "setStyle:", "setValue:forKey:")

namespace {

constexpr const char* kKeyCode = "KeyCode";
constexpr const char* kModifierFlags = "ModifierFlags";
// Only these four modifiers count when matching, so any other bits in a press or in a stored value
// are ignored.
constexpr NSEventModifierFlags kMatchedModifiers = NSEventModifierFlagShift | NSEventModifierFlagControl |
                                                   NSEventModifierFlagOption | NSEventModifierFlagCommand;

void logToStandardError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace

rt::Value archivedShortcut(const Shortcut& shortcut) {
  return rt::Value::dictOf({{kKeyCode, static_cast<std::int64_t>(shortcut.keyCode)},
                            {kModifierFlags, static_cast<std::int64_t>(shortcut.modifierFlags)}});
}

std::string shortcutDescription(const Shortcut& shortcut) {
  // Maps key codes to the labels shown; a code not listed shows as '#' and its number, so 36 gives
  // "#36".
  static const std::map<unsigned short, const char*> kKeys = {
      {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},  {5, "G"},  {6, "Z"},  {7, "X"},  {8, "C"},
      {9, "V"},  {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"}, {30, "]"},
      {31, "O"}, {32, "U"}, {33, "["}, {34, "I"}, {35, "P"}, {37, "L"}, {38, "J"}, {39, "'"}, {40, "K"},
      {41, ";"}, {45, "N"}, {46, "M"}, {67, "*"}, {75, "/"}, {123, "\u2190"}, {124, "\u2192"}, {125, "\u2193"},
      {126, "\u2191"},
  };
  std::string text;
  // Symbols are appended in the fixed order Control, Option, Shift, Command, whatever order the
  // flags were set in.
  if (shortcut.modifierFlags & NSEventModifierFlagControl) text += "\u2303";
  if (shortcut.modifierFlags & NSEventModifierFlagOption) text += "\u2325";
  if (shortcut.modifierFlags & NSEventModifierFlagShift) text += "\u21E7";
  if (shortcut.modifierFlags & NSEventModifierFlagCommand) text += "\u2318";
  auto it = kKeys.find(shortcut.keyCode);
  return text + (it != kKeys.end() ? it->second : "#" + std::to_string(shortcut.keyCode));
}

std::optional<Shortcut> unarchivedShortcut(const rt::Value& archive) {
  // An archive with extra entries is refused outright, even when both known entries are present.
  if (!archive.isDictionary() || archive.size() != 2) return std::nullopt;
  const rt::Value& keyCode = archive[kKeyCode];
  const rt::Value& flags = archive[kModifierFlags];
  if (!keyCode.isInt() || !flags.isInt()) return std::nullopt;
  // Codes outside 0 to 65535 would be cut short by the cast below, so they are refused; for
  // example, 70000 decodes to nothing.
  if (keyCode.intValue() < 0 || keyCode.intValue() > std::numeric_limits<unsigned short>::max()) return std::nullopt;
  if (flags.intValue() < 0) return std::nullopt;
  return Shortcut{static_cast<unsigned short>(keyCode.intValue()),
                  static_cast<NSEventModifierFlags>(flags.intValue())};
}

ShortcutBinder& ShortcutBinder::shared() {
  static auto* binder = new ShortcutBinder;
  return *binder;
}

void ShortcutBinder::bindShortcutWithDefaultsKey(const std::string& defaultsKey, Action action) {
  auto& binding = bindings_[defaultsKey];
  binding.action = std::move(action);
  storedShortcut(defaultsKey, binding);  // reports a bad value as soon as it is bound
}

void ShortcutBinder::breakBindingWithDefaultsKey(const std::string& defaultsKey) { bindings_.erase(defaultsKey); }

std::optional<Shortcut> ShortcutBinder::storedShortcut(const std::string& defaultsKey, Binding& binding) {
  rt::Value stored = ns::UserDefaults::standard().objectForKey(defaultsKey);
  if (stored.isNull()) return std::nullopt;
  auto shortcut = unarchivedShortcut(stored);
  // Logs only when the bad value differs from the one reported last, so repeated lookups of the
  // same bad value log once and a new bad value logs again.
  if (!shortcut && !(stored == binding.lastUndecodable)) {
    binding.lastUndecodable = stored;
    (log_ ? log_ : logToStandardError)("Shortcut under \"" + defaultsKey + "\" does not decode; nothing is bound");
  }
  return shortcut;
}

std::map<std::string, Shortcut> ShortcutBinder::registeredHotKeys() {
  std::map<std::string, Shortcut> out;
  for (auto& [key, binding] : bindings_)
    if (auto shortcut = storedShortcut(key, binding)) out[key] = *shortcut;
  return out;
}

bool ShortcutBinder::pressKey(unsigned short keyCode, NSEventModifierFlags modifierFlags) {
  // While the application is inactive, every press answers false at once.
  if (!NSApplication::shared().isActive()) return false;
  const NSEventModifierFlags pressed = modifierFlags & kMatchedModifiers;
  for (auto& [key, binding] : bindings_) {
    auto shortcut = storedShortcut(key, binding);
    // Bindings are tried in key order, and the first whose stored shortcut matches the code and
    // the masked modifiers takes the press, even if its action is empty.
    if (!shortcut || shortcut->keyCode != keyCode || (shortcut->modifierFlags & kMatchedModifiers) != pressed) continue;
    // A copy: the action may break or replace its own binding.
    Action action = binding.action;
    if (action) action();
    return true;
  }
  return false;
}

void ShortcutBinder::reset() {
  bindings_.clear();
  log_ = nullptr;
}

std::optional<Shortcut> ShortcutRecorderView::shortcutValue() const {
  // With no defaults key, the view shows no shortcut and records nothing.
  if (defaultsKey_.empty()) return std::nullopt;
  return unarchivedShortcut(ns::UserDefaults::standard().objectForKey(defaultsKey_));
}

void ShortcutRecorderView::recordShortcut(const Shortcut& shortcut) {
  if (!defaultsKey_.empty()) ns::UserDefaults::standard().setObject(defaultsKey_, archivedShortcut(shortcut));
}

void ShortcutRecorderView::clearShortcut() {
  if (!defaultsKey_.empty()) ns::UserDefaults::standard().removeObject(defaultsKey_);
}

void ShortcutRecorderView::drawRect(gfx::Context& context, const gfx::Rect&) {
  const gfx::Rect b = bounds();
  context.setFillColor({0.95, 0.95, 0.95, 1});
  context.fillRoundedRect(b, 4);
  auto shortcut = shortcutValue();
  gfx::TextAttributes attrs;
  attrs.size = 12;
  attrs.alignment = gfx::TextAlignment::Center;
  attrs.color = shortcut ? gfx::Color::black() : gfx::Color{0.6, 0.6, 0.6, 1};
  // Centres one line of text vertically: the text box starts half a line height above the
  // midpoint.
  const double h = gfx::lineHeight(attrs.size);
  context.drawText(shortcut ? shortcutDescription(*shortcut) : placeholder_, attrs, {b.x, b.midY() - h / 2, b.width, h});
}

void ShortcutRecorderView::setValueForKey(const rt::Value& value, const std::string& key) {
  // Any key but the placeholder raises, as an unknown key-value coding key does.
  if (key != "shortcutPlaceholder")
    throw rt::Exception("NSUnknownKeyException", "The view is not key value coding-compliant for the key " + key);
  placeholder_ = value.string();
}

}  // namespace appkit
