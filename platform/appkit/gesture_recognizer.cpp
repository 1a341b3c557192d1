/*
 * Attaches recognizers to views through an associated-object slot and offers left-button clicks to
 * them. Each view's list is read, changed and written back whole under kRecognizersKey, and a
 * recognizer keeps only a weak pointer back to its view. recognizeClick walks from the pressed
 * view up through its superviews and calls recognize on every click recognizer. recognize records
 * the location, asks the delegate and runs the action.
 */
#include "platform/appkit/gesture_recognizer.h"

#include <algorithm>

#include "platform/appkit/event.h"
#include "platform/appkit/view.h"

namespace appkit {

RT_DEFINE_CLASS(NSGestureRecognizer, rt::Object, "delegate", "setDelegate:", "view", "locationInView:")
RT_DEFINE_CLASS(NSClickGestureRecognizer, NSGestureRecognizer)

namespace {
// Only its address matters: it is the unique key for the associated list.
const char kRecognizersKey = 0;
using Recognizers = std::vector<std::shared_ptr<NSGestureRecognizer>>;
}  // namespace

gfx::Point NSGestureRecognizer::locationInView(const std::shared_ptr<NSView>& view) const {
  return view ? view->convertPoint(locationInWindow_, nullptr) : locationInWindow_;
}

bool NSGestureRecognizer::recognize(const NSEvent& event) {
  locationInWindow_ = event.locationInWindow();
  auto d = delegate();
  if (d && !d->gestureRecognizerShouldBegin(*this)) return false;
  if (action_) action_(*this);
  return true;
}

std::vector<std::shared_ptr<NSGestureRecognizer>> gestureRecognizers(const NSView& view) {
  return view.associated<Recognizers>(&kRecognizersKey);
}

void addGestureRecognizer(NSView& view, const std::shared_ptr<NSGestureRecognizer>& recognizer) {
  if (!recognizer) return;
  auto list = gestureRecognizers(view);
  list.push_back(recognizer);
  // The view must be owned by a shared_ptr, because shared_from_this is called on it.
  recognizer->view_ = std::static_pointer_cast<NSView>(view.shared_from_this());
  view.setAssociatedObject(&kRecognizersKey, list);
}

void removeGestureRecognizer(NSView& view, const std::shared_ptr<NSGestureRecognizer>& recognizer) {
  auto list = gestureRecognizers(view);
  std::erase(list, recognizer);
  if (recognizer) recognizer->view_.reset();
  view.setAssociatedObject(&kRecognizersKey, list);
}

void recognizeClick(const std::shared_ptr<NSView>& pressed, const NSEvent& event) {
  for (auto view = pressed; view; view = view->superview())
    for (const auto& recognizer : gestureRecognizers(*view))
      if (std::dynamic_pointer_cast<NSClickGestureRecognizer>(recognizer)) recognizer->recognize(event);
}

}  // namespace appkit
