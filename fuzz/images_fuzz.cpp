// Arbitrary bytes as a picture from outside (a thumbnail, an asset): PNG,
// JPEG, GIF or SVG, through the readers the image stand-in uses, then
// drawn small, as a thumbnail is. The first byte picks the format's
// signature put in front, so each reader gets its share of the inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/appkit/image.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image_io.h"

namespace {

const std::string kSignatures[] = {
    "",                                                 // as it is
    std::string("\x89PNG\r\n\x1a\n", 8),                // PNG
    std::string("\xff\xd8\xff", 3),                     // JPEG
    "GIF89a",                                           // GIF
    "<svg xmlns=\"http://www.w3.org/2000/svg\" ",       // SVG
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string& signature = kSignatures[data[0] % std::size(kSignatures)];
  gfx::Bytes bytes(signature.begin(), signature.end());
  bytes.insert(bytes.end(), data + 1, data + size);
  gfx::sniffImageFormat(bytes);
  if (auto bitmap = gfx::readImageData(bytes)) {
    // What was read draws whole; a thumbnail of it draws too.
    if (bitmap->isEmpty()) __builtin_trap();
    gfx::Bitmap thumb(32, 32);
    gfx::Context context(thumb);
    context.drawImage(*bitmap, {0, 0, 32, 32}, gfx::CompositeOp::SourceOver);
  }
  // The image stand-in reads the same bytes; a thumbnail of it is drawn.
  appkit::NSImage image("fuzz", rt::Value::Bytes(bytes.begin(), bytes.end()));
  gfx::Bitmap thumb(32, 32);
  gfx::Context context(thumb);
  image.drawInRect(context, {0, 0, 32, 32}, gfx::CompositeOp::SourceOver, 1);
  return 0;
}
