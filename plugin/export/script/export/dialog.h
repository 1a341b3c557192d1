#pragma once
// The script's alerts.
#include <optional>
#include <string>

namespace zelto::script {

// An alert with the one button "Dismiss" and, when given, informative text.
void showAlert(const std::string& message, const std::optional<std::string>& informativeText = std::nullopt);

}  // namespace zelto::script
