#pragma once
// TDModelFont: a font the site uses. The export script writes `familyName`
// and `fileName`; the web font catalogue fills the rest and the base `md5`.
// Fonts compare by value.
#include "plugin/model/model.h"

namespace zelto {

class TDModelFont : public TDModel {
  ZELTO_MODEL(TDModelFont)
 public:
  std::optional<std::string> familyName;
  std::optional<std::string> fileName;
  std::optional<std::string> cssLink;  // the web stylesheet link
  std::optional<std::string> weight;

  void fillDefaultValues() override;

  // The same object, or an object of exactly the receiver's class (a font
  // equals no object of a subclass) whose four strings are each absent in
  // both or present and equal in both. `modelID` is not compared.
  bool isEqual(const rt::Object& other) const override;
  // The sum of the hashes of familyName, fileName and cssLink; `weight` does
  // not take part, so fonts differing only in weight hash alike.
  std::size_t hash() const override;
};

}  // namespace zelto
