/*
 * Declares the font's four stored fields, resets them to absent, and compares fonts by their
 * strings, with a hash built from three of them; equal fonts have equal strings and so equal
 * hashes.
 */
#include "plugin/model/font.h"

#include "plugin/model/value_hash.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelFont, TDModel, (ModelOptions{}), field("familyName", &TDModelFont::familyName),
                   field("fileName", &TDModelFont::fileName), field("cssLink", &TDModelFont::cssLink),
                   field("weight", &TDModelFont::weight))

void TDModelFont::fillDefaultValues() {
  TDModel::fillDefaultValues();
  familyName.reset();
  fileName.reset();
  cssLink.reset();
  weight.reset();
}

bool TDModelFont::isEqual(const rt::Object& other) const {
  if (this == &other) return true;
  auto* f = dynamic_cast<const TDModelFont*>(&other);
  // Exact class on both sides keeps the relation symmetric.
  return f && &f->model() == &model() && f->familyName == familyName && f->fileName == fileName &&
         f->cssLink == cssLink && f->weight == weight;
}

std::size_t TDModelFont::hash() const {
  // std::size_t addition is unsigned, so a large sum wraps instead of overflowing.
  return model_hash::text(familyName) + model_hash::text(fileName) + model_hash::text(cssLink);
}

}  // namespace zelto
