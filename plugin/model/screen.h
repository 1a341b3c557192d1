#pragma once
// TDModelScreen: one artboard as a screen of the app — a view with a title,
// a home-screen flag, a status-bar kind, the breakpoints enabled on the
// artboard and what the export cache needs to recognise it unchanged.
#include <cstdint>
#include <optional>
#include <string>

#include "plugin/model/view.h"

namespace zelto {

class TDModelScreen : public TDModelView {
  ZELTO_MODEL(TDModelScreen)
 public:
  bool isAppRoot = false;  // the site's home screen
  bool isSelectedInEditor = false;
  std::int32_t statusBarType = 0;  // 0 black, 1 none, 3 white
  std::int32_t navBehaviour = 2;
  std::int32_t selectedBreakpoint = 0;
  rt::Value enabledBreakpoints;               // a list of width texts; absent by default
  std::optional<std::string> exportCacheKey;  // the artboard's content hash at its export
  rt::Value imageFilenames;                   // a list of the image files exported for it; absent by default

  void fillDefaultValues() override;

  const std::string& title() const { return title_; }
  // A non-empty title also names the screen "Screen: <title>", unless the
  // user named it. Decoding goes through here after the name, so a decoded
  // title wins over a decoded name the user did not choose.
  void setTitle(std::string title);

 private:
  std::string title_;
};

}  // namespace zelto
