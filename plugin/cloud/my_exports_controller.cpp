/*
 * Implements three table sheets over the hosted-site API. TDMyExportsController lists the user's
 * projects with view and delete buttons, TPMySitesController shows the same fetched records as
 * sites with manage, visit and preview buttons, and TPSiteVersionsController lists one site's
 * releases and can make one live. Each builds its view in code, fetches into items_ in fetchItems,
 * and hands out cells from tableViewViewFor, where cell factories are registered on first use. Row
 * buttons find their record by climbing from the button to its table cell, so the actions-cell
 * layout and rowRecordOfSender must stay in step. Changes are broadcast as kTDDidChangeApps and
 * kObjectUpdated, which trigger refetches or redraws.
 */
#include "plugin/cloud/my_exports_controller.h"

#include <algorithm>
#include <ctime>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/toolbar_item.h"
#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/manage_site_controller.h"
#include "plugin/cloud/sites_api.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/app.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/help_controller.h"
#include "plugin/ui/panel_views.h"
#include "plugin/ui/progress_hud.h"

namespace zelto {

// Registers the three list classes with the rt runtime together with their selector names.
// TPSiteVersionsController derives from TPMySitesController.
RT_DEFINE_CLASS(TDMyExportsController, appkit::NSViewController, "tableView", "items", "fetchItems", "closeClicked:",
                "viewClicked:", "deleteItemClicked:", "deleteAllClicked:", "showHelpWithURL:sender:",
                "tableView:viewForTableColumn:row:", "numberOfRowsInTableView:", "tableView:objectValueForTableColumn:row:",
                "tableView:shouldSelectRow:")
RT_DEFINE_CLASS(TPMySitesController, TDMyExportsController, "manageClicked:", "visitClicked:", "previewClicked:",
                "helpClickedManageSite:", "tableView:viewForTableColumn:row:")
RT_DEFINE_CLASS(TPSiteVersionsController, TPMySitesController, "app", "setApp:", "viewClicked:", "publishClicked:")

namespace {

// Renders a record field as text: strings unchanged, integers in decimal (42 gives "42"), and
// anything else, including null or a missing key, as "".
std::string text(const rt::Value& v) {
  if (v.isString()) return v.string();
  if (v.isInt()) return std::to_string(v.intValue());
  return "";
}

// "http://<domain>" for a site with its own domain, else its slug on the
// hosted-site service.
std::string siteAddress(const std::optional<std::string>& domain, const std::optional<std::string>& slug) {
  if (domain && !domain->empty()) return "http://" + *domain;
  return hostedSiteAddress("/" + slug.value_or(""));
}

// Only strings pass, so a number or null in the record counts as absent.
std::optional<std::string> optionalText(const rt::Value& v) {
  if (v.isString()) return v.string();
  return std::nullopt;
}

// textCell later fills the label registered as the cell's textField.
std::shared_ptr<appkit::NSTableCellView> makeTextCell() {
  auto cell = std::make_shared<appkit::NSTableCellView>(gfx::Rect{0, 0, 120, 24});
  auto field = appkit::NSTextField::labelWithString("");
  cell->addSubview(field);
  cell->setTextField(field);
  return cell;
}

// An actions cell whose buttons sit in a container two levels below it.
std::shared_ptr<TPActionsCell> makeActionsCell(const rt::ObjectPtr& target,
                                               const std::vector<std::pair<std::string, std::string>>& buttons,
                                               const std::string& publishAction) {
  auto cell = std::make_shared<TPActionsCell>(gfx::Rect{0, 0, 240, 24});
  auto box = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 240, 24});
  double x = 0;
  // Buttons are 76 wide at 80-point steps, left to right in the given order, and all share one
  // target.
  for (const auto& [title, action] : buttons) {
    auto button = appkit::NSButton::buttonWithTitle(title, target, action);
    button->setFrame({x, 0, 76, 24});
    x += 80;
    box->addSubview(button);
    // The matching button is remembered so the versions list can enable it per row; an empty
    // publishAction matches none of the listed actions.
    if (action == publishAction) cell->setPublishButton(button);
  }
  // The buttons sit in box inside the cell; rowRecordOfSender climbs exactly these two levels.
  cell->addSubview(box);
  return cell;
}

// Registers one factory per column identifier; only "Actions" gets buttons, and every other column
// gets a plain text cell.
void registerCells(appkit::NSTableView& table, const std::vector<std::string>& identifiers, const rt::ObjectPtr& target,
                   std::vector<std::pair<std::string, std::string>> actions, const std::string& publishAction) {
  for (const auto& identifier : identifiers) {
    if (identifier == "Actions") {
      // The factory holds the controller weakly, so the table does not keep it alive; once it is
      // gone, new buttons get a null target.
      std::weak_ptr<rt::Object> weak = target;
      table.registerCellView(identifier, [weak, actions, publishAction]() -> std::shared_ptr<appkit::NSView> {
        return makeActionsCell(weak.lock(), actions, publishAction);
      });
    } else {
      table.registerCellView(identifier, [] { return makeTextCell(); });
    }
  }
}

}  // namespace

// ---- shared helpers ----

namespace {

// Runs a modal alert and returns the zero-based index of the pressed button in the order added, so
// the second of {"Cancel", "Delete"} gives 1.
std::size_t runIconAlert(const std::string& message, const std::string& informative,
                         const std::vector<std::string>& buttons, appkit::NSAlertStyle style) {
  auto alert = std::make_shared<appkit::NSAlert>();
  alert->setIcon("osx_icon_forApp");
  alert->setMessageText(message);
  alert->setInformativeText(informative);
  for (const auto& title : buttons) alert->addButtonWithTitle(title);
  alert->setAlertStyle(style);
  return static_cast<std::size_t>(alert->runModal() - appkit::NSAlertFirstButtonReturn);
}

}  // namespace

void runSiteWarningAlert(const std::string& message, const std::string& informative) {
  runIconAlert(message, informative, {"OK"}, appkit::NSAlertStyle::Warning);
}

std::size_t askWithWarningAlert(const std::string& message, const std::string& informative,
                                const std::vector<std::string>& buttons) {
  return runIconAlert(message, informative, buttons, appkit::NSAlertStyle::Warning);
}

// The preview path is the record's code_generation_id, string or integer, after the hosted-sites
// base.
std::string previewAddress(const rt::Value& record) { return hostedSiteAddress("/" + text(record["code_generation_id"])); }

// The base comes from config, so every hosted address follows its configured value.
std::string hostedSiteAddress(const std::string& path) { return config::value(config::kHostedSitesURL) + path; }

std::string localDateText(double secondsSince1970) {
  // tzset picks up the current time-zone setting before the conversion.
  tzset();
  // Any fraction of a second is dropped.
  std::time_t t = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  // A failed conversion gives "". strftime returns 0 when the text would not fit the 32-byte
  // buffer, which also gives "". For example, 0 in UTC becomes "01/01/1970 00:00".
  if (!localtime_r(&t, &local)) return "";
  char buffer[32];
  return std::strftime(buffer, sizeof buffer, "%m/%d/%Y %H:%M", &local) ? buffer : "";
}

std::string localDateText(const rt::Value& serverDate) {
  // A non-string or unparseable server date shows as empty.
  if (!serverDate.isString()) return "";
  auto seconds = TDModel::dateFromString(serverDate.string());
  return seconds ? localDateText(*seconds) : "";
}

// Climbs button, then box, then cell, matching makeActionsCell. Any other sender, or a chain that
// does not reach a table cell, gives a null Value.
rt::Value rowRecordOfSender(const rt::ObjectPtr& sender) {
  auto view = std::dynamic_pointer_cast<appkit::NSView>(sender);
  auto parent = view ? view->superview() : nullptr;
  auto cell = std::dynamic_pointer_cast<appkit::NSTableCellView>(parent ? parent->superview() : nullptr);
  return cell ? cell->objectValue() : rt::Value();
}

// Called from manageClicked each time before the manage sheet is instantiated from the storyboard.
void registerSiteScenes() {
  auto add = [](const char* identifier, std::function<rt::ObjectPtr()> make) {
    appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, identifier, std::move(make));
  };
  add("TDMyExportsController", [] { return std::make_shared<TDMyExportsController>(); });
  add("TPMySitesController", [] { return std::make_shared<TPMySitesController>(); });
  add("TPSiteVersionsController", [] { return std::make_shared<TPSiteVersionsController>(); });
  add("TPManageSiteController", [] { return std::make_shared<TPManageSiteController>(); });
}

// ---- TDMyExportsController ----

TDMyExportsController::TDMyExportsController() {
  setActionHandler("closeClicked:", [this](const rt::ObjectPtr& s) { closeClicked(s); });
  setActionHandler("viewClicked:", [this](const rt::ObjectPtr& s) { viewClicked(s); });
  setActionHandler("deleteItemClicked:", [this](const rt::ObjectPtr& s) { deleteItemClicked(s); });
  setActionHandler("deleteAllClicked:", [this](const rt::ObjectPtr& s) { deleteAllClicked(s); });
}

TDMyExportsController::~TDMyExportsController() {
  // Every token added through observe is removed, so no notification reaches a destroyed
  // controller.
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
}

void TDMyExportsController::loadView() {
  setTitle(listTitle());
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 720, 420});
  auto table = std::make_shared<appkit::NSTableView>(gfx::Rect{20, 60, 680, 340});
  // One column per identifier, in the order given. positionOf and the cell switches depend on that
  // order.
  for (const auto& identifier : columnIdentifiers()) table->addTableColumn(std::make_shared<appkit::NSTableColumn>(identifier));
  root->addSubview(table);
  auto close = appkit::NSButton::buttonWithTitle("Close", shared_from_this(), "closeClicked:");
  close->setFrame({612, 16, 88, 28});
  root->addSubview(close);
  // Only list types whose offersDeleteAll is true get the Delete All Previews button.
  if (offersDeleteAll()) {
    auto deleteAll = appkit::NSButton::buttonWithTitle("Delete All Previews", shared_from_this(), "deleteAllClicked:");
    deleteAll->setFrame({20, 16, 160, 28});
    root->addSubview(deleteAll);
  }
  setView(root);
  // Kept so viewDidLoad and reloadTable can reach the table.
  setTableView(table);
}

void TDMyExportsController::viewDidLoad() {
  // A controller that set no table, such as the manage sheet, skips this wiring.
  if (auto table = tableView()) {
    auto self = std::dynamic_pointer_cast<TDMyExportsController>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
  }
  // A null object means a kTDDidChangeApps post from any sender triggers a refetch; the first
  // fetch runs right after.
  observe(kTDDidChangeApps, nullptr, [this] { fetchItems(); });
  fetchItems();
}

void TDMyExportsController::observe(const std::string& name, rt::ObjectPtr object, std::function<void()> handler) {
  // The handler runs only while the controller still exists; the token is kept for the destructor.
  std::weak_ptr<rt::Object> weak = shared_from_this();
  observers_.push_back(ns::NotificationCenter::defaultCenter().addObserver(
      name, std::move(object), [weak, handler = std::move(handler)](const ns::Notification&) {
        if (weak.lock()) handler();
      }));
}

void TDMyExportsController::showHUD(bool animated) {
  (void)animated;
  // Any earlier HUD is hidden first, so at most one is shown; the animated flag has no effect
  // here.
  if (hud_) hud_->hide(false);
  hud_ = ProgressHUDView::showHUDAddedTo(view());
  hud_->setRemoveFromSuperViewOnHide(true);
}

void TDMyExportsController::hideHUD(bool animated) {
  if (hud_) hud_->hide(animated);
  hud_.reset();
}

void TDMyExportsController::reloadTable() {
  if (auto table = tableView()) table->reloadData();
}

void TDMyExportsController::fetchItems() {
  tpProtect("-[TDMyExportsController fetchItems]", [&] {
    // The HUD appears only while the list is empty, so a refresh of a filled list stays quiet.
    if (items_.empty()) showHUD(true);
    fetching_ = true;
    auto self = std::static_pointer_cast<TDMyExportsController>(shared_from_this());
    fetchUserAppsWithCompletion(*TPAPIClient::sharedClient(),
                                [self](const rt::Value& result, const std::optional<ns::Error>& error) {
                                  self->fetching_ = false;
                                  self->hideHUD(true);
                                  if (error) {
                                    TPLogging::shared()->logErrorWithNSError(*error, "-[TDMyExportsController fetchItems]");
                                    // On failure the old rows stay in place.
                                    runSiteWarningAlert("Failed to load.", "Please try again later.");
                                    return;
                                  }
                                  // A non-array answer empties the list.
                                  self->setItems(result.isArray() ? result.array() : rt::Value::Array{});
                                  self->reloadTable();
                                });
  });
}

long TDMyExportsController::numberOfRowsInTableView(appkit::NSTableView&) { return static_cast<long>(items_.size()); }

rt::Value TDMyExportsController::tableViewObjectValue(appkit::NSTableView&, const std::shared_ptr<appkit::NSTableColumn>&,
                                                      long row) {
  // An out-of-range row gives a null Value, which renders as empty text.
  if (row < 0 || row >= static_cast<long>(items_.size())) return rt::Value();
  return items_[static_cast<std::size_t>(row)];
}

std::shared_ptr<appkit::NSView> TDMyExportsController::tableViewViewFor(appkit::NSTableView& tableView,
                                                                        const std::shared_ptr<appkit::NSTableColumn>& column,
                                                                        long row) {
  // Cells are registered on first use: if the table cannot yet make a "Name" cell, every column is
  // registered, with View and Delete as the row buttons.
  if (!tableView.makeViewWithIdentifier("Name"))
    registerCells(tableView, columnIdentifiers(), shared_from_this(),
                  {{"View", "viewClicked:"}, {"Delete", "deleteItemClicked:"}}, "");
  rt::Value record = tableViewObjectValue(tableView, column, row);
  // Cells are picked by column position, so the order from columnIdentifiers decides what each
  // column shows.
  switch (positionOf(tableView, column)) {
    case 0: return textCell(tableView, "Name", text(record["name"]));
    case 1: return textCell(tableView, "CreationDate", localDateText(record["created_at"]));
    case 2: return tableView.makeViewWithIdentifier("Actions");
    default: return nullptr;
  }
}

bool TDMyExportsController::tableViewShouldSelectRow(appkit::NSTableView&, long) { return true; }

void TDMyExportsController::closeClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TDMyExportsController closeClicked:]", [&] { dismissController(sender); });
}

void TDMyExportsController::viewClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TDMyExportsController viewClicked:]",
            [&] { ns::Workspace::shared().openURL(previewAddress(rowRecordOfSender(sender))); });
}

void TDMyExportsController::deleteItemClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TDMyExportsController deleteItemClicked:]", [&] {
    rt::Value record = rowRecordOfSender(sender);
    // Only a dictionary record, found through the button's cell, goes on to the confirmation
    // alert.
    if (!record.isDictionary()) return;
    const std::size_t pressed = askWithWarningAlert("Delete project '" + text(record["name"]) + "' and all its previews?",
                                                    "Visitors to preview links will see 'Preview not found'",
                                                    {"Cancel", "Delete"});
    // Index 1 is Delete; Cancel or any other result stops here.
    if (pressed != 1) return;
    // The row is removed before the server answers. std::find compares whole records, so the first
    // equal one goes.
    if (auto it = std::find(items_.begin(), items_.end(), record); it != items_.end()) items_.erase(it);
    reloadTable();
    auto self = std::static_pointer_cast<TDMyExportsController>(shared_from_this());
    deleteAppWithID(*TPAPIClient::sharedClient(), text(record["id"]), [self, record](const std::optional<ns::Error>& error) {
      // Success needs nothing more, because the row is already gone.
      if (!error) return;
      // Back at the top, not its old place: the rows may have moved since.
      self->items_.insert(self->items_.begin(), record);
      self->reloadTable();
      runSiteWarningAlert(std::string("Failed to delete project. ") + kNotifiedTryLater);
    });
  });
}

void TDMyExportsController::deleteAllClicked(const rt::ObjectPtr&) {
  tpProtect("-[TDMyExportsController deleteAllClicked:]", [&] {
    // Index 1 is OK.
    if (askWithWarningAlert("Delete all Previews?", "", {"Cancel", "OK"}) != 1) return;
    // Local rows are left untouched either way; only an alert reports the result.
    deleteAllReleasesWithCompletion(*TPAPIClient::sharedClient(), [](const std::optional<ns::Error>& error) {
      if (error) {
        TPLogging::shared()->logErrorWithNSError(*error, "-[TDMyExportsController deleteAllClicked:]");
        runSiteWarningAlert("Failed to delete.", "Please try again later.");
        return;
      }
      runIconAlert("Deleted all Previews", "", {"OK"}, appkit::NSAlertStyle::Informational);
    });
  });
}

void TDMyExportsController::showHelpWithURL(const std::string& url, const rt::ObjectPtr& sender) {
  tpProtect("-[TDMyExportsController showHelpWithURL:sender:]", [&] {
    auto help = TPHelpController::fromNib();
    // Nothing is shown if the help controller cannot be loaded from its nib.
    if (!help) return;
    help->setUrl(url);
    // The sender view anchors the popover; a sender that is not a view gives a null anchor.
    help->showInPopover(std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

// Returns the column's index in the table's current order, or -1 if absent, which falls to each
// switch's default and yields no cell.
long TDMyExportsController::positionOf(appkit::NSTableView& tableView, const std::shared_ptr<appkit::NSTableColumn>& column) {
  const auto& columns = tableView.tableColumns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == column) return static_cast<long>(i);
  return -1;
}

std::shared_ptr<appkit::NSView> TDMyExportsController::textCell(appkit::NSTableView& tableView,
                                                                const std::string& identifier, const std::string& text) {
  // Reuses the cell registered for identifier; if the cell or its label is missing, the text is
  // dropped.
  auto cell = std::dynamic_pointer_cast<appkit::NSTableCellView>(tableView.makeViewWithIdentifier(identifier));
  if (cell && cell->textField()) cell->textField()->setStringValue(text);
  return cell;
}

// ---- TPMySitesController ----

TPMySitesController::TPMySitesController() {
  setActionHandler("manageClicked:", [this](const rt::ObjectPtr& s) { manageClicked(s); });
  setActionHandler("visitClicked:", [this](const rt::ObjectPtr& s) { visitClicked(s); });
  setActionHandler("previewClicked:", [this](const rt::ObjectPtr& s) { previewClicked(s); });
  setActionHandler("helpClickedManageSite:", [this](const rt::ObjectPtr& s) { helpClickedManageSite(s); });
}

std::vector<std::string> TPMySitesController::columnIdentifiers() const {
  // Six columns, positions 0–5, matching the switch in tableViewViewFor.
  return {"Name", "Status", "WhiteLabel", "UpdateDate", "Address", "Actions"};
}

std::shared_ptr<appkit::NSView> TPMySitesController::tableViewViewFor(appkit::NSTableView& tableView,
                                                                      const std::shared_ptr<appkit::NSTableColumn>& column,
                                                                      long row) {
  if (!tableView.makeViewWithIdentifier("Name"))
    registerCells(tableView, columnIdentifiers(), shared_from_this(),
                  {{"Manage", "manageClicked:"}, {"Visit", "visitClicked:"}, {"Preview", "previewClicked:"}}, "");
  // A fresh model per cell reads the row record, so nothing from the previous row carries over.
  auto app = TDModel::create<TDModelApp>();
  app->name.clear();  // a record without a name shows none
  app->fillMetadata(tableViewObjectValue(tableView, column, row));
  switch (positionOf(tableView, column)) {
    case 0: return textCell(tableView, "Name", app->name);
    case 1: return textCell(tableView, "Status", app->isPublished ? "Published" : "Unpublished");
    case 2: return textCell(tableView, "WhiteLabel", app->isWhiteLabel ? "Yes" : "No");
    case 3:
      // No cell for a record without a server update time.
      if (!app->appServerLastUpdate) return nullptr;
      return textCell(tableView, "UpdateDate", localDateText(*app->appServerLastUpdate));
    case 4: return textCell(tableView, "Address", siteAddress(app->domain, app->slug));
    case 5: return tableView.makeViewWithIdentifier("Actions");
    default: return nullptr;
  }
}

void TPMySitesController::manageClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TPMySitesController manageClicked:]", [&] {
    rt::Value record = rowRecordOfSender(sender);
    registerSiteScenes();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
    auto sheet = std::dynamic_pointer_cast<TPManageSiteController>(
        storyboard->instantiateControllerWithIdentifier("TPManageSiteController"));
    if (!sheet) return;
    // The sheet gets a new model built from this row, so its edits change that copy. The list
    // catches up through the kTDDidChangeApps posted by Apply.
    auto app = TDModel::create<TDModelApp>();
    app->decodeFromDictionary(record);
    app->fillMetadata(record);
    sheet->setApp(app);
    presentViewControllerAsSheet(sheet);
  });
}

void TPMySitesController::visitClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TPMySitesController visitClicked:]", [&] {
    rt::Value record = rowRecordOfSender(sender);
    // Visit uses the record's own domain or slug; a non-string value counts as absent.
    ns::Workspace::shared().openURL(siteAddress(optionalText(record["domain"]), optionalText(record["slug"])));
  });
}

void TPMySitesController::previewClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TPMySitesController previewClicked:]", [&] {
    ns::Workspace::shared().openURL(previewAddress(rowRecordOfSender(sender)));
  });
}

void TPMySitesController::helpClickedManageSite(const rt::ObjectPtr& sender) {
  // The same manage page that the sheet's "helpClickedManageSite:" opens.
  showHelpWithURL(config::makerSiteAddress("/docs/v1/starlane/05-manage.html"), sender);
}

// ---- TPSiteVersionsController ----

TPSiteVersionsController::TPSiteVersionsController() {
  setActionHandler("viewClicked:", [this](const rt::ObjectPtr& s) { viewClicked(s); });
  setActionHandler("publishClicked:", [this](const rt::ObjectPtr& s) { publishClicked(s); });
}

std::vector<std::string> TPSiteVersionsController::columnIdentifiers() const {
  // Five columns, positions 0–4, matching the switch below.
  return {"Version", "Status", "UpdateDate", "Address", "Actions"};
}

void TPSiteVersionsController::fetchItems() {
  tpProtect("-[TPSiteVersionsController fetchItems]", [&] {
    showHUD(true);
    auto self = std::static_pointer_cast<TPSiteVersionsController>(shared_from_this());
    // Without a record or an appID, an empty ID is sent.
    fetchReleasesForAppId(*TPAPIClient::sharedClient(), app_ && app_->appID ? *app_->appID : "",
                          [self](const rt::Value& result, const std::optional<ns::Error>&) {
                            self->hideHUD(true);
                            self->setItems(result.isArray() ? result.array() : rt::Value::Array{});
                            self->reloadTable();
                          });
  });
}

std::shared_ptr<appkit::NSView> TPSiteVersionsController::tableViewViewFor(
    appkit::NSTableView& tableView, const std::shared_ptr<appkit::NSTableColumn>& column, long row) {
  // Registers with View and Publish, and remembers each row's Publish button so it can be disabled
  // on the live row.
  if (!tableView.makeViewWithIdentifier("Version"))
    registerCells(tableView, columnIdentifiers(), shared_from_this(),
                  {{"View", "viewClicked:"}, {"Publish", "publishClicked:"}}, "publishClicked:");
  rt::Value record = tableViewObjectValue(tableView, column, row);
  // A row is live when its numeric revision_number equals liveReleaseVersion, e.g. 4 and 4. A
  // missing or string revision is never live.
  const bool live = app_ && record["revision_number"].isNumber() &&
                    record["revision_number"].intValue() == app_->liveReleaseVersion;
  switch (positionOf(tableView, column)) {
    case 0: return textCell(tableView, "Version", text(record["revision_number"]));
    case 1: return textCell(tableView, "Status", live ? "Published" : "Draft");
    case 2: return textCell(tableView, "UpdateDate", localDateText(record["updated_at"]));
    case 3: return textCell(tableView, "Address", hostedSiteAddress("/preview/" + text(record["short_id"])));
    case 4: {
      auto cell = std::dynamic_pointer_cast<TPActionsCell>(tableView.makeViewWithIdentifier("Actions"));
      // Set for every row, since the live row changes after a publish.
      if (cell && cell->publishButton()) cell->publishButton()->setEnabled(!live);
      return cell;
    }
    default: return nullptr;
  }
}

void TPSiteVersionsController::viewClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TPSiteVersionsController viewClicked:]", [&] {
    ns::Workspace::shared().openURL(hostedSiteAddress("/preview/" + text(rowRecordOfSender(sender)["short_id"])));
  });
}

void TPSiteVersionsController::publishClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TPSiteVersionsController publishClicked:]", [&] {
    rt::Value record = rowRecordOfSender(sender);
    if (!app_ || !app_->appID) return;
    showHUD(true);
    auto self = std::static_pointer_cast<TPSiteVersionsController>(shared_from_this());
    // Makes the release live by sending only live_release_id.
    editAppWithID(*TPAPIClient::sharedClient(), *app_->appID, rt::Value::dictOf({{"live_release_id", record["id"]}}),
                  [self, record](const rt::Value& answer, const std::optional<ns::Error>& error) {
                    self->hideHUD(true);
                    if (error) {
                      TPLogging::shared()->logErrorWithNSError(*error, "-[TPSiteVersionsController publishClicked:]");
                      runSiteWarningAlert("Failed to publish", answerMessage(answer).value_or(kNotifiedTryLater));
                      return;
                    }
                    // The live version is taken from the row first; fillMetadata then applies the
                    // answer and may replace it.
                    if (record["revision_number"].isNumber())
                      self->app_->liveReleaseVersion = record["revision_number"].intValue();
                    self->app_->fillMetadata(answer);
                    // Redraws the rows so Status and the Publish buttons follow the new live
                    // release.
                    self->reloadTable();
                    // Posted with app_ as the object, so observers of this record, such as a
                    // manage sheet showing it, redraw.
                    ns::NotificationCenter::defaultCenter().post(kObjectUpdated, self->app_);
                  });
  });
}

}  // namespace zelto
