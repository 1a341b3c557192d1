#pragma once
// The simulated host with the plug-in loaded, its context handed over and
// one document open; every host write of a stored value is recorded.
#include "platform/foundation/run_loop.h"
#include "platform/sketch/application.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/host_faults.h"
#include "platform/sketch/plugin_context.h"
#include "platform/sketch/symbol.h"
#include "platform/sketch/user_actions.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto::test {

struct HostWrite {
  std::string key;
  rt::Value value;
};

class StoredValuesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    document = loadPluginWithContext();
    page = document->currentPage();
    artboard = page->artboards().at(0);
    box = artboard->layers().at(1);
    writeHook = sketch::MSPluginCommand::staticClass().hookSelector(
        "setValue:forKey:onLayer:", rt::HookPosition::After,
        [this](rt::HookInfo& info) { writes.push_back({info.arguments.at(1).string(), info.arguments.at(0)}); });
  }
  void TearDown() override {
    rt::Class::removeHook(writeHook);
    HostTest::TearDown();
  }

  template <class T = sketch::MSLayer>
  std::shared_ptr<T> add(const std::shared_ptr<sketch::MSLayerGroup>& parent, const std::string& name,
                         gfx::Rect frame = {0, 0, 10, 10}) {
    auto layer = std::make_shared<T>();
    layer->setName(name);
    layer->setFrame(frame);
    parent->addLayer(layer);
    return layer;
  }
  // A new artboard of this width on the current page.
  std::shared_ptr<sketch::MSArtboardGroup> artboardOfWidth(double width) {
    return add<sketch::MSArtboardGroup>(page, "Artboard", {0, 1000, width, 600});
  }

  // The document's pages as stored: tree, order, frames, styles and
  // stored values.
  static std::string storedTree(const std::shared_ptr<sketch::MSDocument>& doc) {
    std::string out;
    for (const auto& page : doc->pages()) out += sketch::treeAsDictionaryDescription(*page);
    return out;
  }
  // Runs `action` until the run loop is idle; succeeds when it changed the
  // document, one host undo then brings back exactly what was there, and
  // redo makes the changed document again (left so for the caller).
  template <class F>
  static ::testing::AssertionResult oneUndoStep(const std::shared_ptr<sketch::MSDocument>& doc, F&& action) {
    const std::string before = storedTree(doc);
    action();
    ns::RunLoop::main().runUntilIdle();
    return oneUndoBringsBack(doc, before);
  }
  // Succeeds when `doc` differs from `before`, one host undo brings `before`
  // back exactly, and redo makes the changed document again.
  static ::testing::AssertionResult oneUndoBringsBack(const std::shared_ptr<sketch::MSDocument>& doc,
                                                      const std::string& before) {
    const std::string after = storedTree(doc);
    if (after == before) return ::testing::AssertionFailure() << "the action changed nothing";
    sketch::UserActions user(doc);
    user.undo();
    ns::RunLoop::main().runUntilIdle();
    if (const std::string undone = storedTree(doc); undone != before)
      return ::testing::AssertionFailure() << "one undo left\n" << undone << "\ninstead of\n" << before;
    user.redo();
    ns::RunLoop::main().runUntilIdle();
    if (const std::string redone = storedTree(doc); redone != after)
      return ::testing::AssertionFailure() << "redo made\n" << redone << "\ninstead of\n" << after;
    return ::testing::AssertionSuccess();
  }

  std::vector<HostWrite> writesOf(const std::string& key) const {
    std::vector<HostWrite> out;
    for (const auto& w : writes)
      if (w.key == key) out.push_back(w);
    return out;
  }

  std::shared_ptr<sketch::MSDocument> document;
  std::shared_ptr<sketch::MSPage> page;
  std::shared_ptr<sketch::MSArtboardGroup> artboard;
  std::shared_ptr<sketch::MSLayer> box;
  std::vector<HostWrite> writes;
  rt::HookToken writeHook = 0;
};

}  // namespace zelto::test
