// Pages of a list held in memory: a page is cut at its place with the whole length as the total
// (short at the end, empty past it or for a nonsense request), and a model over them reads a far
// page as any reader's, leading rows before them.
#include "ui/lists/held_pages.h"
#include "support/screens/screen_harness.h"
#include "ui/lists/paged_list_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <vector>

namespace quenvar::testing {
namespace {

std::vector<QVariant> numbers(int count) {
  std::vector<QVariant> rows;
  for (int i = 0; i < count; ++i) rows.emplace_back(i);
  return rows;
}

TEST(HeldPages, CutsThePageAtItsPlaceWithTheWholeLengthAsTotal) {
  const std::vector<QVariant> rows = numbers(7);
  struct Case {
    int first, count;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {0, 3, {0, 1, 2}}, {3, 3, {3, 4, 5}}, {6, 3, {6}},
      {7, 3, {}},        {40, 3, {}},       {0, 50, {0, 1, 2, 3, 4, 5, 6}},
      {-2, 2, {0, 1}},   {2, 0, {}},        {2, -1, {}},
  };
  for (const Case& c : cases) {
    const PagedListModel::Page page = heldPage(rows, c.first, c.count);
    std::vector<int> got;
    for (const QVariant& row : page.rows) got.push_back(row.toInt());
    EXPECT_EQ(got, c.expected) << c.first << " " << c.count;
    EXPECT_EQ(page.totalCount, 7) << c.first << " " << c.count;
  }
  EXPECT_EQ(heldPage({}, 0, 10).totalCount, 0);
}

TEST(HeldPages, AModelReadsAFarPageOfThemAndReloadsThemInPlace) {
  PagedListModel model(50);
  model.setPresenter([](const QVariant& record) {
    PaintedRow row;
    row.key = QStringLiteral("n.%1").arg(record.toInt());
    return row;
  });
  restartHeld(model, numbers(230));
  // The first page was given: no read, the whole length at once.
  EXPECT_TRUE(model.settled());
  EXPECT_EQ(model.rowCount(), 230);
  EXPECT_EQ(model.index(0).data(PagedListModel::KeyRole).toString(), QStringLiteral("n.0"));
  EXPECT_FALSE(model.index(229).data(PagedListModel::KeyRole).isValid());
  ASSERT_TRUE(waitUntil([&] { return model.recordAt(229) != nullptr; }));
  EXPECT_EQ(model.index(229).data(PagedListModel::KeyRole).toString(), QStringLiteral("n.229"));
  EXPECT_EQ(model.recordAt(200)->toInt(), 200);
  EXPECT_EQ(model.pagesRead(), 2);
  EXPECT_EQ(model.recordAt(60), nullptr);  // the pages between were never cut

  // The same list again, one longer: its first page at once, the far page read again, the
  // length never empty on the way.
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  reloadHeld(model, numbers(231));
  EXPECT_EQ(model.rowCount(), 231);
  EXPECT_EQ(reset.size(), 0);
  ASSERT_TRUE(waitUntil([&] { return model.isFresh(229) && !model.reading(); }));
  model.index(230).data(PagedListModel::KeyRole);
  ASSERT_TRUE(waitUntil([&] { return model.isFresh(230) && model.recordAt(230) != nullptr; }));
  EXPECT_EQ(model.recordAt(230)->toInt(), 230);
}

// Records kept as they are (a screen's own vector, shared): the model cuts its pages from that
// vector, without a copy of it, and lets it go with its reader.
TEST(HeldPages, RecordsSharedAsTheyAreAreCutAPageAtATime) {
  auto records = std::make_shared<std::vector<QString>>();
  for (int i = 0; i < 120; ++i) records->push_back(QStringLiteral("r%1").arg(i));
  std::shared_ptr<const std::vector<QString>> shared = records;
  PagedListModel model(50);
  model.setPresenter([](const QVariant& record) {
    PaintedRow row;
    row.key = record.toString();
    return row;
  });
  restartHeld(model, shared);
  EXPECT_EQ(model.rowCount(), 120);
  EXPECT_EQ(model.recordAt(49)->toString(), QStringLiteral("r49"));
  EXPECT_EQ(model.recordAt(50), nullptr);  // not cut before it is asked for
  EXPECT_FALSE(model.index(119).data(PagedListModel::KeyRole).isValid());
  ASSERT_TRUE(waitUntil([&] { return model.recordAt(119) != nullptr; }));
  EXPECT_EQ(model.index(119).data(PagedListModel::KeyRole).toString(), QStringLiteral("r119"));
  EXPECT_GT(shared.use_count(), 2);  // held by the model's reader, not copied
  model.clear();
  ASSERT_TRUE(waitUntil([&] { return shared.use_count() == 2; }));
  EXPECT_EQ(heldPage(*records, 118, 50).rows.size(), 2U);
}

}  // namespace
}  // namespace quenvar::testing
