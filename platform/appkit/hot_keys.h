#pragma once
// Global keyboard shortcuts: a recorded key combination, its archive in the
// user defaults, the binder that turns stored shortcuts into hot keys and
// the recorder view that edits one.
//
// Contract:
// - A shortcut's archive is a dictionary with exactly the integer members
//   "KeyCode" (a virtual key code, 0-65535) and "ModifierFlags" (modifier
//   flags, non-negative), so the defaults file can hold it. Anything else does not
//   decode: the binder registers nothing for it and logs it once per value.
// - A binding is by user-defaults key, not by value: the hot key is always
//   the shortcut stored under the key now, so a value recorded, changed or
//   removed later takes effect at once. A key with no value registers
//   nothing.
// - Presses reach the hot keys only while the application is active; while
//   another application is in front it receives them. Modifier keys are
//   matched on Shift, Control, Option and Command alone.
// - The action runs inside the key press, as a hot-key handler would.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/view.h"

namespace appkit {

struct Shortcut {
  unsigned short keyCode = 0;
  NSEventModifierFlags modifierFlags = 0;
  static Shortcut shortcutWithKeyCode(unsigned short keyCode, NSEventModifierFlags modifierFlags) {
    return {keyCode, modifierFlags};
  }
  bool operator==(const Shortcut&) const = default;
};

rt::Value archivedShortcut(const Shortcut& shortcut);
// As a menu shows it: modifier symbols, then the key ("⌃⌘]").
std::string shortcutDescription(const Shortcut& shortcut);
std::optional<Shortcut> unarchivedShortcut(const rt::Value& archive);

class ShortcutBinder {
 public:
  using Action = std::function<void()>;
  using LogHandler = std::function<void(const std::string&)>;

  static ShortcutBinder& shared();

  // Binding a key bound already replaces its action.
  void bindShortcutWithDefaultsKey(const std::string& defaultsKey, Action action);
  void breakBindingWithDefaultsKey(const std::string& defaultsKey);
  bool isBound(const std::string& defaultsKey) const { return bindings_.count(defaultsKey) != 0; }

  // The hot keys registered now, by defaults key.
  std::map<std::string, Shortcut> registeredHotKeys();

  // A key pressed on the keyboard. Answers whether a hot key took it.
  bool pressKey(unsigned short keyCode, NSEventModifierFlags modifierFlags);

  // Where undecodable values are reported (standard error by default).
  void setLogHandler(LogHandler handler) { log_ = std::move(handler); }

  // Tests: no bindings, the default log.
  void reset();

 private:
  struct Binding {
    Action action;
    rt::Value lastUndecodable;  // the value last reported, so each bad value is logged once
  };
  std::optional<Shortcut> storedShortcut(const std::string& defaultsKey, Binding& binding);

  std::map<std::string, Binding> bindings_;
  LogHandler log_;
};

// Edits the shortcut stored under its associated defaults key: what it shows
// is read from the defaults each time, so it follows changes made elsewhere.
class ShortcutRecorderView : public NSView {
  RT_CLASS(ShortcutRecorderView)
 public:
  using NSView::NSView;

  const std::string& associatedUserDefaultsKey() const { return defaultsKey_; }
  void setAssociatedUserDefaultsKey(std::string key) { defaultsKey_ = std::move(key); }
  std::optional<Shortcut> shortcutValue() const;
  // The user recording a combination, or clearing the field.
  void recordShortcut(const Shortcut& shortcut);
  void clearShortcut();

  int style() const { return style_; }
  void setStyle(int style) { style_ = style; }
  const std::string& shortcutPlaceholder() const { return placeholder_; }
  // Key-value coding of the view's settable keys ("shortcutPlaceholder");
  // any other key raises, as an unknown key does.
  void setValueForKey(const rt::Value& value, const std::string& key);
  // The shortcut, or the placeholder in grey, in a rounded field.
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  std::string defaultsKey_;
  int style_ = 0;
  std::string placeholder_;
};

}  // namespace appkit
