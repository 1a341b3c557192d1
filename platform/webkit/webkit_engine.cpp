/*
 * Runs each appkit::WKWebView on WebKitGTK. installWebKitEngine starts GTK once, gives new views a
 * fresh ephemeral context, pumps GLib from the main run loop and registers a factory that makes
 * one GtkWebEngine per view. Each engine owns an off-screen window holding a WebKitWebView, plus a
 * user content manager that carries the view's scripts and message channels. Toolkit signals
 * become calls on the view, posted to a later run-loop turn through a weak reference. Navigation
 * decisions are held in a shared PendingDecision until the delegate answers, and decided_ lets an
 * allowed main-frame navigation pass its response unasked.
 */
#include "platform/webkit/webkit_engine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"

namespace webkit {

namespace {

using appkit::WKWebView;

// Process-wide toolkit state: started makes startToolkit call gtk_init_check only once, and
// context is the web context that each engine made afterwards creates its view in; useContext
// replaces it.
struct Toolkit {
  bool started = false;
  WebKitWebContext* context = nullptr;
};

// A function-local static, made on first call and shared by every engine.
Toolkit& toolkit() {
  static Toolkit instance;
  return instance;
}

// Dispatches what GLib has ready; bounded, so a busy toolkit cannot hold
// the run loop's own work up.
void pumpGLib() {
  // Each iteration is non-blocking (FALSE), and the loop stops once nothing is pending or after
  // 200 dispatches; anything left waits for the next turn of the run loop.
  for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

// Serializes the value to JSON and parses it back. Null, undefined, a value with no JSON form or
// text that fails to parse all give an empty rt::Value.
rt::Value valueOf(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value)) return rt::Value();
  char* json = jsc_value_to_json(value, 0);
  if (!json) return rt::Value();
  auto parsed = ns::parseJSON(std::string_view(json));
  g_free(json);
  return parsed ? *parsed : rt::Value();
}

// The domain quark's name becomes the error domain. The caller must pass a non-null error.
ns::Error errorOf(const GError* error) {
  return ns::Error::withDescription(g_quark_to_string(error->domain), error->code, error->message);
}

// Whether the engine loads addresses of this scheme itself (so their
// navigations get an answer whose frame is known).
bool isFetchedScheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return true;
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* fetched : {"http", "https", "file", "data", "blob", "about", "javascript"})
    if (scheme == fetched) return true;
  return false;
}

// A navigation decision held until the view's delegate answers; one that
// never gets an answer (its view went first) is refused.
struct PendingDecision {
  // The constructor takes its own reference, so the decision outlives the signal handler that
  // received it; the destructor releases it.
  WebKitPolicyDecision* decision;
  bool answered = false;
  explicit PendingDecision(WebKitPolicyDecision* d) : decision(WEBKIT_POLICY_DECISION(g_object_ref(d))) {}
  // Runs when the last shared owner goes, for example when deliver drops the closure because the
  // view is gone, or when the delegate never calls back. In that case the navigation is ignored.
  ~PendingDecision() {
    if (!answered) webkit_policy_decision_ignore(decision);
    g_object_unref(decision);
  }
  void answer(appkit::WKNavigationActionPolicy policy) {
    // Only the first answer counts. A second call, or the destructor after an answer, decides
    // nothing again.
    if (answered) return;
    answered = true;
    if (policy == appkit::WKNavigationActionPolicy::Allow)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
  }
};

// Copies a snapshot into a gfx::Bitmap. An ARGB32 image surface is read directly, taking an extra
// reference so the single destroy at the end balances. Any other surface is painted into a new
// ARGB32 image sized by its clip extents and shifted so their top-left lands at 0,0: extents
// (10,20)–(110,70) give a 100×50 image.
std::optional<gfx::Bitmap> bitmapOf(cairo_surface_t* surface) {
  if (!surface) return std::nullopt;
  cairo_surface_t* image = surface;
  int width = 0, height = 0;
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
    cairo_surface_reference(image);
  } else {
    double x0, y0, x1, y1;
    cairo_t* probe = cairo_create(surface);
    cairo_clip_extents(probe, &x0, &y0, &x1, &y1);
    cairo_destroy(probe);
    width = int(x1 - x0);
    height = int(y1 - y0);
    image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, surface, -x0, -y0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  // Flushes pending drawing so the raw data read below is complete.
  cairo_surface_flush(image);
  gfx::Bitmap bitmap(width, height);
  const unsigned char* rows = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // Copies row by row, width×4 bytes from offset y×stride, because cairo's stride can be wider
  // than the row.
  if (!bitmap.isEmpty() && rows)
    for (int y = 0; y < height; ++y)
      std::memcpy(bitmap.data() + std::size_t(y) * width, rows + std::size_t(y) * stride, std::size_t(width) * 4);
  cairo_surface_destroy(image);
  // An empty bitmap gives no picture.
  if (bitmap.isEmpty()) return std::nullopt;
  return bitmap;
}

// One per WKWebView: its WebKitWebView, the off-screen window holding it, and the per-load state
// used to decide navigations and report loads.
class GtkWebEngine : public appkit::WebEngine {
 public:
  // The content manager is filled before the web view is created, because the view takes it as a
  // construction property.
  explicit GtkWebEngine(WKWebView& view) : view_(view) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const auto& controller = *view.configuration().userContentController;
    for (const auto& script : controller.userScripts()) {
      WebKitUserScript* user = webkit_user_script_new(
          script.source.c_str(),
          script.forMainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
          script.injectionTime == appkit::WKUserScriptInjectionTime::AtDocumentStart
              ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
              : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
          nullptr, nullptr);
      webkit_user_content_manager_add_script(content, user);
      // The manager keeps its own reference to the script, so ours is dropped here.
      webkit_user_script_unref(user);
    }
    for (const auto& channel : controller.messageChannels()) {
      const std::string signal = "script-message-received::" + channel;
      // The detail in the signal name is what currentChannel later reads back to tell channels
      // apart.
      g_signal_connect(content, signal.c_str(), G_CALLBACK(onMessage), this);
      webkit_user_content_manager_register_script_message_handler(content, channel.c_str());
    }
    // Kept so the destructor can disconnect from it and release it.
    content_ = content;
    web_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", toolkit().context,
                                        "user-content-manager", content, nullptr));
    // The web view sits in an off-screen toplevel, so it is shown and drawn without any window on
    // screen.
    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_));
    g_signal_connect(web_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(web_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(web_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(web_, "web-process-terminated", G_CALLBACK(onTerminated), this);
    setSize({view.frame().width, view.frame().height});
    gtk_widget_show_all(window_);
  }

  // Handlers are disconnected before teardown, so no signal reaches this engine afterwards.
  // Pending async callbacks hold only their own Call and a weak view, never this.
  ~GtkWebEngine() override {
    g_signal_handlers_disconnect_by_data(web_, this);
    g_signal_handlers_disconnect_by_data(content_, this);
    gtk_widget_destroy(window_);
    g_object_unref(content_);
  }

  void loadHTMLString(const std::string& html, const std::string& baseURL) override {
    // Marks the next navigation decision as the view's own main-frame load; onDecidePolicy clears
    // the mark.
    expectLoad_ = true;
    // An empty base URL is passed as null.
    webkit_web_view_load_html(web_, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
  }
  void loadFileURL(const std::string& fileURL, const std::string&) override {
    expectLoad_ = true;
    webkit_web_view_load_uri(web_, fileURL.c_str());
  }
  void loadRequest(const ns::URLRequest& request) override {
    expectLoad_ = true;
    webkit_web_view_load_uri(web_, request.url.c_str());
  }
  void stopLoading() override { webkit_web_view_stop_loading(web_); }

  // The Call is heap-allocated as user data and reclaimed by the unique_ptr in the callback. If
  // the view is gone by then, the completion is dropped without being called.
  void evaluateJavaScript(const std::string& script, appkit::JavaScriptCompletion completion) override {
    struct Call {
      std::weak_ptr<rt::Object> view;
      appkit::JavaScriptCompletion completion;
    };
    webkit_web_view_evaluate_javascript(
        web_, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Call> call(static_cast<Call*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          rt::Value answer = valueOf(value);
          std::optional<ns::Error> failure;
          if (error) failure = errorOf(error);
          // finish hands ownership of both value and error to the caller, so both are released
          // here after conversion.
          if (value) g_object_unref(value);
          if (error) g_error_free(error);
          deliver(call->view, [completion = std::move(call->completion), answer, failure](WKWebView&) {
            completion(answer, failure);
          });
        },
        new Call{view_.weak_from_this(), std::move(completion)});
  }

  void takeSnapshot(appkit::SnapshotCompletion completion) override {
    snapshot(WEBKIT_SNAPSHOT_REGION_VISIBLE, std::move(completion));
  }

  // The thumbnail's picture is the whole document as the toolkit draws it.
  bool supportsThumbnailSnapshots() const override { return true; }
  void takeThumbnailSnapshot(appkit::SnapshotCompletion completion) override {
    snapshot(WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT, std::move(completion));
  }

  void setSize(gfx::Size size) override {
    // Clamps each side to at least 1, truncating fractions: 0×300.7 becomes 1×300.
    const int width = std::max(1, int(size.width)), height = std::max(1, int(size.height));
    gtk_widget_set_size_request(GTK_WIDGET(web_), width, height);
    gtk_window_resize(GTK_WINDOW(window_), width, height);
  }

 private:
  // Events reach the view on a later turn of the main run loop, never from
  // inside the toolkit's handler, so a delegate may drop the view.
  template <class F>
  static void deliver(const std::weak_ptr<rt::Object>& weak, F f) {
    // If the view is gone when the turn comes, the event is dropped. The object behind the weak
    // pointer is taken to be a WKWebView.
    ns::RunLoop::main().async([weak, f = std::move(f)]() mutable {
      if (auto view = std::static_pointer_cast<WKWebView>(weak.lock())) f(*view);
    });
  }
  template <class F>
  void deliver(F f) {
    deliver(view_.weak_from_this(), std::move(f));
  }

  // Answered on a later turn whether or not the view is still there: a
  // caller waiting for its picture gets none rather than nothing.
  void snapshot(WebKitSnapshotRegion region, appkit::SnapshotCompletion completion) {
    // Unlike deliver, the completion is posted even if the view is gone, with nullopt when the
    // snapshot failed or came out empty.
    struct Call {
      appkit::SnapshotCompletion completion;
    };
    webkit_web_view_get_snapshot(
        web_, region, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Call> call(static_cast<Call*>(data));
          GError* error = nullptr;
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
          auto image = bitmapOf(surface);
          if (surface) cairo_surface_destroy(surface);
          if (error) g_error_free(error);
          ns::RunLoop::main().async(
              [completion = std::move(call->completion), image = std::move(image)] { completion(image); });
        },
        new Call{std::move(completion)});
  }

  // Fills only the URL and the frame flag; the other fields keep their defaults.
  static appkit::WKNavigationAction actionOf(WebKitURIRequest* request, bool mainFrame) {
    appkit::WKNavigationAction action;
    action.request.url = webkit_uri_request_get_uri(request);
    action.targetFrameIsMainFrame = mainFrame;
    return action;
  }

  // `decided`, when given, remembers an allowed main-frame navigation so
  // that its answer is not asked about again.
  static void ask(const std::weak_ptr<rt::Object>& view, std::shared_ptr<PendingDecision> pending,
                  appkit::WKNavigationAction action, std::shared_ptr<std::vector<std::string>> decided = nullptr) {
    deliver(view, [pending, action, decided](WKWebView& view) {
      // The URL is recorded before the decision is used, so the response decision for the same
      // main-frame load finds it.
      auto answer = [pending, decided, url = action.request.url](appkit::WKNavigationActionPolicy policy) {
        if (decided && policy == appkit::WKNavigationActionPolicy::Allow) decided->push_back(url);
        pending->answer(policy);
      };
      view.engineDecidePolicy(action, answer);
    });
  }
  void ask(WebKitPolicyDecision* decision, appkit::WKNavigationAction action) {
    ask(view_.weak_from_this(), std::make_shared<PendingDecision>(decision), std::move(action));
  }

  // A navigation the page started. The toolkit does not say here whose
  // frame it is; but while the page has no frames it can only be the main
  // frame's, and is then decided before its request leaves. Otherwise it
  // goes on and is decided at its first answer, when its frame is known.
  void classify(WebKitPolicyDecision* decision, appkit::WKNavigationAction action) {
    // The Call outlives the engine's synchronous call and is freed by the unique_ptr in the
    // callback.
    struct Call {
      std::weak_ptr<rt::Object> view;
      std::shared_ptr<PendingDecision> pending;
      appkit::WKNavigationAction action;
      std::shared_ptr<std::vector<std::string>> decided;
    };
    constexpr std::string_view kFrames = "window.frames.length";
    webkit_web_view_evaluate_javascript(
        web_, kFrames.data(), gssize(kFrames.size()), nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Call> call(static_cast<Call*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          // Only a numeric result of exactly 0 counts as no frames; an error or any other value
          // means frames may exist.
          const bool noFrames = value && jsc_value_is_number(value) && jsc_value_to_int32(value) == 0;
          if (value) g_object_unref(value);
          if (error) g_error_free(error);
          // The navigation is allowed here without recording its URL, so its response decision
          // asks the delegate once its frame is known.
          if (!noFrames || call->view.expired()) {
            call->pending->answer(appkit::WKNavigationActionPolicy::Allow);
            return;
          }
          ask(call->view, call->pending, call->action, call->decided);
        },
        new Call{view_.weak_from_this(), std::make_shared<PendingDecision>(decision), std::move(action), decided_});
  }

  // Returning TRUE means the decision is handled here or held for later; FALSE leaves it to the
  // toolkit's default handling.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<GtkWebEngine*>(data);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* navigation =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        auto action = actionOf(webkit_navigation_action_get_request(navigation), true);
        // Without expectLoad_ the navigation came from the page itself, not from a load the view
        // asked for.
        if (!self->expectLoad_) {
          // A scheme the engine cannot fetch (an application's own, such as
          // "app://pick") never gets an answer: it is decided now, as a
          // main-frame navigation.
          if (!isFetchedScheme(action.request.url))
            ask(self->view_.weak_from_this(), std::make_shared<PendingDecision>(decision), action, self->decided_);
          else
            self->classify(decision, action);
          return TRUE;
        }
        // The load the view asked for is its main frame's.
        self->expectLoad_ = false;
        // For example, loadRequest sets expectLoad_, this decision is asked as a main-frame one,
        // and the delegate allows it, so its URL is recorded. The response then finds the URL and
        // passes, and the commit clears the list.
        ask(self->view_.weak_from_this(), std::make_shared<PendingDecision>(decision), action, self->decided_);
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        WebKitNavigationAction* navigation =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        auto action = actionOf(webkit_navigation_action_get_request(navigation), false);
        // The window, if the UI delegate gives one, loads the request itself.
        self->deliver([action](WKWebView& view) {
          if (auto opened = view.engineCreateWebView(action)) opened->loadRequest(action.request);
        });
        // The toolkit's own new window is always refused; only a view returned by the delegate
        // loads the request.
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // A document the engine cannot show would be a download: never.
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
          webkit_policy_decision_ignore(decision);
          return TRUE;
        }
        const bool mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(response);
        auto action = actionOf(webkit_response_policy_decision_get_request(response), mainFrame);
        // A main-frame navigation decided at its start is not asked again.
        auto& decided = *self->decided_;
        // Only main-frame responses match. find removes just the first copy, so a repeated URL is
        // asked once per recorded entry.
        if (auto it = std::find(decided.begin(), decided.end(), action.request.url); mainFrame && it != decided.end()) {
          decided.erase(it);
          // FALSE leaves the response to the toolkit's default handling, which lets it through.
          return FALSE;
        }
        // Every other response is asked through a fresh PendingDecision, with nothing recorded.
        self->ask(decision, action);
        return TRUE;
      }
      default:
        return FALSE;
    }
  }

  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebEngine*>(data);
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        // Each load starts uncommitted and unfailed; committed_ later decides which failure
        // callback is used.
        self->committed_ = self->failed_ = false;
        break;
      case WEBKIT_LOAD_COMMITTED:
        // Past its answer: nothing of it is still to be decided.
        self->decided_->clear();
        self->committed_ = true;
        self->deliver([](WKWebView& view) { view.engineDidCommit(); });
        break;
      case WEBKIT_LOAD_FINISHED:
        // load-failed sets failed_ before the same load finishes, so a failed load reports only
        // its failure.
        if (!self->failed_) self->deliver([](WKWebView& view) { view.engineDidFinish(); });
        break;
      default:
        break;
    }
  }

  // Returning TRUE keeps the toolkit from showing its own error page.
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    auto* self = static_cast<GtkWebEngine*>(data);
    self->failed_ = true;
    self->decided_->clear();
    // A navigation the delegate refused is not a failure of the page.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
      return TRUE;
    const ns::Error failure = errorOf(error);
    // A failure after commit is a failure of the page; one before commit is a provisional failure.
    if (self->committed_)
      self->deliver([failure](WKWebView& view) { view.engineDidFail(failure); });
    else
      self->deliver([failure](WKWebView& view) { view.engineDidFailProvisional(failure); });
    return TRUE;
  }

  static void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    static_cast<GtkWebEngine*>(data)->deliver([](WKWebView& view) { view.engineProcessDidTerminate(); });
  }

  // Only the body is converted here; the channel comes from the signal being emitted.
  static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* self = static_cast<GtkWebEngine*>(data);
    // The channel is the signal's detail; find it from the registered names.
    const rt::Value body = valueOf(webkit_javascript_result_get_js_value(result));
    const std::string channel = self->currentChannel();
    self->deliver([channel, body](WKWebView& view) { view.engineDidReceiveMessage(channel, body); });
  }

  // The invocation hint exists only while a signal on content_ is being emitted, so this gives the
  // channel only inside onMessage. Anywhere else it gives an empty string.
  std::string currentChannel() const {
    GSignalInvocationHint* hint = g_signal_get_invocation_hint(content_);
    return hint && hint->detail ? g_quark_to_string(hint->detail) : std::string();
  }

  WKWebView& view_;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* web_ = nullptr;
  GtkWidget* window_ = nullptr;
  // Set by each load call and consumed by the next navigation decision.
  bool expectLoad_ = false;
  // Main-frame navigations decided at their start, by address.
  std::shared_ptr<std::vector<std::string>> decided_ = std::make_shared<std::vector<std::string>>();
  bool committed_ = false;
  bool failed_ = false;
};

// The setenv call passes 0 as its overwrite flag, so a value already in the environment wins. If
// GTK fails to start, started stays false and a later call tries again.
bool startToolkit(std::string* why) {
  Toolkit& kit = toolkit();
  if (kit.started) return true;
  // Off-screen views under a virtual display: no GPU compositing.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  if (!gtk_init_check(nullptr, nullptr)) {
    if (why) *why = "no display for the web engine (DISPLAY is not set or the X server does not answer)";
    return false;
  }
  kit.started = true;
  return true;
}

// Views made from now on share a fresh context: no cookies or caches of
// earlier ones, and this proxy.
void useContext(const EngineOptions& options) {
  Toolkit& kit = toolkit();
  // Views made from now on use the new context; the previous context's reference held here is
  // dropped.
  if (kit.context) g_object_unref(kit.context);
  kit.context = webkit_web_context_new_ephemeral();
  // Without a proxy, the new context keeps its default proxy settings.
  if (!options.proxy) return;
  // A NULL-terminated array of pointers into options' strings, which only needs to last for this
  // call.
  std::vector<const char*> direct;
  for (const auto& host : options.directHosts) direct.push_back(host.c_str());
  direct.push_back(nullptr);
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(options.proxy->c_str(), direct.data());
  webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(kit.context),
                                                         WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}

}  // namespace

// If the toolkit cannot start, nothing else changes and false is returned with the reason.
// Otherwise the context, pump and factory are set, in that order.
bool installWebKitEngine(const EngineOptions& options, std::string* why) {
  if (!startToolkit(why)) return false;
  useContext(options);
  ns::RunLoop::main().setExternalPump(pumpGLib);
  appkit::setWebEngineFactory([](WKWebView& view) { return std::make_unique<GtkWebEngine>(view); });
  return true;
}

// Only the factory is cleared. The toolkit, its context and the run loop's pump stay, and engines
// already made keep running.
void uninstallWebKitEngine() { appkit::setWebEngineFactory(nullptr); }

}  // namespace webkit
