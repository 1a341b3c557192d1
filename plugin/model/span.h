#pragma once
// TDModelSpan: one styled run inside a label whose text mixes styles; its
// text is the run's part of the label's text. Every field starts absent,
// 0 or NO.
#include "plugin/model/text_properties.h"

namespace zelto {

class TDModelSpan : public TDModel, public TDModelWithTextProperties {
  ZELTO_MODEL(TDModelSpan)
 public:
  bool isEqualToParent = false;  // carried through coding only
  bool hasUnderline = false;
  bool hasStrike = false;
};

}  // namespace zelto
