#include "dashboard/home_figures.h"

#include "core/date_display.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "ledger/local/minor.h"
#include "ledger/transaction_pager.h"
#include "localization/app_localizations.h"
#include "localization/texts/dashboard_texts.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace quenvar {

namespace {

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

bool isCountedSale(const TransactionSummary& t) {
  if (t.type != "Sale") return false;
  if (!t.saleKind) return true;
  return isOneOf(*t.saleKind, {sale_kind::goods, sale_kind::service, sale_kind::invoice});
}

bool isWalkInInvoiceSale(const TransactionSummary& t) {
  return t.type == "Sale" && t.saleKind == sale_kind::invoice && !t.customerId;
}

// A running total of a day's amounts, held as one integer at the largest scale met so far (at
// least the ten-thousandth): each term is one GMP addition, where Decimal's + would make, align
// and normalise a new number for every transaction of a busy day.
class DayTotal {
 public:
  // Adds |value|.
  void addAbs(const Decimal& value) { add(value.unscaled(), value.scale(), value.isNegative()); }

  // Adds what the customer was charged, in the base currency: |amount| at the transaction's rate,
  // rounded to the ten-thousandth (half away from zero) as the posting rounds it. The base amount
  // (the sum of the debits) also holds an invoice's discount line and a loss on an item sold
  // below its cost.
  void addCharged(const TransactionSummary& t) {
    if (t.exchangeRate.sign() <= 0) return addAbs(t.baseAmount);
    mpz_mul(product_.get_mpz_t(), t.amount.unscaled().get_mpz_t(),
            t.exchangeRate.unscaled().get_mpz_t());
    mpz_abs(product_.get_mpz_t(), product_.get_mpz_t());
    const int scale = t.amount.scale() + t.exchangeRate.scale();
    if (scale <= kChargedPlaces) return add(product_, scale, false);
    // (p + half) ÷ 10^(scale − 4), cut: p ≥ 0, so half up is half away from zero.
    timesPowerOfTen(half_, 5, scale - kChargedPlaces - 1);
    product_ += half_;
    timesPowerOfTen(half_, 1, scale - kChargedPlaces);
    mpz_fdiv_q(product_.get_mpz_t(), product_.get_mpz_t(), half_.get_mpz_t());
    add(product_, kChargedPlaces, false);
  }

  Decimal value() const { return Decimal::fromScaled(units_, scale_); }

 private:
  static constexpr int kChargedPlaces = 4;
  // 10^n for n ≤ 9: a factor GMP takes as one machine word on every platform.
  static constexpr unsigned long kSmallPowers[] = {1,      10,      100,      1000,      10000,
                                                   100000, 1000000, 10000000, 100000000,
                                                   1000000000};

  // out = factor × 10^power.
  static void timesPowerOfTen(mpz_class& out, unsigned long factor, int power) {
    out = factor;
    for (; power > 9; power -= 9) out *= kSmallPowers[9];
    out *= kSmallPowers[power];
  }

  // units_ += (negate ? −units : units) × 10^(scale_ − scale), scale_ raised first when `scale`
  // is finer.
  void add(const mpz_class& units, int scale, bool negate) {
    if (scale > scale_) {
      timesPowerOfTen(shift_, 1, scale - scale_);
      units_ *= shift_;
      scale_ = scale;
    }
    mpz_ptr sum = units_.get_mpz_t();
    mpz_srcptr term = units.get_mpz_t();
    const int gap = scale_ - scale;
    if (gap <= 9) {
      // The term's sign is turned here, not in a copy of it.
      if (negate) {
        mpz_submul_ui(sum, term, kSmallPowers[gap]);
      } else {
        mpz_addmul_ui(sum, term, kSmallPowers[gap]);
      }
      return;
    }
    timesPowerOfTen(shift_, 1, gap);
    shift_ *= units;
    if (negate) shift_ = -shift_;
    units_ += shift_;
  }

  mpz_class units_;
  int scale_ = kChargedPlaces;
  mpz_class product_;  // scratch, kept to reuse its memory
  mpz_class half_;
  mpz_class shift_;
};

// more − less in minor units, checked as every sum of amounts is.
std::int64_t net(std::int64_t more, std::int64_t less) {
  if (less == std::numeric_limits<std::int64_t>::min())
    throw MinorArgumentError("amount", "is outside the supported range");
  return Minor::add(more, -less);
}

}  // namespace

DaySummary DaySummary::from(std::chrono::year_month_day date, std::string currency,
                            std::vector<TransactionSummary> transactions,
                            const std::vector<CashAccountInfo>& cashAccounts) {
  DaySummary summary;
  summary.date = date;
  summary.currency = std::move(currency);
  DayTotal sales;
  DayTotal moneyIn;
  DayTotal moneyOut;
  for (const TransactionSummary& t : transactions) {
    if (t.isReversed() || t.type == "Reversal") continue;
    if (isCountedSale(t)) sales.addCharged(t);
    if (isWalkInInvoiceSale(t)) {
      moneyIn.addCharged(t);
    } else if (isOneOf(t.type, {"CustomerPayment", "Income", "OwnerDeposit"})) {
      moneyIn.addAbs(t.baseAmount);
    }
    if (isOneOf(t.type, {"SupplierPayment", "Expense", "OwnerWithdrawal"})) {
      moneyOut.addAbs(t.baseAmount);
    }
  }
  summary.sales = sales.value();
  summary.moneyIn = moneyIn.value();
  summary.moneyOut = moneyOut.value();
  for (const CashAccountInfo& account : cashAccounts) {
    if (account.isActive) summary.cashInHand += account.baseBalance;
  }
  summary.transactions = std::move(transactions);
  return summary;
}

QCoro::Task<DaySummary> loadDaySummary(std::shared_ptr<LedgerApi> ledger, std::string businessId,
                                       std::string currency, std::chrono::year_month_day date) {
  // A page after the first continues after the last row read, by its keys (the device's reader;
  // the server counts pages): no page counts the day's rows again to skip the ones before it.
  TransactionPager pager;
  pager.restart({.businessId = businessId, .from = date, .to = date, .pageSize = kDayPageSize});
  while (std::optional<TransactionPager::Request> request = pager.next()) {
    Paged<TransactionSummary> read = co_await ledger->transactions(businessId, request->args());
    const bool empty = read.items.empty();
    // The first page tells the day's count: room for all of it at once (within a bound, the
    // count being the reader's word).
    if (request->page == 1) {
      pager.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(
          read.totalCount, 0, std::int64_t{kDayPageSize} * kDayPagesReservedAtMost)));
    }
    pager.accept(request->generation, std::move(read));
    if (empty) break;
  }
  std::vector<CashAccountInfo> accounts = co_await ledger->cashAccounts(businessId);
  co_return DaySummary::from(date, std::move(currency), pager.takeItems(), accounts);
}

Decimal owedAmount(const Party& customer) {
  return customer.netBalance().value_or(customer.balance);
}

Decimal owedBase(const Party& customer) {
  const std::optional<Decimal> net = customer.netBalance();
  if (!net || customer.balance.isZero()) return customer.baseBalance;
  const Decimal product = customer.baseBalance * *net;
  if (std::optional<Decimal> exact = product.dividedExactly(customer.balance)) return *exact;
  // Cut toward zero after four places: (p / b) × 10^4 as an integer quotient of the unscaled
  // values brought to one scale.
  const int shift = 4 + customer.balance.scale() - product.scale();
  mpz_class numerator = product.unscaled();
  mpz_class denominator = customer.balance.unscaled();
  mpz_class ten = 10;
  mpz_class power;
  if (shift >= 0) {
    mpz_pow_ui(power.get_mpz_t(), ten.get_mpz_t(), static_cast<unsigned long>(shift));
    numerator *= power;
  } else {
    mpz_pow_ui(power.get_mpz_t(), ten.get_mpz_t(), static_cast<unsigned long>(-shift));
    denominator *= power;
  }
  mpz_class quotient;
  mpz_tdiv_q(quotient.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
  return Decimal::fromScaled(quotient, 4);
}

std::vector<Party> customersWhoOwe(std::vector<Party> customers) {
  std::erase_if(customers, [](const Party& p) { return owedAmount(p).sign() <= 0; });
  std::vector<std::pair<Decimal, Party>> keyed;
  keyed.reserve(customers.size());
  for (Party& p : customers) {
    Decimal key = owedBase(p);
    keyed.emplace_back(std::move(key), std::move(p));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Party> sorted;
  sorted.reserve(keyed.size());
  for (auto& [key, party] : keyed) sorted.push_back(std::move(party));
  return sorted;
}

std::string paymentReminderText(const DisplayOptions& options, const std::string& businessName,
                                const Party& customer) {
  const std::string amount = formatMoney(options, owedAmount(customer), customer.currencyCode);
  return tr(lookupAppLocalizations(options.language), texts::dashboard::reminder,
            {{"name", customer.name}, {"business", businessName}, {"amount", amount}});
}

DeviceFigures DeviceFigures::from(const std::vector<TrialBalanceRow>& rows) {
  DeviceFigures figures;
  for (const TrialBalanceRow& row : rows) {
    const std::string_view prefix = std::string_view(row.code).substr(0, 2);
    if (prefix == "11" || prefix == "12") {
      figures.cashAndBankMinor =
          Minor::add(figures.cashAndBankMinor, net(row.debitMinor, row.creditMinor));
    } else if (prefix == "13") {
      figures.receivablesMinor =
          Minor::add(figures.receivablesMinor, net(row.debitMinor, row.creditMinor));
    } else if (prefix == "21") {
      figures.payablesMinor =
          Minor::add(figures.payablesMinor, net(row.creditMinor, row.debitMinor));
    }
  }
  return figures;
}

std::string dayReportFileName(std::chrono::year_month_day day) {
  char name[64];
  std::snprintf(name, sizeof name, "Tolumbra-day-%d-%u-%u.png", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return name;
}

}  // namespace quenvar
