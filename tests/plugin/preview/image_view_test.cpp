/*
 * Tests the live image view that shows a model's named asset or web address: how image modes map
 * to content modes, the shared decoded-image cache and its eviction, stale web fetches, retrying
 * unreadable files, SVG re-rendering with tint, requests for sharper files on resize, and names
 * taken from bound data. SetUp writes three files to a temporary folder and maps their names in
 * AssetCanvas, which the views ask for paths and for larger images. FetchingImageView keeps each
 * web completion, so a test can finish a fetch after the view has moved on.
 */
#include "plugin/preview/image_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "live_tree_fixture.h"
#include "platform/graphics/image_io.h"
#include "plugin/model/app_document.h"
#include "plugin/ui/image_utils.h"
#include "tests/support/test_env.h"

namespace zelto {

namespace {

// The editor's canvas with its asset files in a folder; a request for a
// sharper image writes a larger file at the same path when allowed.
class AssetCanvas : public TPInteractionsCanvasController {
 public:
  using TPInteractionsCanvasController::TPInteractionsCanvasController;
  // Maps an asset name to an absolute file path; a name missing here resolves to no path.
  std::map<std::string, std::string> files;
  // Every size the view asks for, recorded whether or not the request is met.
  std::vector<gfx::Size> sharperRequests;
  bool makesSharper = false;
  std::optional<std::string> pathToAssetWithName(const std::string& name, TDAssetType) override {
    auto it = files.find(name);
    return it == files.end() ? std::nullopt : std::optional(it->second);
  }
  // Records the size asked for. Only when makesSharper is set does it overwrite the existing file
  // with a 300 × 300 PNG and report success, so the view can read the larger file back from the
  // same path.
  bool viewRequiresImageSize(TDUIView&, gfx::Size size, const std::string& existing) override {
    sharperRequests.push_back(size);
    if (!makesSharper) return false;
    writePNG(existing, 300, 300);
    return true;
  }
  // Fills a w × h bitmap with the colour (1, 0, 0, 1) and saves it as a PNG at path.
  static void writePNG(const std::string& path, int w, int h) {
    gfx::Bitmap bitmap(w, h);
    bitmap.fill(gfx::Color{1, 0, 0, 1});
    gfx::writePNG(bitmap, path);
  }
};

// Holds web fetches open until the test finishes them.
class FetchingImageView : public TDUIImageView {
 public:
  std::vector<Completion> fetches;
  // Stores the completion instead of loading, so nothing arrives until the test calls it.
  void loadImageUrl(const std::string&, const Completion& completion) override { fetches.push_back(completion); }
};

}  // namespace

class ImageViewTest : public LiveTreeTest {
 protected:
  void SetUp() override {
    LiveTreeTest::SetUp();
    // The same AssetCanvas serves as the fixture's canvas, so views built by host() ask it for
    // asset paths.
    assets = std::make_shared<AssetCanvas>(context);
    canvas = assets;
    folder = test::makeTempDir("image-view");
    AssetCanvas::writePNG(folder + "/photo.png", 20, 10);
    std::ofstream(folder + "/logo.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                                           "<rect width='10' height='10' fill='black'/></svg>";
    // Plain text under a .png name, so decoding it fails.
    std::ofstream(folder + "/broken.png") << "not an image";
    // Only logo maps to the .svg file; photo and broken map to their .png files.
    for (const char* name : {"photo", "logo", "broken"})
      assets->files[name] = folder + "/" + name + (std::string(name) == "logo" ? ".svg" : ".png");
  }
  // Frames default to 100 × 100, five times the photo's 20-pixel width.
  std::shared_ptr<TDModelImageView> imageModel(const std::string& name, gfx::Rect frame = {0, 0, 100, 100}) {
    auto m = modelAt<TDModelImageView>("image", frame);
    m->setImageName(name);
    return m;
  }
  // Hosts the images in a 400-point root.
  std::vector<std::shared_ptr<TDUIImageView>> show(std::vector<TDModelViewPtr> images) {
    host(modelAt("r", {0, 0, 400, 400}, images));
    std::vector<std::shared_ptr<TDUIImageView>> views;
    // An entry is null if the live view of that model is not a TDUIImageView.
    for (const auto& m : images) views.push_back(std::dynamic_pointer_cast<TDUIImageView>(liveOf(m)));
    return views;
  }
  static std::shared_ptr<appkit::NSImage> shown(const TDUIImageView& view) { return view.imageView()->image(); }
  static std::shared_ptr<appkit::NSImage> emptyImage() { return tdImageNamed("EmptyImage"); }

  std::shared_ptr<AssetCanvas> assets;
  std::string folder;
};

TEST_F(ImageViewTest, ImageModesWebAddressesAndOneReadPerFile) {
  struct Mode {
    int imageMode, contentMode;
  } modes[] = {{3, 0}, {1, 2}, {2, 1}, {0, 4}, {7, 4}};
  auto views = show({imageModel("photo"), imageModel("photo"), imageModel("https://example.com/a.png")});
  auto model = std::static_pointer_cast<TDModelImageView>(views[0]->representedModel());
  for (const auto& c : modes) {
    model->imageMode = c.imageMode;
    views[0]->updateContentModeFromModel();
    EXPECT_EQ(views[0]->imageView()->contentMode, c.contentMode) << c.imageMode;
  }
  model->imageMode = 3;
  // Only views[0]'s model was edited above, so views[1] keeps the content mode its own model gave
  // it, 1.
  views[1]->updateFromModel();  // the same name: nothing changes until a reload
  EXPECT_EQ(views[1]->imageView()->contentMode, 1);

  ASSERT_TRUE(shown(*views[0]));
  EXPECT_EQ(shown(*views[0]), shown(*views[1]));  // one decoded image for both views
  // Both views share one cache entry: 20 × 10 pixels at 4 bytes each gives 800, not 1600.
  EXPECT_EQ(TDUIImageView::cachedCostForTesting(), 20u * 10u * 4u);
  EXPECT_EQ(views[0]->currentImageSize(), (gfx::Size{20, 10}));
  // A web address shows the empty placeholder here and reports neither a file path nor a name,
  // unlike the file-backed views.
  EXPECT_EQ(shown(*views[2]), emptyImage());
  EXPECT_EQ(views[2]->currentImagePath(), "");
  EXPECT_EQ(views[2]->currentImageNameOrURL(), std::nullopt);
}

TEST_F(ImageViewTest, AFetchFinishingAfterALaterLoadIsDropped) {
  auto model = imageModel("https://example.com/a.png");
  auto view = std::make_shared<FetchingImageView>();
  view->initWithModel(model);  // starts the fetch
  view->setDelegate(assets);
  ASSERT_EQ(view->fetches.size(), 1u);
  model->setImageName("photo");
  view->updateFromModel();
  auto photo = shown(*view);
  EXPECT_EQ(view->currentImageSize(), (gfx::Size{20, 10}));

  // Completing the first, stale fetch with an 8 × 8 image must not replace the photo loaded since,
  // nor change the reported name.
  view->fetches[0](appkit::NSImage::imageWithBitmap(gfx::Bitmap(8, 8)));
  EXPECT_EQ(shown(*view), photo);
  EXPECT_EQ(view->currentImageNameOrURL(), "photo");
}

TEST_F(ImageViewTest, TheCacheEvictsTheLeastRecentlyUsedPastItsLimit) {
  auto image = [] { return appkit::NSImage::imageWithBitmap(gfx::Bitmap(2048, 2048)); };  // 16 MiB each
  // Three 16 MiB entries fit; the check that "/b" is gone holds only if a fourth pushes the total
  // past kCacheCostLimit.
  for (const char* path : {"/a", "/b", "/c"}) TDUIImageView::cacheLocalImage(image(), path);
  ASSERT_TRUE(TDUIImageView::cachedLocalImageForUrl("/a"));  // used: "/b" is now the oldest
  TDUIImageView::cacheLocalImage(image(), "/d");
  EXPECT_TRUE(TDUIImageView::cachedLocalImageForUrl("/a"));
  // Only the least recently used entry, "/b", is evicted; "/a" survives because the lookup above
  // touched it.
  EXPECT_FALSE(TDUIImageView::cachedLocalImageForUrl("/b"));
  EXPECT_LE(TDUIImageView::cachedCostForTesting(), TDUIImageView::kCacheCostLimit);
  // The assets-updated notification empties the whole cache, bringing its cost to zero.
  ns::NotificationCenter::defaultCenter().post(TDUIViewAssetsUpdatedNotification);
  EXPECT_EQ(TDUIImageView::cachedCostForTesting(), 0u);
}

TEST_F(ImageViewTest, AFileThatCannotBeReadIsTriedAgainWhenTheAssetsChange) {
  auto view = show({imageModel("broken")})[0];
  // A failed decode shows the placeholder and leaves no name, so the view does not treat the file
  // as loaded.
  EXPECT_EQ(shown(*view), emptyImage());
  EXPECT_EQ(view->currentImageNameOrURL(), std::nullopt);
  // The file is rewritten as a valid 4 × 4 PNG, then the notification triggers the reload that the
  // checks below observe.
  AssetCanvas::writePNG(folder + "/broken.png", 4, 4);
  ns::NotificationCenter::defaultCenter().post(TDUIViewAssetsUpdatedNotification);
  EXPECT_EQ(view->currentImageSize(), (gfx::Size{4, 4}));
  EXPECT_EQ(view->currentImageNameOrURL(), "broken");
}

TEST_F(ImageViewTest, AnSVGIsRenderedAgainAtTheNewSizeWithItsTint) {
  auto model = imageModel("logo");
  model->isTintOn = true;
  // Red and blue are zeroed, and the checks expect the logo's centre to come out with green 1 and
  // red 0.
  model->tintColor = TDModel::create<TDModelColor>();
  model->tintColor->red = 0;
  model->tintColor->blue = 0;
  auto view = show({model})[0];
  // Resizing to 200 × 200 must give an image rendered at the new frame size.
  view->setFrame({0, 300, 200, 200});
  auto image = shown(*view);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (gfx::Size{200, 200}));
  auto pixels = image->bitmapRepresentation();
  gfx::Color centre = pixels.pixel(100, 100);
  EXPECT_EQ(centre.green, 1);
  EXPECT_EQ(centre.red, 0);
}

TEST_F(ImageViewTest, OnlyAResizePastTheImagesPixelsAsksForASharperFile) {
  auto view = show({imageModel("photo")})[0];  // a 100-point view over 20 × 10 pixels
  // A drag from inside the view moves it without resizing, so no sharper file is asked for.
  press({50, 350}, {10, 0});                   // a move
  EXPECT_TRUE(assets->sharperRequests.empty());

  view->setSelected(true);
  ns::RunLoop::main().advance(1);
  assets->makesSharper = true;
  gfx::Rect f = view->frame();
  // Dragging the corner handle by (20, −20) grows the 100 × 100 view to 120 × 120, past the
  // photo's pixels, so exactly one request for that size is made.
  press({f.maxX() - 2, f.y + 2}, {20, -20});  // the bottom-right handle
  ASSERT_EQ(assets->sharperRequests.size(), 1u);
  EXPECT_EQ(assets->sharperRequests[0], (gfx::Size{120, 120}));
  // makesSharper made the canvas write a 300 × 300 PNG to the same path, which the view read back.
  EXPECT_EQ(view->currentImageSize(), (gfx::Size{300, 300}));  // read again from disk
}

TEST_F(ImageViewTest, BoundDataNamesTheAssetAndItsAbsenceRestoresTheModelImage) {
  auto model = imageModel("logo");
  // The view takes its asset name from the field "pic" of the root's default data when that field
  // is present.
  model->relatedDataField = "pic";
  auto rootModel = modelAt("r", {0, 0, 400, 400}, {model});
  rootModel->defaultData = rt::Value(rt::Value::Dictionary{{"pic", rt::Value("photo")}});
  host(rootModel);
  auto view = std::dynamic_pointer_cast<TDUIImageView>(liveOf(model));
  EXPECT_EQ(view->currentImageNameOrURL(), "photo");
  EXPECT_EQ(view->currentImageSize(), (gfx::Size{20, 10}));
  // Without the field the data name is gone, and once the tree updates the model's own name, logo,
  // is shown again.
  rootModel->defaultData = rt::Value(rt::Value::Dictionary{});
  root->updateFromModelRecursive();
  EXPECT_EQ(view->dataImageFileOrUrl(), std::nullopt);
  EXPECT_EQ(view->currentImageNameOrURL(), "logo");
}

}  // namespace zelto
