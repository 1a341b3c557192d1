// Scenario verbs of the application around the plug-in: its look, whether
// it is in front, and the keyboard.
//   theme {theme}                  "dark" or "bright": the application's
//                                  appearance, which the plug-in's theme follows
//   activeApp {app}                "host" brings the host to the front; any
//                                  other name puts that application in front
//   pressKey {key | keyCode, modifiers}
//                                  a key pressed with modifiers ("shift",
//                                  "control", "option", "command"); keys by
//                                  their US-keyboard name ("]", "A", "Up",
//                                  "keypad*") or virtual key code. A hot key
//                                  takes it first; else the host's key window
//                                  gets it while the host is in front
#include <map>

#include "apps/zelto-sim/steps.h"
#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/hot_keys.h"
#include "platform/appkit/window.h"
#include "platform/runtime/exception.h"

namespace zelto::sim {
namespace {

void theme(Scene& scene, const rt::Value& step) {
  const std::string name = step["theme"].string();
  if (name != "dark" && name != "bright") throw rt::Exception("theme must be \"dark\" or \"bright\"");
  appkit::NSApplication::shared().setAppearance(appkit::NSAppearance::appearanceNamed(
      name == "dark" ? appkit::NSAppearanceNameDarkAqua : appkit::NSAppearanceNameAqua));
  scene.trace().emit("theme", rt::Value::dictOf({{"theme", name}}));
}

void activeApp(Scene& scene, const rt::Value& step) {
  auto& app = appkit::NSApplication::shared();
  const std::string name = step["app"].isString() ? step["app"].string() : "host";
  if (name == "host")
    app.activate();
  else if (app.isActive())
    app.resignActive();
  scene.trace().emit("activeApp", rt::Value::dictOf({{"app", name}, {"hostActive", app.isActive()}}));
}

unsigned short keyCodeOf(const rt::Value& step) {
  static const std::map<std::string, unsigned short, std::less<>> kKeys = {
      {"A", 0},   {"S", 1},    {"D", 2},     {"F", 3},      {"H", 4},     {"G", 5},       {"Z", 6},
      {"X", 7},   {"C", 8},    {"V", 9},     {"B", 11},     {"Q", 12},    {"W", 13},      {"E", 14},
      {"R", 15},  {"Y", 16},   {"T", 17},    {"O", 31},     {"U", 32},    {"I", 34},      {"P", 35},
      {"L", 37},  {"J", 38},   {"K", 40},    {"N", 45},     {"M", 46},    {"]", 30},      {"[", 33},
      {"'", 39},  {";", 41},   {"Left", 123}, {"Right", 124}, {"Down", 125}, {"Up", 126},
      {"keypad*", 67}, {"keypad/", 75}, {"Return", 36}, {"Escape", 53}, {"Space", 49},
  };
  if (step["keyCode"].isNumber()) return static_cast<unsigned short>(step["keyCode"].intValue());
  auto it = kKeys.find(step["key"].string());
  if (it == kKeys.end()) throw rt::Exception("unknown key \"" + step["key"].string() + "\"");
  return it->second;
}

appkit::NSEventModifierFlags modifiersOf(const rt::Value& step) {
  static const std::map<std::string, appkit::NSEventModifierFlags, std::less<>> kModifiers = {
      {"shift", appkit::NSEventModifierFlagShift},
      {"control", appkit::NSEventModifierFlagControl},
      {"option", appkit::NSEventModifierFlagOption},
      {"command", appkit::NSEventModifierFlagCommand},
  };
  appkit::NSEventModifierFlags flags = 0;
  for (const auto& name : step["modifiers"].array()) {
    auto it = kModifiers.find(name.string());
    if (it == kModifiers.end()) throw rt::Exception("unknown modifier \"" + name.string() + "\"");
    flags |= it->second;
  }
  return flags;
}

void pressKey(Scene& scene, const rt::Value& step) {
  const unsigned short keyCode = keyCodeOf(step);
  const auto flags = modifiersOf(step);
  const bool hotKey = appkit::ShortcutBinder::shared().pressKey(keyCode, flags);
  auto& app = appkit::NSApplication::shared();
  bool delivered = false;
  if (!hotKey && app.isActive())
    if (auto window = app.keyWindow()) {
      const std::string characters = step["key"].string().size() == 1 ? step["key"].string() : std::string();
      for (auto type : {appkit::NSEventType::KeyDown, appkit::NSEventType::KeyUp}) {
        auto event = appkit::NSEvent::keyEvent(type, characters, keyCode, flags);
        window->sendEvent(*event);
      }
      delivered = true;
    }
  scene.trace().emit("key", rt::Value::dictOf({{"keyCode", keyCode},
                                               {"modifierFlags", static_cast<std::int64_t>(flags)},
                                               {"hotKey", hotKey},
                                               {"window", delivered}}));
}

[[maybe_unused]] const bool kShortcutRows = addSteps({{"theme", theme}, {"activeApp", activeApp}, {"pressKey", pressKey}});

}  // namespace
}  // namespace zelto::sim
