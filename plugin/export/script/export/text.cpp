#include "plugin/export/script/export/text.h"

namespace zelto::script {

Dict processTextLayer(ExportScriptState&, const std::shared_ptr<sketch::MSLayer>&, const Dict&) {
  // Styled spans come later; a text is an image until then.
  return nullptr;
}

}  // namespace zelto::script
