#include "platform/foundation/error.h"

namespace ns {

std::string Error::localizedDescription() const {
  const rt::Value& description = userInfo[kLocalizedDescriptionKey];
  if (description.isString()) return description.string();
  return "The operation couldn't be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

}  // namespace ns
