// The animation editor over the real engine: its catalogue page loads, a
// click on one of its links arrives as that pick, and the layer's picture
// reaches the page with its folder's quote intact.
#include <gtest/gtest.h>

#include "platform/appkit/nib.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/webkit/webkit_engine.h"
#include "plugin/export/tp_export.h"
#include "plugin/website/animation_controller.h"
#include "plugin/website/starlane_scenes.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/support/local_server.h"
#include "tests/support/web_engine_env.h"

namespace zelto::test {
namespace {

class WebEditorEngineTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    std::string why;
    // Anything the page would fetch goes to a closed local port.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    ASSERT_TRUE(webkit::installWebKitEngine({.proxy = proxy}, &why)) << why;
  }
  void TearDown() override {
    webkit::uninstallWebKitEngine();
    TPExport::setTemporaryDirectory("");
    StoredValuesTest::TearDown();
  }
  // Waits for the engine alone, at most 30 s of real time.
  template <class Done>
  static bool waitFor(Done done) {
    for (int turn = 0; turn < 60 && !done(); ++turn) ns::RunLoop::main().runUntil(done, 0.5);
    return done();
  }
  // The page's answer to a script, or null.
  static rt::Value evaluate(appkit::WKWebView& web, const std::string& script) {
    std::optional<rt::Value> answer;
    web.evaluateJavaScript(script, [&](const rt::Value& value, const auto&) { answer = value; });
    waitFor([&] { return answer.has_value(); });
    return answer.value_or(rt::Value());
  }
};

TEST_F(WebEditorEngineTest, AClickOnACatalogueLinkArrivesAsItsPick) {
  const std::string folder = makeTempDir("web-editor-engine") + "/it's here";
  ASSERT_TRUE(ns::createDirectory(folder, true));
  TPExport::setTemporaryDirectory(folder);
  box->setFrame({10, 10, 50, 40});
  sketch::UserActions(document).selectLayers({box});
  ns::RunLoop::main().runUntilIdle();

    auto editor = instantiateStarlaneScene<TPAnimationController>("TPAnimationController");
  auto presenter = std::make_shared<appkit::NSViewController>();
  presenter->setView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 800, 600}));
  document->window()->contentView()->addSubview(presenter->view());
  presenter->presentViewControllerAsSheet(editor);
  auto web = editor->webview();
  ASSERT_TRUE(web && web->hasRealEngine());
  // Loaded, and the layer's picture handed over once it was.
  ASSERT_TRUE(waitFor([&] { return !web->isLoading() && !web->evaluatedScripts().empty(); }));
  ASSERT_FALSE(web->decisions().empty());
  EXPECT_EQ(web->decisions().front().second, appkit::WKNavigationActionPolicy::Allow);
  const rt::Value shown = evaluate(*web, "document.getElementById('preview').getAttribute('src')");
  const std::string expected = "file://" + folder.substr(0, folder.size() - 9) + "it's%20here/";
  EXPECT_EQ(shown.isString() ? shown.string().substr(0, expected.size()) : "", expected);

  evaluate(*web, "document.querySelectorAll('a.item')[1].click(); true");
  ASSERT_TRUE(waitFor([&] { return !editor->cssTextViewBefore()->string().empty(); }));
  EXPECT_EQ(editor->cssTextViewBefore()->string(), "opacity: 0;\ntransform: scale(0.5);");
  EXPECT_EQ(editor->cssTextViewAfter()->string(), "opacity: 1;\ntransform: scale(1);");
  EXPECT_EQ(web->decisions().back().second, appkit::WKNavigationActionPolicy::Cancel);
  presenter->dismissViewController(editor);
}

}  // namespace
}  // namespace zelto::test
