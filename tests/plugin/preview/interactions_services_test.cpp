/*
 * Tests three services of the window context and its canvas controller: the subscriber list and
 * the selection, the canvas answers that follow the context's flags, and asset lookup under the
 * context's assets path. The fixture builds a root model with one child called "card" through the
 * builder, using the canvas from the shared fixture. Each test then works on that live tree and
 * its single child.
 */
#include "plugin/preview/interactions_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "tests/plugin/preview/live_tree_fixture.h"
#include "tests/support/test_env.h"

namespace zelto {

// Answers only the selection news.
class SelectionSubscriber : public rt::Object, public TDWindowContextSubscriber {
  RT_CLASS(SelectionSubscriber)
 public:
  int selections = 0, zooms = 0;
  void windowContextSelectedViewsUpdated(TDWindowContext&) override { ++selections; }
  void windowContextZoomUpdated(TDWindowContext&) override { ++zooms; }
};
// The registered selector list names only the selection callback. The test expects `zooms` to stay
// 0 after `notifyZoomUpdated`, so it relies on the context delivering only listed selectors.
RT_DEFINE_CLASS(SelectionSubscriber, rt::Object, "windowContextSelectedViewsUpdated:")

class SharperRenderer : public TDWindowContextDelegate {
 public:
  // Whatever this holds is returned as the delegate's answer. `askedPath` keeps the path argument
  // so the test can check which view asked.
  bool answer = false;
  std::string askedPath;
  bool windowContextRequiresImageSize(TDWindowContext&, gfx::Size, const std::string& path,
                                      const std::string&) override {
    askedPath = path;
    return answer;
  }
  std::string windowContextAppUniqueID(TDWindowContext&) override { return "app"; }
};

class InteractionsServicesTest : public PreviewContextTest {
 protected:
  // The child is read back at index 0 of the live root's subviews, so the root must have exactly
  // one live child.
  void SetUp() override {
    PreviewContextTest::SetUp();
    auto model = TDModel::create<TDModelView>();
    model->variableID = "card";
    auto root = TDModel::create<TDModelView>();
    root->subviews = {model};
    tree = TDUIBuilder::viewForModel(root, canvas);
    card = std::dynamic_pointer_cast<TDUIView>(tree->subviews().at(0));
  }
  TDUIViewPtr tree, card;
};

TEST_F(InteractionsServicesTest, SubscribersAreHeldWeaklyAndHearWhatTheyAnswer) {
  auto subscriber = std::make_shared<SelectionSubscriber>();
  context->addSubscriber(subscriber);
  // This is a second registration of the same subscriber. One `setSelectedViews` must still count
  // once, so a duplicate does not double the news.
  context->addSubscriber(subscriber);
  context->setSelectedViews({tree, card});
  context->notifyZoomUpdated();
  EXPECT_EQ(subscriber->selections, 1);
  EXPECT_EQ(subscriber->zooms, 0);
  // The primary selection is expected to be the last of the views given, and the full list keeps
  // both.
  EXPECT_EQ(context->selectedView(), card);
  EXPECT_EQ(context->multipleSelectedViews().size(), 2u);
  std::weak_ptr<SelectionSubscriber> weak = subscriber;
  // The context must not keep the subscriber alive, so dropping the test's only strong reference
  // expires it. Selecting again afterwards must not reach the dead object, and an empty selection
  // leaves no primary view.
  subscriber.reset();
  EXPECT_TRUE(weak.expired());
  context->setSelectedViews({});
  EXPECT_EQ(context->selectedView(), nullptr);
}

TEST_F(InteractionsServicesTest, TheCanvasAnswersFromTheContext) {
  // With no flags set on the context, the canvas refuses both the animator and interactions.
  EXPECT_FALSE(canvas->shouldUseAnimatorForView(*card));
  EXPECT_FALSE(canvas->shouldRespondToInteractions(*card));
  context->isRunningComponent = true;
  context->setIsPlayingAnimation(true);
  EXPECT_TRUE(canvas->shouldUseAnimatorForView(*card));
  // Interactivity shows only after the tree is updated from its models while a component runs. In
  // that state the hierarchy is also locked.
  tree->updateFromModelRecursive();
  EXPECT_TRUE(card->isInteractive());
  EXPECT_FALSE(canvas->hierarchyChangeAllowedForView(*card));
  auto built = canvas->viewForModel(card->representedModel());
  EXPECT_EQ(built->delegate(), canvas);
}

TEST_F(InteractionsServicesTest, AssetsAreFoundOnlyByTheirIndexedName) {
  auto folder = test::makeTempDir("preview-assets");
  // These are three scale variants of one name. The lookup by base name is expected to pick the
  // @2x file.
  for (const char* name : {"logo.png", "logo@2x.png", "logo@3x.png"}) std::ofstream(folder + "/" + name) << "x";
  // This file sits one level above the assets folder, so a name containing ".." must not resolve
  // to it.
  std::ofstream(std::filesystem::path(folder).parent_path() / "secret.png") << "x";
  context->assetsPath = folder;
  EXPECT_EQ(canvas->pathToAssetWithName("logo", TDAssetType::Image), folder + "/logo@2x.png");
  EXPECT_EQ(canvas->pathToAssetWithName("../secret", TDAssetType::Image), std::nullopt);
  EXPECT_EQ(canvas->pathToAssetWithName("missing", TDAssetType::Image), std::nullopt);
  EXPECT_EQ(canvas->pathToAssetsLibraryForView(*card), folder);

  // A sharper rendering made on request is found after the library is read again.
  auto renderer = std::make_shared<SharperRenderer>();
  context->delegate = renderer;
  EXPECT_FALSE(canvas->viewRequiresImageSize(*card, {10, 10}, ""));
  // This file is written after the library was read, so it is not found yet.
  std::ofstream(folder + "/new@2x.png") << "x";
  EXPECT_EQ(canvas->pathToAssetWithName("new", TDAssetType::Image), std::nullopt);
  renderer->answer = true;
  // A delegate answering true makes the canvas read the library again, after which the new file is
  // found. The path the delegate was asked about is the card's variableID.
  EXPECT_TRUE(canvas->viewRequiresImageSize(*card, {10, 10}, ""));
  EXPECT_EQ(renderer->askedPath, "card");
  EXPECT_EQ(canvas->pathToAssetWithName("new", TDAssetType::Image), folder + "/new@2x.png");
  std::filesystem::remove_all(folder);
  std::filesystem::remove(std::filesystem::path(folder).parent_path() / "secret.png");
}

}  // namespace zelto
