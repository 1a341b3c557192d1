// Bodies are cut off as they arrive, however they are framed, before any
// token is looked at: uploads at their own cap, every other body at the
// general one.
#include <gtest/gtest.h>

#include "tests/apps/zelto-cloud/cloud_api.h"
#include "tests/apps/zelto-cloud/raw_connection.h"

namespace zelto::test {
namespace {

constexpr std::size_t kBodyCap = 64 << 10;
constexpr std::size_t kUploadCap = 256 << 10;

cloud::CloudServer::Options smallCaps() {
  auto options = LocalCloud::testOptions();
  options.maxBodySize = kBodyCap;
  options.maxUploadSize = kUploadCap;
  return options;
}

std::string chunk(std::string_view bytes) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
  return size + std::string(bytes) + "\r\n";
}

// Sends the head, then up to `bodyLimit` bytes of body (chunked or not) for
// as long as the server takes them; the answer, and how much was sent.
struct Sent {
  std::string answer;
  std::size_t bodyBytes = 0;
};
Sent sendUntilAnswered(int port, const std::string& method, const std::string& target, bool chunked,
                       std::size_t declared, std::size_t bodyLimit) {
  RawConnection connection(port);
  std::string head = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  head += chunked ? "Transfer-Encoding: chunked\r\n" : "Content-Length: " + std::to_string(declared) + "\r\n";
  Sent sent;
  if (connection.send(head + "\r\n")) {
    const std::string piece(16 << 10, ' ');
    while (sent.bodyBytes < bodyLimit && connection.send(chunked ? chunk(piece) : piece)) sent.bodyBytes += piece.size();
  }
  sent.answer = connection.receive(std::chrono::seconds(10));
  return sent;
}

TEST(CloudBodies, OversizedBodiesAreRefusedAsTheyArrive) {
  LocalCloud cloud(smallCaps());
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  auto address = [&] {
    std::string url = api.post("/generate_upload_url", {{"filename", "big.model"}}, token).body["signed_url"];
    return url.substr(cloud.baseURL().size());
  };
  struct Case {
    const char* what;
    std::string method, target;
    bool chunked;
    std::size_t declared;
    const char* status;
  } cases[] = {
      {"chunked sign-up", "POST", "/signup", true, 0, "413"},
      {"declared sign-up", "POST", "/signup", false, 512u << 20, "413"},
      {"chunked, unknown route", "POST", "/no/such/route", true, 0, "413"},
      {"chunked upload", "PUT", address(), true, 0, "413"},
      {"declared upload", "PUT", address(), false, 1u << 30, "413"},
  };
  const std::size_t offered = 64u << 20;
  for (const auto& c : cases) {
    Sent sent = sendUntilAnswered(cloud.port(), c.method, c.target, c.chunked, c.declared, offered);
    EXPECT_EQ(sent.answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.what << ": " << sent.answer;
    EXPECT_LT(sent.bodyBytes, offered / 2) << c.what << ": the server stopped reading early";
  }
  EXPECT_FALSE(cloud->uploadedFile("big.model"));
}

TEST(CloudBodies, UploadsPassTheGeneralCapUpToTheirOwn) {
  LocalCloud cloud(smallCaps());
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::string bytes(kUploadCap - 1, 'u');
  EXPECT_NO_THROW(api.upload(token, "fits.model", bytes));
  EXPECT_EQ(cloud->uploadedFile("fits.model"), bytes);
  EXPECT_THROW(api.upload(token, "over.model", bytes + "uu"), std::runtime_error);
  EXPECT_FALSE(cloud->uploadedFile("over.model"));
  Answer small = api.post("/recover_account", {{"email", "a@b.c"}, {"pad", std::string(kBodyCap / 2, 'p')}});
  EXPECT_EQ(small.status, 200);
}

TEST(CloudBodies, ABodyWithoutLengthOrChunksIsEmpty) {
  LocalCloud cloud(smallCaps());
  RawConnection connection(cloud.port());
  // Without a length the bytes after the head are the next request, not a
  // body to read until the connection closes.
  connection.send("POST /users/me/x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  std::string answer = connection.receive(std::chrono::milliseconds(1500));
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 404") << answer;
}

}  // namespace
}  // namespace zelto::test
