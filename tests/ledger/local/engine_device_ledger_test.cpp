// The posting engine behind the device-ledger interface of onboarding and currency access.
#include "ledger/local/engine_device_ledger.h"

#include "database/app_database.h"
#include "platform/async.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace quenvar {
namespace {

// Runs the task to its end and returns a copy of the refusal it threw. An exception of another
// type passes through and fails the test. Without a refusal the failure is recorded and a
// placeholder returned, so the caller's comparisons can still run.
template <typename T>
DeviceLedgerRefusal refusalOf(QCoro::Task<T>&& task) {
  try {
    runToCompletion(std::move(task));
  } catch (const DeviceLedgerRefusal& refusal) {
    return refusal;
  }
  ADD_FAILURE() << "no refusal";
  return DeviceLedgerRefusal("none", "none");
}

TEST(EngineDeviceLedgerTest, CreatesBusinessesAndRecordsRatesThroughTheDatabase) {
  // Declared before the database, so the folder is removed only after the database object is
  // destroyed.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AppDatabase db(dir.filePath("device.sqlite").toStdString());
  FakeClock clock(std::chrono::sys_days{std::chrono::year{2024} / 3 / 21});
  EngineDeviceLedger ledger(db, clock);

  std::string id = runToCompletion(ledger.createBusiness(" afn ", 1, std::string("fa"), " Shop "));
  // The stored name of account 1101 shows two things at once: the currency was normalized from "
  // afn " and the language argument reached the chart.
  auto names = runToCompletion(db.run([id](Sql& sql) {
    return sql
        .selectSingle(
            "SELECT b.name, b.base_currency_code, a.name AS cash FROM ledger_businesses "
            "b JOIN ledger_accounts a ON a.business_id = b.id AND a.code = '1101' "
            "WHERE b.id = ?",
            {id})
        .text("cash");
  }));
  EXPECT_EQ(names, "صندوق (AFN)");

  // The refusal must keep its code, message and field when it crosses the device-ledger interface.
  auto refusal = refusalOf(ledger.createBusiness("AFN", 13, std::nullopt, "Shop"));
  EXPECT_EQ(refusal.code(), "validation_failed");
  EXPECT_EQ(refusal.message(), "Fiscal year start month must be between 1 and 12.");
  EXPECT_EQ(refusal.field(), "fiscalYearStartMonth");

  const auto date = std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::month{3},
                                                std::chrono::day{21}};
  // The rate has nine decimals and is stored rounded to eight: 70.123456789 becomes 70.12345679.
  // The lower-case currency is found below as USD.
  runToCompletion(ledger.setRate(id, "usd", date, Decimal::parse("70.123456789")));
  auto rate = runToCompletion(db.run([id](Sql& sql) {
    return sql
        .selectSingle(
            "SELECT rate FROM ledger_rates WHERE business_id = ? AND "
            "currency_code = 'USD' AND effective_date = '2024-03-21'",
            {id})
        .text("rate");
  }));
  EXPECT_EQ(rate, "70.12345679");
  // Zero is the first value outside the allowed range.
  refusal = refusalOf(ledger.setRate(id, "USD", date, Decimal(0)));
  EXPECT_EQ(refusal.field(), "rate");
  EXPECT_EQ(refusal.message(), "The exchange rate must be greater than zero.");
}

}  // namespace
}  // namespace quenvar
