/*
 * Fills a book by calling the posting engine instead of inserting rows. The constructor creates
 * the business first, because the category and cash account lookups and the parties need its id.
 * post() then draws on those stored ids, so it must be given the same database.
 */
#include "support/posted_book.h"

#include "ledger/ledger_api.h"
#include "support/test_values.h"

#include <chrono>

namespace quenvar::testing {

PostedBook::PostedBook(Sql& sql)
    : clock_(std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} + std::chrono::hours{8}),
      engine_(tables_, clock_) {
  business_ = engine_.createBusiness(sql, "Shop", "AFN", 1);
  sales_ = category(sql, "Sales");
  purchases_ = category(sql, "Purchases");
  rent_ = category(sql, "Rent");
  cash_ = sql.selectSingle(
                 "SELECT c.id FROM ledger_cash_accounts c JOIN ledger_accounts a ON a.id = "
                 "c.ledger_account_id WHERE c.business_id = ? AND a.code = '1101'",
                 {business_})
              .text("id");
  for (int i = 0; i < 8; ++i) {
    PartyInput in;
    in.name = "Party " + std::to_string(i);
    in.currencyCode = i == 3 ? "USD" : "AFN";
    in.phone = "0700 123 456";
    // Parties 0 to 3 are customers and 4 to 7 suppliers; party 3 has dollars as its currency.
    const LocalPartyKind kind = i < 4 ? LocalPartyKind::customer : LocalPartyKind::supplier;
    (i < 4 ? customers_ : suppliers_)
        .push_back(engine_.createParty(sql, business_, kind, "party-" + std::to_string(i), in));
  }
}

std::string PostedBook::category(Sql& sql, const char* name) {
  return sql
      .selectSingle("SELECT id FROM ledger_categories WHERE business_id = ? AND name = ?",
                    {business_, name})
      .text("id");
}

void PostedBook::post(Sql& sql, int count) {
  for (int i = 0; i < count; ++i) {
    MoneyInput in;
    // Months run from 1 to 6 and days from 1 to 27, so the date exists in any month: i = 30 gives
    // 4 January.
    in.date =
        std::chrono::year{2024} / std::chrono::month(1 + i % 6) / std::chrono::day(1 + i % 27);
    in.amount = dec(std::to_string(100 + i).c_str());
    // The counter lives in the object, so a second post() goes on with new ids instead of
    // repeating earlier ones.
    in.clientRequestId = "request-" + std::to_string(++requests_);
    in.description = i % 5 == 0 ? "Cement bags" : "Rice";
    // Four rows in turn give two sales, a purchase and an expense.
    switch (i % 4) {
      case 0:
      case 1:
        in.customerId = customers_[i % customers_.size()];
        in.categoryId = sales_;
        if (in.customerId == customers_[3]) in.exchangeRate = dec("70");
        // Rows 1, 9, 17 and so on carry a supplier's share: one sale in four.
        if (i % 8 == 1) {
          in.supplierId = suppliers_[i % suppliers_.size()];
          in.supplierShare = dec("40");
        }
        engine_.recordSale(sql, business_, in);
        break;
      case 2:
        in.supplierId = suppliers_[i % suppliers_.size()];
        in.categoryId = purchases_;
        engine_.recordPurchase(sql, business_, in);
        break;
      default:
        in.categoryId = rent_;
        in.cashAccountId = cash_;
        engine_.recordExpense(sql, business_, in);
        break;
    }
    clock_.advance(std::chrono::minutes(7));
  }
}

}  // namespace quenvar::testing
