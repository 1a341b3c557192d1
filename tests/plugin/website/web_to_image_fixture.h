#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/run_loop.h"
#include "plugin/website/web_to_image.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {

// One answer of the renderer to a job.
struct WebToImageAnswer {
  double at;  // seconds after the job was asked for
  bool image;
  long errorCode;  // 0 without error
  bool final;
};

inline bool operator==(const WebToImageAnswer& a, const WebToImageAnswer& b) {
  return std::abs(a.at - b.at) < 1e-6 && a.image == b.image && a.errorCode == b.errorCode && a.final == b.final;
}
inline std::ostream& operator<<(std::ostream& out, const WebToImageAnswer& a) {
  return out << "{" << a.at << (a.image ? " image" : " none") << " error " << a.errorCode
             << (a.final ? " final}" : "}");
}

class WebToImageTest : public StoredValuesTest {
 protected:
  std::shared_ptr<TPWebToImage> renderer() const { return TPWebToImage::shared(); }
  double now() const { return ns::Clock::now(); }
  // Asks for a picture of `snippet`; its answers go to the returned list.
  std::shared_ptr<std::vector<WebToImageAnswer>> render(const std::string& snippet, gfx::Size size = {120, 80}) {
    auto answers = std::make_shared<std::vector<WebToImageAnswer>>();
    const double start = now();
    renderer()->generateImageFromSnippet(
        snippet, size, [answers, start](std::optional<gfx::Bitmap> image, std::optional<ns::Error> error, bool final) {
          answers->push_back({ns::Clock::now() - start, image.has_value(), error ? error->code : 0, final});
        });
    return answers;
  }
  // The view lent to the job of `snippet`.
  std::shared_ptr<appkit::WKWebView> viewOf(const std::string& snippet) const {
    for (const auto& [view, task] : renderer()->tasksInProgressByWebview())
      if (task->snippet == snippet) return task->webview;
    return nullptr;
  }
  static gfx::Bitmap picture() { return gfx::Bitmap(4, 4); }
  static void advance(double seconds) { ns::RunLoop::main().advance(seconds); }
};

}  // namespace zelto::test
