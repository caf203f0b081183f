// The demo book: a small device-mode business written through the posting engine, for looking at
// screens with data (quenvar_render --demo) and for the screen tests that walk every page.
//
// What it holds: customers and suppliers named in Dari, Pashto and English script (one customer
// with a very long name, one customer and one supplier in US dollars), an opening balance, sales
// (two of them large enough to test the width of amount columns), purchases, a customer and a
// supplier payment allocated to their charges, an itemised invoice with a payment now, income,
// an expense, a dollar cash box, a recorded dollar rate, and four items (goods with a usual
// supplier, a service, goods priced in dollars, an inactive item without a price).
//
// It repeats: the parties and transactions have fixed ids (below), every posting is dated from
// kToday, and the engine's clock stands at noon UTC of kToday, so document numbers, balances and
// time stamps are the same in every run. A screen shows the book's "today" only when the
// application's clockProvider stands on kToday too (demoClock()).
//
// Refuses nothing itself: it runs in one database transaction and a refusal of the engine (a
// database that already holds these ids for another business) rolls it back and reaches the
// caller.
#pragma once

#include "platform/clock.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace quenvar {

class AppDatabase;

namespace demo_book {

inline constexpr std::chrono::year_month_day kToday{std::chrono::year{2025}, std::chrono::March,
                                                    std::chrono::day{10}};

// Customers: Dari, Pashto, English (US dollars) and a Dari name of well over a hundred letters.
inline constexpr std::string_view kCustomerDari = "0d3e0c00-0000-4000-8000-000000000001";
inline constexpr std::string_view kCustomerPashto = "0d3e0c00-0000-4000-8000-000000000002";
inline constexpr std::string_view kCustomerEnglish = "0d3e0c00-0000-4000-8000-000000000003";
inline constexpr std::string_view kCustomerLongName = "0d3e0c00-0000-4000-8000-000000000004";
// Suppliers: Dari, Pashto, English (US dollars).
inline constexpr std::string_view kSupplierDari = "0d3e0500-0000-4000-8000-000000000001";
inline constexpr std::string_view kSupplierPashto = "0d3e0500-0000-4000-8000-000000000002";
inline constexpr std::string_view kSupplierEnglish = "0d3e0500-0000-4000-8000-000000000003";
// Transactions.
inline constexpr std::string_view kLargeSale = "0d3e0700-0000-4000-8000-000000000001";
inline constexpr std::string_view kDollarSale = "0d3e0700-0000-4000-8000-000000000003";
inline constexpr std::string_view kInvoiceSale = "0d3e0700-0000-4000-8000-000000000009";
inline constexpr std::string_view kCustomerPayment = "0d3e0700-0000-4000-8000-000000000007";

// What the book made that has no fixed id.
struct DemoBook {
  std::string businessId;
  std::string cashAccountId;        // the first cash box (AFN)
  std::string dollarCashAccountId;  // the dollar cash box
  std::string receivableAccountId;  // the chart's account 1300
};

// Writes the demo book into `db` as a new device-mode business named and charted in
// `languageCode` ("fa", "ps" or "en").
QCoro::Task<DemoBook> seed(AppDatabase& db, std::string languageCode);

// A clock standing at noon UTC of kToday.
std::shared_ptr<const Clock> demoClock();

}  // namespace demo_book
}  // namespace quenvar
