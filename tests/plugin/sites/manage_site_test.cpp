// The site sheet's Apply against the local cloud.
#include <regex>

#include "platform/appkit/stack_view.h"
#include "platform/appkit/text_view.h"
#include "plugin/cloud/sites_api.h"
#include "tests/plugin/sites/local_sites.h"

namespace zelto::test {
namespace {

// Undoes form encoding: '+' becomes a space and "%41" becomes 'A', so "a%20b+c" gives "a b c"; a
// '%' with fewer than two characters after it is kept as it is.
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') out += ' ';
    else if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else out += text[i];
  }
  return out;
}

// The keys a site update sent, with their values ("<file>" for a file part).
std::map<std::string, std::string> sentFields(const ns::URLRequest& request) {
  // Multipart bodies are read with the regex below; all other bodies are read as '&'-joined pairs,
  // so "slug=shop2&isCustomSlug=1" gives slug to shop2 and isCustomSlug to 1, and a pair with no
  // '=' maps to an empty value.
  std::map<std::string, std::string> out;
  std::string contentType;
  for (const auto& [name, value] : request.headers)
    if (name == "Content-Type") contentType = value;
  const std::string body(request.body.begin(), request.body.end());
  if (contentType.starts_with("multipart/form-data")) {
    std::regex part(R"re(name="([^"]+)"(; filename="[^"]*")?\r\n(?:[^\r\n]+\r\n)*\r\n([^\r]*)\r\n)re");
    for (std::sregex_iterator it(body.begin(), body.end(), part), end; it != end; ++it)
      out[(*it)[1]] = (*it)[2].matched ? "<file>" : std::string((*it)[3]);
    return out;
  }
  std::stringstream pairs(body);
  for (std::string pair; std::getline(pairs, pair, '&');) {
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    out[percentDecoded(pair.substr(0, eq))] = eq == std::string::npos ? "" : percentDecoded(pair.substr(eq + 1));
  }
  return out;
}

using Fields = std::map<std::string, std::string>;

class ManageSiteTest : public LocalSitesTest {};

// Each case makes a new site from base plus its edits, applies once, and checks that the single
// PUT holds only the changed fields; a slug change alone shows no republish alert.
TEST_F(ManageSiteTest, ApplySendsOnlyWhatChangedAndNoticesWhatNeedsARepublish) {
  const rt::Value base = rt::Value::dictOf({{"name", "Shop"}, {"meta_description", "d"}, {"meta_language", "en"}});
  struct Case {
    const char* name;
    rt::Value edits;
    std::function<void(TPManageSiteController&)> act;
    Fields sent;
    bool notice;
  };
  const std::string favicon = imageFile("icon.png");
  const std::string social = imageFile("social.png");
  const Case cases[] = {
      {"no edit", rt::Value(), [](TPManageSiteController&) {}, {}, false},
      {"slug", rt::Value(), [](TPManageSiteController& s) { s.outlets().textFieldSlug->setStringValue("shop2"); },
       {{"slug", "shop2"}, {"isCustomSlug", "1"}}, false},
      {"description", rt::Value(),
       [](TPManageSiteController& s) { s.outlets().textFieldDescription->setStringValue("New"); },
       {{"meta_description", "New"}}, true},
      {"own domain", rt::Value(),
       [](TPManageSiteController& s) {
         // The handler is called by hand after the segment changes, so the sheet takes up the
         // own-domain choice before the domain is typed.
         s.outlets().premiumWebsiteSegmented->setSelectedSegment(2);
         s.premiumSegmentedPressed(nullptr);
         s.outlets().customDomainTextField->setStringValue("www.example.org");
       },
       {{"is_white_label", "true"}, {"domain", "www.example.org"}}, true},
      {"emptied domain", rt::Value::dictOf({{"domain", "old.example.org"}, {"is_white_label", true}}),
       [](TPManageSiteController& s) { s.outlets().customDomainTextField->setStringValue(""); }, {{"domain", ""}},
       true},
      {"favicon", rt::Value(),
       [&](TPManageSiteController& s) {
         // The scripted panel answers the next open panel with this path.
         appkit::ScriptedFilePanels::shared().pushPath(favicon);
         s.chooseFaviconClicked(nullptr);
       },
       {{"meta_favicon_file", "<file>"}}, true},
      {"social image", rt::Value(),
       [&](TPManageSiteController& s) {
         appkit::ScriptedFilePanels::shared().pushPath(social);
         s.chooseSocialMediaImageClicked(nullptr);
       },
       {{"meta_image_file", "<file>"}, {"is_meta_enabled_facebook", "true"}, {"is_meta_enabled_twitter", "true"}},
       true},
  };
  for (const auto& c : cases) {
    rt::Value record = makeSite(base, c.edits);
    // Everything collected by the previous case is cleared, so the counts refer to this case
    // alone.
    clearPuts();
    appkit::ScriptedResponder::shared().reset();
    posted.clear();
    auto sheet = openSheet(record);
    c.act(*sheet);
    sheet->applyClicked(nullptr);
    settle();
    auto sent = puts();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sentFields(sent[0]), c.sent) << c.name;
    EXPECT_EQ(postedCount(kTDDidChangeApps), 1) << c.name;
    EXPECT_FALSE(isOpen(sheet)) << c.name;
    ASSERT_EQ(alerts().size(), c.notice ? 1u : 0u) << c.name;
    if (c.notice) {
      EXPECT_EQ(alerts()[0].messageText, "Website updated!");
      EXPECT_EQ(alerts()[0].informativeText,
                "For these change to take effect you'll need to re-publish your website.");
    }
  }
}

TEST_F(ManageSiteTest, TheServerKeepsAndServesTheImagesAndTheCustomSlug) {
  rt::Value record = makeSite(rt::Value::dictOf({{"name", "Gallery"}}));
  auto sheet = openSheet(record);
  appkit::ScriptedFilePanels::shared().pushPath(imageFile("icon.png"));
  sheet->chooseFaviconClicked(nullptr);
  sheet->outlets().textFieldSlug->setStringValue("gallery-two");
  sheet->applyClicked(nullptr);
  settle();
  rt::Value stored = call("GET", "/apps/" + record["id"].string());
  // The server keeps the slug it was sent, and it marks that slug as custom.
  EXPECT_EQ(stored["slug"], rt::Value("gallery-two"));
  EXPECT_EQ(stored["is_custom_slug"], rt::Value(true));
  ASSERT_TRUE(stored["meta_favicon_url"].isString());
  EXPECT_EQ(sheet->app()->metaFaviconImageURL, std::optional<std::string>(stored["meta_favicon_url"].string()));
  ns::URLRequest get;
  get.url = stored["meta_favicon_url"].string();
  auto served = ns::URLSession::shared().sendSynchronous(get, 10);
  ASSERT_TRUE(served.data && served.response);
  EXPECT_EQ(served.response->statusCode, 200);
  // imageFile writes the same bytes each time, so a new copy can be compared with what the server
  // serves.
  EXPECT_EQ(*served.data, *ns::readFile(imageFile("icon.png")));
}

TEST_F(ManageSiteTest, AFailedApplyShowsTheServersMessageAndKeepsTheEditsAndFiles) {
  rt::Value record =
      makeSite(rt::Value::dictOf({{"name", "Shop"}, {"meta_description", "d"}, {"meta_language", "en"}}));
  const std::string path = "/apps/" + record["id"].string();
  // The site's PUT route is set to answer 400, and the alert shows the message from that body.
  local->failRoute({"PUT", path, "", 400, R"({"error":"Refused","message":"Slug taken"})", "", 0, 1});
  auto sheet = openSheet(record);
  appkit::ScriptedFilePanels::shared().pushPath(imageFile("icon.png"));
  sheet->chooseFaviconClicked(nullptr);
  sheet->outlets().textFieldSlug->setStringValue("taken");
  sheet->applyClicked(nullptr);
  settle();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].messageText, "Failed to update");
  EXPECT_EQ(alerts()[0].informativeText, "Slug taken");
  EXPECT_TRUE(isOpen(sheet));
  EXPECT_EQ(sheet->outlets().textFieldSlug->stringValue(), "taken");
  EXPECT_EQ(postedCount(kTDDidChangeApps), 0);

  clearPuts();
  // With the slug set back to the stored one, only the chosen favicon is sent, so the file
  // survived the failed apply.
  sheet->outlets().textFieldSlug->setStringValue(record["slug"].string());
  sheet->applyClicked(nullptr);
  settle();
  auto sent = puts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sentFields(sent[0]), (Fields{{"meta_favicon_file", "<file>"}}));
  EXPECT_FALSE(isOpen(sheet));
}

}  // namespace
}  // namespace zelto::test

namespace zelto::test {
namespace {

class SheetOnScriptedCloudTest : public SitesTest {};

TEST_F(SheetOnScriptedCloudTest, ARecordWithoutSlugIsNotBlankedByAnUneditedApply) {
  const rt::Value record = rt::Value::dictOf(
      {{"id", "x"}, {"name", "N"}, {"meta_title", "N"}, {"meta_description", "d"}, {"meta_language", "en"}});
  // The record has no slug, and both routes answer with it unchanged.
  cloud.route("GET /apps/x", [record](const SeenRequest&) { return json(200, record); });
  cloud.route("PUT /apps/x", [record](const SeenRequest&) { return json(200, record); });
  auto sheet = std::make_shared<TPManageSiteController>();
  sheet->setApp(appFrom(record));
  present(sheet);
  EXPECT_EQ(sheet->outlets().textFieldSlug->stringValue(), "");
  sheet->applyClicked(nullptr);
  settle();
  auto sent = cloud.requests("PUT /apps/x");
  ASSERT_EQ(sent.size(), 1u);
  // An unedited apply sends an empty body, so the slug the record lacks is not sent as a blank.
  EXPECT_EQ(sent[0].body, "");
  EXPECT_TRUE(alerts().empty());
}

}  // namespace
}  // namespace zelto::test
