/*
 * Builds every theme colour in two passes: loadDefalut assigns the colours that do not depend on
 * the look, then setType runs loadLook over a table of bright and dark shades for the rest. The
 * shared instance is created once and registers an appearance observer in its constructor. Each
 * appearance change reruns both passes and compares the type before and after to decide whether to
 * post the update notification. colorForName maps names to members through a table built from the
 * same X-macro list as the accessors, so a property added to that list can also be resolved by
 * name.
 */
#include "plugin/ui/theme.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/process_info.h"
#include "platform/runtime/exception.h"
#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TPUITheme, rt::Object)

namespace {

using appkit::NSColor;

// Channels run 0 to 255 and alpha 0 to 1, as passed on to gfx::Color::fromRGB255.
std::shared_ptr<NSColor> rgb(int r, int g, int b, double alpha = 1) {
  return NSColor::withColor(gfx::Color::fromRGB255(r, g, b, alpha));
}

std::shared_ptr<NSColor> white(int w) { return NSColor::withColor(gfx::Color::fromWhite255(w)); }

// A colour of one look: an RGB colour, a grey, none, or the very colour
// object of a property set before it (shared, not copied).
struct Shade {
  using Color = std::shared_ptr<NSColor> TPUITheme::*;
  enum class Kind { None, Rgb, Grey };
  Kind kind = Kind::None;
  int r = 0, g = 0, b = 0;
  // A pointer to a member, not a colour: when set it wins over kind, so sameAs rows carry
  // Kind::None without meaning an absent colour.
  Color same = nullptr;

  static constexpr Shade rgb(int red, int green, int blue) { return {Kind::Rgb, red, green, blue, nullptr}; }
  // A grey stores its level in all three channels, and make reads only r.
  static constexpr Shade grey(int level) { return {Kind::Grey, level, level, level, nullptr}; }
  static constexpr Shade none() { return {}; }
  static constexpr Shade sameAs(Color other) { return {Kind::None, 0, 0, 0, other}; }

  std::shared_ptr<NSColor> make() const {
    switch (kind) {
      case Kind::Rgb: return zelto::rgb(r, g, b);
      case Kind::Grey: return white(r);
      case Kind::None: break;
    }
    // Reached only for Kind::None, an absent colour, as in the dark textPropertyBackground.
    return nullptr;
  }
};

}  // namespace

bool systemHasAppearances() { return ns::ProcessInfo::isOperatingSystemAtLeastVersion(10, 14, 0); }

std::shared_ptr<TPUITheme> TPUITheme::sharedInstance() {
  // Never released: its teardown would reach the application object after
  // that object's own end at process exit.
  static auto* theme = new std::shared_ptr<TPUITheme>(std::make_shared<TPUITheme>());
  // The heap shared_ptr is never deleted, so the shared theme's destructor never runs and its
  // observer stays registered for the life of the process; the function-local static creates it
  // once, even with concurrent first callers.
  return *theme;
}

TPUITheme::TPUITheme() {
  tpProtect("-[TPUITheme init]", [&] {
    // The colours are built before the observer is added, so the first appearance callback finds a
    // complete theme.
    updateAccordingToApp();
    // The destructor removes the observer, so `this` outlives every call.
    observerToken_ = appkit::NSApplication::shared().addEffectiveAppearanceObserver(
        [this](const auto&) { appearanceChanged(); });
  });
}

TPUITheme::~TPUITheme() {
  // A token of 0 means no observer was added, as when the constructor's block ended before
  // reaching that call.
  if (observerToken_) appkit::NSApplication::shared().removeEffectiveAppearanceObserver(observerToken_);
}

void TPUITheme::appearanceChanged() {
  tpProtect("-[TPUITheme observeValueForKeyPath:ofObject:change:context:]", [&] {
    // Example: going from a light to a dark appearance changes type from 0 to 1 and posts; a
    // change between two light appearances rebuilds the colours but posts nothing.
    int before = type();
    updateAccordingToApp();
    if (type() != before) ns::NotificationCenter::defaultCenter().post(kTPUIThemeUpdatedNotification);
  });
}

void TPUITheme::updateAccordingToApp() {
  int type = Bright;
  if (systemHasAppearances()) {
    auto appearance = appkit::NSApplication::shared().effectiveAppearance();
    if (appearance && appearance->name() == appkit::NSAppearanceNameDarkAqua) type = Dark;
  }
  // Order matters: loadDefalut runs first so that loadLook can overwrite a colour both set, such
  // as sketchBarsBorderColor_, which ends up with the look's value.
  loadDefalut();
  setType(type);
}

void TPUITheme::setType(int type) {
  // Stored outside the protected block, so type() reflects the request even if loading the colours
  // fails; any nonzero value loads the dark shades.
  type_ = type;
  tpProtect("-[TPUITheme setType:]", [&] {
    if (type == Bright)
      loadBrightTheme();
    else
      loadDarkTheme();
  });
}

std::shared_ptr<NSColor> TPUITheme::colorForName(const std::optional<std::string>& name) {
  if (!name) return panelBackground_;
  using Member = std::shared_ptr<NSColor> TPUITheme::*;
  static constexpr std::pair<std::string_view, Member> kProperties[] = {
#define ZELTO_TPUITHEME_ENTRY(property, setter) {#property, &TPUITheme::property##_},
      ZELTO_TPUITHEME_COLORS(ZELTO_TPUITHEME_ENTRY)
#undef ZELTO_TPUITHEME_ENTRY
  };
  // The found colour may itself be null (an absent colour), so a failed
  // look-up is told apart by the outer optional.
  std::optional<std::shared_ptr<NSColor>> found =
      tpProtect("-[TPUITheme colorForName:]", [&]() -> std::optional<std::shared_ptr<NSColor>> {
        // A linear search over the property names, which lack the members' trailing underscore
        // (for example "panelBorder").
        for (const auto& [property, member] : kProperties)
          if (property == *name) return this->*member;
        // For an unknown name the block throws; the outer optional then stays empty and the method
        // answers panelBackground, as it does for a missing name.
        throw rt::Exception("NSUnknownKeyException", "[<TPUITheme> valueForUndefinedKey:]: this class is not key "
                                                     "value coding-compliant for the key " + *name + ".");
      });
  return found ? *found : panelBackground_;
}

void TPUITheme::loadDefalut() {
  // These colours are the same in both looks; loadLook's table lists none of them except
  // sketchBarsBorderColor_.
  barsBorderColor_ = rgb(216, 217, 220, 0);
  topBarBgColor_ = rgb(245, 245, 245);
  topBarButtonsColor_ = rgb(125, 128, 130);
  actionsBarBgColor_ = rgb(255, 255, 255);
  actionsBarSelectedBgColor_ = rgb(244, 242, 253);
  animationBarBgColor_ = rgb(26, 26, 26);
  animationBarAlternateColor_ = rgb(35, 35, 35);
  animationBarTextColor_ = rgb(255, 255, 255);
  animationNoteColor_ = rgb(85, 85, 85);
  sketchBarsBorderColor_ = rgb(184, 184, 184);
  rightClickImagesTintColor_ = rgb(102, 106, 109);
  buttonsTint_ = rgb(83, 10, 147);
  timeCorsurColor_ = rgb(4, 122, 255);
  selectedTimelineCellBgColor_ = rgb(222, 236, 255);
  hoverBorderColor_ = rgb(69, 192, 255);
  hoverFillColor_ = rgb(69, 192, 255, 0.3);
  notificationColor_ = rgb(64, 175, 255);
  tduiTextFieldBorderColor_ = rgb(200, 201, 202);
  placeholderViewBorderColor_ = rgb(200, 201, 202, 0.5);
  animationSelectedTint_ = rgb(255, 255, 255);
  animationUnselectedTint_ = rgb(80, 167, 247);
}

void TPUITheme::loadBrightTheme() { loadLook(false); }

void TPUITheme::loadDarkTheme() { loadLook(true); }

void TPUITheme::loadLook(bool dark) {
  struct Row {
    Shade::Color color;
    Shade bright, dark;
  };
  // In order: a shade may take the colour of a row above it.
  static constexpr Row kRows[] = {
      {&TPUITheme::panelBackground_, Shade::grey(242), Shade::rgb(47, 47, 47)},
      {&TPUITheme::panelSecondaryBackground_, Shade::rgb(230, 230, 230), Shade::sameAs(&TPUITheme::panelBackground_)},
      {&TPUITheme::panelBorder_, Shade::grey(217), Shade::rgb(67, 67, 67)},
      {&TPUITheme::panelBoldContent_, Shade::rgb(81, 81, 81), Shade::rgb(230, 230, 230)},
      {&TPUITheme::panelSemiBoldContent_, Shade::sameAs(&TPUITheme::panelBoldContent_), Shade::rgb(177, 177, 177)},
      {&TPUITheme::panelMediumContent_, Shade::sameAs(&TPUITheme::panelBoldContent_), Shade::rgb(155, 155, 155)},
      {&TPUITheme::panelContent_, Shade::grey(106), Shade::grey(145)},
      {&TPUITheme::panelSelectedTab_, Shade::sameAs(&TPUITheme::panelBackground_),
       Shade::sameAs(&TPUITheme::panelBorder_)},
      {&TPUITheme::panelUnselectedTab_, Shade::grey(228), Shade::sameAs(&TPUITheme::panelBackground_)},
      {&TPUITheme::panelTopBar_, Shade::grey(255), Shade::sameAs(&TPUITheme::panelSelectedTab_)},
      {&TPUITheme::panelPolarBackground_, Shade::rgb(255, 255, 255), Shade::rgb(0, 0, 0)},
      {&TPUITheme::panelSelectedIconTint_, Shade::rgb(0, 122, 255), Shade::rgb(0, 122, 255)},
      {&TPUITheme::textPropertyBackground_, Shade::rgb(255, 255, 255), Shade::none()},
      {&TPUITheme::textPropertyText_, Shade::rgb(0, 0, 0), Shade::rgb(255, 255, 255)},
      {&TPUITheme::sketchBarsBorderColor_, Shade::rgb(184, 184, 184), Shade::rgb(0, 0, 0)},
      {&TPUITheme::layerListArtboadCell_, Shade::rgb(250, 250, 250), Shade::rgb(69, 70, 71)},
      {&TPUITheme::layerListArtboadBorder_, Shade::rgb(204, 204, 204), Shade::rgb(87, 88, 89)},
      {&TPUITheme::layerListCellOdd_, Shade::rgb(240, 240, 240), Shade::rgb(46, 47, 48)},
      {&TPUITheme::layerListCellEven_, Shade::rgb(240, 240, 240), Shade::rgb(46, 47, 48)},
      {&TPUITheme::layerListSelection_, Shade::rgb(0, 122, 255), Shade::rgb(0, 122, 255)},
      {&TPUITheme::canvasBackground_, Shade::rgb(230, 230, 230), Shade::rgb(29, 30, 31)},
      {&TPUITheme::panelMainHeader_, Shade::grey(118), Shade::grey(177)},
      {&TPUITheme::panelMainHeaderDisabled_, Shade::grey(182), Shade::grey(105)},
      {&TPUITheme::panelLabel_, Shade::grey(0), Shade::grey(215)},
      {&TPUITheme::panelControlBorder_, Shade::grey(201), Shade::grey(87)},
      {&TPUITheme::panelPropertyBackground_, Shade::grey(255), Shade::grey(69)},
  };
  for (const Row& row : kRows) {
    const Shade& shade = dark ? row.dark : row.bright;
    // Example: in the dark look panelSelectedTab_ takes panelBorder_'s object and panelTopBar_
    // then takes panelSelectedTab_'s, so all three are one NSColor. A sameAs row that pointed
    // below itself would get the colour left by the previous build.
    this->*row.color = shade.same ? this->*shade.same : shade.make();
  }
}

}  // namespace zelto
