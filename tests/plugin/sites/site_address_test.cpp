// The site sheet's address section: address types, the slug check and the
// own domain.
#include "platform/appkit/stack_view.h"
#include "plugin/foundation/colour_utils.h"
#include "plugin/cloud/sites_api.h"
#include "platform/appkit/system_colors.h"
#include "tests/plugin/sites/local_sites.h"

namespace zelto::test {
namespace {

using SiteAddressTest = SitesTest;

// A record with is_portfolio gives segment 1, and one with is_white_label gives segment 2;
// otherwise the segment is 0. Only portfolio puts the slug field before the fixed text. The
// own-domain field shows a white-label domain unless that domain lies on the hosted-site service.
// It is enabled only for segment 2.
TEST_F(SiteAddressTest, EachAddressTypeLaysOutTheRowAndTheOwnDomain) {
  struct Case {
    const char* name;
    rt::Value record;
    long pressed;  // -1: as the record says
    bool refresh;  // the sheet refreshes after the press
    long type;
    bool slugFirst;
    std::string fixedText;
    std::string domain;
  };
  // The portfolio suffix is the configured portfolio domain between a leading dot and a trailing
  // slash.
  const std::string portfolio = "." + config::value(config::kPortfolioDomain) + "/";
  const Case cases[] = {
      {"standard", rt::Value::dictOf({{"id", "x"}, {"slug", "shop"}}), -1, false, 0, false, sites("/"), ""},
      {"portfolio", rt::Value::dictOf({{"id", "x"}, {"slug", "shop"}, {"is_portfolio", true}}), -1, false, 1, true, portfolio,
       ""},
      {"white label",
       rt::Value::dictOf({{"id", "x"}, {"slug", "shop"}, {"is_white_label", true}, {"domain", "www.example.org"}}), -1,
       false, 2, false, sites("/"), "www.example.org"},
      {"white label on the service",
       rt::Value::dictOf({{"id", "x"}, {"slug", "shop"}, {"is_white_label", true}, {"domain", sites("/shop")}}), -1,
       false, 2, false, sites("/"), ""},
      {"own domain chosen, not white label",
       rt::Value::dictOf({{"id", "x"}, {"slug", "shop"}, {"domain", "www.example.org"}}), 2, true, 2, false, sites("/"),
       ""},
      {"back to standard",
       rt::Value::dictOf({{"id", "x"}, {"slug", "shop"}, {"is_white_label", true}, {"domain", "www.example.org"}}), 0,
       false, 0, false, sites("/"), ""},
  };
  for (const auto& c : cases) {
    auto sheet = openScriptedSheet(c.record);
    const auto& o = sheet->outlets();
    // A value of -1 keeps the type that the record sets.
    if (c.pressed >= 0) {
      o.premiumWebsiteSegmented->setSelectedSegment(c.pressed);
      sheet->premiumSegmentedPressed(nullptr);
      // When own domain is chosen for a site that is not white label, segment 2 survives a refresh
      // but the field stays empty even though the record has a domain. Pressing 0 on a white-label
      // site clears and disables the field.
      if (c.refresh) sheet->updateUI();  // a refresh keeps a chosen own domain
    }
    EXPECT_EQ(o.premiumWebsiteSegmented->selectedSegment(), c.type) << c.name;
    const auto& row = o.freeDomainStackView->arrangedSubviews();
    // The row always holds two views, and only their order changes with the type.
    ASSERT_EQ(row.size(), 2u) << c.name;
    EXPECT_EQ(row[0] == o.textFieldSlug, c.slugFirst) << c.name;
    EXPECT_EQ(o.textFieldFreeDomain->stringValue(), c.fixedText) << c.name;
    EXPECT_EQ(o.customDomainTextField->stringValue(), c.domain) << c.name;
    EXPECT_EQ(o.customDomainTextField->isEnabled(), c.type == 2) << c.name;
    sheet->dismissController(nullptr);
  }
}

TEST_F(SiteAddressTest, EndingAnEditChecksOnlyAChangedSlugAndTakesARefusedOneBack) {
  auto sheet = openScriptedSheet(rt::Value::dictOf({{"id", "x"}, {"slug", "shop"}, {"is_custom_slug", true}}));
  const auto& o = sheet->outlets();
  // The route would refuse any slug, but the first edit does not change the slug, so nothing is
  // sent.
  cloud.route("POST /check_slug",
              [](const SeenRequest&) { return json(400, rt::Value::dictOf({{"message", "Slug taken"}})); });
  sheet->slugFinishedEditing(nullptr);
  settle();
  EXPECT_EQ(cloud.count("POST /check_slug"), 0u);

  // A changed slug is posted as JSON. On a refusal the field goes back to "shop", and the label
  // turns red with "Unavailable..".
  o.textFieldSlug->setStringValue("taken");
  sheet->slugFinishedEditing(nullptr);
  settle();
  auto asked = cloud.requests("POST /check_slug");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].json["slug"], rt::Value("taken"));
  EXPECT_TRUE(asked[0].header("Content-Type").value_or("").starts_with("application/json"));
  EXPECT_EQ(o.textFieldSlug->stringValue(), "shop");
  EXPECT_EQ(o.textFieldSlugCheckResult->stringValue(), "Unavailable..");
  EXPECT_EQ(o.textFieldSlugCheckResult->textColor()->CGColor(), appkit::redColor()->CGColor());
  EXPECT_FALSE(o.textFieldSlugCheckResult->isHidden());
  // The label hides two seconds after the verdict. It is still shown at 1.9 seconds and hidden by
  // 2.1.
  ns::RunLoop::main().advance(1.9);
  EXPECT_FALSE(o.textFieldSlugCheckResult->isHidden());
  ns::RunLoop::main().advance(0.2);
  EXPECT_TRUE(o.textFieldSlugCheckResult->isHidden());
}

TEST_F(SiteAddressTest, TheCheckButtonShowsTheServersVerdict) {
  struct Case {
    const char* name;
    Answer answer;
    std::string text;
    std::string slug;
    bool green;
  };
  // A free verdict replaces the typed text with the server's slug, for example "shop 2" becomes
  // "shop-2", and shows green "Available!". A refusal shows the server's message and leaves the
  // typed text.
  const Case cases[] = {
      {"free", json(200, rt::Value::dictOf({{"slug", "shop-2"}})), "Available!", "shop-2", true},
      {"taken", json(400, rt::Value::dictOf({{"message", "Slug taken"}})), "Slug taken", "shop 2", false},
  };
  auto sheet = openScriptedSheet(rt::Value::dictOf({{"id", "x"}, {"slug", "shop"}}));
  const auto& o = sheet->outlets();
  for (const auto& c : cases) {
    Answer answer = c.answer;
    cloud.route("POST /check_slug", [answer](const SeenRequest&) { return answer; });
    o.textFieldSlug->setStringValue("shop 2");
    sheet->checkSlug(nullptr);
    settle();
    EXPECT_EQ(o.textFieldSlugCheckResult->stringValue(), c.text) << c.name;
    EXPECT_EQ(o.textFieldSlug->stringValue(), c.slug) << c.name;
    // The fixed green that the sheet uses for a free slug, built from its hex string.
    const gfx::Color green = colorFromHexString("024e08", 1);
    EXPECT_EQ(o.textFieldSlugCheckResult->textColor()->CGColor() == green, c.green) << c.name;
    EXPECT_FALSE(o.textFieldSlugCheckResult->isHidden()) << c.name;
    ns::RunLoop::main().advance(2.1);
    EXPECT_TRUE(o.textFieldSlugCheckResult->isHidden()) << c.name;
  }
}

// Calls checkSlug directly against the local server, with no sheet involved.
class SlugCheckOnServerTest : public LocalSitesTest {};

TEST_F(SlugCheckOnServerTest, TheServerRefusesAnotherOwnersSlugAndBadText) {
  makeSite(rt::Value::dictOf({{"name", "Mine"}}));
  const std::string other = local.signUp("other@example.com", "pw");
  ns::URLRequest request;
  request.method = "POST";
  request.url = local.url("/apps/");
  request.setHeader("Authorization", "JWT " + other);
  request.setHeader("Content-Type", "application/json");
  request.setBody(R"({"name":"Theirs"})");
  // The response is not read. The site exists only so that a second owner holds a slug.
  ns::URLSession::shared().sendSynchronous(request, 10);
  struct Case {
    std::optional<std::string> slug;
    std::optional<std::string> free;
    std::string refusal;
  };
  // The two free cases come back with the same slug. "theirs" is expected to be held by the other
  // account's site, and "Bad Slug" breaks the allowed characters. Both are refused with a server
  // error.
  const Case cases[] = {
      {"mine", "mine", ""},
      {"brand-new", "brand-new", ""},
      {"theirs", std::nullopt, "Slug taken"},
      {"Bad Slug", std::nullopt, "The address may hold only lower-case letters, digits and hyphens"},
  };
  for (const auto& c : cases) {
    bool called = false;
    std::optional<std::string> free;
    std::optional<ns::Error> error;
    zelto::checkSlug(*client(), c.slug, [&](const std::optional<std::string>& s, const std::optional<ns::Error>& e) {
      called = true;
      free = s;
      error = e;
    });
    // Waits until the callback has run, since checkSlug answers asynchronously.
    settle([&] { return called; });
    EXPECT_EQ(free, c.free) << *c.slug;
    if (c.refusal.empty()) {
      EXPECT_FALSE(error) << *c.slug;
    } else {
      // A refusal arrives as a 400 in the server error domain, with the server's text under
      // "message".
      ASSERT_TRUE(error) << *c.slug;
      EXPECT_EQ(error->domain, kZeltoServerErrorDomain);
      EXPECT_EQ(error->code, 400);
      EXPECT_EQ(error->userInfo["message"], rt::Value(c.refusal));
    }
  }
}

}  // namespace
}  // namespace zelto::test
