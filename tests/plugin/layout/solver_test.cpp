/*
 * Tests the constraint solver against a table of cases. Each case builds a constraint set, solves
 * it against a parent size, a start frame, the proportion lock and optional content-size
 * callbacks. It then checks the whole-point frame, which axes count as computed, and the aspect
 * ratio the solve reports. Two further tests check that keepAspectRatio writes back a ratio
 * recorded under the lock and that the next solve uses it. They also check that null members read
 * as disabled.
 */
#include "plugin/layout/solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugin/model/view_constraints.h"
#include "tests/plugin/layout/layout_fixture.h"

namespace zelto::test {
namespace {

enum class Content { None, HeightTwiceWidth, WidthThriceHeight };

// One solver case. Unset fields default to a 375 x 667 parent and a 100 x 50 start frame at (5,
// 5), with no lock, no content callback and no reported ratio.
struct Case {
  const char* name = "";
  std::vector<Member> members = {};
  gfx::Size parent{375, 667};
  gfx::Rect start{5, 5, 100, 50};
  bool lock = false;
  Content content = Content::None;
  gfx::Rect expected = {};
  bool widthComputed = false;
  bool heightComputed = false;
  // The enabled flag, multiplier and constant the solve hands back for keepAspectRatio, left empty
  // when the case expects none.
  std::optional<AspectRatio> aspectRatio = {};
};

// Results are rounded to whole points with halves to even, and a computed size never drops below
// 1. Two pins of 16 in 375 give width 343, and a 300 maximum keeps the right pin, so x = 375 - 16
// - 300 = 59. Centring with shift 10 gives 137.5 + 10 = 147.5, rounded to 148. A 0.5 share of 5 is
// 2.5, rounded to 2, and pins of 200 on both sides give -25, raised to 1. Bottom wins over top: y
// = 667 - 20 - 100 = 547.
const std::vector<Case> kCases = {
    {.name = "pins on both sides",
     .members = {{&Set::left, 0, 16}, {&Set::right, 0, 16}},
     .expected = {16, 5, 343, 50},
     .widthComputed = true},
    {.name = "a maximum width keeps the right margin",
     .members = {{&Set::left, 0, 16}, {&Set::right, 0, 16}, {&Set::maxWidth, 0, 300}},
     .expected = {59, 5, 300, 50},
     .widthComputed = true},
    {.name = "a left share of the parent",
     .members = {{&Set::left, 0.1f, 0}},
     .parent = {400, 300},
     .expected = {40, 5, 100, 50}},
    {.name = "a centring shift, ties to even",
     .members = {{&Set::centerHorizontally, 0, 10}},
     .expected = {148, 5, 100, 50}},
    {.name = "the centring multiplier is ignored",
     .members = {{&Set::centerHorizontally, 1, 10}},
     .expected = {148, 5, 100, 50}},
    {.name = "left mirrored by centring",
     .members = {{&Set::left, 0, 20}, {&Set::centerHorizontally, 0, 0}},
     .parent = {300, 300},
     .expected = {20, 5, 260, 50},
     .widthComputed = true},
    {.name = "right mirrored by centring",
     .members = {{&Set::right, 0, 30}, {&Set::centerHorizontally, 0, 0}},
     .parent = {300, 300},
     .expected = {30, 5, 240, 50},
     .widthComputed = true},
    {.name = "a width share, ties to even",
     .members = {{&Set::width, 0.5f, 0}},
     .parent = {5, 300},
     .expected = {5, 5, 2, 50},
     .widthComputed = true},
    {.name = "a computed width of 0.4 becomes 1",
     .members = {{&Set::width, 0, 0.4f}},
     .expected = {5, 5, 1, 50},
     .widthComputed = true},
    {.name = "a negative computed width becomes 1",
     .members = {{&Set::left, 0, 200}, {&Set::right, 0, 200}},
     .expected = {200, 5, 1, 50},
     .widthComputed = true},
    {.name = "nothing enabled: the start frame in whole points",
     .start = {10.5, 11.5, 99.5, 50.4},
     .expected = {10, 12, 100, 50}},
    {.name = "a minimum raises a computed width",
     .members = {{&Set::width, 0, 50}, {&Set::minWidth, 0, 80}},
     .expected = {5, 5, 80, 50},
     .widthComputed = true},
    {.name = "a bound on the start width counts as computed",
     .members = {{&Set::minWidth, 0, 200}},
     .expected = {5, 5, 200, 50},
     .widthComputed = true},
    {.name = "the maximum wins and the minimum is not looked at",
     .members = {{&Set::width, 0, 500}, {&Set::maxWidth, 0, 300}, {&Set::minWidth, 0, 400}},
     .expected = {5, 5, 300, 50},
     .widthComputed = true},
    {.name = "a bound's multiplier is ignored",
     .members = {{&Set::width, 0, 100}, {&Set::maxWidth, 1, 50}},
     .expected = {5, 5, 50, 50},
     .widthComputed = true},
    {.name = "a bound of 0 is no bound",
     .members = {{&Set::width, 0, 100}, {&Set::maxWidth, 0, 0}, {&Set::minWidth, 0, 0}},
     .expected = {5, 5, 100, 50},
     .widthComputed = true},
    {.name = "pins win over centring",
     .members = {{&Set::left, 0, 10}, {&Set::width, 0, 100}, {&Set::centerHorizontally, 0, 50}},
     .expected = {10, 5, 100, 50},
     .widthComputed = true},
    {.name = "bottom wins over top under a maximum height",
     .members = {{&Set::top, 0, 10}, {&Set::bottom, 0, 20}, {&Set::maxHeight, 0, 100}},
     .expected = {5, 547, 100, 100},
     .heightComputed = true},
    {.name = "a vertical centring shift, ties to even",
     .members = {{&Set::centerVertically, 0, -5}},
     .expected = {5, 304, 100, 50}},
    {.name = "top mirrored by centring",
     .members = {{&Set::top, 0, 100}, {&Set::centerVertically, 0, 0}},
     .expected = {5, 100, 100, 467},
     .heightComputed = true},
    {.name = "a layer without a parent",
     .members = {{&Set::left, 0, 10}, {&Set::right, 0, 10}},
     .parent = {0, 0},
     .expected = {10, 5, 1, 50},
     .widthComputed = true},
    {.name = "lock off disables the ratio",
     .members = {{&Set::aspectRatio, 200, 100}, {&Set::width, 0, 300}},
     .expected = {5, 5, 300, 50},
     .widthComputed = true,
     .aspectRatio = AspectRatio{false, 200, 100}},
    {.name = "lock on without a ratio records the start frame",
     .members = {{&Set::width, 0, 300}},
     .start = {5, 5, 200, 100},
     .lock = true,
     .expected = {5, 5, 300, 100},
     .widthComputed = true,
     .aspectRatio = AspectRatio{true, 200, 100}},
    {.name = "lock on with a ratio of constant 0 records the start frame",
     .members = {{&Set::aspectRatio, 2, 0}},
     .lock = true,
     .expected = {5, 5, 100, 50},
     .aspectRatio = AspectRatio{true, 100, 50}},
    {.name = "a ratio follows a computed width, also a bounded one",
     .members = {{&Set::left, 0, 16}, {&Set::right, 0, 16}, {&Set::maxWidth, 0, 300}, {&Set::aspectRatio, 2, 1}},
     .lock = true,
     .expected = {59, 5, 300, 150},
     .widthComputed = true},
    {.name = "a ratio gives the width for a computed height",
     .members = {{&Set::height, 0, 90}, {&Set::aspectRatio, 16, 9}},
     .lock = true,
     .expected = {5, 5, 160, 90},
     .heightComputed = true},
    {.name = "a ratio gives the height when neither is computed",
     .members = {{&Set::aspectRatio, 4, 1}},
     .lock = true,
     .expected = {5, 5, 100, 25}},
    {.name = "a ratio whose constant is negative is the multiplier alone",
     .members = {{&Set::width, 0, 100}, {&Set::aspectRatio, 2, -1}},
     .lock = true,
     .expected = {5, 5, 100, 50},
     .widthComputed = true},
    {.name = "a ratio moves a bottom-pinned layer",
     .members = {{&Set::width, 0, 200}, {&Set::bottom, 0, 17}, {&Set::aspectRatio, 2, 1}},
     .lock = true,
     .expected = {5, 550, 200, 100},
     .widthComputed = true},
    {.name = "content height from the whole-point width",
     .members = {{&Set::left, 0, 16}, {&Set::width, 0, 100.5f}},
     .content = Content::HeightTwiceWidth,
     .expected = {16, 5, 100, 200},
     .widthComputed = true},
    {.name = "content height also when nothing is computed",
     .content = Content::HeightTwiceWidth,
     .expected = {5, 5, 100, 200}},
    {.name = "content height not when only the height is computed",
     .members = {{&Set::height, 0, 70}},
     .content = Content::HeightTwiceWidth,
     .expected = {5, 5, 100, 70},
     .heightComputed = true},
    {.name = "content width when the width is not computed",
     .members = {{&Set::height, 0, 40}, {&Set::right, 0, 5}},
     .content = Content::WidthThriceHeight,
     .expected = {250, 5, 120, 40},
     .heightComputed = true},
    {.name = "content width not when only the width is computed",
     .members = {{&Set::width, 0, 70}},
     .content = Content::WidthThriceHeight,
     .expected = {5, 5, 70, 50},
     .widthComputed = true},
    {.name = "content width when both are computed",
     .members = {{&Set::width, 0, 70}, {&Set::height, 0, 10}},
     .content = Content::WidthThriceHeight,
     .expected = {5, 5, 30, 10},
     .widthComputed = true,
     .heightComputed = true},
    {.name = "a content size that is not a number becomes 1",
     .members = {{&Set::height, 0, 0}},
     .content = Content::WidthThriceHeight,
     .expected = {5, 5, 1, 1},
     .heightComputed = true},
};

// More traces from the table. With the lock on and no ratio, the start 200 x 100 is reported but
// not applied, so height stays 100. A 2:1 ratio after a 300 width gives height 150, and 16:9 with
// height 90 gives width 160. A negative constant leaves the multiplier 2, so 100 wide gives 50
// high. Content height uses the rounded width, 100.5 to 100, giving 200, and a content width of 3
// x 10 = 30 replaces a computed width of 70.
TEST(ConstraintSolver, SolvesEachCase) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Only parent, start and lock come from the case fields directly; the content callbacks are
    // added below when the case asks for them.
    SolverInput input{.parent = c.parent, .start = c.start, .constrainProportions = c.lock};
    if (c.content == Content::HeightTwiceWidth) input.heightForWidth = [](double w) { return 2 * w; };
    // Returning NaN for a height of 0 or less lets the last case check that a size which is not a
    // number is raised to 1.
    if (c.content == Content::WidthThriceHeight)
      input.widthForHeight = [](double h) { return h > 0 ? 3 * h : std::nan(""); };
    auto set = setOf(c.members);
    SolvedFrame solved = solveConstraints(ConstraintRules::of(*set), input);
    // The four frame values are streamed so that a failure shows what was actually solved.
    EXPECT_EQ(solved.frame, c.expected) << solved.frame.x << " " << solved.frame.y << " " << solved.frame.width
                                        << " " << solved.frame.height;
    EXPECT_EQ(solved.widthComputed, c.widthComputed);
    EXPECT_EQ(solved.heightComputed, c.heightComputed);
    EXPECT_EQ(solved.aspectRatio, c.aspectRatio);
  }
}

TEST(ConstraintSolver, TheRatioRecordedUnderTheLockAppliesFromTheNextSolve) {
  auto set = setOf({{&Set::width, 0, 300}});
  SolverInput input{.parent = {375, 667}, .start = {0, 0, 200, 100}, .constrainProportions = true};
  // Under the lock with no enabled ratio, the first solve keeps height 100 and only reports the
  // start frame's 200:100.
  SolvedFrame first = solveConstraints(ConstraintRules::of(*set), input);
  EXPECT_EQ(first.frame, (gfx::Rect{0, 0, 300, 100}));
  // keepAspectRatio writes the reported ratio into the set as enabled, and the next solve then
  // applies it.
  keepAspectRatio(*set, first);
  EXPECT_TRUE(set->aspectRatio->enabled);
  EXPECT_EQ(set->aspectRatio->multiplier, 200);
  EXPECT_EQ(set->aspectRatio->constant, 100);

  // Same input, now with the stored ratio: 300 / (200 / 100) = 150, and no ratio is reported this
  // time.
  SolvedFrame second = solveConstraints(ConstraintRules::of(*set), input);
  EXPECT_EQ(second.frame, (gfx::Rect{0, 0, 300, 150}));
  EXPECT_FALSE(second.aspectRatio);

  // With the lock off, the solve reports the ratio disabled, and keepAspectRatio clears the flag
  // while the multiplier stays 200.
  input.constrainProportions = false;
  keepAspectRatio(*set, solveConstraints(ConstraintRules::of(*set), input));
  EXPECT_FALSE(set->aspectRatio->enabled);
  EXPECT_EQ(set->aspectRatio->multiplier, 200);
}

TEST(ConstraintSolver, AMissingMemberReadsAsDisabled) {
  auto set = setOf({{&Set::left, 0, 16}});
  // Null members read as disabled. The right pin is ignored, so only the left 16 moves the layer,
  // and under the lock the missing ratio is reported from the 30 x 40 start frame.
  set->right = nullptr;
  set->aspectRatio = nullptr;
  SolvedFrame solved = solveConstraints(ConstraintRules::of(*set),
                                        {.parent = {375, 667}, .start = {0, 0, 30, 40}, .constrainProportions = true});
  EXPECT_EQ(solved.frame, (gfx::Rect{16, 0, 30, 40}));
  // keepAspectRatio creates the ratio member when it is null, taking the multiplier from the start
  // width 30.
  keepAspectRatio(*set, solved);
  ASSERT_TRUE(set->aspectRatio);
  EXPECT_EQ(set->aspectRatio->multiplier, 30);
}

}  // namespace
}  // namespace zelto::test
