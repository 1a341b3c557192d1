/*
 * Builds the video, web and map property views in code, registers that builder as the
 * "PropertiesViews" nib, and hands the views out per model class. Each view reads its keys from
 * the one selected layer when the selection changes, and writes every key back on store. Text
 * fields reach storeProperties through the base view's end-editing delegate call; the video's
 * check boxes reach it through the "storeProperties:" action. The manager maps a model class name
 * to a view class, instantiates the whole nib, keeps the first view of that class and caches it by
 * model class.
 */
#include "plugin/ui/property_views.h"

#include <utility>

#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"

namespace zelto {

RT_DEFINE_CLASS(TPPropertiesViewVideo, TPPropertiesViewBase, "linkField", "controlsCheckbox", "autoplayCheckbox",
                "loopCheckbox")
RT_DEFINE_CLASS(TPPropertiesViewMap, TPPropertiesViewBase, "addressField", "setAddressField:")
RT_DEFINE_CLASS(TPPropertiesViewsManager, rt::Object, "dequeueViewForModelClass:", "createView:")

namespace {

constexpr double kViewWidth = 240;
constexpr double kRowHeight = 22;

// The video's check boxes and the keys they store, in the view's order.
struct VideoSwitch {
  const char* key;
  // A pointer to the getter, so loading and storing walk the same table and stay in the same key
  // order.
  std::shared_ptr<appkit::NSButton> (TPPropertiesViewVideo::*checkbox)() const;
};
constexpr VideoSwitch kVideoSwitches[] = {
    {"showControls", &TPPropertiesViewVideo::controlsCheckbox},
    {"autoplay", &TPPropertiesViewVideo::autoplayCheckbox},
    {"loop", &TPPropertiesViewVideo::loopCheckbox},
};

// Null for zero live layers or several, which turns every update and store below into a no-op.
std::shared_ptr<sketch::MSLayer> onlyLayer(const TPPropertiesViewBase& view) {
  auto layers = view.selectedLayers();
  return layers.size() == 1 ? layers.front() : nullptr;
}

// A missing or non-string value reads as the empty string.
std::string storedText(const char* key, const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value value = TPHostAccess::getZeltoModelProperty(key, layer);
  return value.isString() ? value.string() : std::string();
}

std::shared_ptr<appkit::NSTextField> field(const std::shared_ptr<TPPropertiesViewBase>& view, const char* identifier) {
  // Rows are 16 points narrower than the view, leaving 8 points on each side.
  auto f = std::make_shared<appkit::NSTextField>(gfx::Rect{0, 0, kViewWidth - 16, kRowHeight});
  f->setIdentifier(identifier);
  // The owning property view becomes the field's delegate, so leaving the field stores that view's
  // properties.
  f->setDelegate(view->asTextFieldDelegate());
  return f;
}

template <class T>
std::shared_ptr<T> stack(const char* identifier, int rows) {
  // A stack of n rows is n × 26 + 8 points high: 138 for the 5-row video view, 60 for the 2-row
  // web and map views.
  auto view = std::make_shared<T>(gfx::Rect{0, 0, kViewWidth, rows * (kRowHeight + 4) + 8});
  view->setIdentifier(identifier);
  view->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  return view;
}

// Each instantiation builds fresh instances of all three views, whichever one the caller wants;
// the owner argument is unused.
std::vector<rt::ObjectPtr> buildPropertiesViews(const rt::ObjectPtr&) {
  auto video = stack<TPPropertiesViewVideo>("TPPropertiesViewVideo", 5);
  auto link = field(video, "linkField");
  auto box = [&](const char* title) {
    // Each check box sends "storeProperties:" to the video view, where performAction routes it to
    // storeProperties.
    return appkit::NSButton::checkboxWithTitle(title, video, "storeProperties:");
  };
  auto controls = box("Show Controls"), autoplay = box("Autoplay"), loop = box("Loop");
  video->addArrangedSubview(appkit::NSTextField::labelWithString("Video Name"));
  for (const auto& v : std::vector<std::shared_ptr<appkit::NSView>>{link, controls, autoplay, loop})
    video->addArrangedSubview(v);
  // The outlets are set after the controls became arranged subviews, so the weak outlets already
  // have an owner.
  video->setOutlets(link, controls, autoplay, loop);

  auto web = stack<TPPropertiesViewWebview>("TPPropertiesViewWebview", 2);
  auto url = field(web, "linkField");
  web->addArrangedSubview(appkit::NSTextField::labelWithString("URL"));
  web->addArrangedSubview(url);
  web->setLinkField(url);

  auto map = stack<TPPropertiesViewMap>("TPPropertiesViewMap", 2);
  auto address = field(map, "addressField");
  map->addArrangedSubview(appkit::NSTextField::labelWithString("Address"));
  map->addArrangedSubview(address);
  map->setAddressField(address);
  // createView searches this order and takes the first view of the wanted class.
  return {video, web, map};
}

// Which view each model class has.
const std::map<std::string, const rt::Class*, std::less<>>& viewClasses() {
  // Built once on first use; a model class name missing here never gets a view.
  static const std::map<std::string, const rt::Class*, std::less<>> table{
      {"TDModelVideoView", &TPPropertiesViewVideo::staticClass()},
      {"TDModelWebView", &TPPropertiesViewWebview::staticClass()},
      {"TDModelMapView", &TPPropertiesViewMap::staticClass()},
  };
  return table;
}

}  // namespace

void registerPropertiesViewsNibIfNeeded() {
  // Called again before each createView, so the check is the only cost after the first
  // registration.
  if (!appkit::NSNib::nibNamed(kPropertiesViewsNib)) appkit::NSNib::registerNib(kPropertiesViewsNib, buildPropertiesViews);
}

// ---- video ----

void TPPropertiesViewVideo::setOutlets(const std::shared_ptr<appkit::NSTextField>& link,
                                       const std::shared_ptr<appkit::NSButton>& controls,
                                       const std::shared_ptr<appkit::NSButton>& autoplay,
                                       const std::shared_ptr<appkit::NSButton>& loop) {
  linkField_ = link;
  controlsCheckbox_ = controls;
  autoplayCheckbox_ = autoplay;
  loopCheckbox_ = loop;
}

void TPPropertiesViewVideo::setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  TPPropertiesViewBase::setSelectedLayers(layers);
  updateForSelectedLayers();
}

void TPPropertiesViewVideo::updateForSelectedLayers() {
  tpProtect("-[TPPropertiesViewVideo updateForSelectedLayers]", [&] {
    auto layer = onlyLayer(*this);
    if (!layer) return;
    if (auto link = linkField()) link->setStringValue(storedText("videoName", layer));
    // Each check box shows on or off from the boolean value of its key.
    for (const auto& s : kVideoSwitches)
      if (auto box = (this->*s.checkbox)())
        box->setState(TPHostAccess::getZeltoModelProperty(s.key, layer).boolValue() ? appkit::NSControlStateValueOn
                                                                                    : appkit::NSControlStateValueOff);
  });
}

void TPPropertiesViewVideo::storeProperties(const rt::ObjectPtr&) {
  tpProtect("-[TPPropertiesViewVideo storeProperties:]", [&] {
    auto layer = onlyLayer(*this);
    if (!layer) return;
    auto link = linkField();
    // The text and all three switches are written on every store, even if only one control
    // changed; a missing control writes empty text or 0.
    TPHostAccess::setZeltoModelProperty("videoName", link ? link->stringValue() : std::string(), layer);
    for (const auto& s : kVideoSwitches) {
      auto box = (this->*s.checkbox)();
      const bool on = box && box->state() == appkit::NSControlStateValueOn;
      // Stored as the numbers 1 and 0 rather than as a bool.
      TPHostAccess::setZeltoModelProperty(s.key, rt::Value(on ? 1 : 0), layer);
    }
  });
}

bool TPPropertiesViewVideo::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Any other action goes to the base class; the sender is passed on but storeProperties ignores
  // it.
  if (action != "storeProperties:") return TPPropertiesViewBase::performAction(action, sender);
  storeProperties(sender);
  return true;
}

// ---- map ----

void TPPropertiesViewMap::setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  TPPropertiesViewBase::setSelectedLayers(layers);
  updateForSelectedLayers();
}

void TPPropertiesViewMap::updateForSelectedLayers() {
  tpProtect("-[TPPropertiesViewMap updateForSelectedLayers]", [&] {
    auto layer = onlyLayer(*this);
    // Both a field and a single layer are needed; otherwise the field keeps its text.
    if (auto f = addressField(); f && layer) f->setStringValue(storedText("address", layer));
  });
}

void TPPropertiesViewMap::storeProperties(const rt::ObjectPtr&) {
  tpProtect("-[TPPropertiesViewMap storeProperties:]", [&] {
    auto layer = onlyLayer(*this);
    if (!layer) return;
    auto f = addressField();
    TPHostAccess::setZeltoModelProperty("address", f ? f->stringValue() : std::string(), layer);
  });
}

// ---- manager ----

std::shared_ptr<TPPropertiesViewBase> TPPropertiesViewsManager::dequeueViewForModelClass(const std::string& modelClass) {
  // A cached view is returned as it is, with whatever selection it last had.
  if (auto cached = viewsByModelClass_.find(modelClass); cached != viewsByModelClass_.end()) return cached->second;
  auto viewClass = viewClasses().find(modelClass);
  if (viewClass == viewClasses().end()) return nullptr;
  // Example: "TDModelWebView" maps to TPPropertiesViewWebview; createView builds all three views
  // and keeps the web one, which is then cached under "TDModelWebView".
  auto view = createView(*viewClass->second);
  // A failed load is tried again on the next request.
  if (view) viewsByModelClass_[modelClass] = view;
  return view;
}

std::shared_ptr<TPPropertiesViewBase> TPPropertiesViewsManager::createView(const rt::Class& viewClass) {
  registerPropertiesViewsNibIfNeeded();
  auto nib = appkit::NSNib::nibNamed(kPropertiesViewsNib);
  // With no nib registered, nothing is created and nothing gets cached.
  if (!nib) return nullptr;
  for (const auto& object : nib->instantiateWithOwner(nullptr))
    if (object && object->isKindOfClass(&viewClass))
      if (auto view = std::dynamic_pointer_cast<TPPropertiesViewBase>(object)) return view;
  return nullptr;
}

}  // namespace zelto
