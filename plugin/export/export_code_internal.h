#pragma once
// What the upload sheet's files share.
#include <string>

#include "platform/foundation/error.h"

namespace zelto {

inline constexpr const char* kEmailPreviewControllerIdentifier = "TDEmailPreviewController";

// Logs through TPLogging with "<method> <line>" as the line information.
void logSheetError(const ns::Error& error, const char* method, int line);

}  // namespace zelto
