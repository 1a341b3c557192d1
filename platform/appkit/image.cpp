#include "platform/appkit/image.h"

#include <fstream>
#include <iterator>

#include "platform/foundation/bundle.h"

namespace appkit {

RT_DEFINE_CLASS(NSImage, rt::Object, "size", "setSize:", "TIFFRepresentation")

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  rt::Value::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  return std::make_shared<NSImage>(path, std::move(bytes));
}

std::shared_ptr<NSImage> NSImage::fromBundle(const ns::Bundle& bundle, const std::string& name) {
  if (name.empty()) return nullptr;
  if (auto path = bundle.pathForResource(name)) return imageWithContentsOfFile(*path);
  if (name.find('.') != std::string::npos) return nullptr;
  for (const char* ext : {"png", "jpg", "jpeg", "gif", "pdf", "svg", "tiff"})
    if (auto path = bundle.pathForResource(name, ext)) return imageWithContentsOfFile(*path);
  return nullptr;
}

}  // namespace appkit
