#pragma once
// The home-page mark of an artboard: the model property "isAppRoot", the
// artboard the exported site opens with.
#include <memory>

namespace sketch {
class MSLayer;
}

namespace zelto {

bool tp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard);
void setTp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard, bool isAppRoot);

}  // namespace zelto
