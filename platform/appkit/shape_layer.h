#pragma once
// A layer drawn from a path; as another layer's `mask` it keeps what its
// path covers.
#include "platform/appkit/layer.h"
#include "platform/graphics/path.h"

namespace appkit {

class CAShapeLayer : public CALayer {
  RT_CLASS(CAShapeLayer)
 public:
  gfx::Path path;
};

}  // namespace appkit
