#include "platform/appkit/image_named.h"

#include <map>

#include "platform/appkit/image.h"
#include "platform/foundation/bundle.h"

namespace appkit {
namespace {
// Images live as long as the application; a name's image never changes
// once found, so the table needs no reset between tests.
std::map<std::string, std::shared_ptr<NSImage>>& namedImages() {
  static auto* images = new std::map<std::string, std::shared_ptr<NSImage>>;
  return *images;
}
}  // namespace

std::shared_ptr<NSImage> imageNamed(const std::string& name) {
  if (auto it = namedImages().find(name); it != namedImages().end()) return it->second;
  auto image = NSImage::fromBundle(ns::Bundle::mainBundle(), name);
  if (image) {
    image->setName(name);
    namedImages()[name] = image;
  }
  return image;
}

void registerImageNamed(const std::string& name, std::shared_ptr<NSImage> image) {
  if (!image) {
    namedImages().erase(name);
    return;
  }
  image->setName(name);
  namedImages()[name] = std::move(image);
}

}  // namespace appkit
