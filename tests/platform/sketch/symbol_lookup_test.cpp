/*
 * Checks that a symbol instance's master lookup follows the document. In each case a fresh
 * document is built, the master is moved onto a new "Symbols" page, and the lookup is asked once
 * before the change. The change then returns the master the instance should now find, or null when
 * none should be found.
 */
#include <gtest/gtest.h>

#include "tests/platform/sketch/document_builder.h"

namespace {

using namespace sketch;

class SymbolLookupTest : public zelto::test::HostTest {};

// An instance finds its master after any change a whole-document walk
// would see, however often it asked before.
TEST_F(SymbolLookupTest, AnInstanceFollowsItsMasterThroughEveryChange) {
  struct Case {
    const char* name;
    // The lambda makes its change and returns the master the lookup must then give, or nullptr
    // when none should be found.
    std::function<std::shared_ptr<MSSymbolMaster>(MSSymbolMaster& master, MSDocument& doc)> change;  // the expected master
  };
  const Case cases[] = {
      {"unchanged", [](MSSymbolMaster& m, MSDocument&) { return std::static_pointer_cast<MSSymbolMaster>(m.shared_from_this()); }},
      {"removed", [](MSSymbolMaster& m, MSDocument&) { m.removeFromParent(); return nullptr; }},
      {"its page removed",
       [](MSSymbolMaster& m, MSDocument& doc) { doc.documentData()->removePage(m.parentPage()); return nullptr; }},
      {"moved to another page",
       [](MSSymbolMaster& m, MSDocument& doc) {
         auto self = std::static_pointer_cast<MSSymbolMaster>(m.shared_from_this());
         doc.currentPage()->addLayer(self);
         return self;
       }},
      {"its id given to another master",
       [](MSSymbolMaster& m, MSDocument& doc) {
         auto other = std::make_shared<MSSymbolMaster>();
         doc.currentPage()->addLayer(other);
         // The two masters swap roles through their symbol IDs, so the instance must follow the ID
         // rather than the object it found earlier.
         std::string id = m.symbolID();
         m.setSymbolID("elsewhere");
         other->setSymbolID(id);
         return other;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zelto::test::DocumentBuilder b;
    auto master = b.add<MSSymbolMaster>("Button", {500, 0, 100, 40});
    auto instance = b.instance(master, {20, 20, 100, 40}, b.artboard("Home", {0, 0, 375, 667}));
    auto doc = b.finish();
    // Moving the master onto its own page means the page-removal case takes the master with it.
    doc->documentData()->addPage("Symbols")->addLayer(master);
    ASSERT_EQ(instance->symbolMaster(), master);
    auto expected = c.change(*master, *doc);
    EXPECT_EQ(instance->symbolMaster(), expected);
  }
}

}  // namespace
