#include "platform/appkit/animation.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/media_timing.h"
#include "platform/appkit/view.h"
#include "platform/foundation/run_loop.h"

namespace appkit {

// What a group waits for before its completion runs.
struct AnimationGroupRecord {
  int pending = 0;
  bool closed = false;
  bool fired = false;
  std::function<void()> completion;
};

namespace {

struct Animation {
  std::weak_ptr<NSView> view;
  const NSView* viewAddress;
  std::string key;
  AnimationValues from;
  AnimationValues to;
  double start;
  double duration;
  std::shared_ptr<CAMediaTimingFunction> timing;
  AnimationWriter write;
  std::shared_ptr<AnimationGroupRecord> group;
  bool alive = true;
};

struct State {
  std::vector<NSAnimationContext*> groups;
  std::vector<std::shared_ptr<Animation>> running;
  // The running animation of each property of each view, so one taking
  // over need not search the whole list.
  std::map<std::pair<const NSView*, std::string>, std::shared_ptr<Animation>> byProperty;
  // End steps already scheduled: a second step at the same moment would
  // write the same values again.
  std::set<double> endSteps;
  std::weak_ptr<ns::Timer> timer;
  unsigned generation = 0;
};

State& state() {
  static auto* s = new State;
  return *s;
}

void fireIfDone(const std::shared_ptr<AnimationGroupRecord>& group) {
  if (!group || !group->closed || group->pending > 0 || group->fired || !group->completion) return;
  group->fired = true;
  unsigned generation = state().generation;
  ns::RunLoop::main().async([generation, completion = std::move(group->completion)] {
    if (state().generation == generation) completion();
  });
}

// The animation is over (ended, replaced or its view gone).
void finish(Animation& a) {
  if (!a.alive) return;
  a.alive = false;
  if (a.group) {
    --a.group->pending;
    fireIfDone(a.group);
  }
}

// Where the animation shows its property at `now`.
AnimationValues presentation(const Animation& a, double now) {
  double t = a.duration <= 0 ? 1 : std::clamp((now - a.start) / a.duration, 0.0, 1.0);
  double f = a.timing ? a.timing->valueAt(t) : t;
  AnimationValues v(a.to.size());
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = a.from[i] + (a.to[i] - a.from[i]) * f;
  return v;
}

void tick() {
  auto& s = state();
  double now = ns::Clock::now();
  // Writers may start animations (a resize laying out children again). One
  // that replaces a running animation is stepped in this same pass, so the
  // property shows where the replaced one had got to; the bound stops a
  // writer that restarts its own property from looping.
  std::size_t bound = s.running.size() * 64 + 64;
  for (std::size_t i = 0; i < s.running.size() && i < bound; ++i) {
    auto a = s.running[i];
    if (!a->alive) continue;
    auto view = a->view.lock();
    if (!view) {
      finish(*a);
      continue;
    }
    // The end is compared as the run loop schedules it (start + duration), so
    // the end step lands exactly even where now − start rounds below duration.
    if (now >= a->start + a->duration) {
      a->alive = false;  // before writing: a writer may replace this very key
      a->write(*view, a->to);
      a->alive = true;
      finish(*a);
      continue;
    }
    a->write(*view, presentation(*a, now));
  }
  std::erase_if(s.running, [](const auto& a) { return !a->alive; });
  std::erase_if(s.byProperty, [](const auto& entry) { return !entry.second->alive; });
  if (s.running.empty())
    if (auto timer = s.timer.lock()) timer->invalidate();
}

void writeBuiltIn(NSView& view, const std::string& key, const AnimationValues& v) {
  if (key == "alphaValue")
    view.setAlphaValue(v[0]);
  else
    view.setFrame({v[0], v[1], v[2], v[3]});
}

}  // namespace

void animateProperty(const std::shared_ptr<NSView>& view, const std::string& key, AnimationValues from,
                     AnimationValues to, AnimationWriter write, const std::shared_ptr<CABasicAnimation>& stored) {
  if (!view || !write) return;
  auto& context = NSAnimationContext::currentContext();
  auto& s = state();
  double now = ns::Clock::now();
  if (auto at = s.byProperty.find({view.get(), key}); at != s.byProperty.end() && at->second->alive) {
    // The new animation takes over from where the old one shows the
    // property now, even when no step has written it yet.
    auto old = at->second;
    if (old->to.size() == from.size()) from = presentation(*old, now);
    finish(*old);
  }
  double duration = stored ? stored->duration : context.duration();
  bool animated = duration > 0 && (stored || !s.groups.empty() || context.allowsImplicitAnimation());
  if (!animated || from.size() != to.size()) {
    write(*view, to);
    return;
  }
  auto a = std::make_shared<Animation>(Animation{view, view.get(), key, std::move(from), std::move(to),
                                                 now, duration,
                                                 stored ? stored->timingFunction : context.timingFunction(),
                                                 std::move(write), context.record_});
  if (a->group) ++a->group->pending;
  s.running.push_back(a);
  s.byProperty[{view.get(), key}] = a;
  auto timer = s.timer.lock();
  if (!timer || !timer->isValid())
    s.timer = ns::RunLoop::main().scheduleTimer(1.0 / 60, true, [](ns::Timer&) { tick(); });
  // Frame steps need not land on the end: one more step there ends the
  // animation, and completes its group, exactly at its duration.
  unsigned generation = s.generation;
  double end = now + duration;
  if (!s.endSteps.insert(end).second) return;
  ns::RunLoop::main().after(duration, [generation, end] {
    if (state().generation != generation) return;
    state().endSteps.erase(end);
    tick();
  });
}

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
  group.record_ = std::make_shared<AnimationGroupRecord>();
  s.groups.push_back(&group);
  {
    struct Pop {
      ~Pop() { state().groups.pop_back(); }
    } pop;
    if (changes) changes(group);
  }
  auto record = group.record_;
  record->closed = true;
  if (!completion) return;
  if (record->pending > 0) {
    record->completion = std::move(completion);
    return;
  }
  unsigned generation = s.generation;
  ns::RunLoop::main().after(group.duration(), [generation, completion = std::move(completion)] {
    if (state().generation == generation) completion();
  });
}

std::size_t NSAnimationContext::runningAnimations() {
  auto& s = state();
  return std::count_if(s.running.begin(), s.running.end(), [](const auto& a) { return a->alive; });
}

void NSAnimationContext::reset() {
  auto& s = state();
  s.running.clear();
  s.byProperty.clear();
  s.endSteps.clear();
  ++s.generation;
  if (auto timer = s.timer.lock()) timer->invalidate();
}

void NSViewAnimator::setAlphaValue(double alpha) {
  if (view_)
    animateProperty(view_, "alphaValue", {view_->alphaValue()}, {alpha},
                    [](NSView& v, const AnimationValues& x) { writeBuiltIn(v, "alphaValue", x); });
}

void NSViewAnimator::setFrame(const gfx::Rect& frame) {
  if (!view_) return;
  gfx::Rect f = view_->unrotatedFrame();
  animateProperty(view_, "frame", {f.x, f.y, f.width, f.height}, {frame.x, frame.y, frame.width, frame.height},
                  [](NSView& v, const AnimationValues& x) { writeBuiltIn(v, "frame", x); });
}

void NSViewAnimator::setFrameOrigin(gfx::Point origin) {
  if (view_) setFrame({origin, view_->unrotatedFrame().size()});
}

void NSViewAnimator::setFrameSize(gfx::Size size) {
  if (view_) setFrame({view_->unrotatedFrame().origin(), size});
}

}  // namespace appkit
