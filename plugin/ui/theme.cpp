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

std::shared_ptr<NSColor> rgb(int r, int g, int b, double alpha = 1) {
  return NSColor::withColor(gfx::Color::fromRGB255(r, g, b, alpha));
}

std::shared_ptr<NSColor> white(int w) { return NSColor::withColor(gfx::Color::fromWhite255(w)); }

}  // namespace

bool systemHasAppearances() { return ns::ProcessInfo::isOperatingSystemAtLeastVersion(10, 14, 0); }

std::shared_ptr<TPUITheme> TPUITheme::sharedInstance() {
  // Never released: its teardown would reach the application object after
  // that object's own end at process exit.
  static auto* theme = new std::shared_ptr<TPUITheme>(std::make_shared<TPUITheme>());
  return *theme;
}

TPUITheme::TPUITheme() {
  tpProtect("-[TPUITheme init]", [&] {
    updateAccordingToApp();
    // The destructor removes the observer, so `this` outlives every call.
    observerToken_ = appkit::NSApplication::shared().addEffectiveAppearanceObserver(
        [this](const auto&) { appearanceChanged(); });
  });
}

TPUITheme::~TPUITheme() {
  if (observerToken_) appkit::NSApplication::shared().removeEffectiveAppearanceObserver(observerToken_);
}

void TPUITheme::appearanceChanged() {
  tpProtect("-[TPUITheme observeValueForKeyPath:ofObject:change:context:]", [&] {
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
  loadDefalut();
  setType(type);
}

void TPUITheme::setType(int type) {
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
        for (const auto& [property, member] : kProperties)
          if (property == *name) return this->*member;
        throw rt::Exception("NSUnknownKeyException", "[<TPUITheme> valueForUndefinedKey:]: this class is not key "
                                                     "value coding-compliant for the key " + *name + ".");
      });
  return found ? *found : panelBackground_;
}

void TPUITheme::loadDefalut() {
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

void TPUITheme::loadBrightTheme() {
  panelBackground_ = white(242);
  panelSecondaryBackground_ = rgb(230, 230, 230);
  panelBorder_ = white(217);
  panelBoldContent_ = rgb(81, 81, 81);
  panelSemiBoldContent_ = panelBoldContent_;
  panelMediumContent_ = panelBoldContent_;
  panelContent_ = white(106);
  panelSelectedTab_ = panelBackground_;
  panelUnselectedTab_ = white(228);
  panelTopBar_ = white(255);
  panelPolarBackground_ = rgb(255, 255, 255);
  panelSelectedIconTint_ = rgb(0, 122, 255);
  textPropertyBackground_ = rgb(255, 255, 255);
  textPropertyText_ = rgb(0, 0, 0);
  sketchBarsBorderColor_ = rgb(184, 184, 184);
  layerListArtboadCell_ = rgb(250, 250, 250);
  layerListArtboadBorder_ = rgb(204, 204, 204);
  layerListCellOdd_ = rgb(240, 240, 240);
  layerListCellEven_ = rgb(240, 240, 240);
  layerListSelection_ = rgb(0, 122, 255);
  canvasBackground_ = rgb(230, 230, 230);
  panelMainHeader_ = white(118);
  panelMainHeaderDisabled_ = white(182);
  panelLabel_ = white(0);
  panelControlBorder_ = white(201);
  panelPropertyBackground_ = white(255);
}

void TPUITheme::loadDarkTheme() {
  panelBackground_ = rgb(47, 47, 47);
  panelSecondaryBackground_ = panelBackground_;
  panelBorder_ = rgb(67, 67, 67);
  panelBoldContent_ = rgb(230, 230, 230);
  panelSemiBoldContent_ = rgb(177, 177, 177);
  panelMediumContent_ = rgb(155, 155, 155);
  panelContent_ = white(145);
  panelSelectedTab_ = panelBorder_;
  panelUnselectedTab_ = panelBackground_;
  panelTopBar_ = panelSelectedTab_;
  panelPolarBackground_ = rgb(0, 0, 0);
  panelSelectedIconTint_ = rgb(0, 122, 255);
  textPropertyBackground_ = nullptr;
  textPropertyText_ = rgb(255, 255, 255);
  sketchBarsBorderColor_ = rgb(0, 0, 0);
  layerListArtboadCell_ = rgb(69, 70, 71);
  layerListArtboadBorder_ = rgb(87, 88, 89);
  layerListCellOdd_ = rgb(46, 47, 48);
  layerListCellEven_ = rgb(46, 47, 48);
  layerListSelection_ = rgb(0, 122, 255);
  canvasBackground_ = rgb(29, 30, 31);
  panelMainHeader_ = white(177);
  panelMainHeaderDisabled_ = white(105);
  panelLabel_ = white(215);
  panelControlBorder_ = white(87);
  panelPropertyBackground_ = white(69);
}

}  // namespace zelto
