// A party's open items come from the open charges the database keeps with every write. On books
// of every kind of settlement (allocations in part and over several charges, reversals of charges
// and of payments, rows removed as the replica writer removes them, payments re-marked as a sync
// refusal does, dollar parties, offsets that settle one sale on both sides, opening balances, and
// allocations by payments of another business), every party's open items, and each charge read
// alone, equal what the charges, allocations and payments compute from the rows, starting from
// the party's lines; and the open charges made again from the rows are the same.
#include "engine_fixture.h"

#include "database/derived_tables.h"
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_records.h"
#include "ledger/local/minor.h"
#include "ledger/local/open_charge.h"
#include "platform/uuid.h"
#include "sync/replica_writer.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace quenvar::testing {
namespace {

// A party's open items computed from its lines, its charges' allocations and their payments,
// oldest first: charged and paid per posted charge of the party (?1) of the business (?2), and
// only those not settled in full are kept.
// clang-format off
#define QUENVAR_FROM_THE_LINES(column, side, otherSide, types)                           \
  "SELECT t.id, t.number, t.date, t.exchange_rate, SUM(l." side ") AS charged, "         \
  "(SELECT COALESCE(SUM(a.amount_minor), 0) FROM ledger_allocations a "                  \
  " JOIN ledger_payments p ON p.id = a.payment_id "                                      \
  " JOIN ledger_transactions pt ON pt.id = p.transaction_id "                            \
  " WHERE a.target_transaction_id = t.id AND pt.status = 'Posted' "                      \
  " AND p.business_id = ?2 AND pt.business_id = ?2 "                                     \
  " AND (p.party_id = ?1 OR pt." column " = ?1) "                                        \
  " AND a.id <> p.id || ':" otherSide ":' || t.id) AS paid "                             \
  "FROM ledger_lines l CROSS JOIN ledger_transactions t ON t.id = l.transaction_id "     \
  "WHERE l.business_id = ?2 AND l." column " = ?1 AND l." side " > 0 "                   \
  "AND t.business_id = ?2 AND t.status = 'Posted' AND t.type IN " types " "              \
  "GROUP BY t.id ORDER BY t.date, t.created_at, t.rowid"
// clang-format on
constexpr std::string_view kCustomerItems = QUENVAR_FROM_THE_LINES(
    "customer_id", "foreign_debit_minor", "supplier", "('Sale', 'OpeningBalance')");
constexpr std::string_view kSupplierItems = QUENVAR_FROM_THE_LINES(
    "supplier_id", "foreign_credit_minor", "customer", "('Purchase', 'OpeningBalance', 'Sale')");
#undef QUENVAR_FROM_THE_LINES

class OpenItemsTest : public EngineTest {
 protected:
  // A new business of the file with an AFN and a USD customer and supplier: each book of a test
  // is a business of its own beside the earlier ones.
  void startBook() {
    business_ = newBusiness();
    parties_.clear();
    engine().setRate(sql(), business_, "USD", ymd(2024, 1, 1), dec("70"));
    customer_ = party(LocalPartyKind::customer, "AFN");
    supplier_ = party(LocalPartyKind::supplier, "AFN");
    dollarCustomer_ = party(LocalPartyKind::customer, "USD");
    dollarSupplier_ = party(LocalPartyKind::supplier, "USD");
    dollarBox_ = addCashAccount(business_, "USD");
  }

  std::string party(LocalPartyKind kind, const char* currency, const char* opening = nullptr) {
    PartyInput in;
    in.name = "Party " + std::to_string(++requests_);
    in.phone = "0700 123 456";
    in.currencyCode = currency;
    if (opening) in.openingBalance = dec(opening);
    const std::string id = engine().createParty(sql(), business_, kind, uuid::v7(), in);
    parties_.emplace_back(kind, id);
    return id;
  }

  std::string sale(const std::string& customer, const char* amount, unsigned day,
                   const char* rate = nullptr, const std::string& supplier = {},
                   const char* share = nullptr) {
    MoneyInput in = money(amount);
    in.date = ymd(2024, 5, day);
    in.customerId = customer;
    in.categoryId = categoryId(business_, "Sales");
    if (rate) in.exchangeRate = dec(rate);
    if (!supplier.empty()) {
      in.supplierId = supplier;
      in.supplierShare = dec(share);
    }
    return engine().recordSale(sql(), business_, in);
  }

  std::string purchase(const std::string& supplier, const char* amount, unsigned day,
                       const char* rate = nullptr) {
    MoneyInput in = money(amount);
    in.date = ymd(2024, 5, day);
    in.supplierId = supplier;
    in.categoryId = categoryId(business_, "Purchases");
    if (rate) in.exchangeRate = dec(rate);
    return engine().recordPurchase(sql(), business_, in);
  }

  // A payment of the party of `amount`, allocating to each charge what is given for it.
  std::string pay(LocalPartyKind kind, const std::string& partyId, const char* amount,
                  const std::vector<std::pair<std::string, const char*>>& allocations = {}) {
    PaymentInput in;
    in.date = ymd(2024, 5, 20);
    in.partyId = partyId;
    const bool dollars = partyId == dollarCustomer_ || partyId == dollarSupplier_;
    in.cashAccountId = dollars ? dollarBox_ : cashBoxId(business_);
    in.amount = dec(amount);
    for (const auto& [charge, part] : allocations) in.allocations.push_back({charge, dec(part)});
    in.clientRequestId = "payment-" + std::to_string(++requests_);
    return kind == LocalPartyKind::customer ? engine().recordCustomerPayment(sql(), business_, in)
                                            : engine().recordSupplierPayment(sql(), business_, in);
  }

  std::string reverse(const std::string& id) {
    return engine().reverse(sql(), business_, id, std::nullopt);
  }

  // The open items of every party on both sides, as the engine gives them and as the rows compute
  // them; and every transaction read alone as a charge of each party.
  void expectOpenItemsAsTheRowsCompute(const std::string& when) {
    for (const auto& [kind, id] : parties_) {
      for (const LocalPartyKind side : {LocalPartyKind::customer, LocalPartyKind::supplier}) {
        std::vector<LocalOpenItem> computed;
        sql().forEach(side == LocalPartyKind::customer ? kCustomerItems : kSupplierItems,
                      {id, business_}, [&](const SqlRow& row) {
                        const std::int64_t charged = row.integer("charged");
                        const std::int64_t paid = row.integer("paid");
                        if (charged <= 0 || charged - paid <= 0) return;
                        computed.push_back({row.text("id"), row.optionalText("number"),
                                            row.text("date"), charged, paid,
                                            Decimal::parse(row.text("exchange_rate"))});
                      });
        const std::vector<LocalOpenItem> items = engine().openItems(sql(), business_, side, id);
        const char* sideName = side == LocalPartyKind::customer ? "customer" : "supplier";
        EXPECT_EQ(items, computed) << when << ", party " << id << " on the " << sideName
                                   << " side";
        // As the payment form lists them: what is open of each, in the charge's currency.
        std::vector<OpenItem> records;
        for (const LocalOpenItem& item : computed) {
          Date day;
          ASSERT_TRUE(parseIsoDate(item.date, day)) << item.date;
          records.push_back(
              {item.transactionId, item.number, day, Minor::toDecimal(item.openMinor())});
        }
        EXPECT_EQ(engine().openItemRecords(sql(), business_, side, id), records)
            << when << ", party " << id << " on the " << sideName << " side";
        for (const SqlRow& row : sql().select("SELECT id FROM ledger_transactions")) {
          const std::string charge = row.text("id");
          const auto listed =
              std::find_if(computed.begin(), computed.end(),
                           [&](const LocalOpenItem& item) { return item.transactionId == charge; });
          EXPECT_EQ(openCharge(sql(), business_, side, id, charge),
                    listed == computed.end() ? std::nullopt
                                             : std::optional<LocalOpenItem>(*listed))
              << when << ", charge " << charge;
        }
      }
    }
    EXPECT_THAT(derivedTableDifferences(sql()), ::testing::IsEmpty()) << when;
  }

  std::int64_t openCount() {
    return sql().selectSingle("SELECT COUNT(*) AS n FROM ledger_open_charges").integer("n");
  }

  std::string business_, customer_, supplier_, dollarCustomer_, dollarSupplier_, dollarBox_;
  std::vector<std::pair<LocalPartyKind, std::string>> parties_;
};

TEST_F(OpenItemsTest, EqualTheRowsOnEveryKindOfBookAndAfterTheFiguresAreMadeAgain) {
  struct Book {
    const char* name;
    std::function<void()> write;
  };
  const std::vector<Book> books = {
      {"allocations in part, in full, over several charges and none",
       [&] {
         const std::string first = sale(customer_, "100", 3);
         const std::string second = sale(customer_, "50", 2);
         const std::string third = sale(customer_, "70", 4);
         pay(LocalPartyKind::customer, customer_, "30", {{first, "30"}});
         pay(LocalPartyKind::customer, customer_, "20", {{first, "20"}});
         pay(LocalPartyKind::customer, customer_, "80", {{second, "50"}, {third, "30"}});
         pay(LocalPartyKind::customer, customer_, "15");  // an advance, allocated to nothing
         const std::string bill = purchase(supplier_, "60", 5);
         purchase(supplier_, "25", 5);
         pay(LocalPartyKind::supplier, supplier_, "60", {{bill, "60"}});
       }},
      {"reversed charges and reversed payments",
       [&] {
         const std::string settled = sale(customer_, "40", 3);
         const std::string cancelled = sale(customer_, "90", 4);
         sale(customer_, "10", 5);
         const std::string receipt = pay(LocalPartyKind::customer, customer_, "40", {{settled, "40"}});
         reverse(cancelled);
         reverse(receipt);  // the settled sale is open again
         const std::string bill = purchase(supplier_, "60", 5);
         pay(LocalPartyKind::supplier, supplier_, "10", {{bill, "10"}});
         reverse(purchase(supplier_, "33", 6));
       }},
      {"rows removed as the replica writer removes them",
       [&] {
         const std::string kept = sale(customer_, "100", 3);
         const std::string receipt =
             pay(LocalPartyKind::customer, customer_, "70", {{kept, "70"}});
         pay(LocalPartyKind::customer, customer_, "20", {{kept, "20"}});
         ReplicaWriter::removeLocalTransaction(sql(), receipt);  // its 70 is open again
         ReplicaWriter::removeLocalTransaction(sql(), sale(customer_, "60", 4));
         const std::string bill = purchase(supplier_, "80", 5);
         pay(LocalPartyKind::supplier, supplier_, "80", {{bill, "30"}});
         sql().execute("DELETE FROM ledger_allocations WHERE target_transaction_id = ?", {bill});
         const std::string linesGone = sale(customer_, "5", 6);
         sql().execute("DELETE FROM ledger_lines WHERE transaction_id = ?", {linesGone});
       }},
      {"a payment's status and party changed, and its transaction written again",
       [&] {
         const std::string charge = sale(customer_, "100", 3);
         const std::string receipt = pay(LocalPartyKind::customer, customer_, "40", {{charge, "40"}});
         // As a refused reversal is undone: marked reversed, then posted again.
         sql().execute("UPDATE ledger_transactions SET status = 'Reversed' WHERE id = ?",
                       {receipt});
         sql().execute("UPDATE ledger_transactions SET status = 'Posted' WHERE id = ?", {receipt});
         const std::string other = sale(customer_, "30", 4);
         const std::string second = pay(LocalPartyKind::customer, customer_, "30", {{other, "30"}});
         // Its payment row names another party (it no longer counts), and its transaction comes
         // back through a conflict under a new rowid.
         sql().execute("UPDATE ledger_payments SET party_id = ? WHERE transaction_id = ?",
                       {supplier_, second});
         sql().execute(
             "INSERT OR REPLACE INTO ledger_transactions SELECT * FROM ledger_transactions "
             "WHERE id = ?",
             {receipt});
         // A charge's date and rate changed move it in the order.
         sql().execute(
             "UPDATE ledger_transactions SET date = '2024-04-01', exchange_rate = '1.5' WHERE "
             "id = ?",
             {other});
       }},
      {"dollar parties at rates of their own",
       [&] {
         const std::string early = sale(dollarCustomer_, "10", 3, "71");
         const std::string late = sale(dollarCustomer_, "20", 4, "69.5");
         pay(LocalPartyKind::customer, dollarCustomer_, "15", {{early, "10"}, {late, "5"}});
         const std::string bill = purchase(dollarSupplier_, "40", 5, "72");
         purchase(dollarSupplier_, "8", 6);
         pay(LocalPartyKind::supplier, dollarSupplier_, "12", {{bill, "12"}});
       }},
      {"a sale shared with the linked supplier, settled on each side by offsets",
       [&] {
         engine().linkParties(sql(), business_, customer_, supplier_);
         sale(customer_, "100", 3, nullptr, supplier_, "80");
         const std::string other = party(LocalPartyKind::supplier, "AFN");
         sale(customer_, "50", 4, nullptr, other, "20");
         purchase(supplier_, "30", 5);
         OffsetBodyArgs offset;
         offset.customerId = customer_;
         offset.date = ymd(2024, 5, 21);
         offset.amount = dec("60");
         offset.clientRequestId = "offset-" + std::to_string(++requests_);
         engine().recordOffset(sql(), business_, offset);
         offset.amount = dec("45");
         offset.clientRequestId = "offset-" + std::to_string(++requests_);
         engine().recordOffset(sql(), business_, offset);
       }},
      {"opening balances owed and owing",
       [&] {
         const std::string owes = party(LocalPartyKind::customer, "AFN", "25");
         party(LocalPartyKind::customer, "AFN", "-10");
         party(LocalPartyKind::supplier, "AFN", "15");
         party(LocalPartyKind::supplier, "USD", "-4");
         const std::string opening =
             sql()
                 .selectSingle("SELECT transaction_id AS id FROM ledger_lines WHERE customer_id = ?",
                               {owes})
                 .text("id");
         pay(LocalPartyKind::customer, owes, "5", {{opening, "5"}});
       }},
      {"allocations by a payment of another business",
       [&] {
         const std::string charge = sale(customer_, "100", 3);
         const std::string receipt = pay(LocalPartyKind::customer, customer_, "40", {{charge, "40"}});
         // The payment row, then its transaction, moved to another business: neither counts.
         const std::string elsewhere = newBusiness();
         sql().execute("UPDATE ledger_payments SET business_id = ? WHERE transaction_id = ?",
                       {elsewhere, receipt});
         const std::string second = pay(LocalPartyKind::customer, customer_, "10", {{charge, "10"}});
         sql().execute("UPDATE ledger_transactions SET business_id = ? WHERE id = ?",
                       {elsewhere, second});
       }},
  };
  for (const Book& book : books) {
    SCOPED_TRACE(book.name);
    startBook();
    book.write();
    if (::testing::Test::HasFailure()) return;
    expectOpenItemsAsTheRowsCompute(std::string(book.name) + ", kept with the writes");
    EXPECT_GT(openCount(), 0);

    const auto stored = sql().select("SELECT * FROM ledger_open_charges ORDER BY 1, 2, 3, 4, 5, 6");
    rebuildDerivedTables(sql());
    const auto made = sql().select("SELECT * FROM ledger_open_charges ORDER BY 1, 2, 3, 4, 5, 6");
    ASSERT_EQ(made.size(), stored.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      for (std::size_t c = 0; c < made[i].size(); ++c) {
        EXPECT_EQ(made[i][c].debugText(), stored[i][c].debugText()) << "row " << i;
      }
    }
    expectOpenItemsAsTheRowsCompute(std::string(book.name) + ", made again from the rows");
  }
}

// Only the open charges are kept: a charge settled in full leaves the table, and one whose payment
// goes comes back.
TEST_F(OpenItemsTest, OnlyChargesNotSettledInFullAreKept) {
  startBook();
  const std::string charge = sale(customer_, "100", 3);
  ASSERT_EQ(openCount(), 1);
  pay(LocalPartyKind::customer, customer_, "60", {{charge, "60"}});
  EXPECT_EQ(openCount(), 1);
  const std::string last = pay(LocalPartyKind::customer, customer_, "40", {{charge, "40"}});
  EXPECT_EQ(openCount(), 0);
  reverse(last);
  ASSERT_EQ(openCount(), 1);
  const auto item = openCharge(sql(), business_, LocalPartyKind::customer, customer_, charge);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->paidMinor, 600000);
}

}  // namespace
}  // namespace quenvar::testing
