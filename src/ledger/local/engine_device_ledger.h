// EngineDeviceLedger: the device-mode posting engine behind the DeviceLedger interface of
// onboarding and currency access (creating a device business, recording an exchange rate).
//
// Each call is one job of the database worker, in one transaction; a refusal of the engine
// (LocalLedgerException) comes out as DeviceLedgerRefusal with the same code, message and field.
#pragma once

#include "ledger/local/local_posting_engine.h"
#include "onboarding/device_ledger.h"

namespace quenvar {

class AppDatabase;

class EngineDeviceLedger final : public DeviceLedger {
 public:
  explicit EngineDeviceLedger(AppDatabase& db, const Clock& clock = SystemClock::instance());

  QCoro::Task<std::string> createBusiness(std::string baseCurrencyCode, int fiscalYearStartMonth,
                                          std::optional<std::string> language,
                                          std::string name) override;
  QCoro::Task<void> setRate(std::string businessId, std::string currencyCode,
                            std::chrono::year_month_day effectiveDate, Decimal rate) override;

 private:
  AppDatabase& db_;
  LocalPostingEngine engine_;
};

}  // namespace quenvar
