#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/sketch/layer.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/ui/properties_view.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto {
namespace {

// Remembers every store and its sender.
class RecordingPropertiesView : public TPPropertiesViewBase {
 public:
  using TPPropertiesViewBase::TPPropertiesViewBase;
  std::vector<rt::ObjectPtr> stores;
  void storeProperties(const rt::ObjectPtr& sender) override { stores.push_back(sender); }
};

// The web view's property view in a key window, with its link field, on
// the host document's two layers "Title" and "Box".
class PropertiesViewTest : public test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    auto document = loadPluginWithContext();
    auto artboard = document->currentPage()->artboards().at(0);
    title = artboard->layers().at(0);
    box = artboard->layers().at(1);
    window = appkit::NSWindow::make({0, 0, 400, 300});
    window->makeKeyAndOrderFront();
    view = std::make_shared<TPPropertiesViewWebview>(gfx::Rect{0, 0, 300, 40});
    link = std::make_shared<appkit::NSTextField>(gfx::Rect{0, 0, 200, 22});
    view->addArrangedSubview(link);
    view->setLinkField(link);
    link->setDelegate(view->asTextFieldDelegate());
    window->contentView()->addSubview(view);
  }
  void TearDown() override {
    appkit::NSApplication::shared().reset();
    HostTest::TearDown();
  }

  rt::Value url(const std::shared_ptr<sketch::MSLayer>& layer) { return TPSketch::getZeltoModelProperty("url", layer); }
  // Types `text` into the link field and leaves it.
  void edit(const std::string& text) {
    link->selectText(nullptr);
    auto editor = window->fieldEditor(false);
    editor->selectAll();
    if (text.empty())
      editor->deleteBackward();
    else
      editor->insertText(text);
    window->makeFirstResponder(nullptr);
  }

  std::shared_ptr<sketch::MSLayer> title;
  std::shared_ptr<sketch::MSLayer> box;
  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TPPropertiesViewWebview> view;
  std::shared_ptr<appkit::NSTextField> link;
};

TEST_F(PropertiesViewTest, SelectingOneLayerShowsItsStoredAddress) {
  TPSketch::setZeltoModelProperty("url", "https://a.example/page", box);
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<sketch::MSLayer>> layers;
    const char* shown;
  };
  const Case cases[] = {
      {"stored address", {box}, "https://a.example/page"},
      {"none stored", {title}, ""},
      {"two layers leave the field", {title, box}, "stale"},
      {"no layer leaves the field", {}, "stale"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link->setStringValue("stale");
    view->setSelectedLayers(c.layers);
    EXPECT_EQ(link->stringValue(), c.shown);
  }
}

TEST_F(PropertiesViewTest, LeavingTheFieldStoresItsTextOnTheOneSelectedLayer) {
  view->setSelectedLayers({box});
  edit("https://b.example");
  EXPECT_EQ(url(box), rt::Value("https://b.example"));
  EXPECT_TRUE(url(title).isNull());

  // An empty field stores the empty string, not a missing value.
  edit("");
  ASSERT_TRUE(url(box).isString());
  EXPECT_EQ(url(box).string(), "");
}

TEST_F(PropertiesViewTest, WithSeveralOrNoLayersLeavingTheFieldStoresNothing) {
  for (const auto& layers : {std::vector{title, box}, std::vector<std::shared_ptr<sketch::MSLayer>>{}}) {
    view->setSelectedLayers(layers);
    edit("https://c.example");
    EXPECT_TRUE(url(title).isNull());
    EXPECT_TRUE(url(box).isNull());
  }
}

TEST_F(PropertiesViewTest, TheSelectionIsNotKeptAliveAndIsDroppedOnLeavingTheTree) {
  auto loose = std::make_shared<sketch::MSLayer>();
  view->setSelectedLayers({box, loose});
  EXPECT_EQ(view->selectedLayers().size(), 2u);
  loose.reset();
  EXPECT_EQ(view->selectedLayers(), std::vector<std::shared_ptr<sketch::MSLayer>>{box});

  view->removeFromSuperview();
  EXPECT_TRUE(view->selectedLayers().empty());
  EXPECT_EQ(view->superview(), nullptr);
}

TEST_F(PropertiesViewTest, TheBaseStoresWithTheFieldEditorWheneverAFieldEnds) {
  auto base = std::make_shared<RecordingPropertiesView>(gfx::Rect{0, 0, 300, 40});
  auto field = std::make_shared<appkit::NSTextField>(gfx::Rect{0, 0, 100, 22});
  base->addArrangedSubview(field);
  field->setDelegate(base->asTextFieldDelegate());
  window->contentView()->addSubview(base);
  field->selectText(nullptr);
  auto editor = window->fieldEditor(false);
  EXPECT_TRUE(window->makeFirstResponder(nullptr));
  ASSERT_EQ(base->stores.size(), 1u);
  EXPECT_EQ(base->stores[0], editor);
  // The hooks of the base do nothing.
  TPPropertiesViewBase plain;
  plain.updateForSelectedLayers();
  plain.storeProperties(nullptr);
}

}  // namespace
}  // namespace zelto
