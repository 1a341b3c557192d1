/*
 * Tests how artboards are joined into groups of same-page screens, whose ids are stored on the
 * page as an array of id arrays under "similarScreenIds". Joining, detaching and lookups all read
 * and rewrite that one stored value, so each test checks it after each call.
 */
#include "plugin/host/host_access.h"
#include "plugin/layout/same_page_artboards.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

class SamePageTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // Four artboards of different widths. The fixture's own artboard serves as a fifth in the
    // detach test.
    for (double w : {1440, 1024, 768, 375}) boards.push_back(artboardOfWidth(w));
  }
  rt::Value stored() const { return TPHostAccess::getZeltoModelProperty("similarScreenIds", page); }
  std::string id(std::size_t i) const { return boards[i]->objectID(); }
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> boards;
};

TEST_F(SamePageTest, JoiningStartsAGroupThenGrowsIt) {
  // Joining two ungrouped artboards starts a group in call order. Joining a grouped artboard to a
  // new one appends the newcomer to the existing group.
  tp_screenAddSimilarArtboard(boards[0], boards[1]);
  EXPECT_EQ(stored(), rt::Value::arrayOf({rt::Value::arrayOf({id(0), id(1)})}));
  tp_screenAddSimilarArtboard(boards[1], boards[2]);
  EXPECT_EQ(stored(), rt::Value::arrayOf({rt::Value::arrayOf({id(0), id(1), id(2)})}));
  tp_screenAddSimilarArtboard(boards[0], boards[2]);  // already in: nothing
  EXPECT_EQ(tp_screenSimilarArtboardsIds(boards[2])->size(), 3u);
  // The others of boards[1] leave it out and keep the group's order, 0 then 2.
  const auto others = *tp_screenSimilarArtboards(boards[1]);
  EXPECT_EQ(others, (std::vector<std::shared_ptr<sketch::MSArtboardGroup>>{boards[0], boards[2]}));
  EXPECT_FALSE(tp_screenSimilarArtboards(boards[3]));
}

TEST_F(SamePageTest, DetachingShrinksAGroupAndDropsOneLeftAlone) {
  tp_screenAddSimilarArtboard(boards[0], boards[1]);
  tp_screenAddSimilarArtboard(boards[0], boards[2]);
  tp_screenAddSimilarArtboard(boards[3], artboard);
  // Removing boards[1] leaves {0, 2}. Removing boards[0] then leaves a group of one, which is
  // dropped. Once the last group goes, the stored value becomes null rather than an empty array.
  tp_screenDetachSimilarsArtboards(boards[1]);
  EXPECT_EQ(stored(), rt::Value::arrayOf({rt::Value::arrayOf({id(0), id(2)}),
                                          rt::Value::arrayOf({id(3), artboard->objectID()})}));
  tp_screenDetachSimilarsArtboards(boards[0]);
  EXPECT_EQ(stored(), rt::Value::arrayOf({rt::Value::arrayOf({id(3), artboard->objectID()})}));
  tp_screenDetachSimilarsArtboards(artboard);
  EXPECT_TRUE(stored().isNull());
  tp_screenDetachSimilarsArtboards(artboard);  // in no group: nothing
  EXPECT_TRUE(stored().isNull());
}

TEST_F(SamePageTest, AnIdInSeveralGroupsBelongsToTheLastOne) {
  TPHostAccess::setZeltoModelProperty(
      "similarScreenIds",
      rt::Value::arrayOf({rt::Value::arrayOf({id(0), id(1)}), rt::Value::arrayOf({id(2), id(0)})}), page);
  // The lookup takes the last group holding the id, so boards[0] resolves to {2, 0}, not {0, 1}.
  EXPECT_EQ(tp_screenSimilarArtboardsIds(boards[0]), (SimilarArtboardIds{id(2), id(0)}));
}

}  // namespace
}  // namespace zelto::test
