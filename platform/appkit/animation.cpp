#include "platform/appkit/animation.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/foundation/run_loop.h"

namespace appkit {

namespace {

enum class Property { Alpha, Frame };
using Values = std::array<double, 4>;

struct Animation {
  std::weak_ptr<NSView> view;
  Property property;
  Values from;
  Values to;
  double start;
  double duration;
};

struct State {
  std::vector<NSAnimationContext*> groups;
  std::vector<Animation> running;
  std::weak_ptr<ns::Timer> timer;
  unsigned generation = 0;
};

State& state() {
  static auto* s = new State;
  return *s;
}

Values read(const NSView& view, Property p) {
  if (p == Property::Alpha) return {view.alphaValue(), 0, 0, 0};
  gfx::Rect f = view.unrotatedFrame();
  return {f.x, f.y, f.width, f.height};
}

void write(NSView& view, Property p, const Values& v) {
  if (p == Property::Alpha)
    view.setAlphaValue(v[0]);
  else
    view.setFrame({v[0], v[1], v[2], v[3]});
}

void tick() {
  auto& s = state();
  double now = ns::Clock::now();
  auto running = std::move(s.running);
  s.running.clear();
  for (auto& a : running) {
    auto view = a.view.lock();
    if (!view) continue;
    double t = a.duration <= 0 ? 1 : std::clamp((now - a.start) / a.duration, 0.0, 1.0);
    Values v;
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = a.from[i] + (a.to[i] - a.from[i]) * t;
    write(*view, a.property, t >= 1 ? a.to : v);
    if (t < 1) s.running.push_back(a);
  }
  if (s.running.empty())
    if (auto timer = s.timer.lock()) timer->invalidate();
}

void animate(const std::shared_ptr<NSView>& view, Property property, const Values& to) {
  if (!view) return;
  auto& context = NSAnimationContext::currentContext();
  auto& s = state();
  // A running animation of this property gives way, from where it got to.
  std::erase_if(s.running, [&](const Animation& a) { return a.view.lock() == view && a.property == property; });
  bool animated = context.duration() > 0 && (!s.groups.empty() || context.allowsImplicitAnimation());
  if (!animated) {
    write(*view, property, to);
    return;
  }
  s.running.push_back({view, property, read(*view, property), to, ns::Clock::now(), context.duration()});
  auto timer = s.timer.lock();
  if (!timer || !timer->isValid())
    s.timer = ns::RunLoop::main().scheduleTimer(1.0 / 60, true, [](ns::Timer&) { tick(); });
}

}  // namespace

NSAnimationContext& NSAnimationContext::currentContext() {
  auto& s = state();
  if (!s.groups.empty()) return *s.groups.back();
  static auto* outside = new NSAnimationContext;
  return *outside;
}

void NSAnimationContext::runAnimationGroup(const std::function<void(NSAnimationContext&)>& changes,
                                           std::function<void()> completion) {
  auto& s = state();
  NSAnimationContext group;
  group.inGroup_ = true;
  s.groups.push_back(&group);
  struct Pop {
    ~Pop() { state().groups.pop_back(); }
  } pop;
  if (changes) changes(group);
  if (!completion) return;
  unsigned generation = s.generation;
  ns::RunLoop::main().after(group.duration(), [generation, completion = std::move(completion)] {
    if (state().generation != generation) return;
    tick();  // values due by now are final before the completion reads them
    completion();
  });
}

std::size_t NSAnimationContext::runningAnimations() { return state().running.size(); }

void NSAnimationContext::reset() {
  auto& s = state();
  s.running.clear();
  ++s.generation;
  if (auto timer = s.timer.lock()) timer->invalidate();
}

void NSViewAnimator::setAlphaValue(double alpha) { animate(view_, Property::Alpha, {alpha, 0, 0, 0}); }

void NSViewAnimator::setFrame(const gfx::Rect& frame) {
  animate(view_, Property::Frame, {frame.x, frame.y, frame.width, frame.height});
}

void NSViewAnimator::setFrameOrigin(gfx::Point origin) {
  if (view_) setFrame({origin, view_->unrotatedFrame().size()});
}

void NSViewAnimator::setFrameSize(gfx::Size size) {
  if (view_) setFrame({view_->unrotatedFrame().origin(), size});
}

}  // namespace appkit
