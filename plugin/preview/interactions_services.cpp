#include "plugin/preview/interactions_services.h"

#include <algorithm>

#include "platform/appkit/layer.h"
#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsActions, rt::Object, "canAddComponentAction", "addComponentAction")
RT_DEFINE_CLASS(TDWindowContext, rt::Object, "selectedView", "multipleSelectedViews", "selectedStateViews",
                "selectedStateView", "isApplyingUndo", "actions", "addSubscriber:")

namespace {
template <class T>
std::vector<std::shared_ptr<T>> alive(const std::vector<std::weak_ptr<T>>& list) {
  std::vector<std::shared_ptr<T>> result;
  for (const auto& w : list)
    if (auto s = w.lock()) result.push_back(s);
  return result;
}
}  // namespace

// ---- actions ----

bool TPInteractionsActions::canAddComponentAction() const {
  auto context = context_.lock();
  if (!context || context->mode != TDWindowContext::kComponentMode) return false;
  auto views = context->multipleSelectedViews();
  if (views.size() == 1) return views.front()->alphaValue() > 0;
  return views.empty() && context->selectedStateView() != nullptr;
}

void TPInteractionsActions::addComponentAction() {
  auto context = context_.lock();
  if (!context) return;
  if (auto view = context->selectedView())
    requests_.push_back(view);
  else if (auto state = context->selectedStateView())
    requests_.push_back(state);
}

// ---- context ----

std::shared_ptr<TDWindowContext> TDWindowContext::make() {
  auto context = std::make_shared<TDWindowContext>();
  context->actions_ = std::make_shared<TPInteractionsActions>(context);
  return context;
}

TDUIViewPtr TDWindowContext::selectedView() const {
  auto views = multipleSelectedViews();
  return views.empty() ? nullptr : views.back();
}

std::vector<TDUIViewPtr> TDWindowContext::multipleSelectedViews() const { return alive(selectedViews_); }

void TDWindowContext::setSelectedViews(const std::vector<TDUIViewPtr>& views) {
  selectedViews_.assign(views.begin(), views.end());
  notify("windowContextSelectedViewsUpdated:", &TDWindowContextSubscriber::windowContextSelectedViewsUpdated);
}

std::vector<std::shared_ptr<TPStateView>> TDWindowContext::selectedStateViews() const {
  return alive(selectedStateViews_);
}

std::shared_ptr<TPStateView> TDWindowContext::selectedStateView() const {
  auto views = selectedStateViews();
  return views.empty() ? nullptr : views.front();
}

void TDWindowContext::setSelectedStateViews(const std::vector<std::shared_ptr<TPStateView>>& views) {
  selectedStateViews_.assign(views.begin(), views.end());
  notify("windowContextSelectedStateViewsUpdated:",
         &TDWindowContextSubscriber::windowContextSelectedStateViewsUpdated);
}

void TDWindowContext::setZoom(double zoom) {
  zoom_ = zoom;
  notify("windowContextZoomUpdated:", &TDWindowContextSubscriber::windowContextZoomUpdated);
}

void TDWindowContext::actionOverlayDismissed() {
  notify("windowContextActionOverlayDismissed:", &TDWindowContextSubscriber::windowContextActionOverlayDismissed);
}

void TDWindowContext::addSubscriber(const std::shared_ptr<TDWindowContextSubscriber>& subscriber) {
  if (!subscriber) return;
  std::erase_if(subscribers_, [](const auto& w) { return w.expired(); });
  for (const auto& w : subscribers_)
    if (w.lock() == subscriber) return;
  subscribers_.push_back(subscriber);
}

void TDWindowContext::notify(const char* selector, void (TDWindowContextSubscriber::*operation)(TDWindowContext&)) {
  for (const auto& subscriber : alive(subscribers_)) {
    auto* object = dynamic_cast<rt::Object*>(subscriber.get());
    if (object && !object->respondsToSelector(selector)) continue;
    ((*subscriber).*operation)(*this);
  }
}

}  // namespace zelto
