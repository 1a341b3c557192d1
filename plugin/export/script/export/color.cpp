/*
 * Builds colour dictionaries for the model: four channels tagged with model_class TDModelColor.
 */
#include "plugin/export/script/export/color.h"

namespace zelto::script {

rt::Value colorDictionary(double red, double green, double blue, double alpha) {
  return rt::Value::dictOf(
      {{"red", red}, {"green", green}, {"blue", blue}, {"alpha", alpha}, {"model_class", "TDModelColor"}});
}
rt::Value colorDictionary(const gfx::Color& c) { return colorDictionary(c.red, c.green, c.blue, c.alpha); }
// Clear is white at alpha 0, differing from whiteColor only in alpha.
rt::Value clearColor() { return colorDictionary(1, 1, 1, 0); }
rt::Value whiteColor() { return colorDictionary(1, 1, 1, 1); }

}  // namespace zelto::script
