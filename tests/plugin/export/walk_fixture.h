#pragma once
// The export script's walk over one artboard "Home" of the test document,
// with a fresh script state whose paths point at the page's package.
#include <string>

#include "plugin/export/script/export/export.h"
#include "plugin/export/script/send_to_zelto.h"
#include "plugin/host/host_access.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto::test {

class ExportWalkTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    TPExport::sharedInstance()->exportedDocument = document;
    resetState();
    board = artboard("Home");
  }
  // A fresh run's state, as every entry call starts with.
  void resetState(bool forAnimation = false) {
    s = {};
    s.doc = document;
    s.currentPage = page;
    s.isExportForAnimation = forAnimation;
    script::updatePaths(s);
  }
  static void setViewType(const std::shared_ptr<sketch::MSLayer>& layer, const char* type) {
    TPHostAccess::setValue(type, kViewTypeKey, layer);
  }
  // The view of that name anywhere in the dictionary's subviews and cells.
  static const rt::Value* find(const rt::Value& dict, const std::string& name) {
    for (const char* list : {"subviews", "cells"})
      if (dict[list].isArray())
        for (const auto& child : dict[list].array()) {
          if (child["viewName"] == rt::Value(name)) return &child;
          if (const auto* found = find(child, name)) return found;
        }
    return nullptr;
  }
  script::Dict walk() { return script::processArtboard(s, board); }
  std::size_t layersOnPage() { return page->allDescendants().size(); }

  script::ExportScriptState s;
  std::shared_ptr<sketch::MSArtboardGroup> board;
};

}  // namespace zelto::test
