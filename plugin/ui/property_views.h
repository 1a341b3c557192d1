#pragma once
// The per-class property views of the side panel (video, web view, map),
// the nib "PropertiesViews" that makes them, and the manager through which
// a panel finds the one view of a model class.
//
// Contract: a view shows and stores values only while exactly one layer is
// selected; every store writes all of the view's keys. The manager makes a
// class's view once and keeps it for its own lifetime; a class without a
// view, or a nib without the wanted view, caches nothing.
#include <map>
#include <memory>
#include <string>

#include "platform/appkit/control.h"
#include "plugin/ui/properties_view.h"

namespace zelto {

inline constexpr const char* kPropertiesViewsNib = "PropertiesViews";

class TPPropertiesViewVideo : public TPPropertiesViewBase {
  RT_CLASS(TPPropertiesViewVideo)
 public:
  using TPPropertiesViewBase::TPPropertiesViewBase;

  // Outlets, weak: the view's subviews own the controls.
  std::shared_ptr<appkit::NSTextField> linkField() const { return linkField_.lock(); }
  std::shared_ptr<appkit::NSButton> controlsCheckbox() const { return controlsCheckbox_.lock(); }
  std::shared_ptr<appkit::NSButton> autoplayCheckbox() const { return autoplayCheckbox_.lock(); }
  std::shared_ptr<appkit::NSButton> loopCheckbox() const { return loopCheckbox_.lock(); }
  void setOutlets(const std::shared_ptr<appkit::NSTextField>& link, const std::shared_ptr<appkit::NSButton>& controls,
                  const std::shared_ptr<appkit::NSButton>& autoplay, const std::shared_ptr<appkit::NSButton>& loop);

  void setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) override;
  void updateForSelectedLayers() override;
  void storeProperties(const rt::ObjectPtr& sender) override;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<appkit::NSTextField> linkField_;
  std::weak_ptr<appkit::NSButton> controlsCheckbox_, autoplayCheckbox_, loopCheckbox_;
};

class TPPropertiesViewMap : public TPPropertiesViewBase {
  RT_CLASS(TPPropertiesViewMap)
 public:
  using TPPropertiesViewBase::TPPropertiesViewBase;

  std::shared_ptr<appkit::NSTextField> addressField() const { return addressField_.lock(); }
  void setAddressField(const std::shared_ptr<appkit::NSTextField>& field) { addressField_ = field; }

  void setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) override;
  void updateForSelectedLayers() override;
  void storeProperties(const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<appkit::NSTextField> addressField_;
};

// Registers "PropertiesViews" unless a nib of that name is registered
// already (a test may register its own).
void registerPropertiesViewsNibIfNeeded();

class TPPropertiesViewsManager : public rt::Object {
  RT_CLASS(TPPropertiesViewsManager)
 public:
  // The view of "TDModelVideoView", "TDModelWebView" or "TDModelMapView";
  // null for any other class.
  std::shared_ptr<TPPropertiesViewBase> dequeueViewForModelClass(const std::string& modelClass);
  // A fresh view of that class from "PropertiesViews"; null when the nib
  // has none.
  std::shared_ptr<TPPropertiesViewBase> createView(const rt::Class& viewClass);
  const std::map<std::string, std::shared_ptr<TPPropertiesViewBase>>& viewsByModelClass() const {
    return viewsByModelClass_;
  }

 private:
  std::map<std::string, std::shared_ptr<TPPropertiesViewBase>> viewsByModelClass_;
};

}  // namespace zelto
