#pragma once
// The lists of the user's cloud records: the exports list (the base that
// owns the table, the row records, the fetch on load with its HUD, the
// refetch on "TDDidChangeApps", opening and deleting previews, closing and
// the help popover), the hosted
// sites list and one site's versions list.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/table_view.h"
#include "platform/appkit/view_controller.h"
#include "platform/foundation/notification_center.h"

namespace zelto {

class TDModelApp;
class ProgressHUDView;

inline constexpr const char* kTDDidChangeApps = "TDDidChangeApps";
inline constexpr const char* kObjectUpdated = "ObjectUpdated";
inline constexpr const char* kNotifiedTryLater = "We've been notified. Please try again later";

// A modal warning alert with the app icon and one "OK" button.
void runSiteWarningAlert(const std::string& message, const std::string& informative = "");
// A modal warning alert with the app icon asking with these buttons, in
// order; the index of the one pressed (0 first).
std::size_t askWithWarningAlert(const std::string& message, const std::string& informative,
                                const std::vector<std::string>& buttons);
// The hosted-site service's base address and a path on it ("/shop").
std::string hostedSiteAddress(const std::string& path);
// A server date ("yyyy-MM-dd'T'HH:mm:ss", UTC) as "MM/dd/yyyy HH:mm" in the
// local time zone (TZ); "" when it does not parse.
std::string localDateText(const rt::Value& serverDate);
std::string localDateText(double secondsSince1970);
// Where a record's preview opens: its "code_generation_id" on the
// preview-link service.
std::string previewAddress(const rt::Value& record);
// The record an action's button belongs to: the object value of the cell
// view two levels above it.
rt::Value rowRecordOfSender(const rt::ObjectPtr& sender);
// Registers the lists' and the site sheet's scenes in "ZeltoPlugin".
void registerSiteScenes();

class TDMyExportsController : public appkit::NSViewController,
                              public appkit::NSTableViewDataSource,
                              public appkit::NSTableViewDelegate {
  RT_CLASS(TDMyExportsController)
 public:
  TDMyExportsController();
  ~TDMyExportsController() override;

  void loadView() override;
  void viewDidLoad() override;
  virtual void fetchItems();
  virtual void closeClicked(const rt::ObjectPtr& sender);
  // Row actions: open the record's preview; delete it after asking, taking
  // the row out at once and putting it back first when the server refuses.
  void viewClicked(const rt::ObjectPtr& sender);
  void deleteItemClicked(const rt::ObjectPtr& sender);
  // Deletes every preview of the user after asking; the rows stay.
  void deleteAllClicked(const rt::ObjectPtr& sender);
  void showHelpWithURL(const std::string& url, const rt::ObjectPtr& sender);

  std::shared_ptr<appkit::NSTableView> tableView() const { return tableView_.lock(); }
  void setTableView(const std::shared_ptr<appkit::NSTableView>& table) { tableView_ = table; }
  const rt::Value::Array& items() const { return items_; }
  // Whether this list's own load is waiting for the server.
  bool isFetching() const { return fetching_; }
  void setItems(rt::Value::Array items) { items_ = std::move(items); }

  long numberOfRowsInTableView(appkit::NSTableView& tableView) override;
  rt::Value tableViewObjectValue(appkit::NSTableView& tableView, const std::shared_ptr<appkit::NSTableColumn>& column,
                                 long row) override;
  std::shared_ptr<appkit::NSView> tableViewViewFor(appkit::NSTableView& tableView,
                                                   const std::shared_ptr<appkit::NSTableColumn>& column,
                                                   long row) override;
  bool tableViewShouldSelectRow(appkit::NSTableView& tableView, long row) override;

 protected:
  // The list's title and its columns' cell identifiers, in order.
  virtual std::string listTitle() const { return "My Exports"; }
  virtual std::vector<std::string> columnIdentifiers() const { return {"Name", "CreationDate", "Actions"}; }
  // Whether the list has a button that deletes every preview.
  virtual bool offersDeleteAll() const { return true; }
  // The column's position (0 first) in the table.
  static long positionOf(appkit::NSTableView& tableView, const std::shared_ptr<appkit::NSTableColumn>& column);
  // A cell of that identifier with `text`, or without a text field.
  static std::shared_ptr<appkit::NSView> textCell(appkit::NSTableView& tableView, const std::string& identifier,
                                                  const std::string& text);
  void showHUD(bool animated);
  void hideHUD(bool animated);
  void reloadTable();
  // Holds the observer token for removal on destruction.
  void observe(const std::string& name, rt::ObjectPtr object, std::function<void()> handler);

 private:
  std::weak_ptr<appkit::NSTableView> tableView_;
  rt::Value::Array items_;
  std::shared_ptr<ProgressHUDView> hud_;
  bool fetching_ = false;
  std::vector<ns::NotificationCenter::Token> observers_;
};

class TPMySitesController : public TDMyExportsController {
  RT_CLASS(TPMySitesController)
 public:
  TPMySitesController();
  std::shared_ptr<appkit::NSView> tableViewViewFor(appkit::NSTableView& tableView,
                                                   const std::shared_ptr<appkit::NSTableColumn>& column,
                                                   long row) override;
  void manageClicked(const rt::ObjectPtr& sender);
  void visitClicked(const rt::ObjectPtr& sender);
  void previewClicked(const rt::ObjectPtr& sender);
  void helpClickedManageSite(const rt::ObjectPtr& sender);

 protected:
  std::string listTitle() const override { return "My Sites"; }
  std::vector<std::string> columnIdentifiers() const override;
  bool offersDeleteAll() const override { return false; }
};

class TPSiteVersionsController : public TPMySitesController {
  RT_CLASS(TPSiteVersionsController)
 public:
  TPSiteVersionsController();
  const std::shared_ptr<TDModelApp>& app() const { return app_; }
  void setApp(std::shared_ptr<TDModelApp> app) { app_ = std::move(app); }

  void fetchItems() override;
  std::shared_ptr<appkit::NSView> tableViewViewFor(appkit::NSTableView& tableView,
                                                   const std::shared_ptr<appkit::NSTableColumn>& column,
                                                   long row) override;
  void viewClicked(const rt::ObjectPtr& sender);
  void publishClicked(const rt::ObjectPtr& sender);

 protected:
  std::string listTitle() const override { return "Versions"; }
  std::vector<std::string> columnIdentifiers() const override;

 private:
  std::shared_ptr<TDModelApp> app_;
};

}  // namespace zelto
