#include "plugin/export/zelto_api.h"

#include "platform/sketch/co_script.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"

namespace zelto {
namespace {

rt::Value errorValue(const std::optional<ns::Error>& error) {
  if (!error) return rt::Value();
  return rt::Value::dictOf({{"domain", error->domain},
                            {"code", error->code},
                            {"localizedDescription", error->localizedDescription()}});
}

// A kind or a property dictionary: what the layout stores on a layer.
bool hasStoredLayout(const std::shared_ptr<sketch::MSLayer>& layer) {
  return TPHostAccess::valueForKey(kModelPropertiesKey, layer).size() > 0 ||
         !TPHostAccess::valueForKey(kViewTypeKey, layer).string().empty();
}

}  // namespace

const rt::Class& ZeltoAPI::staticClass() {
  static const rt::Class& cls = []() -> const rt::Class& {
    auto& c = rt::Class::define("ZeltoAPI", &rt::Object::staticClass());
    c.addClassMethod("doesDocumentHaveZeltoProperties:", [](const std::vector<rt::Value>& args) {
      return rt::Value(doesDocumentHaveZeltoProperties(args.at(0).as<sketch::MSDocument>()));
    });
    c.addClassMethod("prepareForExportWithInputDocument:outputPath:artboardIDs:completionBlock:",
                     [](const std::vector<rt::Value>& args) {
                       auto block = args.at(3).as<sketch::ScriptBlock>();
                       prepareForExportWithInputDocument(
                           args.at(0).as<sketch::MSDocument>(), args.at(1).string(), args.at(2),
                           [block](const std::shared_ptr<sketch::MSDocument>& document,
                                   const std::optional<ns::Error>& error) {
                             if (block) block->call({rt::Value(document), errorValue(error)});
                           });
                       return rt::Value();
                     });
    return c;
  }();
  return cls;
}

bool ZeltoAPI::doesDocumentHaveZeltoProperties(const std::shared_ptr<sketch::MSDocument>& document) {
  return tpProtect("+[ZeltoAPI doesDocumentHaveZeltoProperties:]", [&] {
    if (!document) return false;
    for (const auto& page : document->pages())
      if (TPHostAccess::isPageUsingAutolayout(page)) return true;
    for (const auto& page : document->pages())
      for (const auto& child : page->layers()) {
        if (!child->isKindOfClass("MSArtboardGroup")) continue;
        for (const auto& layer : std::static_pointer_cast<sketch::MSLayerGroup>(child)->allDescendants())
          if (hasStoredLayout(layer)) {
            // Remembered, so the next question about this page is cheap.
            TPHostAccess::setPageUsesAutolayout(page);
            return true;
          }
      }
    return false;
  });
}

void ZeltoAPI::prepareForExportWithInputDocument(const std::shared_ptr<sketch::MSDocument>&, const std::string&,
                                                 const rt::Value&, const Completion& completion) {
  if (completion) completion(nullptr, ns::Error::withDescription("ZeltoAPI", 1, "not available"));
}

}  // namespace zelto
