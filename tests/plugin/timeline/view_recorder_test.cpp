/*
 * Tests TPViewRecorder, which takes timed snapshots of a view and writes them to a GIF (type 0) or
 * an H.264 video (type 1) in a private recordings folder. SetUp makes a 40 × 20 swatch view. The
 * record() helper starts a recorder and remembers its file so TearDown can delete it. Tests then
 * drive simulated time with RunLoop::main().advance, changing the swatch colour between steps, and
 * read the output back with media_probe. The completion callback counts its calls and keeps the
 * finished recorder, so each case can check that exactly one completion arrived and read its
 * error.
 */
#include "plugin/timeline/view_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/appkit/color.h"
#include "platform/appkit/layer.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/media/video_writer.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/preview/animator.h"
#include "plugin/ui/view_utils.h"
#include "tests/platform/media/media_probe.h"

namespace zelto {
namespace {

// A view filled with one colour that the test changes over time.
class ViewRecorderSwatch : public appkit::NSView {
 public:
  using appkit::NSView::NSView;
  // drawRect fills the whole bounds with this colour, so changing it between run-loop steps
  // changes every later snapshot.
  gfx::Color color{1, 0, 0, 1};
  void drawRect(gfx::Context& context, const gfx::Rect&) override {
    context.setFillColor(color);
    context.fillRect(bounds());
  }
};

class ViewRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    view = std::make_shared<ViewRecorderSwatch>(gfx::Rect{0, 0, 40, 20});
  }
  void TearDown() override {
    // The run loop is reset first, then plugin state. Then each remembered path is removed;
    // std::filesystem::remove returns false rather than throwing when a failed recording left no
    // file.
    ns::RunLoop::main().reset();
    resetPluginStateForTesting();
    for (const auto& f : files) std::filesystem::remove(f);
  }
  // scale is a percentage of the view size (50 halves it, while 0 and 100 both keep it). With loop
  // 0 the GIF test expects the looping extension; with 1 it expects none.
  static std::shared_ptr<TPAnimationExportSettings> settings(long fps, long scale, long loop,
                                                             bool transparency = false) {
    auto s = TDModel::create<TPAnimationExportSettings>();
    s->fps = fps;
    s->scale = scale;
    s->loopCount = loop;
    s->transparency = transparency;
    return s;
  }
  // The callback captures the fixture, so it must not outlive it. The path is recorded even for
  // recordings expected to fail, because TearDown removes it if it exists.
  std::shared_ptr<TPViewRecorder> record(double duration, int type, float factor,
                                         std::shared_ptr<TPAnimationExportSettings> s) {
    auto r = TPViewRecorder::recordView(view, duration, type, factor, std::move(s),
                                        [this](const std::shared_ptr<TPViewRecorder>& done) {
                                          ++completions;
                                          finished = done;
                                        });
    r->start();
    files.push_back(r->fileURL());
    return r;
  }
  // Returns whether a completion arrived before the run loop's limit of 30. Used where encoding or
  // failure handling finishes outside the simulated advance calls.
  bool waitForCompletion() {
    return ns::RunLoop::main().runUntil([&] { return completions > 0; }, 30);
  }

  std::shared_ptr<ViewRecorderSwatch> view;
  int completions = 0;
  std::shared_ptr<TPViewRecorder> finished;
  std::vector<std::string> files;
};

// Each 0.2 s capture step becomes a 0.1 s play delay at factor 2. In "a change" the red snapshots
// at 0, 0.2 and 0.4 merge into one 0.3 s frame.
TEST_F(ViewRecorderTest, GifKeepsChangesAndDropsRepeats) {
  struct Case {
    const char* name;
    double changeAt;  // when the swatch turns blue; < 0 never
    long loopCount;
    std::vector<double> delays;
  };
  // fps 10 at play factor 2: a snapshot every 0.2 s at 0 … 0.8 (5 of them).
  const Case cases[] = {
      {"a change", 0.5, 1, {0.3, 0.1, 0.1}},
      // The last equals the first and goes; the run of equal ones is one frame.
      {"nothing changes", -1, 0, {0.3, 0.1}},
  };
  for (const auto& c : cases) {
    completions = 0;
    view->color = {1, 0, 0, 1};
    // Scale 50 halves the 40 × 20 swatch, so frameSize is 20 × 10 as soon as the recorder exists.
    auto r = record(0.9, 0, 2, settings(10, 50, c.loopCount));
    EXPECT_EQ(r->frameSize(), (gfx::Size{20, 10}));
    if (c.changeAt >= 0) {
      ns::RunLoop::main().advance(c.changeAt);
      view->color = {0, 0, 1, 1};
    }
    // The total advance is always 1.2 s, past the 0.9 s duration. For example, a change at 0.5 is
    // followed by 0.7 more; a case with no change gets the full 1.2.
    ns::RunLoop::main().advance(1.2 - std::max(0.0, c.changeAt));
    ASSERT_EQ(completions, 1) << c.name;
    // The streamed error is only evaluated when the assertion fails, which is when error() holds a
    // value.
    ASSERT_FALSE(finished->error()) << *finished->error();
    auto p = media_probe::probe(r->fileURL());
    ASSERT_TRUE(p.decoded) << c.name;
    EXPECT_EQ(p.width, 20);
    EXPECT_EQ(p.height, 10);
    ASSERT_EQ(p.durations.size(), c.delays.size()) << c.name;
    for (std::size_t i = 0; i < c.delays.size(); ++i) EXPECT_NEAR(p.durations[i], c.delays[i], 1e-6) << c.name << i;
    // NETSCAPE2.0 marks the GIF looping block; it is expected exactly when loopCount is 0.
    EXPECT_EQ(media_probe::fileBytes(r->fileURL()).find("NETSCAPE2.0") != std::string::npos, c.loopCount == 0);
    // The recorder releases its snapshots once it has reported completion.
    EXPECT_TRUE(r->frames().empty());  // dropped after the completion
  }
}

TEST_F(ViewRecorderTest, FileIsCreatedAloneInThePrivateFolderWhichDropsOldRecordings) {
  namespace fs = std::filesystem;
  // Each tempFile call creates an empty file in the recordings folder with the given extension.
  std::string old = TPViewRecorder::tempFile(".gif"), recent = TPViewRecorder::tempFile(".mp4");
  files.insert(files.end(), {old, recent});
  // Backdated 25 hours, so the next tempFile call should sweep it while the file made moments ago
  // stays.
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));
  std::string file = TPViewRecorder::tempFile(".gif");
  files.push_back(file);
  // rfind with position 0 only matches at the start, making this a starts-with check on the folder
  // path plus a slash.
  EXPECT_EQ(file.rfind(TPViewRecorder::recordingsFolder() + "/", 0), 0u);
  EXPECT_EQ(file.substr(file.size() - 4), ".gif");
  // Made exclusively, this user's only: no one else's file or link stands there.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_EQ(fs::file_size(file), 0u);
  // The file is expected to be read/write for its owner only (0600) and the folder owner-only
  // (0700).
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(TPViewRecorder::recordingsFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(old));  // a day old: swept
  EXPECT_TRUE(fs::exists(recent));
}

// 375 × 667 at 50 % is 187.5 × 333.5, which rounds up to 188 × 334. The blue corner swatch should
// then land in the frame's last pixels.
TEST_F(ViewRecorderTest, ScaleAppliesOnceAndTheFirstSnapshotIsTakenAtStart) {
  // A 375 × 667 view at 50 % fills all of its 188 × 334 frame.
  view->setFrame({0, 0, 375, 667});
  auto corner = std::make_shared<ViewRecorderSwatch>(gfx::Rect{355, 0, 20, 20});  // bottom right
  corner->color = {0, 0, 1, 1};
  view->addSubview(corner);
  auto r = record(1, 0, 2, settings(30, 50, 0));
  const auto& layer = view->layer();
  ASSERT_TRUE(layer);
  // The scale is applied once, as a 0.5 sublayer transform on the view's layer, rather than again
  // when the snapshot is drawn.
  EXPECT_EQ(layer->sublayerTransform.a, 0.5);
  EXPECT_EQ(layer->sublayerTransform.d, 0.5);
  EXPECT_EQ(layer->sublayerTransform.scaleZ, 0);
  // Exactly one snapshot exists right after start(), before the run loop has moved.
  ASSERT_EQ(r->frames().size(), 1u);
  const gfx::Bitmap& first = *r->frames()[0];
  EXPECT_EQ(first.width(), 188);
  EXPECT_EQ(first.height(), 334);
  EXPECT_EQ(first.pixel(2, 2), (gfx::Color{1, 0, 0, 1}));
  EXPECT_EQ(first.pixel(185, 331), (gfx::Color{0, 0, 1, 1}));
  // Unchanged snapshots share the first one's pixels.
  ns::RunLoop::main().advance(0.2);
  ASSERT_GE(r->frames().size(), 2u);
  // An unchanged snapshot is stored as the same bitmap pointer, not as a copy.
  EXPECT_EQ(r->frames()[1].get(), r->frames()[0].get());
  // Another second takes capture past the 1 s duration, so the recording completes once.
  ns::RunLoop::main().advance(1);
  EXPECT_EQ(completions, 1);
}

TEST_F(ViewRecorderTest, FramesAfterTheLastAnimationStepAreCutUnlessTheStampIsOld) {
  struct Case {
    const char* name;
    double stampBefore;  // seconds before the start when the stamp is old; < 0: stamped at 0.3 s
    std::vector<double> delays;
  };
  // fps 10 at play factor 2: snapshots every 0.2 s; the swatch turns blue at 0.3 s.
  const Case cases[] = {
      // Ends with the first snapshot after the step (0.4 s): 0.4 / 2, then 1 / fps.
      {"stamped during", -1, {0.2, 0.1}},
      // Kept to the end: red until 0.4, blue until 1.8, the last one 1 / fps.
      {"stamp 6 s old", 6, {0.2, 0.7, 0.1}},
  };
  // The child is the view whose alpha gets the recordable-animation stamp.
  auto child = std::make_shared<ViewRecorderSwatch>(gfx::Rect{0, 0, 10, 10});
  view->addSubview(child);
  for (const auto& c : cases) {
    completions = 0;
    view->color = {1, 0, 0, 1};
    // The stamp is made before recording starts, then aged by stampBefore seconds. A 6 s old stamp
    // no longer cuts the frames after the last step.
    if (c.stampBefore >= 0) {
      setRecordableAnimatedAlpha(*child, 1);
      ns::RunLoop::main().advance(c.stampBefore);
    }
    // Scale 0 keeps full size. The 1.9 s duration at factor 2 gives snapshots every 0.2 s.
    record(1.9, 0, 2, settings(10, 0, 0));
    ns::RunLoop::main().advance(0.3);
    view->color = {0, 0, 1, 1};
    if (c.stampBefore < 0) setRecordableAnimatedAlpha(*child, 1);
    // Advancing 2 s brings the total to 2.3 s, past the 1.9 s duration.
    ns::RunLoop::main().advance(2);
    ASSERT_EQ(completions, 1) << c.name;
    ASSERT_FALSE(finished->error()) << c.name;
    auto p = media_probe::probe(finished->fileURL());
    ASSERT_EQ(p.durations.size(), c.delays.size()) << c.name;
    for (std::size_t i = 0; i < c.delays.size(); ++i) EXPECT_NEAR(p.durations[i], c.delays[i], 1e-6) << c.name << i;
  }
}

// The cases show the background is adjusted by start(): transparency clears it, GIF without
// transparency puts a clear one on white, no settings leaves it, and video always uses white.
TEST_F(ViewRecorderTest, BackgroundFollowsTransparencyAndFormat) {
  struct Case {
    const char* name;
    int type;
    bool withSettings, transparency;
    gfx::Color background;  // before
    double alphaAfter;
  };
  const Case cases[] = {
      {"transparency clears an opaque GIF background", 0, true, true, {0, 1, 0, 1}, 0},
      {"a clear GIF background is recorded on white", 0, true, false, {0, 0, 0, 0}, 1},
      {"without settings a GIF keeps its clear background", 0, false, false, {0, 0, 0, 0}, 0},
      {"a clear video background is white", 1, false, false, {0, 0, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    setTdBackgroundColor(*view, appkit::NSColor::withColor(c.background));
    auto r = TPViewRecorder::recordView(view, 0.1, c.type, 2,
                                        c.withSettings ? settings(30, 0, 0, c.transparency) : nullptr, nullptr);
    r->start();
    files.push_back(r->fileURL());
    // Checked right after start(), before the run loop runs.
    EXPECT_EQ(tdBackgroundColor(*view)->alphaComponent(), c.alphaAfter) << c.name;
    // Advancing past the 0.1 s duration, then running briefly, lets this recording finish before
    // the next case reuses the view.
    ns::RunLoop::main().advance(0.3);
    ns::RunLoop::main().runUntil([] { return false; }, 0.05);
  }
}

// Half-pixel sizes round up: 375 × 0.5 = 187.5 becomes 188, and 667 × 0.5 = 333.5 becomes 334.
// Scale 0 acts like 100, and 200 doubles both sides.
TEST_F(ViewRecorderTest, FrameSizeFollowsScaleRoundingHalvesUp) {
  view->setFrame({0, 0, 375, 667});
  struct Case {
    long scale;
    gfx::Size size;
  };
  for (Case c : {Case{0, {375, 667}}, Case{100, {375, 667}}, Case{50, {188, 334}}, Case{200, {750, 1334}}}) {
    auto r = TPViewRecorder::recordView(view, 1, 0, 2, settings(30, c.scale, 0), nullptr);
    EXPECT_EQ(r->frameSize(), c.size) << c.scale;
  }
}

// Snapshots 0.2 s apart in capture time, divided by play factor 2, are stamped 0.1 s apart. The
// 0.9 s duration gives five frames at 0 to 0.4 s.
TEST_F(ViewRecorderTest, Mp4StampsFramesWithCaptureTimeOverPlayFactor) {
  setTdBackgroundColor(*view, appkit::NSColor::clearColor());
  view->setFrame({0, 0, 30, 20});
  auto r = record(0.9, 1, 2, settings(10, 0, 0));
  // A video has no alpha: a clear view is recorded on white.
  EXPECT_EQ(tdBackgroundColor(*view)->alphaComponent(), 1);
  ns::RunLoop::main().advance(1.2);
  ASSERT_TRUE(waitForCompletion());
  ASSERT_FALSE(finished->error()) << *finished->error();
  EXPECT_EQ(completions, 1);
  auto p = media_probe::probe(r->fileURL());
  ASSERT_TRUE(p.decoded);
  EXPECT_EQ(p.codec, "h264");
  EXPECT_EQ(p.width, 30);  // the frame's own size, not the encoder's blocks
  EXPECT_EQ(p.height, 20);
  ASSERT_EQ(p.frameCount, 5);
  // The 2 ms tolerance allows for the container's timestamp rounding.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(p.times[std::size_t(i)], i * 0.1, 2e-3) << i;
}

// Odd sides are raised by one (375 × 667 becomes 376 × 668); 188 × 334 is already even and stays.
TEST_F(ViewRecorderTest, VideoSizeIsTheFrameBroughtUpToEvenSidesAndAClearViewIsOnWhite) {
  struct Case {
    long scale;
    int width, height;
  };
  // A plain view that draws nothing: only its background shows.
  auto plain = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 375, 667});
  for (Case c : {Case{100, 376, 668}, Case{50, 188, 334}}) {
    completions = 0;
    auto r = TPViewRecorder::recordView(plain, 0.1, 1, 2, settings(30, c.scale, 0),
                                        [this](const std::shared_ptr<TPViewRecorder>& done) {
                                          ++completions;
                                          finished = done;
                                        });
    r->start();
    files.push_back(r->fileURL());
    ns::RunLoop::main().advance(0.2);
    ASSERT_TRUE(waitForCompletion()) << c.scale;
    ASSERT_FALSE(finished->error()) << *finished->error();
    auto p = media_probe::probe(r->fileURL());
    ASSERT_TRUE(p.decoded) << c.scale;
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.width, c.width) << c.scale;
    EXPECT_EQ(p.height, c.height) << c.scale;
    auto pixels = media_probe::decodeRGBA(r->fileURL(), c.width, c.height);
    ASSERT_FALSE(pixels.empty());
    // The first pixel's RGB should be near white; the margin below 255 allows for lossy H.264.
    for (int channel = 0; channel < 3; ++channel) EXPECT_GT(pixels[0][std::size_t(channel)], 245) << c.scale;
  }
}

// Each case injects a writer fault and replaces the readiness sleep with a counter. Creation
// failure never waits; refused readiness waits kReadinessWait between checks, kReadinessChecks − 1
// times.
TEST_F(ViewRecorderTest, WriterFailuresEndWithOneErrorAndNoFile) {
  struct Case {
    const char* name;
    media::VideoWriterFaults faults;
    int sleeps;
  };
  const Case cases[] = {{"no writer", {.failCreation = true}, 0},
                        {"never ready", {.refuseReadiness = true}, TPViewRecorder::kReadinessChecks - 1}};
  for (const auto& c : cases) {
    completions = 0;
    int sleeps = 0;
    // The hook runs instead of sleeping, so no real time passes and each wait length is checked.
    TPViewRecorder::setSleepForTesting([&](double seconds) {
      EXPECT_EQ(seconds, TPViewRecorder::kReadinessWait);
      ++sleeps;
    });
    media::setVideoWriterFaults(c.faults);
    auto r = record(5, 1, 2, nullptr);
    // The first frame is only written once a second one is taken, so this advance is what triggers
    // the writer.
    ns::RunLoop::main().advance(0.2);  // a second frame: the first is written
    ASSERT_TRUE(waitForCompletion()) << c.name;
    // Advancing past the 5 s duration shows that no second completion and no more sleeps follow
    // the error.
    ns::RunLoop::main().advance(6);  // the timer is gone; nothing more comes
    ns::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(completions, 1) << c.name;
    ASSERT_TRUE(finished->error()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(r->fileURL())) << c.name;
    EXPECT_EQ(sleeps, c.sleeps) << c.name;
    // Cleared after each case so the next case starts with only its own fault.
    media::resetVideoWriterFaults();
  }
}

// A zero duration fails the same way for GIF and video: one completion with this message and no
// file on disk.
TEST_F(ViewRecorderTest, NoTimeToRecordIsAnErrorWithoutFile) {
  for (int type : {0, 1}) {
    completions = 0;
    auto r = record(0, type, 2, nullptr);
    ASSERT_TRUE(waitForCompletion()) << type;
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(finished->error());
    EXPECT_EQ(*finished->error(), "Nothing was recorded");
    EXPECT_FALSE(std::filesystem::exists(r->fileURL())) << type;
  }
}

}  // namespace
}  // namespace zelto
