// The figures of the home page that are summed on this device: the totals of one day
// (DaySummary), the customers who owe the business (customersWhoOwe) with the text of a payment
// reminder, the device-mode figures of the local trial balance, and the name of the day report's
// picture.
//
// DaySummary::from counts every transaction of the day except reversed ones and reversals, adding
// the absolute base amount, but for a sale what the customer was charged (the amount at the
// transaction's rate: an invoice's total after its discount, as the invoice, the statement and
// the list show it; the base amount, the sum of the debits, holds the discount line too):
//   sales     type "Sale" with no sale kind or "Goods", "Service", "Invoice" ("Transfer" and
//             "Cash" sales are not counted), as charged;
//   money in  "CustomerPayment", "Income", "OwnerDeposit", and walk-in invoice sales (sale kind
//             "Invoice" without a customer) as charged;
//   money out "SupplierPayment", "Expense", "OwnerWithdrawal";
//   cash in hand the signed sum of baseBalance of the active cash and bank accounts.
// No other type adds to a total; the whole loaded list is kept in its order.
//
// The owed amount of a customer is its net balance (balance less a linked supplier balance of the
// same currency) or, without one, its balance; customers are ranked by that amount carried into
// the base currency (owedBase), largest first.
//
// Everything here is pure and never fails but for the loader, which lets the ledger interface's
// failure pass.
#pragma once

#include "ledger/ledger_records.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/decimal.h"
#include "services/app_enums.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quenvar {

class LedgerApi;
struct DisplayOptions;

struct DaySummary {
  std::chrono::year_month_day date;
  std::string currency;
  Decimal sales;
  Decimal moneyIn;
  Decimal moneyOut;
  Decimal cashInHand;
  std::vector<TransactionSummary> transactions;

  static DaySummary from(std::chrono::year_month_day date, std::string currency,
                         std::vector<TransactionSummary> transactions,
                         const std::vector<CashAccountInfo>& cashAccounts);
  bool operator==(const DaySummary&) const = default;
};

// The transactions of one day are read in pages of this size.
inline constexpr int kDayPageSize = 200;
// Room is made at once for at most this many pages of a day (a larger day grows as it is read).
inline constexpr int kDayPagesReservedAtMost = 50;

// Loads every transaction of `date` (pages of 200, each after the last row of the one before,
// until no further page exists or a page comes back empty) and the cash accounts, and sums them.
QCoro::Task<DaySummary> loadDaySummary(std::shared_ptr<LedgerApi> ledger, std::string businessId,
                                       std::string currency, std::chrono::year_month_day date);

// The customers of one page of the outstanding list are read, at most this many.
inline constexpr int kWhoOwesPageSize = 500;

Decimal owedAmount(const Party& customer);
// baseBalance × net ÷ balance (exact when finite, else cut toward zero after 4 decimals);
// baseBalance when there is no net balance or the balance is zero.
Decimal owedBase(const Party& customer);
// The customers whose owed amount is above zero, largest owedBase first.
std::vector<Party> customersWhoOwe(std::vector<Party> customers);

// "Hello <name>, this is a friendly reminder from <business>. Your balance is <amount>. Thank
// you." in the language of `options`, the amount the customer's owed amount, unsigned, in the
// customer's currency.
std::string paymentReminderText(const DisplayOptions& options, const std::string& businessName,
                                const Party& customer);

// The three figures of a device business from its trial balance, in minor units: cash and bank
// (codes "11", "12": debit − credit), receivables ("13": debit − credit) and payables ("21":
// credit − debit, tax payable included). A sum beyond the 64-bit range throws MinorArgumentError.
struct DeviceFigures {
  std::int64_t cashAndBankMinor = 0;
  std::int64_t receivablesMinor = 0;
  std::int64_t payablesMinor = 0;
  static DeviceFigures from(const std::vector<TrialBalanceRow>& rows);
  bool operator==(const DeviceFigures&) const = default;
};

// "Tolumbra-day-<year>-<month>-<day>.png", the numbers without leading zeros.
std::string dayReportFileName(std::chrono::year_month_day day);

}  // namespace quenvar
