#pragma once
// The overview document: the current document is duplicated into a new
// untitled one, and on the copy's current page every artboard gets a row
// of copies, one per preset of the selected platform, each resized to its
// preset at the artboard's own scale and orientation, laid out again and
// named after the preset. The user's document is not changed.
//
// A generator lives for one run. It keeps itself alive until the host's
// duplication callback has run, since nobody else holds it by then.
#include <memory>
#include <vector>

#include "platform/runtime/object.h"

namespace sketch {
class MSArtboardGroup;
class MSDocument;
}  // namespace sketch

namespace zelto {

class TPCreateScreenSizesDoc : public rt::Object {
  RT_CLASS(TPCreateScreenSizesDoc)
 public:
  // Gap between the copies of a row and between rows, in points.
  static constexpr double kGap = 100;

  static void createScreenSizesDoc();
  // What the plug-in's menu command and the overview shortcut run: the
  // analytics event, then a new run.
  static void createScreenSizesDocFromCommand();

  void run();
  // The host's duplication callback.
  void runAfterDuplicate();
  // Whether there was anything to arrange.
  bool arrangeAndDuplicateArtboards();
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> artboardsFromTopLeft() const;
  void zoomOut();

  const std::shared_ptr<sketch::MSDocument>& immutableDocument() const { return immutableDocument_; }
  const std::shared_ptr<sketch::MSDocument>& document() const { return document_; }

 private:
  std::shared_ptr<sketch::MSDocument> immutableDocument_;
  std::shared_ptr<sketch::MSDocument> document_;
  // Set while the duplication is under way.
  std::shared_ptr<TPCreateScreenSizesDoc> keepAlive_;
};

}  // namespace zelto
