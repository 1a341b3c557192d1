#pragma once
// Gesture recognizers attached to views.
//
// Contract: a view keeps its recognizers in the order they were added. The
// only gesture recognized here is the click: after a left-button release
// the window offers it to the click recognizers of the pressed view and of
// each view above it, innermost first; each one whose delegate lets it
// begin (no delegate: yes) runs its action. Ordinary event delivery is not
// changed by a recognizer.
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace appkit {

class NSEvent;
class NSView;
class NSGestureRecognizer;

class NSGestureRecognizerDelegate {
 public:
  virtual ~NSGestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(NSGestureRecognizer& recognizer) {
    (void)recognizer;
    return true;
  }
};

class NSGestureRecognizer : public rt::Object {
  RT_CLASS(NSGestureRecognizer)
 public:
  using Action = std::function<void(NSGestureRecognizer&)>;
  NSGestureRecognizer() = default;
  explicit NSGestureRecognizer(Action action) : action_(std::move(action)) {}

  std::shared_ptr<NSGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NSGestureRecognizerDelegate>& d) { delegate_ = d; }
  std::shared_ptr<NSView> view() const { return view_.lock(); }
  // Where the gesture's event happened, in `view`'s coordinates (null:
  // the window's).
  gfx::Point locationInView(const std::shared_ptr<NSView>& view) const;

  // Asks the delegate, then runs the action; answers whether it began.
  bool recognize(const NSEvent& event);

 private:
  friend void addGestureRecognizer(NSView&, const std::shared_ptr<NSGestureRecognizer>&);
  friend void removeGestureRecognizer(NSView&, const std::shared_ptr<NSGestureRecognizer>&);
  Action action_;
  std::weak_ptr<NSGestureRecognizerDelegate> delegate_;
  std::weak_ptr<NSView> view_;
  gfx::Point locationInWindow_;
};

class NSClickGestureRecognizer : public NSGestureRecognizer {
  RT_CLASS(NSClickGestureRecognizer)
 public:
  using NSGestureRecognizer::NSGestureRecognizer;
};

void addGestureRecognizer(NSView& view, const std::shared_ptr<NSGestureRecognizer>& recognizer);
void removeGestureRecognizer(NSView& view, const std::shared_ptr<NSGestureRecognizer>& recognizer);
std::vector<std::shared_ptr<NSGestureRecognizer>> gestureRecognizers(const NSView& view);

// The window's step after delivering a left-button release to `pressed`.
void recognizeClick(const std::shared_ptr<NSView>& pressed, const NSEvent& event);

}  // namespace appkit
