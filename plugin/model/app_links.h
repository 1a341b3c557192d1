#pragma once
// TDModelAppLinks: the app's last share and release links. Only the base
// fields persist: the links live in memory, so an app read back from
// storage has an empty links record (with its old modelID).
#include "plugin/model/model.h"

namespace zelto {

class TDModelAppLinks : public TDModel {
  ZELTO_MODEL(TDModelAppLinks)
 public:
  // Not persisted. Written by the cloud client, read by the export sheet;
  // the app clears both validity flags when its document moves.
  std::optional<std::string> lastShareLink;
  bool lastShareLinkValid = false;
  std::optional<std::string> lastReleaseShortID;
  std::optional<std::string> lastCodeStarlaneReleaseLink;
  std::optional<std::string> lastCodeStarlaneSlugLink;
  std::optional<std::string> lastCodeExportID;
  bool lastCodeExportLinkValid = false;
};

}  // namespace zelto
