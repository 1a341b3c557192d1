#pragma once
// The plug-in's bright / dark colour theme: the one source of the colours
// of every view the plug-in draws itself.
//
// Contract: the shared theme follows the application's effective
// appearance (dark when its name is NSAppearanceNameDarkAqua). Every
// appearance change rebuilds every colour object; only a change of `type`
// posts kTPUIThemeUpdatedNotification (object nil), synchronously, after
// the colours are rebuilt. Properties documented as sharing a colour hold
// the very same NSColor object. `textPropertyBackground` is null in the
// dark type. Views configured by name resolve the name with
// `colorForName`, whose names are exactly the property names below.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/color.h"
#include "platform/runtime/object.h"

namespace zelto {

inline constexpr const char* const kTPUIThemeUpdatedNotification = "com.zeltoapp.TPUIThemeUpdatedNotification";

// Every colour property once: X(getter, setter).
#define ZELTO_TPUITHEME_COLORS(X)                                     \
  X(barsBorderColor, setBarsBorderColor)                              \
  X(topBarBgColor, setTopBarBgColor)                                  \
  X(topBarButtonsColor, setTopBarButtonsColor)                        \
  X(actionsBarBgColor, setActionsBarBgColor)                          \
  X(actionsBarSelectedBgColor, setActionsBarSelectedBgColor)          \
  X(animationBarBgColor, setAnimationBarBgColor)                      \
  X(animationBarAlternateColor, setAnimationBarAlternateColor)        \
  X(animationBarTextColor, setAnimationBarTextColor)                  \
  X(animationNoteColor, setAnimationNoteColor)                        \
  X(sketchBarsBorderColor, setSketchBarsBorderColor)                  \
  X(rightClickImagesTintColor, setRightClickImagesTintColor)          \
  X(buttonsTint, setButtonsTint)                                      \
  X(timeCorsurColor, setTimeCorsurColor)                              \
  X(selectedTimelineCellBgColor, setSelectedTimelineCellBgColor)      \
  X(hoverBorderColor, setHoverBorderColor)                            \
  X(hoverFillColor, setHoverFillColor)                                \
  X(notificationColor, setNotificationColor)                          \
  X(tduiTextFieldBorderColor, setTduiTextFieldBorderColor)            \
  X(placeholderViewBorderColor, setPlaceholderViewBorderColor)        \
  X(animationSelectedTint, setAnimationSelectedTint)                  \
  X(animationUnselectedTint, setAnimationUnselectedTint)              \
  X(panelBackground, setPanelBackground)                              \
  X(panelSecondaryBackground, setPanelSecondaryBackground)            \
  X(panelBorder, setPanelBorder)                                      \
  X(panelBoldContent, setPanelBoldContent)                            \
  X(panelSemiBoldContent, setPanelSemiBoldContent)                    \
  X(panelMediumContent, setPanelMediumContent)                        \
  X(panelContent, setPanelContent)                                    \
  X(panelSelectedTab, setPanelSelectedTab)                            \
  X(panelUnselectedTab, setPanelUnselectedTab)                        \
  X(panelTopBar, setPanelTopBar)                                      \
  X(panelPolarBackground, setPanelPolarBackground)                    \
  X(panelSelectedIconTint, setPanelSelectedIconTint)                  \
  X(textPropertyBackground, setTextPropertyBackground)                \
  X(textPropertyText, setTextPropertyText)                            \
  X(layerListArtboadCell, setLayerListArtboadCell)                    \
  X(layerListArtboadBorder, setLayerListArtboadBorder)                \
  X(layerListCellOdd, setLayerListCellOdd)                            \
  X(layerListCellEven, setLayerListCellEven)                          \
  X(layerListSelection, setLayerListSelection)                        \
  X(canvasBackground, setCanvasBackground)                            \
  X(panelMainHeader, setPanelMainHeader)                              \
  X(panelMainHeaderDisabled, setPanelMainHeaderDisabled)              \
  X(panelLabel, setPanelLabel)                                        \
  X(panelControlBorder, setPanelControlBorder)                        \
  X(panelPropertyBackground, setPanelPropertyBackground)

// Whether the system has appearances (macOS 10.14 on); before, everything
// is bright. A version that cannot be read counts as recent, since every
// system still in use has them.
bool systemHasAppearances();

class TPUITheme : public rt::Object {
  RT_CLASS(TPUITheme)
 public:
  enum Type : std::int32_t { Bright = 0, Dark = 1 };

  // Made on first call, once per process; never released.
  static std::shared_ptr<TPUITheme> sharedInstance();

  // Builds the colours from the application's appearance and starts
  // following it. Use `sharedInstance`; tests may make their own.
  TPUITheme();
  ~TPUITheme() override;
  TPUITheme(const TPUITheme&) = delete;
  TPUITheme& operator=(const TPUITheme&) = delete;

  int type() const { return type_; }
  // Stores the type and sets the colours of that type (dark for any value
  // but 0); posts nothing.
  void setType(int type);

  // The colour property of that name; panelBackground for a missing name,
  // and, after logging the failure, for a name that is no colour property.
  std::shared_ptr<appkit::NSColor> colorForName(const std::optional<std::string>& name);

  // Recomputes the type from the application's appearance and rebuilds
  // every colour, whether or not the type changed.
  void updateAccordingToApp();

#define ZELTO_TPUITHEME_ACCESSORS(name, setter)                               \
  const std::shared_ptr<appkit::NSColor>& name() const { return name##_; } \
  void setter(std::shared_ptr<appkit::NSColor> color) { name##_ = std::move(color); }
  ZELTO_TPUITHEME_COLORS(ZELTO_TPUITHEME_ACCESSORS)
#undef ZELTO_TPUITHEME_ACCESSORS

 private:
  void loadDefalut();
  void loadBrightTheme();
  void loadDarkTheme();
  void loadLook(bool dark);
  void appearanceChanged();

  std::int32_t type_ = Bright;
  std::uint64_t observerToken_ = 0;
#define ZELTO_TPUITHEME_MEMBER(name, setter) std::shared_ptr<appkit::NSColor> name##_;
  ZELTO_TPUITHEME_COLORS(ZELTO_TPUITHEME_MEMBER)
#undef ZELTO_TPUITHEME_MEMBER
};

}  // namespace zelto
