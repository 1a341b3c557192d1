#pragma once
// Colour dictionaries of the model.
#include "platform/graphics/color.h"
#include "platform/runtime/value.h"

namespace zelto::script {

rt::Value colorDictionary(double red, double green, double blue, double alpha);
rt::Value colorDictionary(const gfx::Color& color);
rt::Value clearColor();
rt::Value whiteColor();

}  // namespace zelto::script
