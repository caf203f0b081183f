// The server's fiscal year replaces the one an offline posting opened on this device for the same
// span, so later postings in that span still find exactly one year.
#include "ledger/local/local_posting_engine.h"
#include "sync/replica_writer.h"

#include "sync_fixture.h"

using namespace quenvar;
using namespace quenvar::testing;

namespace {

Json fiscalYear(const std::string& id, const std::string& start, const std::string& end,
                bool closed = false) {
  Json c = Json::object();
  c["entityType"] = "FiscalYear";
  c["entityId"] = id;
  c["data"] = Json{{"name", "FY " + start.substr(0, 4)},
                   {"startDate", start},
                   {"endDate", end},
                   {"isClosed", closed}};
  return c;
}

class ReplicaFiscalYearTest : public SyncFixture {
 protected:
  ReplicaFiscalYearTest() : writer_(db_, clock_), engine_(db_, clock_) {}

  std::vector<std::string> years(const std::string& businessId) {
    return job([businessId](Sql& sql) {
      std::vector<std::string> out;
      for (const SqlRow& row : sql.select(
               "SELECT id, start_date, is_closed FROM ledger_fiscal_years WHERE business_id = ? "
               "ORDER BY start_date, id",
               {businessId})) {
        out.push_back(row.text("id") + " " + row.text("start_date") +
                      (row.boolean("is_closed") ? " closed" : ""));
      }
      return out;
    });
  }
  // Opens the year of `date` as a posting made offline does.
  void openYearOffline(const std::string& businessId, const std::string& id,
                       const std::string& start, const std::string& end) {
    job([businessId, id, start, end](Sql& sql) {
      LedgerFiscalYears().insert(
          sql, LedgerFiscalYearsCompanion::insert(id, businessId, "FY", start, end));
    });
  }

  ReplicaWriter writer_;
  LocalPostingEngine engine_;
};

TEST_F(ReplicaFiscalYearTest, ServerYearReplacesTheOverlappingYearsOpenedOffline) {
  addBusiness("b1");
  addBusiness("b2");
  openYearOffline("b1", "local-2025", "2025-01-01", "2025-12-31");
  openYearOffline("b1", "local-2024", "2024-01-01", "2024-12-31");
  openYearOffline("b2", "other-2025", "2025-01-01", "2025-12-31");

  // A year of another span and the same year again leave the rest alone.
  run(writer_.applyPage("b1", Json::array({fiscalYear("srv-2023", "2023-01-01", "2023-12-31")})));
  EXPECT_EQ(years("b1"), (std::vector<std::string>{"srv-2023 2023-01-01", "local-2024 2024-01-01",
                                                   "local-2025 2025-01-01"}));
  // The server's 2025 (starting in March, overlapping both local years) replaces them.
  run(writer_.applyPage("b1",
                        Json::array({fiscalYear("srv-2025", "2024-03-01", "2025-02-28", true)})));
  EXPECT_EQ(years("b1"),
            (std::vector<std::string>{"srv-2023 2023-01-01", "srv-2025 2024-03-01 closed"}));
  run(writer_.applyPage("b1", Json::array({fiscalYear("srv-2025", "2024-03-01", "2025-02-28")})));
  EXPECT_EQ(years("b1"), (std::vector<std::string>{"srv-2023 2023-01-01", "srv-2025 2024-03-01"}));
  EXPECT_EQ(years("b2"), (std::vector<std::string>{"other-2025 2025-01-01"}));
}

TEST_F(ReplicaFiscalYearTest, PostingAfterThePullFindsOneYear) {
  addBusiness("b1");
  openYearOffline("b1", "local-2025", "2025-01-01", "2025-12-31");
  run(writer_.applyPage("b1", Json::array({fiscalYear("srv-2025", "2025-01-01", "2025-12-31")})));
  // The engine's period check selects the one year that covers the date; two would fail it.
  const auto found = job([](Sql& sql) {
    return LedgerFiscalYears().selectOptional(
        sql, Where{"business_id = ? AND start_date <= ? AND end_date >= ?",
                   {"b1", "2025-06-01", "2025-06-01"}});
  });
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "srv-2025");
}

}  // namespace
