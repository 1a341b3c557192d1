#pragma once
// The hosted-site sheets under test: the scripted cloud serves both the API
// and the hosted-site service, alerts and open panels answer from their
// scripts, and the local time zone is whatever TZ says.
#include <ctime>

#include "platform/appkit/alert.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/toolbar_item.h"
#include "plugin/cloud/manage_site_controller.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/model/app.h"
#include "plugin/ui/panel_views.h"
#include "tests/plugin/cloud/sheet_fixture.h"

namespace zelto::test {

class SitesTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    setenv("ZELTO_SITES_URL", cloud.server.url("/sites").c_str(), 1);
    setTimeZone("UTC");
    config::reload();
    appkit::ScriptedResponder::shared().reset();
    appkit::ScriptedFilePanels::shared().reset();
    signIn("ann@example.com");
    auto& center = ns::NotificationCenter::defaultCenter();
    for (const char* name : {kTDDidChangeApps, kObjectUpdated})
      center.addObserver(name, nullptr, [this](const ns::Notification& n) {
        posted.push_back(n.name);
        postedObjects.push_back(n.object);
      });
  }

  void TearDown() override {
    SheetTest::TearDown();
    unsetenv("ZELTO_SITES_URL");
    setTimeZone("UTC");
    appkit::ScriptedResponder::shared().reset();
    appkit::ScriptedFilePanels::shared().reset();
  }

  static void setTimeZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

  std::string sites(const std::string& path) const { return cloud.server.url("/sites") + path; }

  // Presents the controller over the test's presenter and lets it load.
  template <class T>
  std::shared_ptr<T> present(std::shared_ptr<T> controller) {
    presenter->presentViewControllerAsSheet(controller);
    controller->view();
    settle();
    return controller;
  }

  static std::string cellText(appkit::NSTableView& table, long column, long row) {
    auto cell = std::dynamic_pointer_cast<appkit::NSTableCellView>(table.viewAtColumn(column, row));
    if (!cell) return "<none>";
    return cell->textField() ? cell->textField()->stringValue() : "";
  }

  // The button of that action in the row's actions cell.
  static std::shared_ptr<appkit::NSButton> actionButton(appkit::NSTableView& table, long column, long row,
                                                        const std::string& action) {
    auto cell = table.viewAtColumn(column, row);
    if (!cell || cell->subviews().empty()) return nullptr;
    for (const auto& v : cell->subviews().front()->subviews())
      if (auto b = std::dynamic_pointer_cast<appkit::NSButton>(v); b && b->action() == action) return b;
    return nullptr;
  }

  std::vector<appkit::AlertRecord> alerts() const { return appkit::ScriptedResponder::shared().alerts(); }

  // An app model as the sites list makes it from a record.
  static std::shared_ptr<TDModelApp> appFrom(const rt::Value& record) {
    auto app = TDModel::create<TDModelApp>();
    app->fillMetadata(record);
    return app;
  }

  // The management sheet of a site the scripted cloud answers with `record`.
  std::shared_ptr<TPManageSiteController> openScriptedSheet(const rt::Value& record) {
    cloud.route("GET /apps/x", [record](const SeenRequest&) { return json(200, record); });
    auto sheet = std::make_shared<TPManageSiteController>();
    sheet->setApp(appFrom(record));
    return present(sheet);
  }

  std::vector<rt::ObjectPtr> postedObjects;
};

}  // namespace zelto::test
