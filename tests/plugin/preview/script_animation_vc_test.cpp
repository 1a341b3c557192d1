/*
 * Checks that toggling the script-animation panel's preview flips both the panel's and its window
 * context's playing flag, and that stopping keeps the play mode the start set.
 */
#include "plugin/preview/script_animation_vc.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

TEST(ScriptAnimationVCTest, APreviewToggledOnAndOffKeepsItsPlayMode) {
  auto context = TDWindowContext::make();
  auto panel = TPScriptAnimationVC::instantiate();
  ASSERT_TRUE(panel);
  panel->setContext(context);
  EXPECT_EQ(panel->context(), context);
  EXPECT_EQ(panel->playMode(), 0);
  panel->togglePlayPreviewWithFactor(4, true);
  EXPECT_TRUE(panel->isPlaying());
  EXPECT_TRUE(context->isPlayingAnimation());
  EXPECT_EQ(panel->playMode(), 1);
  EXPECT_EQ(panel->playFactor(), 4);
  // Stopping with factor 1 still leaves play mode 1.
  panel->togglePlayPreviewWithFactor(1, false);
  EXPECT_FALSE(panel->isPlaying());
  EXPECT_FALSE(context->isPlayingAnimation());
  EXPECT_EQ(panel->playMode(), 1);
}

}  // namespace
}  // namespace zelto
