// The tests' fake cloud itself: it stops its server before its members go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/plugin/cloud_publish/fake_cloud.h"

namespace zelto {
namespace {

// A PUT held when the cloud goes away is let go by its destructor; its
// handler then goes on to read the cloud's members. Those used to be
// destroyed before the server stopped, so the handler read freed memory (a
// data race that AddressSanitizer reports as a use after free). Now the
// server stops, and waits for that handler, first.
TEST(FakeCloudLifetime, StopsItsServerBeforeItsMembersGo) {
  auto cloud = std::make_unique<test::FakeCloud>();
  test::FakeCloud* raw = cloud.get();
  cloud->hold(".bin");
  std::atomic<bool> finished{false};
  std::size_t storedSeen = 0;
  // Runs in the handler after the destructor has let the PUT go; it waits
  // a moment so that the destructor is well on its way meanwhile.
  cloud->putStatus = [raw, &finished, &storedSeen](const std::string& name) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    storedSeen = raw->stored.count(name);  // a member the destructor frees
    finished = true;
    return 200;
  };

  std::optional<ns::URLResult> result;
  std::thread put([&] {
    ns::URLRequest request;
    request.url = raw->server.url("/storage/x.bin?sig=abc");
    request.method = "PUT";
    request.setBody("bytes");
    result = ns::URLSession::shared().sendSynchronous(request, 10);
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (cloud->heldCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(cloud->heldCount(), 1u);

  cloud.reset();
  // The handler had ended, with the members still there, before the
  // destructor returned.
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(storedSeen, 1u);
  put.join();
  ASSERT_TRUE(result);
  ASSERT_FALSE(result->error) << result->error->localizedDescription();
  EXPECT_EQ(result->response->statusCode, 200);
}

}  // namespace
}  // namespace zelto
