// The renderer over the real engine: a snippet becomes a picture.
#include <gtest/gtest.h>

#include "platform/webkit/webkit_engine.h"
#include "tests/plugin/website/web_to_image_fixture.h"
#include "tests/support/local_server.h"
#include "tests/support/web_engine_env.h"

namespace zelto::test {
namespace {

class WebToImageEngineTest : public WebToImageTest {
 protected:
  void SetUp() override {
    WebToImageTest::SetUp();
    std::string why;
    // Everything the page would fetch goes to a closed local port.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    ASSERT_TRUE(webkit::installWebKitEngine({.proxy = proxy}, &why)) << why;
  }
  void TearDown() override {
    webkit::uninstallWebKitEngine();
    WebToImageTest::TearDown();
  }
};

TEST_F(WebToImageEngineTest, ASnippetBecomesAPictureOfItsColoursWithJQueryAtHand) {
  std::optional<gfx::Bitmap> image;
  std::optional<ns::Error> error;
  TPWebToImage::shared()->generateImageFromSnippet(
      // Red unless the bundle's jQuery ran the snippet's script.
      "<div id=\"box\" style=\"width:160px;height:100px;background:#ff0000\"></div>"
      "<script>jQuery('#box').css('background-color', '#00ff00')</script>",
      {160, 100}, [&](std::optional<gfx::Bitmap> picture, std::optional<ns::Error> e, bool) {
        if (picture && !image) image = std::move(picture);
        if (e) error = e;
      });
  // The engine works in processes of its own: wait for it, bounded; the
  // renderer's own delays pass on the virtual clock meanwhile.
  for (int turn = 0; turn < 60 && !image && !error; ++turn) {
    ns::RunLoop::main().runUntil([&] { return image || error; }, 0.5);
    if (!image && !error) ns::RunLoop::main().advance(0.5);
  }
  ASSERT_FALSE(error) << error->localizedDescription();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width(), 160);
  ASSERT_EQ(image->height(), 100);
  EXPECT_EQ(image->rawPixel(80, 50), 0xff00ff00u);
}

}  // namespace
}  // namespace zelto::test
