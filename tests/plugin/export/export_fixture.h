/*
 * Test base on top of the host fixture: set-up points TMPDIR at a folder of the test's own, loads
 * the plug-in and empties the current page of the shared document. Layers are then built on that
 * page with add, which creates, names, frames and attaches a layer. The artboard, master and
 * instanceOf helpers call add with fixed default frames, and pinned makes constraint models for
 * tests to attach to layers.
 */
#pragma once
// A loaded plug-in with a document whose page holds artboards built by the
// tests, the plug-in folder in a temporary folder of the test's own.
#include <cstdlib>

#include "platform/sketch/export_host.h"
#include "platform/sketch/symbol.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/tp_export.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/constraint.h"
#include "plugin/model/view_constraints.h"
#include "tests/plugin/host/host_fixture.h"
#include "tests/support/test_env.h"

namespace zelto::test {

class ExportTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    tmp = makeTempDir("export");
    // TMPDIR is set before the plug-in loads, so any temporary path resolved through it during
    // loading or the test falls under tmp; TearDown unsets it again.
    setenv("TMPDIR", tmp.c_str(), 1);
    loadPluginWithContext();
    document = sketch::DocumentController::shared().currentDocument();
    page = document->currentPage();
    // The page's layer list is copied first because removeFromParent changes that list while it is
    // being walked.
    for (const auto& layer : std::vector<std::shared_ptr<sketch::MSLayer>>(page->layers())) layer->removeFromParent();
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    HostTest::TearDown();
  }

  template <class T>
  std::shared_ptr<T> add(const std::shared_ptr<sketch::MSLayerGroup>& parent, const std::string& name, gfx::Rect frame) {
    auto layer = std::make_shared<T>();
    layer->setName(name);
    layer->setFrame(frame);
    parent->addLayer(layer);
    return layer;
  }
  std::shared_ptr<sketch::MSArtboardGroup> artboard(const std::string& name, double x = 0) {
    // Every artboard is 200×100 at y 0, so several artboards need distinct x values to avoid
    // overlapping.
    return add<sketch::MSArtboardGroup>(page, name, {x, 0, 200, 100});
  }
  std::shared_ptr<sketch::MSSymbolMaster> master(const std::string& name, double x = 2000) {
    // Masters default to x 2000, y 500, away from artboards made at the default x.
    return add<sketch::MSSymbolMaster>(page, name, {x, 500, 100, 40});
  }
  std::shared_ptr<sketch::MSSymbolInstance> instanceOf(const std::shared_ptr<sketch::MSLayerGroup>& parent,
                                                       const std::shared_ptr<sketch::MSSymbolMaster>& m,
                                                       gfx::Rect frame = {10, 10, 100, 40}) {
    // The instance takes the master's name and symbol ID, and the symbol ID is what links it to
    // the master.
    auto instance = add<sketch::MSSymbolInstance>(parent, m->name(), frame);
    instance->setSymbolID(m->symbolID());
    return instance;
  }
  // Constraints with the left pin (and the width, when asked) enabled.
  static std::shared_ptr<TDModelViewConstraints> pinned(bool width = false, float left = 10) {
    auto constraints = TDModel::create<TDModelViewConstraints>();
    constraints->left->enabled = true;
    constraints->left->constant = left;
    if (width) {
      constraints->width->enabled = true;
      // A width pin always gets a constant of 50; only the left constant can be chosen.
      constraints->width->constant = 50;
    }
    return constraints;
  }

  std::string tmp;
  std::shared_ptr<sketch::MSDocument> document;
  std::shared_ptr<sketch::MSPage> page;
};

}  // namespace zelto::test
