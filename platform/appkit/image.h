#pragma once
// Images, minimal for now: an image made from a file keeps its path and
// bytes; its size is 0x0 until images are decoded (graphics/ will do it).
//
// Contract: the factories answer null when the file cannot be read (or the
// bundle has no such resource); they never throw for a missing file.
#include <memory>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace ns {
class Bundle;
}

namespace appkit {

class NSImage : public rt::Object {
  RT_CLASS(NSImage)
 public:
  static std::shared_ptr<NSImage> imageWithContentsOfFile(const std::string& path);
  // Contents/Resources/<name>, or <name> with one of the usual image
  // extensions (png, jpg, jpeg, gif, pdf, svg, tiff) when `name` has none.
  static std::shared_ptr<NSImage> fromBundle(const ns::Bundle& bundle, const std::string& name);

  NSImage(std::string path, rt::Value::Bytes bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}

  const std::string& path() const { return path_; }
  const rt::Value::Bytes& data() const { return bytes_; }
  const gfx::Size& size() const { return size_; }
  void setSize(gfx::Size size) { size_ = size; }

 private:
  std::string path_;
  rt::Value::Bytes bytes_;
  gfx::Size size_;
};

}  // namespace appkit
