/*
 * Registers the persisted fields of keyframes, timelines and transitions, and builds a
 * transition's timelines from two component states. updateWithOriginState drops the timelines that
 * no state still names. It then writes each view's last keyframe, first from the target's
 * overrides and then from the origin's reversed overrides. setCurve, updateCurveFromCubic and
 * shownCubicBezier share the kCurves table, which keeps curve names and point texts consistent.
 * Timeline targets are only stored through setTarget; the one exception is the clear in
 * fillDefaultValues.
 */
#include "plugin/model/timeline.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "plugin/foundation/collections.h"
#include "plugin/model/action_paths.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelAnimation, TDModel, (ModelOptions{}), field("delay", &TDModelAnimation::delay),
                   field("duration", &TDModelAnimation::duration),
                   field<TDModelAnimation>(
                       "curve", [](const TDModelAnimation& a) { return rt::Value(a.curve()); },
                       [](TDModelAnimation& a, const rt::Value& v) {
                         // The curve is decoded through setCurve, so a named curve also rewrites
                         // cubicBezier. A non-string value is refused and leaves the field as it
                         // was.
                         if (!v.isString()) return false;
                         a.setCurve(v.string());
                         return true;
                       }),
                   field("cubicBezier", &TDModelAnimation::cubicBezier), field("state", &TDModelAnimation::state))

ZELTO_DEFINE_MODEL(TDModelAnimationTimeline, TDModel, (ModelOptions{}),
                   field<TDModelAnimationTimeline>(
                       "target", [](const TDModelAnimationTimeline& t) { return rt::Value(t.target()); },
                       [](TDModelAnimationTimeline& t, const rt::Value& v) {
                         // Decoded targets also pass through setTarget, so a legacy "." path is
                         // normalized on load.
                         if (!v.isString()) return false;
                         t.setTarget(v.string());
                         return true;
                       }),
                   field("animations", &TDModelAnimationTimeline::animations))

ZELTO_DEFINE_MODEL(TDModelActionScriptAnimation, TDModelAction, (ModelOptions{.prefix = "Transition"}),
                   field("timelines", &TDModelActionScriptAnimation::timelines),
                   field("targetStateName", &TDModelActionScriptAnimation::targetStateName))

namespace {

// The named curves in the order names are matched.
constexpr std::array<std::pair<const char*, const char*>, 4> kCurves = {{
    {"ease-in", ".42;0;1;1"},
    {"ease-in-out", ".42;0;.58;1"},
    {"ease-out", "0;0;.58;1"},
    {"linear", "0;0;1;1"},
}};

// Each ";"-separated part read leniently as a float (an unreadable part is 0).
std::vector<float> controlPoints(std::string_view text) {
  // Splits on every ';', a trailing one included: "1;2;" gives {1, 2, 0} and "" gives {0}. A size
  // check therefore counts parts, not readable numbers.
  std::vector<float> out;
  for (;;) {
    std::size_t end = text.find(';');
    out.push_back(std::strtof(std::string(text.substr(0, end)).c_str(), nullptr));
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
  }
}

// The first letter of each whitespace-separated word in upper case, every
// other letter in lower case.
std::string capitalized(std::string text) {
  // Example: "hover state" gives "Hover State" and "KEYFRAME2" gives "Keyframe2". Bytes of 0x80
  // and above are kept unchanged but still end a word's start.
  bool wordStart = true;
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isspace(u)) {
      wordStart = true;
      continue;
    }
    if (u < 0x80) c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
    wordStart = false;
  }
  return text;
}

// A keyframe owns its state: model values (constraint sets) are copied
// rather than shared with the view or the state they came from.
rt::Value ownedValues(const rt::Value& values) {
  // The result is a dictionary even when `values` is empty.
  rt::Value out = rt::Value::Dictionary{};
  for (const auto& [field, value] : values.dict()) out.set(field, TDModel::copiedItem(value));
  return out;
}

}  // namespace

// ---- TDModelAnimation ----

void TDModelAnimation::fillDefaultValues() {
  TDModel::fillDefaultValues();
  duration = 0.2f;
  // Goes through setCurve rather than curve_, so cubicBezier is reset to the ease-in-out points in
  // the same step.
  setCurve("ease-in-out");
  delay = 0;
  state = rt::Value();
}

void TDModelAnimation::setCurve(std::string curve) {
  curve_ = std::move(curve);
  // No break is needed because the four names differ. A name outside the table only replaces
  // curve_.
  for (const auto& [name, points] : kCurves)
    if (curve_ == name) cubicBezier = points;
}

std::string TDModelAnimation::shownCubicBezier() const {
  // Four or more parts are returned as written even when unreadable: "a;b;c;d" comes back
  // unchanged. Otherwise "custom" with "0;1" shows ".42;0;.58;1".
  if (controlPoints(cubicBezier).size() >= 4) return cubicBezier;
  for (const std::string_view want : {std::string_view(curve_), std::string_view("ease-in-out")})
    for (const auto& [name, points] : kCurves)
      if (want == name) return points;
  return cubicBezier;
}

void TDModelAnimation::updateCurveFromCubic() {
  // Parsed floats are compared exactly. "0.42;0;0.58;1" names ease-in-out, while a fifth part
  // makes the curve custom.
  const std::vector<float> points = controlPoints(cubicBezier);
  for (const auto& [name, named] : kCurves) {
    if (controlPoints(named) == points) {
      curve_ = name;
      return;
    }
  }
  curve_ = "custom";
}

// ---- TDModelAnimationTimeline ----

void TDModelAnimationTimeline::fillDefaultValues() {
  TDModel::fillDefaultValues();
  target_.clear();
  animations.clear();
}

void TDModelAnimationTimeline::setTarget(std::string target) { target_ = pathWithCurrentDelimiter(std::move(target)); }

std::shared_ptr<TDModelAnimation> TDModelAnimationTimeline::latestAnimationStartedBeforeTime(float time) const {
  std::shared_ptr<TDModelAnimation> latest;
  for (const auto& keyframe : animations) {
    // Order matters. Delays 0, 0.5, 0.3 with time 0.4 give the first keyframe, never the third. A
    // time at or below the first delay gives none.
    if (!keyframe || !(keyframe->delay < time)) break;
    latest = keyframe;
  }
  return latest;
}

rt::Value TDModelAnimationTimeline::modelStateForTime(float time) const {
  auto keyframe = latestAnimationStartedBeforeTime(time);
  return keyframe ? keyframe->state : rt::Value();
}

void TDModelAnimationTimeline::refactorPath(const std::string& oldPath, const std::string& newPath) {
  // Only an engaged result is stored, and setTarget normalizes it.
  if (auto renamed = refactoredPath(target_, oldPath, newPath)) setTarget(std::move(*renamed));
}

// ---- TDModelActionScriptAnimation ----

void TDModelActionScriptAnimation::fillDefaultValues() {
  TDModelAction::fillDefaultValues();
  timelines.clear();
  targetStateName.reset();
}

std::shared_ptr<TDModelActionScriptAnimation> TDModelActionScriptAnimation::newScriptAnimationFromState(
    const TDModelViewStatePtr& origin, const TDModelViewStatePtr& target, const TDModelViewPtr& view) {
  auto transition = TDModel::create<TDModelActionScriptAnimation>();
  const std::string originName = capitalized((origin ? origin->name : std::nullopt).value_or(""));
  const std::string targetName = capitalized((target ? target->name : std::nullopt).value_or(""));
  // Without an origin the name says Initial even when the target is null too, which gives
  // "Transition (Initial -> )".
  if (origin && target)
    transition->name = "Transition (" + originName + " -> " + targetName + ")";
  else if (origin)
    transition->name = "Transition from " + originName;
  else
    transition->name = "Transition (Initial -> " + targetName + ")";
  // false: the new transition is in no view's actions yet, so nothing is posted.
  transition->updateWithOriginState(origin, target, view, false);
  return transition;
}

void TDModelActionScriptAnimation::updateWithOriginState(const TDModelViewStatePtr& origin,
                                                         const TDModelViewStatePtr& target,
                                                         const TDModelViewPtr& view) {
  updateWithOriginState(origin, target, view, true);
}

void TDModelActionScriptAnimation::updateWithOriginState(const TDModelViewStatePtr& origin,
                                                         const TDModelViewStatePtr& target,
                                                         const TDModelViewPtr& view, bool postNotification) {
  // Absent names are stored as well, so rebuilding with a null state clears the stored name.
  targetStateName = (target ? target->name : std::nullopt);
  originStateName = (origin ? origin->name : std::nullopt);

  // The static empty dictionary lets a null state count as having no overrides while giving the
  // references below something that outlives the call.
  static const rt::Value::Dictionary kNone;
  const auto& targetOverrides = target ? target->overrides.dict() : kNone;
  const auto& originOverrides = origin ? origin->overrides.dict() : kNone;

  // Timelines of views that neither state changes any more go.
  std::erase_if(timelines, [&](const auto& timeline) {
    // A timeline stays when either state has an overrides key exactly equal to its target. Null
    // timelines are dropped.
    return !timeline || (!targetOverrides.contains(timeline->target()) && !originOverrides.contains(timeline->target()));
  });

  // Only the last keyframe is (re)written, so earlier keyframes and its
  // timing survive the rebuild.
  auto lastKeyframe = [this](const std::string& path) {
    auto timeline = timeLineForModelWithRelativePath(path);
    auto& keyframes = timeline->animations;
    // An empty timeline gets one keyframe with the member defaults: delay 0, 0.2 s, ease-in-out. A
    // null last keyframe is replaced in place.
    if (keyframes.empty())
      keyframes = {TDModel::create<TDModelAnimation>()};
    else if (!keyframes.back())
      keyframes.back() = TDModel::create<TDModelAnimation>();
    return keyframes.back();
  };

  // Target values go in first, so the origin pass can tell which views both states change.
  for (const auto& [path, values] : targetOverrides) lastKeyframe(path)->state = ownedValues(values);

  // A view changed by the origin returns to its current values; one
  // changed by both reaches the target's values plus its current values
  // for the fields only the origin changed.
  const rt::Value reversed = origin ? origin->reversedOverridesWithModel(view) : rt::Value();
  for (const auto& [path, values] : reversed.dict()) {
    auto keyframe = lastKeyframe(path);
    // Example: the origin changes alpha and x, the target only alpha to 0.5, and reversed is
    // {alpha: 1, x: 10}; the result is {alpha: 0.5, x: 10}. A path only the origin changes takes
    // the current values outright.
    if (targetOverrides.contains(path) && !keyframe->state.isNull())
      keyframe->state = dictionaryByExtendingWithDictionary(values, keyframe->state);
    else
      keyframe->state = values;
  }

  if (postNotification) postUpdateNotification();
}

std::shared_ptr<TDModelAnimationTimeline> TDModelActionScriptAnimation::timeLineForModelWithRelativePath(
    const std::string& path) {
  // A new timeline is appended, so timelines stay in creation order.
  for (const auto& timeline : timelines)
    if (timeline && timeline->target() == path) return timeline;
  auto timeline = TDModel::create<TDModelAnimationTimeline>();
  timeline->setTarget(path);
  timelines.push_back(timeline);
  return timeline;
}

float TDModelActionScriptAnimation::totalAnimationTime() const {
  float total = 0;
  // Only each timeline's last keyframe counts. With an earlier keyframe ending at 0.9 and a last
  // one at delay 0.5, duration 0.2, the timeline adds 0.7.
  for (const auto& timeline : timelines)
    if (timeline && !timeline->animations.empty() && timeline->animations.back())
      total = std::max(total, timeline->animations.back()->end());
  return total;
}

bool TDModelActionScriptAnimation::isEmpty() const {
  // Null timelines and keyframe-less ones count as empty, so no timelines at all is also empty.
  return std::none_of(timelines.begin(), timelines.end(),
                      [](const auto& timeline) { return timeline && !timeline->animations.empty(); });
}

void TDModelActionScriptAnimation::refactorPath(const std::string& oldPath, const std::string& newPath) {
  TDModelAction::refactorPath(oldPath, newPath);
  for (const auto& timeline : timelines)
    if (timeline) timeline->refactorPath(oldPath, newPath);
}

bool TDModelActionScriptAnimation::updateRelativePathsWithBlock(const PathRewrite& rewrite) {
  bool changed = false;
  for (const auto& timeline : timelines) {
    if (!timeline) continue;
    // An unchanged result is not counted; any other result is stored through setTarget.
    std::string path = rewrite(timeline->target());
    if (path == timeline->target()) continue;
    timeline->setTarget(std::move(path));
    changed = true;
  }
  return changed;
}

std::string TDModelActionScriptAnimation::description() const {
  char address[32];
  // snprintf truncates to the 32-byte buffer instead of writing past it.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "[" + std::string(address) + "] <" + model().name() + "> " + originStateName.value_or("(null)") + " -> " +
         targetStateName.value_or("(null)");
}

}  // namespace zelto
