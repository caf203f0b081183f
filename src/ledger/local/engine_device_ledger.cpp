/*
 * Runs the posting engine inside jobs of the database and hands the outcome back through
 * coroutines. The engine's refusals are translated within the job, so an awaiting caller gets the
 * interface's own exception type.
 */
#include "ledger/local/engine_device_ledger.h"

#include "database/app_database.h"

namespace quenvar {

namespace {

// Runs `action`, turning the engine's refusal into the interface's.
template <typename F>
auto refusingAs(F&& action) {
  // Only the engine's refusal is caught; other exceptions pass through unchanged. Throwing again,
  // rather than returning a value, keeps the job a failed one.
  try {
    return action();
  } catch (const LocalLedgerException& refusal) {
    throw DeviceLedgerRefusal(refusal.code(), refusal.message(), refusal.field());
  }
}

}  // namespace

EngineDeviceLedger::EngineDeviceLedger(AppDatabase& db, const Clock& clock)
    : db_(db), engine_(db, clock) {}

QCoro::Task<std::string> EngineDeviceLedger::createBusiness(std::string baseCurrencyCode,
                                                            int fiscalYearStartMonth,
                                                            std::optional<std::string> language,
                                                            std::string name) {
  LocalPostingEngine* engine = &engine_;
  // The job holds its own copies of the arguments but only a pointer to the engine, a member of
  // this object, which must therefore outlive the job.
  auto creating = db_.transaction([engine, baseCurrencyCode, fiscalYearStartMonth, language,
                                   name](Sql& sql) {
    return refusingAs([&] {
      return engine->createBusiness(sql, name, baseCurrencyCode, fiscalYearStartMonth, language);
    });
  });
  co_return co_await std::move(creating);
}

QCoro::Task<void> EngineDeviceLedger::setRate(std::string businessId, std::string currencyCode,
                                              std::chrono::year_month_day effectiveDate,
                                              Decimal rate) {
  LocalPostingEngine* engine = &engine_;
  auto recording = db_.run([engine, businessId, currencyCode, effectiveDate, rate](Sql& sql) {
    refusingAs([&] { engine->setRate(sql, businessId, currencyCode, effectiveDate, rate); });
  });
  co_await std::move(recording);
}

}  // namespace quenvar
