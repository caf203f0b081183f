// The ledger reader over a real database file: the books are written by the posting engine and
// read back as the ledger records the views receive.
#include "engine_fixture.h"

#include "database/derived_tables.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/minor.h"
#include "platform/async.h"
#include "platform/uuid.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quenvar::testing {
namespace {

// Fixture for reading tests: SetUp makes one business and looks up the ids of its seeded Sales and
// Purchases categories and cash box. The helpers below post through the engine, mostly returning
// the new row's id, and a test then compares what reader() gives back with those ids and amounts.
// They work on business_ as it stands at the call.
class LedgerReaderTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first because the reader is built around engine_, and the lookups
    // after it need a business created through that engine.
    EngineTest::SetUp();
    // The synchronous queries need no database object; the engine is the fixture's.
    reader_ = std::make_unique<LocalLedgerReader>(
        nullptr, std::shared_ptr<LocalPostingEngine>(std::shared_ptr<void>{}, engine_.get()));
    // The business comes before the three lookups, which take its id; their results become the
    // defaults of sale, purchase and payment.
    business_ = newBusiness();
    sales_ = categoryId(business_, "Sales");
    purchases_ = categoryId(business_, "Purchases");
    cash_ = cashBoxId(business_);
  }

  LocalLedgerReader& reader() { return *reader_; }

  // Creates a customer and returns its id. The code is stored only when a test passes one, so a
  // search that hits a code can be told from one that hits the name.
  std::string customer(const std::string& name, const std::string& currency = "AFN",
                       const std::optional<std::string>& code = std::nullopt) {
    return newParty(LocalPartyKind::customer, name, currency, code);
  }
  std::string supplier(const std::string& name, const std::string& currency = "AFN") {
    return newParty(LocalPartyKind::supplier, name, currency, std::nullopt);
  }
  // Shared by customer and supplier. The counter requests_ is raised before use, so two parties
  // with equal names still get different request ids, such as "party-1" and "party-2". The same
  // counter also numbers payments.
  std::string newParty(LocalPartyKind kind, const std::string& name, const std::string& currency,
                       const std::optional<std::string>& code) {
    PartyInput in;
    in.name = name;
    in.currencyCode = currency;
    // Every party made here has the same phone, and the party search looks at phones too. A test
    // that searches parties by digits must therefore pick digits that do not occur in this number,
    // or it would find them all.
    in.phone = "0700 123 456";
    in.code = code;
    return engine().createParty(sql(), business_, kind, "party-" + std::to_string(++requests_), in);
  }

  // Posts a sale on credit: no cash account is set, so the amount lands on the customer and makes
  // no line on the cash box. Without a rate the field stays empty, and the engine has to find one
  // for a customer in another currency.
  std::string sale(const std::string& customerId, const char* amount, Date date,
                   std::optional<Decimal> rate = std::nullopt) {
    MoneyInput in = money(amount);
    in.date = date;
    in.customerId = customerId;
    in.categoryId = sales_;
    in.exchangeRate = rate;
    return engine().recordSale(sql(), business_, in);
  }
  // The supplier's counterpart of sale: on credit as well, so it raises what the business owes and
  // leaves the cash box untouched.
  std::string purchase(const std::string& supplierId, const char* amount, Date date) {
    MoneyInput in = money(amount);
    in.date = date;
    in.supplierId = supplierId;
    in.categoryId = purchases_;
    return engine().recordPurchase(sql(), business_, in);
  }
  // Records money received from a customer. With no allocations given the payment settles no
  // particular charge, and with no cash account given it goes into the fixture's cash box.
  std::string payCustomer(const std::string& customerId, const char* amount, Date date,
                          std::vector<AllocationInput> allocations = {},
                          std::optional<std::string> cashAccountId = std::nullopt) {
    return engine().recordCustomerPayment(
        sql(), business_, payment(customerId, amount, date, std::move(allocations), cashAccountId));
  }
  std::string paySupplier(const std::string& supplierId, const char* amount, Date date) {
    return engine().recordSupplierPayment(sql(), business_,
                                          payment(supplierId, amount, date, {}, std::nullopt));
  }
  // Builds the input shared by customer and supplier payments; the direction comes from the engine
  // method it is handed to, not from a field here.
  PaymentInput payment(const std::string& partyId, const char* amount, Date date,
                       std::vector<AllocationInput> allocations,
                       std::optional<std::string> cashAccountId) {
    PaymentInput in;
    in.date = date;
    in.partyId = partyId;
    // A payment in another currency has to name its own cash account, as the dollar tests do;
    // otherwise the fixture's cash box is taken.
    in.cashAccountId = cashAccountId.value_or(cash_);
    in.amount = dec(amount);
    in.allocations = std::move(allocations);
    // A fresh request id for every payment keeps two payments of the same party, amount and day
    // apart as requests.
    in.clientRequestId = "payment-" + std::to_string(++requests_);
    return in;
  }

  // Keeps the page's order, so comparing the result with a list checks the sorting as well as the
  // contents.
  std::vector<std::string> names(const Paged<Party>& page) {
    std::vector<std::string> out;
    for (const auto& party : page.items) out.push_back(party.name);
    return out;
  }
  // The ids of the transactions and the names of the customers a search text finds.
  std::vector<std::string> foundTransactions(const std::string& search) {
    std::vector<std::string> ids;
    // No page or size is given, so this reads page 1 with the default size of 50. A test expecting
    // more than 50 hits would see them cut off.
    for (const auto& item : reader().transactions(sql(), business_, {.search = search}).items) {
      ids.push_back(item.id);
    }
    return ids;
  }
  // Looks among customers that are not archived, at most 50 of them, since the filter sets nothing
  // but the search text.
  std::vector<std::string> foundCustomers(const std::string& search) {
    return names(reader().parties(sql(), business_, PartyKind::customer, 50, {.search = search}));
  }

  // Built on a shared_ptr that aliases an empty one, so it points at the fixture's engine without
  // owning it; destroying the reader leaves the engine alone. As a member of the derived class it
  // is destroyed before the base fixture's members.
  std::unique_ptr<LocalLedgerReader> reader_;
  // Ids set in SetUp. The helpers read them when called, so a test may swap business_ to post
  // parties and items elsewhere, but the category and cash box ids keep belonging to the first
  // business.
  std::string business_, sales_, purchases_, cash_;
};

// List queries answer with empty lists for a business that does not exist, exactly as for one
// without postings. Reading a single record or a statement behaves differently: there a missing id
// is an error.
TEST_F(LedgerReaderTest, AnEmptyOrUnknownBusinessGivesEmptyAnswers) {
  for (const std::string& id : {business_, std::string("no-such-business")}) {
    SCOPED_TRACE(id);
    for (PartyKind kind : kPartyKinds) {
      auto parties = reader().parties(sql(), id, kind, 50, {});
      EXPECT_TRUE(parties.items.empty());
      EXPECT_EQ(parties.totalCount, 0);
    }
    auto page = reader().transactions(sql(), id, {});
    EXPECT_TRUE(page.items.empty());
    EXPECT_EQ(page.totalCount, 0);
    // A default query reports itself as page 1 of size 50 even when nothing was found, so a view
    // can show its paging controls without a special case.
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.pageSize, 50);
    EXPECT_TRUE(reader().items(sql(), id).empty());
    // The range spans a century so that the empty answer comes from the lack of sales and not from
    // the dates.
    EXPECT_TRUE(reader().itemSales(sql(), id, ymd(2000, 1, 1), ymd(2100, 1, 1)).empty());
  }
  // The new business holds its seeded cash box and categories, with nothing on them.
  auto accounts = reader().cashAccounts(sql(), business_);
  // A fatal assertion, because accounts[0] is read right after it.
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].id, cash_);
  EXPECT_EQ(accounts[0].ledgerAccountCode, "1101");
  EXPECT_EQ(accounts[0].balance, Decimal());
  LedgerData box = reader().cashLedger(sql(), business_, cash_);
  // The values are the currency, the opening balance, the lines and the closing balance: an unused
  // box still reports its currency, with both balances at zero.
  EXPECT_EQ(box, (LedgerData{"AFN", Decimal(), {}, Decimal()}));
  EXPECT_TRUE(reader().cashAccounts(sql(), "no-such-business").empty());
  EXPECT_TRUE(reader().categories(sql(), "no-such-business").empty());
}

// The search matches a part of the name, code or phone without regard to case. Each customer below
// is built to be found, or left out, for one reason.
TEST_F(LedgerReaderTest, PartyListFiltersByArchiveFlagAndSearchAndCutsThePage) {
  const std::string ali = customer("Ali Khan");
  // The code holds "ali" in its middle and the name does not, so finding Zahra shows that codes
  // are searched, and by any part rather than by their beginning.
  const std::string coded = customer("Zahra", "AFN", "XALI-7");
  const std::string phoned = customer("Mahmood");
  customer("Bashir");
  // Matches "ali" by name but gets archived below, so it must stay out of the plain search and
  // turn up alone when archived parties are asked for.
  const std::string archived = customer("Alina (old)");
  // Written straight into the row: the helper gives everyone the same phone, and this one must
  // hold the search text so that Mahmood is found by phone alone.
  sql().execute("UPDATE ledger_parties SET phone = 'desk-ali' WHERE id = ?", {phoned});
  sql().execute("UPDATE ledger_parties SET is_archived = 1 WHERE id = ?", {archived});

  struct Case {
    const char* label;
    PartyListFilter filter;
    int pageSize;
    std::vector<std::string> names;
    // Counts every party that passes the filter, not those on the page: with a page size of 2 the
    // list holds two names and the total is still 4.
    std::int64_t total;
  };
  // Surrounding spaces are trimmed, so " ALI " finds what "ali" does and spaces alone filter
  // nothing. A page size of 0 returns no rows but still the full count of 4, not an error or an
  // unlimited page.
  const std::vector<Case> cases = {
      {"all active", {}, 50, {"Ali Khan", "Bashir", "Mahmood", "Zahra"}, 4},
      {"archived only", {.archived = true}, 50, {"Alina (old)"}, 1},
      {"ali in name, code or phone", {.search = "ali"}, 50, {"Ali Khan", "Mahmood", "Zahra"}, 3},
      {"upper case", {.search = " ALI "}, 50, {"Ali Khan", "Mahmood", "Zahra"}, 3},
      {"spaces alone", {.search = "   "}, 50, {"Ali Khan", "Bashir", "Mahmood", "Zahra"}, 4},
      {"archived and searched", {.search = "ali", .archived = true}, 50, {"Alina (old)"}, 1},
      {"no match", {.search = "nobody"}, 50, {}, 0},
      {"first page of two", {}, 2, {"Ali Khan", "Bashir"}, 4},
      {"page of none", {}, 0, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto page = reader().parties(sql(), business_, PartyKind::customer, c.pageSize, c.filter);
    EXPECT_EQ(names(page), c.names);
    EXPECT_EQ(page.totalCount, c.total);
    // The party list takes a size but no page number, so what it returns is the first page.
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.pageSize, c.pageSize);
  }
  // Customers are not suppliers.
  EXPECT_TRUE(reader().parties(sql(), business_, PartyKind::supplier, 50, {}).items.empty());

  // "Ali Khan" sorts first, so a page of one holds that customer. The list and the single lookup
  // must build equal records, because a view may take either.
  Party first = reader().parties(sql(), business_, PartyKind::customer, 1, {}).items.at(0);
  EXPECT_EQ(first, reader().party(sql(), business_, PartyKind::customer, ali));
  EXPECT_EQ(first.kind, PartyKind::customer);
  EXPECT_TRUE(first.phone.has_value());
  // This reader hands out an empty row version; the items below show the same.
  EXPECT_EQ(first.rowVersion, "");
  EXPECT_EQ(reader().party(sql(), business_, PartyKind::customer, coded).code, "XALI-7");
}

// Two balances are kept for a party: one in its own currency and one in the base currency of the
// books. They can disagree once rates change, and the outstanding filter has to go by the first.
TEST_F(LedgerReaderTest, BalancesCarryThePartysSignAndOutstandingOnlyLooksAtItsOwnCurrency) {
  const std::string usdCash = addCashAccount(business_, "USD");
  engine().setRate(sql(), business_, "USD", ymd(2024, 5, 1), dec("72"));
  // Owes nothing in dollars but the payment came in at a better rate: base balance -200.
  const std::string settled = customer("Settled", "USD");
  // The sale adds 100 × 70 = 7,000 to the base balance. The payment names no rate, so the stored
  // 72 applies and takes off 100 × 72 = 7,200. That leaves 0 dollars and 7,000 − 7,200 = −200 in
  // the base currency.
  sale(settled, "100", ymd(2024, 5, 2), dec("70"));
  payCustomer(settled, "100", ymd(2024, 5, 3), {}, usdCash);
  const std::string owing = customer("Owing");
  sale(owing, "250", ymd(2024, 5, 2));
  const std::string owed = supplier("Owed");
  purchase(owed, "80", ymd(2024, 5, 2));

  auto all = reader().parties(sql(), business_, PartyKind::customer, 50, {});
  ASSERT_EQ(names(all), (std::vector<std::string>{"Owing", "Settled"}));
  EXPECT_EQ(all.items[0].balance, dec("250"));
  EXPECT_EQ(all.items[0].baseBalance, dec("250"));
  EXPECT_EQ(all.items[1].balance, Decimal());
  EXPECT_EQ(all.items[1].baseBalance, dec("-200"));

  // "Settled" still has a base balance of −200 but owes no dollars, so it drops out of both the
  // list and the count. Filtering on the base balance would keep it.
  auto outstanding =
      reader().parties(sql(), business_, PartyKind::customer, 50, {.outstandingOnly = true});
  EXPECT_EQ(names(outstanding), std::vector<std::string>{"Owing"});
  EXPECT_EQ(outstanding.totalCount, 1);

  // A supplier's balance is what the business owes it.
  Party listed = reader().parties(sql(), business_, PartyKind::supplier, 50, {}).items.at(0);
  // The purchase is a credit on the supplier, yet the balance reads as a positive 80: the sign is
  // turned for suppliers so that a positive figure means money owed in the usual direction.
  EXPECT_EQ(listed.balance, dec("80"));
  EXPECT_EQ(listed.baseBalance, dec("80"));
  EXPECT_EQ(listed, reader().party(sql(), business_, PartyKind::supplier, owed));
}

// A link joins a customer and a supplier record of the same business partner. Each side then
// carries the other's id, name and balance, and a net figure seen from its own side.
TEST_F(LedgerReaderTest, LinkedCustomerAndSupplierShowEachOther) {
  const std::string c = customer("Karim");
  const std::string s = supplier("Karim Travel");
  // Stays unlinked, to show that the linked fields are left empty, not zero, for a party without a
  // counterpart.
  const std::string alone = supplier("Alone");
  engine().linkParties(sql(), business_, c, s);
  sale(c, "100", ymd(2024, 5, 2));
  purchase(s, "30", ymd(2024, 5, 2));

  Party asCustomer = reader().party(sql(), business_, PartyKind::customer, c);
  EXPECT_EQ(asCustomer.linkedPartyId, s);
  EXPECT_EQ(asCustomer.linkedPartyName, "Karim Travel");
  EXPECT_EQ(asCustomer.linkedPartyCurrencyCode, "AFN");
  EXPECT_EQ(asCustomer.linkedBalance, dec("30"));
  // What the customer owes less what the business owes the linked supplier: 100 − 30 = 70.
  EXPECT_EQ(asCustomer.netBalance(), dec("70"));

  Party asSupplier = reader().party(sql(), business_, PartyKind::supplier, s);
  EXPECT_EQ(asSupplier.linkedPartyId, c);
  EXPECT_EQ(asSupplier.linkedPartyName, "Karim");
  EXPECT_EQ(asSupplier.linkedBalance, dec("100"));
  // The same pair seen from the supplier: 30 − 100 = −70, so on balance the business has money to
  // receive.
  EXPECT_EQ(asSupplier.netBalance(), dec("-70"));

  auto suppliers = reader().parties(sql(), business_, PartyKind::supplier, 50, {});
  ASSERT_EQ(names(suppliers), (std::vector<std::string>{"Alone", "Karim Travel"}));
  EXPECT_FALSE(suppliers.items[0].linkedPartyId.has_value());
  EXPECT_FALSE(suppliers.items[0].linkedBalance.has_value());
  // The list has to fill the linked fields as the single lookup does, for suppliers here and for
  // customers next.
  EXPECT_EQ(suppliers.items[1], asSupplier);
  EXPECT_EQ(reader().parties(sql(), business_, PartyKind::customer, 50, {}).items.at(0),
            asCustomer);
}

// Two kinds of failure are kept apart. Reading one party or transaction gives a refusal with a
// code and a message to show, while a statement of a missing record fails as an SqlError from the
// row lookup.
TEST_F(LedgerReaderTest, UnknownRecordsAreRefusedOrFailAsMissingRows) {
  const std::string c = customer("Karim");
  const std::string tx = sale(c, "10", ymd(2024, 5, 2));
  const std::string other = engine().createBusiness(sql(), "Other", "AFN", 1);

  // Three ways for an id to be wrong: it does not exist, it belongs to another business, or it is
  // a customer asked for as a supplier. All three must look the same to the caller, so ids are
  // checked together with business and kind.
  for (const auto& [business, kind, id] :
       std::vector<std::tuple<std::string, PartyKind, std::string>>{
           {business_, PartyKind::customer, "missing"},
           {other, PartyKind::customer, c},
           {business_, PartyKind::supplier, c}}) {
    auto refusal = refusalOf([&] { reader().party(sql(), business, kind, id); });
    EXPECT_EQ(refusal.code(), "party_not_found");
    EXPECT_EQ(refusal.message(), "Record not found.");
    EXPECT_THROW(reader().partyLedger(sql(), business, kind, id), SqlError);
  }
  // A transaction id that exists in the first business is as unknown to the other business as an
  // id that was never used.
  for (const auto& [business, id] :
       std::vector<std::pair<std::string, std::string>>{{business_, "missing"}, {other, tx}}) {
    auto refusal = refusalOf([&] { reader().transaction(sql(), business, id); });
    EXPECT_EQ(refusal.code(), "transaction_not_found");
    EXPECT_EQ(refusal.message(), "Transaction not found.");
  }
  // The cash box exists, but not in this business; the second call uses an id that exists nowhere.
  // Neither gives an empty statement.
  EXPECT_THROW(reader().cashLedger(sql(), other, cash_), SqlError);
  EXPECT_THROW(reader().cashLedger(sql(), business_, "missing"), SqlError);
}

// Reversing keeps history: the payment stays on the statement, flagged as reversed, and the
// reversal adds a line of its own that undoes it.
TEST_F(LedgerReaderTest, StatementOfACustomerWithAReversedPayment) {
  const std::string c = customer("Karim");
  const std::string invoice = sale(c, "100", ymd(2024, 5, 1));
  const std::string paid = payCustomer(c, "60", ymd(2024, 5, 3), {{invoice, dec("60")}});
  const std::string reversal = engine().reverse(sql(), business_, paid, std::nullopt);

  LedgerData data = reader().partyLedger(sql(), business_, PartyKind::customer, c);
  EXPECT_EQ(data.currencyCode, "AFN");
  EXPECT_EQ(data.openingBalance, Decimal());
  ASSERT_EQ(data.lines.size(), 3u);
  // Id, debit, credit, running balance and reversed flag, oldest first. The balance goes 0 + 100 =
  // 100, then 100 − 60 = 40, then 40 + 60 = 100. The flag sits on the payment that was undone, not
  // on the reversal.
  const std::vector<std::tuple<std::string, const char*, const char*, const char*, bool>> expected{
      {invoice, "100", "0", "100", false},
      {paid, "0", "60", "40", true},
      {reversal, "60", "0", "100", false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& [id, debit, credit, balance, reversed] = expected[i];
    EXPECT_EQ(data.lines[i].transactionId, id);
    EXPECT_EQ(data.lines[i].debit, dec(debit));
    EXPECT_EQ(data.lines[i].credit, dec(credit));
    EXPECT_EQ(data.lines[i].balance, dec(balance));
    EXPECT_EQ(data.lines[i].isReversed, reversed);
  }
  EXPECT_EQ(data.lines[0].number, "INV-000001");
  EXPECT_EQ(data.lines[0].type, "Sale");
  EXPECT_EQ(data.lines[0].date, ymd(2024, 5, 1));
  EXPECT_EQ(data.lines[2].type, "Reversal");
  // The reversal's description carries the number of the transaction it undoes, which lets a
  // reader of the statement pair the two lines.
  EXPECT_EQ(data.lines[2].description, "Reversal of RCV-000001");
  EXPECT_EQ(data.closingBalance, dec("100"));
}

// For a supplier the running balance is credits less debits, the opposite of a customer's: the
// purchase brings it to 100 and the payment down to 100 − 60 = 40.
TEST_F(LedgerReaderTest, StatementOfASupplierGrowsWithCredits) {
  const std::string s = supplier("Airline");
  purchase(s, "100", ymd(2024, 5, 1));
  paySupplier(s, "60", ymd(2024, 5, 2));

  LedgerData data = reader().partyLedger(sql(), business_, PartyKind::supplier, s);
  ASSERT_EQ(data.lines.size(), 2u);
  EXPECT_EQ(data.lines[0].credit, dec("100"));
  EXPECT_EQ(data.lines[0].debit, Decimal());
  EXPECT_EQ(data.lines[0].balance, dec("100"));
  EXPECT_EQ(data.lines[1].debit, dec("60"));
  EXPECT_EQ(data.lines[1].balance, dec("40"));
  EXPECT_EQ(data.closingBalance, dec("40"));
}

// A statement has one line for a transaction, however many journal lines that transaction has on
// the account. When they cancel out, the line stays and shows zeros; it is neither dropped nor
// split in two.
TEST_F(LedgerReaderTest, StatementNetsAMovementInAndOutOfOneAccount) {
  const std::string c = customer("Karim");
  sale(c, "100", ymd(2024, 5, 1));
  const LedgerBusiness books = engine().business(sql(), business_);
  // Journal lines refer to the ledger account behind the cash box and not to the box itself, so
  // its id is fetched for the draft below.
  const std::string account =
      sql()
          .selectSingle("SELECT ledger_account_id FROM ledger_cash_accounts WHERE id = ?", {cash_})
          .text("ledger_account_id");
  // 30 in and 30 out of the cash box in one entry.
  const std::string through = engine().post(sql(), business_, std::nullopt, "Adjustment",
                                            [&](Sql&, const LedgerBusiness&) -> TestEngine::Built {
                                              JournalDraft d;
                                              d.type = "Adjustment";
                                              d.date = "2024-05-02";
                                              d.currencyCode = books.baseCurrencyCode;
                                              d.amountMinor = 300000;
                                              // Debit and credit are equal, so the entry balances
                                              // in itself and needs no other account.
                                              d.add(account, 300000, 0);
                                              d.add(account, 0, 300000);
                                              return {std::move(d), {}};
                                            });
  payCustomer(c, "40", ymd(2024, 5, 3));

  LedgerData data = reader().cashLedger(sql(), business_, cash_);
  // Two lines: the netted adjustment and the payment. The sale was on credit and never touched the
  // box.
  ASSERT_EQ(data.lines.size(), 2u);
  EXPECT_EQ(data.lines[0].transactionId, through);
  EXPECT_EQ(data.lines[0].debit, Decimal());
  EXPECT_EQ(data.lines[0].credit, Decimal());
  EXPECT_EQ(data.lines[0].balance, Decimal());
  EXPECT_EQ(data.lines[1].debit, dec("40"));
  EXPECT_EQ(data.closingBalance, dec("40"));
}

// The party page reads its statement a page at a time from the newest line back: walked to the
// end, the pages give the whole statement's lines with the same running balances, whatever the
// page size, across days with several transactions made at the same moment (ordered by their
// rowid), payments whose lines on the party are netted, reversals, and a backdated posting made
// between two pages. A page asked for by its offset (a list that jumps to any line) is the same
// page, with the statement's line count.
TEST_F(LedgerReaderTest, StatementPagesReadBackwardsGiveTheWholeStatementsLinesAndBalances) {
  // Both parties get a statement because they are mixed differently: the customer's has sales,
  // payments and a reversal, the supplier's has purchases and payments that fall on the same day
  // at the same moment.
  const std::string c = customer("Karim");
  const std::string s = supplier("Airline");
  customer("Other");  // lines of another party stay out
  std::vector<std::string> charges;
  // Of the 23 turns, those with i = 3, 8, 13 and 18 record a payment and the other 19 a sale. With
  // the one reversal the customer ends up with 19 + 4 + 1 = 24 lines.
  for (int i = 0; i < 23; ++i) {
    const Date day = ymd(2024, 3, 1 + static_cast<unsigned>(i % 4));  // six to a day
    const std::string amount = std::to_string(10 + i * 7);
    if (i % 5 == 3) {
      // Allocating 1 of the amount to the first sale splits the payment's side on the customer.
      // For i = 3 the amount is 10 + 21 = 31, so 1 is allocated and 30 is not, and the statement
      // still has to show one line of 31.
      const std::string paid = payCustomer(c, amount.c_str(), day, {{charges.front(), dec("1")}});
      if (i == 8) engine().reverse(sql(), business_, paid, std::nullopt);
    } else {
      charges.push_back(sale(c, amount.c_str(), day));
    }
    purchase(s, amount.c_str(), day);
    // This payment shares its day and its creation time with the purchase just above, so nothing
    // but the order of insertion decides which of the two comes first. Eight turns do this, giving
    // the supplier 23 + 8 = 31 lines.
    if (i % 3 == 0) paySupplier(s, "5", day);
    if (i % 3 == 2) clock_.advance(std::chrono::minutes(1));  // others share a creation time
  }

  // Reads one statement completely in two ways, by following the last transaction of each page and
  // by offset, and compares both with the whole statement. A fatal assertion in here leaves the
  // lambda, not the test.
  const auto walk = [&](PartyKind kind, const std::string& party, int pageSize) {
    SCOPED_TRACE(::testing::Message() << "page size " << pageSize);
    const LedgerData whole = reader().partyLedger(sql(), business_, kind, party);
    std::vector<StatementLine> read;
    StatementPageQuery query{.before = std::nullopt, .pageSize = pageSize};
    for (int pages = 0;; ++pages) {
      // Even pages of one line need no more than 24 rounds for the customer, so reaching 100 means
      // that hasOlder or the starting point is not moving on.
      ASSERT_LE(pages, 100) << "the pages never end";
      const StatementPage page = reader().partyLedgerPage(sql(), business_, kind, party, query);
      // The expected page is cut from the whole statement by pageOfStatement, so the comparison
      // covers the page's own figures as well as its lines.
      EXPECT_EQ(page, pageOfStatement(whole, query));
      EXPECT_EQ(page.closingBalance, whole.closingBalance);
      EXPECT_EQ(page.currencyCode, whole.currencyCode);
      // Must hold before the last line is taken below: back() on an empty list is undefined.
      ASSERT_FALSE(page.lines.empty());
      read.insert(read.end(), page.lines.begin(), page.lines.end());
      if (!page.hasOlder) break;
      // The next page starts after a transaction and not after a count, which is what keeps the
      // position right when something is posted in between.
      query.before = page.lines.back().transactionId;
    }
    // Pages run newest first and the whole statement oldest first, hence the reversed copy.
    EXPECT_EQ(read, std::vector<StatementLine>(whole.lines.rbegin(), whole.lines.rend()));
    std::vector<StatementLine> byOffset;
    // The bound includes the length itself. With 24 lines and a page size of 2 the last offset is
    // 24, one past the oldest line, and that page must be empty and still report a line count of
    // 24.
    for (int offset = 0; offset <= static_cast<int>(whole.lines.size()); offset += pageSize) {
      const StatementPageQuery at{.pageSize = pageSize, .offset = offset};
      const StatementPage page = reader().partyLedgerPage(sql(), business_, kind, party, at);
      EXPECT_EQ(page, pageOfStatement(whole, at)) << "offset " << offset;
      EXPECT_EQ(page.lineCount, static_cast<std::int64_t>(whole.lines.size()));
      byOffset.insert(byOffset.end(), page.lines.begin(), page.lines.end());
    }
    EXPECT_EQ(byOffset, read);
  };
  // Size 1 puts a page border between all neighbouring lines, 7 leaves a shorter last page (24 = 3
  // × 7 + 3), and 50 takes the statement in one page.
  for (int pageSize : {1, 2, 7, 50}) walk(PartyKind::customer, c, pageSize);
  for (int pageSize : {3, 100}) walk(PartyKind::supplier, s, pageSize);

  // A posting dated before every line shown, between two pages: the next page carries the
  // running balances of the statement as it is now.
  const StatementPageQuery first{.before = std::nullopt, .pageSize = 5};
  const StatementPage newest =
      reader().partyLedgerPage(sql(), business_, PartyKind::customer, c, first);
  // Dated a month before the earliest line, it raises every later running balance by 1,000. A next
  // page that continued from figures remembered from the first page would be 1,000 too low.
  sale(c, "1000", ymd(2024, 2, 1));
  const StatementPageQuery next{.before = newest.lines.back().transactionId, .pageSize = 5};
  const LedgerData now = reader().partyLedger(sql(), business_, PartyKind::customer, c);
  // The page is compared with the statement as read after the posting, while its starting point is
  // a transaction from the page read before it.
  EXPECT_EQ(reader().partyLedgerPage(sql(), business_, PartyKind::customer, c, next),
            pageOfStatement(now, next));
  EXPECT_EQ(now.lines.front().balance, dec("1000"));

  // A transaction the business does not hold starts no page; a party without lines has none.
  const StatementPage unknown = reader().partyLedgerPage(
      sql(), business_, PartyKind::customer, c, {.before = "no-such-entry", .pageSize = 5});
  // An unknown starting point gives no lines and claims no older ones, so a caller that pages on
  // stops, but the closing balance is still that of the party.
  EXPECT_TRUE(unknown.lines.empty());
  EXPECT_FALSE(unknown.hasOlder);
  EXPECT_EQ(unknown.closingBalance, now.closingBalance);
  const StatementPage none =
      reader().partyLedgerPage(sql(), business_, PartyKind::customer, customer("New"), first);
  EXPECT_EQ(none, (StatementPage{"AFN", Decimal(), {}, false}));
}

// The cash ledger reads a page of a cash box's statement by its offset, from the order of the
// box's transactions kept with the connection: every page is the page of the whole statement as
// it is at that moment, whatever was written since the page before - a backdated posting and a
// reversal on this connection, a transaction moved to another date in place, and a write that
// another connection commits.
TEST_F(LedgerReaderTest, CashStatementPagesAreThoseOfTheWholeStatementAfterEveryWrite) {
  const std::string c = customer("Karim");
  const std::string s = supplier("Airline");
  std::vector<std::string> payments;
  // Seventeen payments over three days, plus a supplier payment for i = 1, 5, 9 and 13, make 17 +
  // 4 = 21 lines on the box. Those four share their day and creation time with the customer
  // payment of the same turn.
  for (int i = 0; i < 17; ++i) {
    const Date day = ymd(2024, 3, 1 + static_cast<unsigned>(i % 3));  // several to a day
    const std::string amount = std::to_string(10 + i * 7);
    payments.push_back(payCustomer(c, amount.c_str(), day));
    if (i % 4 == 1) paySupplier(s, "5", day);
    if (i % 3 == 2) clock_.advance(std::chrono::minutes(1));  // others share a creation time
  }
  sale(c, "999", ymd(2024, 3, 2));  // on credit: no line of the box

  // Reads the whole statement afresh at every call and compares pages of three sizes with it, so
  // an order kept from before the last write shows up as a difference. The label names the write
  // that came before.
  const auto pagesMatch = [&](const char* when) {
    SCOPED_TRACE(when);
    const LedgerData whole = reader().cashLedger(sql(), business_, cash_);
    ASSERT_FALSE(whole.lines.empty());
    for (int pageSize : {1, 4, 50}) {
      // Running up to the length itself covers the page that starts just past the oldest line
      // whenever the page size divides the length.
      for (int offset = 0; offset <= static_cast<int>(whole.lines.size()); offset += pageSize) {
        const StatementPageQuery at{.pageSize = pageSize, .offset = offset};
        const StatementPage page = reader().cashLedgerPage(sql(), business_, cash_, at);
        EXPECT_EQ(page, pageOfStatement(whole, at)) << "size " << pageSize << " at " << offset;
        EXPECT_EQ(page.lineCount, static_cast<std::int64_t>(whole.lines.size()));
      }
    }
    // After a transaction, as a list that reads on from the last line it holds.
    const StatementPageQuery after{.before = whole.lines[whole.lines.size() / 2].transactionId,
                                   .pageSize = 3};
    EXPECT_EQ(reader().cashLedgerPage(sql(), business_, cash_, after),
              pageOfStatement(whole, after));
  };
  pagesMatch("as posted");

  const StatementPageQuery newest{.pageSize = 5, .offset = 0};
  // This read also makes sure that an order for the box has been in use before the next write, so
  // the following check is about renewing it, not about building it for the first time.
  const std::int64_t count = reader().cashLedgerPage(sql(), business_, cash_, newest).lineCount;
  payCustomer(c, "1000", ymd(2024, 2, 1));
  EXPECT_EQ(reader().cashLedgerPage(sql(), business_, cash_, newest).lineCount, count + 1);
  pagesMatch("after a backdated payment");
  // The sale writes to the books without touching the box and the payment touches it, so the pages
  // have to be right after both kinds of write.
  sale(c, "7", ymd(2024, 3, 9));
  payCustomer(c, "8", ymd(2024, 3, 9));
  pagesMatch("after a sale on credit and a payment of today");

  engine().reverse(sql(), business_, payments.at(4), std::nullopt);
  pagesMatch("after a reversal");

  // Changes a date without adding or removing a row. The number of lines stays the same, so a kept
  // order cannot be judged current by its length; the payment must move to the top of the first
  // page.
  sql().execute("UPDATE ledger_transactions SET date = '2025-01-01' WHERE id = ?",
                {payments.at(0)});
  EXPECT_EQ(reader().cashLedgerPage(sql(), business_, cash_, newest).lines.at(0).transactionId,
            payments.at(0));
  pagesMatch("after a transaction moved to another date");

  {
    // A second connection to the same file. Its update is committed on its own, and the block
    // closes the connection before the reader is asked again. The later year puts this payment
    // above the one moved before.
    Sql other(sql().path());
    other.execute("UPDATE ledger_transactions SET date = '2026-01-01' WHERE id = ?",
                  {payments.at(1)});
  }
  EXPECT_EQ(reader().cashLedgerPage(sql(), business_, cash_, newest).lines.at(0).transactionId,
            payments.at(1));
  pagesMatch("after another connection's write");

  // An account without lines, and one the business does not hold.
  const std::string quiet = newBusiness();
  const StatementPage none = reader().cashLedgerPage(sql(), quiet, cashBoxId(quiet), newest);
  EXPECT_TRUE(none.lines.empty());
  EXPECT_EQ(none.lineCount, 0);
  EXPECT_FALSE(none.hasOlder);
  EXPECT_THROW(reader().cashLedgerPage(sql(), business_, "missing", newest), SqlError);
}

// Books that hold more than 64-bit minor units can add up to (no posting makes them, a damaged
// or foreign file might) give a clear error rather than a wrapped running balance.
TEST_F(LedgerReaderTest, AStatementBeyondTheRangeOfMinorUnitsIsRefusedWhenWritten) {
  // The party's stored balance would leave the range of minor units: the second line is refused
  // by its own write, and the statement of what stands still reads.
  const std::string c = customer("Karim");
  // The maximum is 2^63 − 1, so half of it rounded down plus 1 is 2^62. One such amount fits,
  // while two add up to 2^63, one more than the largest value the type can hold.
  const std::int64_t half = std::numeric_limits<std::int64_t>::max() / 2 + 1;
  for (const char* date : {"2024-05-01", "2024-05-02"}) {
    // Inserts a transaction and one line on the customer directly, going round the engine. The
    // date doubles as the id of both rows, which keeps the two calls apart.
    const auto write = [&] {
      sql().execute(
          "INSERT INTO ledger_transactions (id, business_id, type, status, date, currency_code, "
          "exchange_rate, amount_minor, created_at) VALUES (?, ?, 'Adjustment', 'Posted', ?, "
          "'AFN', '1', 1, '2024-05-10 09:00:00')",
          {date, business_, date});
      // Numbered parameters let one value fill several columns: ?1 is both the line's id and its
      // transaction's, and ?3 is both the base and the foreign debit. The account is looked up by
      // its code in the same business.
      sql().execute(
          "INSERT INTO ledger_lines (id, transaction_id, business_id, line_number, account_id, "
          "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
          "foreign_credit_minor, customer_id) SELECT ?1, ?1, ?2, 1, id, ?3, 0, 'AFN', '1', ?3, 0, "
          "?4 FROM ledger_accounts WHERE business_id = ?2 AND code = '1300'",
          {date, business_, half, c});
    };
    if (std::string(date) == "2024-05-01") {
      write();
    } else {
      // The first amount is already stored at this point, so adding the second would pass the
      // limit. The failure has to come from the write itself rather than from a later read of the
      // statement.
      EXPECT_ANY_THROW(write());
    }
  }
  const LedgerData ledger = reader().partyLedger(sql(), business_, PartyKind::customer, c);
  // One line is left: the refused one is not there, and its failure did not make the customer's
  // statement unreadable.
  EXPECT_EQ(ledger.lines.size(), 1u);
}

// Transactions are listed by date, then by creation time, then by order of posting, the newest
// first at every level. The three parts below take these one after the other.
TEST_F(LedgerReaderTest, TransactionPagesRunNewestFirst) {
  const std::string c = customer("Karim");
  // 130 sales on 130 days; the newest is number 130.
  std::chrono::sys_days day = std::chrono::sys_days{ymd(2024, 1, 1)};
  // The sales are posted in date order, so numbers and dates run together: i = 0 is INV-000001 on
  // 1 January and i = 129 is INV-000130.
  for (int i = 0; i < 130; ++i) sale(c, "1", Date{day + std::chrono::days{i}});

  // Another business's transactions count only there (one business id sorts before the other).
  const std::string other = engine().createBusiness(sql(), "Other", "AFN", 1);
  // Recorded with the other business's own category and cash box, because the fixture's ids belong
  // to business_.
  MoneyInput elsewhere = money("5");
  elsewhere.categoryId = categoryId(other, "Other income");
  elsewhere.cashAccountId = cashBoxId(other);
  const std::string income = engine().recordIncome(sql(), other, elsewhere);
  auto there = reader().transactions(sql(), other, TransactionsQueryArgs{});
  EXPECT_EQ(there.totalCount, 1);
  ASSERT_EQ(there.items.size(), 1u);
  EXPECT_EQ(there.items[0].id, income);

  // Two pages of 50 skip the newest 100 of 130, which leaves 30: INV-000030 down to INV-000001.
  // Page 4 is past the end and simply empty.
  auto third =
      reader().transactions(sql(), business_, TransactionsQueryArgs{.page = 3, .pageSize = 50});
  EXPECT_EQ(third.totalCount, 130);
  EXPECT_EQ(third.page, 3);
  EXPECT_EQ(third.pageSize, 50);
  ASSERT_EQ(third.items.size(), 30u);
  EXPECT_EQ(third.items.front().number, "INV-000030");
  EXPECT_EQ(third.items.back().number, "INV-000001");
  EXPECT_TRUE(reader()
                  .transactions(sql(), business_, TransactionsQueryArgs{.page = 4, .pageSize = 50})
                  .items.empty());

  auto first =
      reader().transactions(sql(), business_, TransactionsQueryArgs{.page = 1, .pageSize = 50});
  EXPECT_EQ(first.items.front().number, "INV-000130");
  EXPECT_EQ(first.items.front().date, Date{day + std::chrono::days{129}});

  // One day: the two of that date, the later created first.
  clock_.advance(std::chrono::minutes{5});
  // INV-000010 is dated 10 January as well, but this sale is created five minutes later and so
  // comes first. The range has the same day at both ends, which shows that both limits are
  // included.
  const std::string later = sale(c, "2", ymd(2024, 1, 10));
  auto oneDay = reader().transactions(
      sql(), business_, TransactionsQueryArgs{.from = ymd(2024, 1, 10), .to = ymd(2024, 1, 10)});
  ASSERT_EQ(oneDay.items.size(), 2u);
  EXPECT_EQ(oneDay.totalCount, 2);
  EXPECT_EQ(oneDay.items[0].id, later);
  EXPECT_EQ(oneDay.items[1].number, "INV-000010");
  // Equal creation times keep the order of posting, newest first.
  clock_.advance(-std::chrono::minutes{5});
  // With the clock put back, this sale has the same creation time as INV-000011 of the same date.
  // Only the order of posting is left to tell them apart.
  const std::string same = sale(c, "3", ymd(2024, 1, 11));
  auto sameTime = reader().transactions(
      sql(), business_, TransactionsQueryArgs{.from = ymd(2024, 1, 11), .to = ymd(2024, 1, 11)});
  ASSERT_EQ(sameTime.items.size(), 2u);
  EXPECT_EQ(sameTime.items[0].id, same);
}

// Four transactions on four days, each with its own words in the searched fields, so a hit shows
// which field was matched. Expected ids are listed newest first.
TEST_F(LedgerReaderTest, TransactionFiltersAndSearch) {
  const std::string c = customer("Karim");
  const std::string s = supplier("Airline");
  MoneyInput described = money("10");
  described.date = ymd(2024, 5, 1);
  described.customerId = c;
  described.categoryId = sales_;
  described.description = "Hotel booking";
  described.reference = "REF-77";
  // Carries a description and a reference, and its customer's name is shared with the invoice
  // below, so a search by that name finds two.
  const std::string hotel = engine().recordSale(sql(), business_, described);
  const std::string bought = purchase(s, "20", ymd(2024, 5, 2));

  InvoiceInput ticketed;
  ticketed.date = ymd(2024, 5, 3);
  InvoiceLineInput line;
  line.description = "Kabul - Dubai";
  line.quantity = dec("1");
  line.unitPrice = dec("50");
  line.categoryId = sales_;
  // Passenger and ticket number belong to the invoice line, not to the transaction; the search has
  // to look through the lines and still return the transaction.
  line.passenger = "Farid Noori";
  line.ticketNumber = "TK-555";
  ticketed.lines = {line};
  ticketed.customerId = c;
  ticketed.clientRequestId = "invoice-1";
  const std::string flight = engine().recordInvoice(sql(), business_, ticketed);

  InvoiceInput walkIn;
  walkIn.date = ymd(2024, 5, 4);
  InvoiceLineInput tea;
  tea.description = "Tea";
  tea.quantity = dec("2");
  tea.unitPrice = dec("5");
  tea.categoryId = sales_;
  walkIn.lines = {tea};
  // A sale without a customer record: the buyer exists merely as this name on the invoice, and 2 ×
  // 5 = 10 is paid in full into the cash box.
  walkIn.walkInName = "Passer-by Wali";
  walkIn.cashAccountId = cash_;
  walkIn.paidAmount = dec("10");
  walkIn.clientRequestId = "invoice-2";
  const std::string teaSale = engine().recordInvoice(sql(), business_, walkIn);

  using Ids = std::vector<std::string>;
  struct Case {
    const char* label;
    TransactionsQueryArgs query;
    Ids expected;
    std::int64_t total;
  };
  // Search text is trimmed and case is ignored, blank text filters nothing, and both ends of a
  // date range are included. Filters combine: of the two sales dated up to 3 May, the range
  // starting on 2 May leaves the flight alone.
  const std::vector<Case> cases = {
      {"description", {.search = "hotel"}, Ids{hotel}, 1},
      {"reference", {.search = " ref-77 "}, Ids{hotel}, 1},
      {"number", {.search = "BIL-000001"}, Ids{bought}, 1},
      {"invoice line description", {.search = "dubai"}, Ids{flight}, 1},
      {"passenger", {.search = "NOORI"}, Ids{flight}, 1},
      {"ticket number", {.search = "tk-555"}, Ids{flight}, 1},
      {"walk-in name", {.search = "wali"}, Ids{teaSale}, 1},
      // The name every list shows on a sale or a payment finds it, short or long.
      {"customer's name", {.search = "karim"}, Ids{flight, hotel}, 2},
      {"supplier's name", {.search = "AIRL"}, Ids{bought}, 1},
      {"short part of a name", {.search = "im"}, Ids{flight, hotel}, 2},
      {"blank search, short page", {.search = "  ", .pageSize = 2}, Ids{teaSale, flight}, 4},
      {"second short page", {.page = 2, .pageSize = 2}, Ids{bought, hotel}, 4},
      {"type", {.type = "Purchase"}, Ids{bought}, 1},
      {"from", {.from = ymd(2024, 5, 3)}, Ids{teaSale, flight}, 2},
      {"to", {.to = ymd(2024, 5, 1)}, Ids{hotel}, 1},
      {"type and range",
       {.type = "Sale", .from = ymd(2024, 5, 2), .to = ymd(2024, 5, 3)},
       Ids{flight},
       1},
      {"nothing", {.search = "zzz"}, Ids{}, 0},
      {"page size of none", {.pageSize = 0}, Ids{}, 4},
      {"page before the first", {.page = 0, .pageSize = 1}, Ids{teaSale}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto page = reader().transactions(sql(), business_, c.query);
    Ids ids;
    for (const auto& item : page.items) ids.push_back(item.id);
    EXPECT_EQ(ids, c.expected);
    EXPECT_EQ(page.totalCount, c.total);
    // The page and size come back as asked, even when they make no sense: page 0 is read as the
    // first page, yet the answer still says 0. A size of 0 gives no rows and the full total.
    EXPECT_EQ(page.page, c.query.page);
    EXPECT_EQ(page.pageSize, c.query.pageSize);
  }
}

// The digits of a search text find the same digits whatever script they are typed or stored in
// (ASCII, Persian, Arabic-Indic), through the indexes (three characters or more) and LIKE
// (shorter); letters stay as typed: Arabic yeh and Persian yeh are different letters.
TEST_F(LedgerReaderTest, SearchReadsDigitsOfEveryScriptAlike) {
  // The customer's code holds digits in ASCII, the next customer's name holds Persian ones, so
  // both directions of the digit matching are covered for parties.
  const std::string c = customer("Karim", "AFN", std::string("C-7882"));
  customer("\u062F\u06A9\u0627\u0646 \u06F2\u06F4");  // "دکان ۲۴": Persian digits in a name
  customer("\u0639\u0644\u06CC");                     // "علی" with the Persian yeh
  // Sales that differ in nothing but their description, which makes the description the field a
  // digit search can hit.
  auto described = [&](const char* description) {
    MoneyInput in = money("10");
    in.customerId = c;
    in.categoryId = sales_;
    in.description = description;
    return engine().recordSale(sql(), business_, in);
  };
  const std::string ascii = described("Ticket 7882");
  const std::string persian = described("\u0628\u0644 \u06F4\u06F5\u06F6\u06F7");  // بل ۴۵۶۷

  using Ids = std::vector<std::string>;
  // Texts of three or more characters and shorter ones are found by different means, so both
  // lengths are tried against an ASCII and a Persian description, including a search that mixes
  // scripts.
  const std::vector<std::pair<std::string, Ids>> transactions = {
      {"\u06F7\u06F8\u06F8\u06F2", {ascii}},  // Persian digits
      {"\u0667\u0668\u0668\u0662", {ascii}},  // Arabic-Indic digits
      {"\u06F7\u06F88", {ascii}},             // mixed
      {"4567", {persian}},
      {"\u0664\u0665\u0666", {persian}},
      {"\u06F8\u06F8", {ascii}},  // short: LIKE
      {"56", {persian}},          // short: LIKE on a Persian text
  };
  for (const auto& [search, expected] : transactions) {
    SCOPED_TRACE(search);
    EXPECT_EQ(foundTransactions(search), expected);
  }
  // Neither 7882 nor 24 occurs in the phone given to every party, so these hits come from the code
  // and the name. The last two rows differ in one letter, and only the stored spelling is found.
  const std::vector<std::pair<std::string, std::vector<std::string>>> parties = {
      {"\u06F7\u06F8\u06F8\u06F2", {"Karim"}},            // its code, in ASCII
      {"24", {"\u062F\u06A9\u0627\u0646 \u06F2\u06F4"}},  // a name's Persian digits
      {"\u0662\u0664", {"\u062F\u06A9\u0627\u0646 \u06F2\u06F4"}},
      {"\u0639\u0644\u064A", {}},  // "علي": another letter
      {"\u0639\u0644\u06CC", {"\u0639\u0644\u06CC"}},
  };
  for (const auto& [search, expected] : parties) {
    SCOPED_TRACE(search);
    EXPECT_EQ(foundCustomers(search), expected);
  }
}

// Lists by name follow the order of the reader's language, not the characters' codes; the
// order is the same from the first page of the list (which cuts) as from the whole. The book's
// schema names neither the collation nor the function: a plain SQLite opens every file.
TEST_F(LedgerReaderTest, ListsByNameFollowTheLanguagesOrder) {
  // The names are stored in an order other than the expected one, so neither the order of
  // insertion nor that of the row ids can pass for the right one.
  struct Case {
    AppLanguage language;
    std::vector<std::string> stored;
    std::vector<std::string> expected;
  };
  const std::string latif = "\u0644\u0637\u06CC\u0641";               // لطیف
  const std::string wahid = "\u0648\u062D\u06CC\u062F";               // وحید
  const std::string parwin = "\u067E\u0631\u0648\u06CC\u0646";        // پروین
  const std::string karim = "\u06A9\u0631\u06CC\u0645";               // کریم
  const std::string tamim = "\u062A\u0645\u06CC\u0645";               // تمیم
  const std::string tolwak = "\u067C\u0648\u0644\u0648\u0627\u06A9";  // ټولواک
  const std::string zalmai = "\u0632\u0644\u0645\u06CC";              // زلمی
  const std::string zhmana = "\u0696\u0645\u0646\u0647";              // ږمنه
  // The Dari names are stored by character code: lam (U+0644) comes before pe (U+067E), though the
  // alphabet puts pe first. In Pashto the letter U+067C must come before U+0632, and in English
  // "É" belongs between b and z, not after z as its code would have it.
  const std::vector<Case> cases = {
      {AppLanguage::dari, {latif, wahid, parwin, karim}, {parwin, karim, latif, wahid}},
      {AppLanguage::pashto, {zhmana, tolwak, zalmai, tamim}, {tamim, tolwak, zalmai, zhmana}},
      {AppLanguage::english,
       {"zed", "\u00C9mile", "bob", "Alice"},
       {"Alice", "bob", "\u00C9mile", "zed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(languageCode(c.language)));
    std::string business = newBusiness();
    // Puts a fresh business into business_ so that the customer helper writes there, and each
    // language sees nothing but its own four names. The second swap at the end of the loop
    // restores the fixture's business.
    std::swap(business_, business);
    for (const std::string& name : c.stored) {
      customer(name);
      PartyInput supplierIn;
      supplierIn.name = name;
      supplierIn.currencyCode = "AFN";
      engine().createParty(sql(), business_, LocalPartyKind::supplier,
                           "supplier-" + std::to_string(++requests_), supplierIn);
      ItemInput item;
      item.name = name;
      item.kind = "Goods";
      engine().createItem(sql(), business_, item, "item-" + std::to_string(++requests_));
    }
    // The order belongs to the reader, which takes the language when it is built, so every case
    // needs its own reader over the same engine. The fixture's reader has the default language.
    const LocalLedgerReader ordered(
        nullptr, std::shared_ptr<LocalPostingEngine>(std::shared_ptr<void>{}, engine_.get()),
        c.language);
    EXPECT_EQ(names(ordered.parties(sql(), business_, PartyKind::customer, 50, {})), c.expected);
    EXPECT_EQ(names(ordered.parties(sql(), business_, PartyKind::supplier, 50, {})), c.expected);
    // The first page of two holds the first two names of the whole order.
    EXPECT_EQ(names(ordered.parties(sql(), business_, PartyKind::customer, 2, {})),
              std::vector<std::string>(c.expected.begin(), c.expected.begin() + 2));
    std::vector<std::string> items;
    for (const ItemInfo& item : ordered.items(sql(), business_)) items.push_back(item.name);
    EXPECT_EQ(items, c.expected);
    std::swap(business_, business);
  }
  // Goes through the definition of every table, index and trigger in the file. SQLite stores NULL
  // as the text of the indexes it makes itself, hence the COALESCE.
  for (const SqlRow& row : sql().select("SELECT COALESCE(sql, '') AS sql FROM sqlite_master")) {
    EXPECT_EQ(row.text("sql").find("name_order"), std::string::npos) << row.text("sql");
    EXPECT_EQ(row.text("sql").find("latin_digits"), std::string::npos) << row.text("sql");
  }
}

// What the user types is searched as it stands: "%" and "_" are characters, not wildcards.
TEST_F(LedgerReaderTest, SearchTakesPercentAndUnderscoreAsTyped) {
  // The sales are a customer's whose name holds none of the texts searched.
  const std::string c = customer("Karim");
  // The first two names form a pair: with "_" as a wildcard "i_k" would find both, taken literally
  // it finds just the first. The third would match "50%" if the percent sign stood for anything.
  customer("Ali_Khan");
  customer("AliXKhan");
  customer("Deposit 50 percent");
  auto described = [&](const char* description) {
    MoneyInput in = money("10");
    in.customerId = c;
    in.categoryId = sales_;
    in.description = description;
    return engine().recordSale(sql(), business_, in);
  };
  // Each special character has a partner text without it: "50%" next to "50 nights", "A_1" next to
  // "AB1", and a path with a backslash next to one without. A search treating the character as a
  // pattern would bring in the partner too.
  const std::string percent = described("Deposit 50% now");
  const std::string nights = described("Room for 50 nights");
  const std::string underscore = described("Code A_1");
  described("Code AB1");
  const std::string backslash = described("Path C:\\files");
  described("Path C:files");

  using Ids = std::vector<std::string>;
  // Plain "50" finds two sales, the one posted later first. The backslash needs care as well,
  // since it is commonly the escape character that switches off the wildcards.
  const std::vector<std::pair<const char*, Ids>> transactions = {
      {"50%", {percent}},  {"%", {percent}},    {"a_1", {underscore}},
      {"_", {underscore}}, {"\\", {backslash}}, {"50", {nights, percent}},
  };
  for (const auto& [search, expected] : transactions) {
    SCOPED_TRACE(search);
    EXPECT_EQ(foundTransactions(search), expected);
  }
  // No customer's name, code or phone contains a percent sign, so "%" finds nobody; as a wildcard
  // it would find everybody.
  const std::vector<std::pair<const char*, std::vector<std::string>>> parties = {
      {"i_k", {"Ali_Khan"}}, {"50%", {}}, {"%", {}}, {"_", {"Ali_Khan"}}};
  for (const auto& [search, expected] : parties) {
    SCOPED_TRACE(search);
    EXPECT_EQ(foundCustomers(search), expected);
  }
}

// A summary carries the amount in the transaction's own currency, its value in the base currency
// at the rate it was posted with, and the names behind its ids.
TEST_F(LedgerReaderTest, SummaryCarriesBaseAmountAndNames) {
  const std::string usdCash = addCashAccount(business_, "USD");
  const std::string c = customer("Karim", "USD");
  const std::string sold = sale(c, "100", ymd(2024, 5, 1), dec("70.5"));
  // Set after the sale, so the sale keeps its own 70.5 (100 × 70.5 = 7,050) and the payment, which
  // names no rate, takes this one (10 × 71 = 710).
  engine().setRate(sql(), business_, "USD", ymd(2024, 5, 1), dec("71"));
  const std::string paid = payCustomer(c, "10", ymd(2024, 5, 2), {}, usdCash);

  auto page = reader().transactions(sql(), business_, {});
  ASSERT_EQ(page.items.size(), 2u);
  // The payment is dated a day later and the list runs newest first, so it comes before the sale.
  const TransactionSummary& payment = page.items[0];
  const TransactionSummary& summary = page.items[1];
  EXPECT_EQ(summary.id, sold);
  EXPECT_EQ(summary.type, "Sale");
  EXPECT_EQ(summary.status, "Posted");
  EXPECT_EQ(summary.saleKind, "Goods");
  EXPECT_EQ(summary.currencyCode, "USD");
  EXPECT_EQ(summary.exchangeRate, dec("70.5"));
  EXPECT_EQ(summary.amount, dec("100"));
  EXPECT_EQ(summary.baseAmount, dec("7050"));
  EXPECT_EQ(summary.customerId, c);
  EXPECT_EQ(summary.customerName, "Karim");
  EXPECT_EQ(summary.categoryName, "Sales");
  // Fields that do not apply stay empty: a sale on credit has neither a supplier nor a cash
  // account.
  EXPECT_FALSE(summary.supplierName.has_value());
  EXPECT_FALSE(summary.cashAccountName.has_value());
  EXPECT_EQ(payment.id, paid);
  EXPECT_EQ(payment.cashAccountId, usdCash);
  EXPECT_EQ(payment.cashAccountName, "Cash USD");
  EXPECT_EQ(payment.baseAmount, dec("710"));
  // The detail query must build the same summary as the list, so that opening a row never shows
  // other figures than the row did.
  EXPECT_EQ(reader().transaction(sql(), business_, sold).summary, summary);
}

// One payment settles two charges: 40 covers the first completely and 60 goes to the second,
// leaving 100 − 60 = 40 of it open.
TEST_F(LedgerReaderTest, PaymentDetailListsTheChargesItPaid) {
  const std::string c = customer("Karim");
  const std::string first = sale(c, "40", ymd(2024, 5, 1));
  const std::string second = sale(c, "100", ymd(2024, 5, 2));
  const std::string paid =
      payCustomer(c, "100", ymd(2024, 5, 3), {{first, dec("40")}, {second, dec("60")}});

  TransactionDetails details = reader().transaction(sql(), business_, paid);
  EXPECT_EQ(details.allocations, (std::vector<AllocationInfo>{{first, "INV-000001", dec("40")},
                                                              {second, "INV-000002", dec("60")}}));
  // The cash box takes the money; the receivable gives it up, a line per allocation.
  ASSERT_EQ(details.lines.size(), 3u);
  // The account name is copied from the result, so this comparison is about code and amounts; that
  // a name is there at all is checked separately below for the receivable.
  EXPECT_EQ(details.lines[0],
            (JournalLine{"1101", details.lines[0].accountName, dec("100"), Decimal(), Decimal()}));
  EXPECT_EQ(details.lines[1],
            (JournalLine{"1300", details.lines[1].accountName, Decimal(), dec("40"), dec("40")}));
  EXPECT_EQ(details.lines[2].credit, dec("60"));
  EXPECT_FALSE(details.lines[1].accountName.empty());
  EXPECT_TRUE(details.attachments.empty());
  EXPECT_FALSE(details.invoice.has_value());

  // On the statement the payment's two lines on the customer are one movement.
  LedgerData statement = reader().partyLedger(sql(), business_, PartyKind::customer, c);
  // The balance goes 40, then 40 + 100 = 140, then 140 − 100 = 40. The journal entry has two lines
  // on the customer and the statement shows their sum.
  ASSERT_EQ(statement.lines.size(), 3u);
  EXPECT_EQ(statement.lines[2].transactionId, paid);
  EXPECT_EQ(statement.lines[2].credit, dec("100"));
  EXPECT_EQ(statement.lines[2].balance, dec("40"));

  TransactionDetails charge = reader().transaction(sql(), business_, second);
  // Allocations are listed on the payment that made them; the charge that was paid shows none.
  EXPECT_TRUE(charge.allocations.empty());
  EXPECT_EQ(charge.summary.number, "INV-000002");

  auto open = reader().openItems(sql(), business_, PartyKind::customer, c);
  // The first charge is paid in full and no longer open. The second is listed with the 40 still
  // owed, not with its original 100.
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0], (OpenItem{second, "INV-000002", ymd(2024, 5, 2), dec("40")}));
}

// The discount comes off before tax is worked out: 2 × 100 = 200, less 20 is 180, 10% of that is
// 18, and 180 + 18 gives a total of 198.
TEST_F(LedgerReaderTest, InvoiceDetailTotalsInMinorUnits) {
  const std::string c = customer("Karim");
  const std::string airline = supplier("Airline");
  InvoiceInput in;
  in.date = ymd(2024, 5, 1);
  InvoiceLineInput ticket;
  ticket.description = "Kabul - Dubai";
  ticket.quantity = dec("2");
  ticket.unitPrice = dec("100");
  ticket.categoryId = sales_;
  ticket.supplierId = airline;
  ticket.cost = dec("150");
  ticket.passenger = "Farid";
  ticket.ticketNumber = "TK-1";
  ticket.unit = "seat";
  ticket.travelDate = ymd(2024, 6, 1);
  in.lines = {ticket};
  in.customerId = c;
  in.discount = dec("20");
  in.taxRate = dec("10");
  in.clientRequestId = "invoice-1";
  const std::string id = engine().recordInvoice(sql(), business_, in);

  auto invoice = reader().transaction(sql(), business_, id).invoice;
  ASSERT_TRUE(invoice.has_value());
  EXPECT_EQ(invoice->subtotal, dec("200"));
  EXPECT_EQ(invoice->discount, dec("20"));
  EXPECT_EQ(invoice->taxRate, dec("10"));
  EXPECT_EQ(invoice->taxAmount, dec("18"));
  EXPECT_EQ(invoice->total, dec("198"));
  EXPECT_FALSE(invoice->walkInName.has_value());
  ASSERT_EQ(invoice->lines.size(), 1u);
  // The line gives the supplier by name rather than by id, and its cost as the 150 that was
  // entered, not multiplied by the quantity of 2.
  EXPECT_EQ(invoice->lines[0],
            (InvoiceLineInfo{"Kabul - Dubai", dec("2"), dec("100"), Decimal(), dec("200"),
                             dec("150"), "seat", "Airline", "Farid", "TK-1", ymd(2024, 6, 1)}));
}

// Sales are summed by item where a line has one, otherwise by its description, and separately for
// each currency, because amounts in different currencies cannot be added.
TEST_F(LedgerReaderTest, ItemSalesGroupByItemDescriptionAndCurrency) {
  const std::string afn = customer("Karim");
  const std::string usd = customer("John", "USD");
  ItemInput ticket;
  ticket.name = "Air ticket";
  ticket.kind = "Service";
  ticket.unit = "seat";
  ticket.categoryId = sales_;
  const std::string item = engine().createItem(sql(), business_, ticket, "item-1");

  auto invoice = [&](const std::string& customerId, Date date,
                     std::vector<InvoiceLineInput> lines) {
    InvoiceInput in;
    in.date = date;
    in.lines = std::move(lines);
    in.customerId = customerId;
    in.clientRequestId = "invoice-" + std::to_string(++requests_);
    return engine().recordInvoice(sql(), business_, in);
  };
  // The item is optional: with none, the description is what the report has to group by.
  auto line = [&](std::optional<std::string> itemId, const char* description, const char* qty,
                  const char* price) {
    InvoiceLineInput l;
    l.itemId = std::move(itemId);
    l.description = description;
    l.quantity = dec(qty);
    l.unitPrice = dec(price);
    l.categoryId = sales_;
    return l;
  };
  // The dollar invoice below names no rate, so one must be on file by its date.
  engine().setRate(sql(), business_, "USD", ymd(2024, 5, 1), dec("70"));
  // The two "Visa" lines have no item and fall together by their text: 1 + 2 = 3 pieces and 30 +
  // 60 = 90. The two flights share an item but not a currency, so they stay two rows, both named
  // after the item and not after the route.
  invoice(afn, ymd(2024, 5, 1),
          {line(item, "Kabul - Dubai", "2", "100"), line(std::nullopt, "Visa", "1", "30")});
  invoice(afn, ymd(2024, 5, 2), {line(std::nullopt, "Visa", "2", "30")});
  invoice(usd, ymd(2024, 5, 2), {line(item, "Kabul - Istanbul", "1", "500")});
  // Neither this invoice, which is reversed, nor the one dated in June may add to the May figures.
  // Both use the same item, so a mistake would show in the quantity of 2.
  const std::string reversed = invoice(afn, ymd(2024, 5, 3), {line(item, "x", "9", "9")});
  engine().reverse(sql(), business_, reversed, std::nullopt);
  invoice(afn, ymd(2024, 6, 1), {line(item, "later", "1", "1")});

  auto rows = reader().itemSales(sql(), business_, ymd(2024, 5, 1), ymd(2024, 5, 31));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (ItemSales{item, "seat", "Air ticket", "USD", dec("1"), dec("500"), Decimal(),
                                dec("500")}));
  EXPECT_EQ(rows[1], (ItemSales{item, "seat", "Air ticket", "AFN", dec("2"), dec("200"), Decimal(),
                                dec("200")}));
  EXPECT_EQ(rows[2], (ItemSales{std::nullopt, std::nullopt, "Visa", "AFN", dec("3"), dec("90"),
                                Decimal(), dec("90")}));
}

// The lists behind the settings and selection views: items, cash accounts and categories, with
// names and balances filled in and inactive entries included.
TEST_F(LedgerReaderTest, CatalogueListsWithTheirNamesAndBalances) {
  const std::string airline = supplier("Airline");
  ItemInput withNames;
  withNames.name = "Visa";
  withNames.kind = "Service";
  withNames.categoryId = sales_;
  withNames.defaultSupplierId = airline;
  withNames.salePrice = dec("12.5");
  withNames.cost = dec("10");
  withNames.priceCurrencyCode = "AFN";
  const std::string visa = engine().createItem(sql(), business_, withNames, "item-visa");
  ItemInput plain;
  plain.name = "Bag";
  plain.kind = "Goods";
  // Inactive and without category, supplier or prices. It must still be listed, with those fields
  // empty, and it comes first by name although it was created last.
  plain.isActive = false;
  const std::string bag = engine().createItem(sql(), business_, plain, "item-bag");

  auto items = reader().items(sql(), business_);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, bag);
  EXPECT_FALSE(items[0].isService);
  EXPECT_FALSE(items[0].isActive);
  EXPECT_FALSE(items[0].categoryName.has_value());
  EXPECT_FALSE(items[0].salePrice.has_value());
  EXPECT_EQ(items[1].id, visa);
  EXPECT_TRUE(items[1].isService);
  EXPECT_EQ(items[1].categoryName, "Sales");
  EXPECT_EQ(items[1].defaultSupplierName, "Airline");
  EXPECT_EQ(items[1].salePrice, dec("12.5"));
  EXPECT_EQ(items[1].cost, dec("10"));
  EXPECT_EQ(items[1].rowVersion, "");

  // A cash account in dollars with an opening balance, inactive accounts included.
  LocalCashAccountInput bank;
  bank.name = "Azizi Bank";
  bank.kind = "Bank";
  bank.currencyCode = "USD";
  bank.bankName = "Azizi";
  bank.openingBalance = dec("10");
  bank.openingExchangeRate = dec("70");
  // The opening balance of 10 dollars at 70 gives a base balance of 10 × 70 = 700.
  const std::string bankId = engine().createCashAccount(sql(), business_, bank);
  // Switches the account off and gives it a bank reference; the balances checked below have to
  // survive the change.
  engine().updateCashAccount(sql(), business_, bankId, false, "Azizi Bank", "Azizi", "12-34");
  auto accounts = reader().cashAccounts(sql(), business_);
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].id, bankId);
  EXPECT_TRUE(accounts[0].isBank);
  EXPECT_FALSE(accounts[0].isActive);
  EXPECT_EQ(accounts[0].bankAccountReference, "12-34");
  EXPECT_EQ(accounts[0].ledgerAccountCode, "1201");
  EXPECT_EQ(accounts[0].balance, dec("10"));
  EXPECT_EQ(accounts[0].baseBalance, dec("700"));
  EXPECT_EQ(accounts[1].id, cash_);

  auto categories = reader().categories(sql(), business_);
  // A lower bound is enough here, because the checks that follow look at the first and last
  // category only: income accounts lead and expense accounts close the list.
  ASSERT_GE(categories.size(), 9u);
  EXPECT_EQ(categories.front().name, "Sales");
  EXPECT_EQ(categories.front().ledgerAccountCode, "4101");
  EXPECT_TRUE(categories.front().isIncome);
  EXPECT_EQ(categories.back().ledgerAccountCode, "5106");
  EXPECT_FALSE(categories.back().isIncome);
}

// The asynchronous forms: each query is one job of the database worker; its value, or its
// refusal, comes back to the caller.
TEST(LedgerReaderAsyncTest, QueriesRunAsJobsOfTheDatabase) {
  // Declared first and therefore destroyed last, after the database and everything that uses its
  // file.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto db = std::make_shared<AppDatabase>(dir.filePath("books.sqlite").toStdString());
  FakeClock clock(std::chrono::sys_days{ymd(2024, 5, 10)});
  auto engine = std::make_shared<LocalPostingEngine>(*db, clock);

  struct Books {
    std::string business, customer, sale;
  };
  // The books are set up inside one job of the database. The lambda holds its own share of the
  // engine, and returns plain ids, so nothing tied to the connection leaves the job.
  const Books books = runToCompletion(db->transaction([engine](Sql& sql) {
    Books b;
    b.business = engine->createBusiness(sql, "Shop", "AFN", 1);
    PartyInput in;
    in.name = "Karim";
    in.currencyCode = "AFN";
    in.phone = "0700 123 456";
    b.customer = engine->createParty(sql, b.business, LocalPartyKind::customer, "c-1", in);
    MoneyInput sale;
    sale.date = ymd(2024, 5, 2);
    sale.amount = dec("75");
    sale.customerId = b.customer;
    // This test does not use the fixture, so the category is looked up by hand.
    sale.categoryId = sql.selectSingle(
                             "SELECT id FROM ledger_categories WHERE business_id = ? "
                             "AND name = 'Sales'",
                             {b.business})
                          .text("id");
    b.sale = engine->recordSale(sql, b.business, sale);
    return b;
  }));

  // Given the database as well as the engine, unlike the fixture's reader: the calls without an
  // Sql argument queue their work on it and return something to wait for.
  auto reader = std::make_unique<LocalLedgerReader>(db, engine);
  EXPECT_EQ(
      runToCompletion(reader->party(books.business, PartyKind::customer, books.customer)).balance,
      dec("75"));
  EXPECT_EQ(runToCompletion(reader->parties(books.business, PartyKind::customer, 10, {}))
                .items.at(0)
                .balance,
            dec("75"));
  EXPECT_EQ(runToCompletion(reader->transaction(books.business, books.sale)).summary.number,
            "INV-000001");
  EXPECT_EQ(
      runToCompletion(reader->partyLedger(books.business, PartyKind::customer, books.customer))
          .closingBalance,
      dec("75"));
  EXPECT_EQ(runToCompletion(reader->openItems(books.business, PartyKind::customer, books.customer))
                .size(),
            1u);
  EXPECT_EQ(runToCompletion(reader->cashAccounts(books.business)).size(), 1u);
  EXPECT_EQ(runToCompletion(reader->categories(books.business)).size(), 9u);
  EXPECT_TRUE(runToCompletion(reader->items(books.business)).empty());
  EXPECT_TRUE(runToCompletion(reader->itemSales(books.business, ymd(2024, 1, 1), ymd(2024, 12, 31)))
                  .empty());
  TransactionsQueryArgs all;
  EXPECT_EQ(runToCompletion(reader->transactions(books.business, all)).totalCount, 1);
  // A refusal thrown inside the job has to arrive at the waiting caller with its type and code
  // intact. Should nothing be thrown, the line after the call fails the test.
  try {
    runToCompletion(reader->party(books.business, PartyKind::customer, "missing"));
    ADD_FAILURE() << "no refusal";
  } catch (const LocalLedgerException& refusal) {
    EXPECT_EQ(refusal.code(), "party_not_found");
  }

  // A reader dropped while its query waits for the worker leaves the query whole.
  auto pending = reader->cashLedger(books.business,
                                    runToCompletion(reader->cashAccounts(books.business)).at(0).id);
  reader.reset();
  EXPECT_TRUE(runToCompletion(std::move(pending)).lines.empty());

  // A closed database fails the query instead of crashing.
  LocalLedgerReader late(db, engine);
  db->close();
  EXPECT_THROW(runToCompletion(late.items(books.business)), DatabaseClosedError);
}

// The pages of party and cash account statements, read from the stored entries and days, over a
// book that goes through postings, reversals, corrections, other currencies, changes in place,
// removals and replacements as the replica writes them, and changes of the cash accounts: after
// each step the stored figures equal those computed from the rows, and every page, asked by its
// offset or after the last line of the page before, equals that part of the whole statement (read
// by another path: all the lines, ordered in memory), with its running balances, the statement's
// length and whether older lines remain.
class StatementPagesTest : public LedgerReaderTest {
 protected:
  // The base has to go first, since the lookups and helpers used here need its business. A second
  // account in the same currency, the bank, shows that movements on one account stay out of the
  // other's statement.
  void SetUp() override {
    LedgerReaderTest::SetUp();
    income_ = categoryId(business_, "Other income");
    rent_ = categoryId(business_, "Rent");
    bank_ = addCashAccount(business_, "AFN", "Bank");
    customer_ = customer("Karimi");
    supplier_ = supplier("Noori");
  }

  // Gives the ledger account behind a cash account as it is at the moment; one of the steps below
  // changes it, so the result should not be kept across such a change.
  std::string accountOf(const std::string& cashAccountId) {
    return sql()
        .selectSingle("SELECT ledger_account_id FROM ledger_cash_accounts WHERE id = ?",
                      {cashAccountId})
        .text("ledger_account_id");
  }
  // Money into (income) or out of (expense, a leading "-") a cash account on a day of May 2024.
  std::string cash(const std::string& amount, unsigned day, const std::string& cashAccountId) {
    // "-30" becomes an expense of 30 under Rent and "50" an income of 50. The amount must not be
    // empty, because front() on an empty string is undefined. The shortened copy lives until the
    // whole statement has run, long enough for money() to read its characters.
    const bool out = amount.front() == '-';
    MoneyInput in = money(out ? amount.substr(1).c_str() : amount.c_str());
    in.date = ymd(2024, 5, day);
    in.cashAccountId = cashAccountId;
    in.categoryId = out ? rent_ : income_;
    return out ? engine().recordExpense(sql(), business_, in)
               : engine().recordIncome(sql(), business_, in);
  }
  std::string receive(const std::string& customerId, const char* amount, unsigned day,
                      const std::string& cashAccountId) {
    return payCustomer(customerId, amount, ymd(2024, 5, day), {}, cashAccountId);
  }

  // A statement to check: its whole form (oldest first) and its pages.
  struct Statement {
    std::string name;
    // Both functions query the book when called, so a statement made before a change gives the
    // figures after it.
    std::function<LedgerData()> whole;
    std::function<StatementPage(const StatementPageQuery&)> page;
  };
  Statement ofParty(PartyKind kind, const std::string& id, const std::string& name) {
    // The id and kind are copied into the lambdas, because the arguments are gone by the time the
    // functions are called.
    return {name, [=, this] { return reader().partyLedger(sql(), business_, kind, id); },
            [=, this](const StatementPageQuery& query) {
              return reader().partyLedgerPage(sql(), business_, kind, id, query);
            }};
  }
  Statement ofCash(const std::string& id, const std::string& name) {
    return {name, [=, this] { return reader().cashLedger(sql(), business_, id); },
            [=, this](const StatementPageQuery& query) {
              return reader().cashLedgerPage(sql(), business_, id, query);
            }};
  }
  // Put together anew for every check, because the currency step adds a dollar box and a dollar
  // customer that later steps must cover too.
  std::vector<Statement> statements() {
    std::vector<Statement> out = {ofParty(PartyKind::customer, customer_, "customer"),
                                  ofParty(PartyKind::supplier, supplier_, "supplier"),
                                  ofCash(cash_, "cash box"), ofCash(bank_, "bank")};
    for (const auto& [id, name] : extra_) out.push_back(ofCash(id, name));
    if (!dollarCustomer_.empty()) {
      out.push_back(ofParty(PartyKind::customer, dollarCustomer_, "dollar customer"));
    }
    return out;
  }

  // Every page of every statement against its whole form, and the stored figures against the
  // rows.
  void checkAll(const std::string& step) {
    SCOPED_TRACE(step);
    // Compares the stored figures with those worked out from the ledger rows. It comes first, so a
    // failure here points at the stored tables and not at the reading of pages.
    EXPECT_THAT(derivedTableDifferences(sql()), ::testing::IsEmpty());
    for (const Statement& statement : statements()) {
      SCOPED_TRACE(statement.name);
      const LedgerData whole = statement.whole();
      std::vector<StatementLine> newest(whole.lines.rbegin(), whole.lines.rend());
      const auto n = static_cast<int>(newest.size());
      for (int size : {1, 2, 3}) {
        SCOPED_TRACE("page size " + std::to_string(size));
        // Goes on to one past the length, so that a page starting exactly at the end and one
        // starting beyond it are both asked for.
        for (int offset = 0; offset <= n + 1; ++offset) {
          const StatementPage page = statement.page({.pageSize = size, .offset = offset});
          const auto from = std::min(offset, n);
          const auto to = std::min(offset + size, n);
          const std::vector<StatementLine> expected(newest.begin() + from, newest.begin() + to);
          EXPECT_EQ(page.lines, expected) << "offset " << offset;
          EXPECT_EQ(page.lineCount, n) << "offset " << offset;
          EXPECT_EQ(page.hasOlder, offset + size < n) << "offset " << offset;
          EXPECT_EQ(page.closingBalance, whole.closingBalance) << "offset " << offset;
          EXPECT_EQ(page.currencyCode, whole.currencyCode);
        }
        // Page after page, each after the last line of the one before.
        std::vector<StatementLine> chained;
        StatementPageQuery query{.pageSize = size};
        // The number of rounds is limited by the length, so a page that always claims older lines
        // ends the loop instead of hanging, and the comparison after it fails. An empty statement
        // leaves after its first page, before back() is called.
        for (int pages = 0; pages <= n; ++pages) {
          const StatementPage page = statement.page(query);
          EXPECT_EQ(page.closingBalance, whole.closingBalance);
          chained.insert(chained.end(), page.lines.begin(), page.lines.end());
          if (!page.hasOlder) break;
          query.before = page.lines.back().transactionId;
        }
        EXPECT_EQ(chained, newest);
      }
    }
  }

  std::string income_, rent_, bank_, customer_, supplier_;
  // Empty until the step that brings in another currency; statements() leaves the dollar customer
  // out while it is.
  std::string dollarCustomer_;
  std::vector<std::pair<std::string, std::string>> extra_;  // further cash accounts, named
};

// The steps form one story over the same book: every step starts from what the earlier ones left,
// and some use ids they stored. Moving or dropping a step therefore changes what the later ones
// test.
TEST_F(StatementPagesTest, PagesFollowTheBookThroughEveryKindOfChange) {
  // Filled by the second step and used further on: the sale is reversed, the receipt gets doubled
  // and later removed, and the income is moved and then removed.
  std::string firstSale, lastReceipt, income;
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"an empty book", [] {}},
      {"postings on several days, back-dated, several on a day and at one time",
       [&] {
         firstSale = sale(customer_, "100", ymd(2024, 5, 3));
         income = cash("50", 3, cash_);
         receive(customer_, "40", 4, cash_);
         // Splits the postings of 4 May into two creation times, so that day has lines ordered by
         // time as well as lines ordered by insertion alone.
         clock_.advance(std::chrono::minutes(1));
         sale(customer_, "25", ymd(2024, 5, 4));
         lastReceipt = receive(customer_, "10", 4, cash_);
         // The oldest line of the box, though posted after others: the running balance starts at
         // −30 and stands at 20 after the income of 50 on 3 May. With 40, 10 and 7 on 4 May the
         // box closes at 77.
         cash("-30", 1, cash_);  // back-dated, the oldest
         purchase(supplier_, "80", ymd(2024, 5, 2));
         engine().recordSupplierPayment(
             sql(), business_, payment(supplier_, "60", ymd(2024, 5, 5), {}, bank_));
         receive(customer_, "5", 5, bank_);
         cash("7", 4, cash_);  // the same day and time as others
       }},
      {"a transaction with two lines on the cash box and on the customer",
       [&] {
         // Copies the receipt's lines directly, with a new id and a line number 100 higher so that
         // they do not clash with the originals. The receipt of 10 now counts as 20, which takes
         // the box from 77 to 87 and the customer from 70 to 60.
         sql().execute(
             "INSERT INTO ledger_lines (id, transaction_id, business_id, line_number, account_id, "
             "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
             "foreign_credit_minor, description, customer_id, supplier_id) "
             "SELECT id || '-again', transaction_id, business_id, line_number + 100, account_id, "
             "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
             "foreign_credit_minor, description, customer_id, supplier_id FROM ledger_lines "
             "WHERE transaction_id = ?",
             {lastReceipt});
       }},
      {"a reversal", [&] { engine().reverse(sql(), business_, firstSale, std::nullopt); }},
      {"a correction of the cash box",
       [&] {
         // A movement with no party on it, dated between existing lines of the box, so the running
         // balances of the later lines have to shift.
         CashMovement in;
         in.kind = "Correction";
         in.cashAccountId = cash_;
         in.clientRequestId = uuid::v4();
         in.date = ymd(2024, 5, 2);
         in.amount = dec("3");
         in.reason = "CountDifference";
         in.description = "Counted";
         engine().recordCashMovement(sql(), business_, in);
       }},
      {"another currency",
       [&] {
         engine().setRate(sql(), business_, "USD", ymd(2024, 5, 1), dec("70"));
         dollarCustomer_ = customer("Dollar", "USD");
         const std::string dollars = addCashAccount(business_, "USD");
         extra_.emplace_back(dollars, "dollar box");
         // Two sales at different rates and one receipt of 5: in dollars the customer is left with
         // 12 + 8 − 5 = 15, whatever the rates do to the base balance.
         sale(dollarCustomer_, "12", ymd(2024, 5, 3), dec("70"));
         sale(dollarCustomer_, "8", ymd(2024, 5, 6), dec("71"));
         receive(dollarCustomer_, "5", 6, dollars);
       }},
      {"a transaction's date changed in place",
       [&] {
         // Moves the income of 50 from 3 May to the end of the box's statement. Balances from 3
         // May up to the new date drop by 50, while the closing balance stays as it was.
         sql().execute("UPDATE ledger_transactions SET date = '2024-05-09' WHERE id = ?",
                       {income});
       }},
      {"a transaction removed as the replica removes it, its children first",
       [&] {
         // The order matters: allocations are found through the payment, so they go before it, and
         // the transaction goes last because the other rows refer to it.
         for (const char* statement :
              {"DELETE FROM ledger_allocations WHERE payment_id IN "
               "(SELECT id FROM ledger_payments WHERE transaction_id = ?)",
               "DELETE FROM ledger_payments WHERE transaction_id = ?",
               "DELETE FROM ledger_lines WHERE transaction_id = ?",
               "DELETE FROM ledger_transactions WHERE id = ?"}) {
           sql().execute(statement, {lastReceipt});
         }
       }},
      {"a transaction removed before its lines",
       [&] {
         sql().transaction([&] {
           // SQLite switches this setting off again at every commit, so it is set inside the
           // transaction. It postpones the foreign key check to the commit, when the lines left
           // behind for a moment are gone too.
           sql().execute("PRAGMA defer_foreign_keys = ON");
           sql().execute("DELETE FROM ledger_transactions WHERE id = ?", {income});
           sql().execute("DELETE FROM ledger_lines WHERE transaction_id = ?", {income});
         });
       }},
      {"a transaction written again under a new rowid",
       [&] {
         const std::string id = cash("9", 7, cash_);
         sql().transaction([&] {
           sql().execute("PRAGMA defer_foreign_keys = ON");
           // REPLACE deletes the old row and inserts a new one, so the entry gets a new rowid
           // while its lines go on referring to the same id. In SQLite such a deletion fires
           // delete triggers only when recursive triggers are on, which makes this a case of its
           // own.
           sql().execute(
               "INSERT OR REPLACE INTO ledger_transactions SELECT * FROM ledger_transactions "
               "WHERE id = ?",
               {id});
         });
       }},
      {"a second cash account on the cash box's account, then removed",
       [&] {
         sql().execute(
             "INSERT INTO ledger_cash_accounts (id, business_id, name, kind, currency_code, "
             "ledger_account_id) SELECT 'twin', business_id, 'Twin', kind, currency_code, "
             "ledger_account_id FROM ledger_cash_accounts WHERE id = ?",
             {cash_});
         // checkAll runs after the whole step, when the twin is gone again. This extra check looks
         // at the moment when two cash accounts share one ledger account.
         EXPECT_THAT(derivedTableDifferences(sql()), ::testing::IsEmpty());
         sql().execute("DELETE FROM ledger_cash_accounts WHERE id = 'twin'");
       }},
      {"a cash account moved to another account and back, and renamed",
       [&] {
         // Remembered before the move: afterwards accountOf(bank_) would give the cash box's
         // account, and there would be no way back.
         const std::string own = accountOf(bank_);
         sql().execute("UPDATE ledger_cash_accounts SET ledger_account_id = ? WHERE id = ?",
                       {accountOf(cash_), bank_});
         EXPECT_THAT(derivedTableDifferences(sql()), ::testing::IsEmpty());
         sql().execute("UPDATE ledger_cash_accounts SET ledger_account_id = ? WHERE id = ?",
                       {own, bank_});
         sql().execute("UPDATE ledger_cash_accounts SET name = 'Main bank' WHERE id = ?", {bank_});
       }},
      {"postings after all that", [&] { cash("-4", 8, cash_); receive(customer_, "2", 8, cash_); }},
      {"the stored figures made again", [&] { rebuildDerivedTables(sql()); }},
      {"the account entries missing, as in a file of an earlier build",
       [&] {
         // The stored entries are lost with the table, so making it again has to fill it from the
         // ledger rows too; an empty table would show up as differences in checkAll.
         sql().execute("DROP TABLE ledger_account_entries");
         ensureDerivedTables(sql());
         cash("6", 9, cash_);  // kept by the triggers made again
       }},
  };
  // Checking after every step ties a failure to the change that caused it, whose label appears in
  // the trace.
  for (const auto& step : steps) {
    step.change();
    checkAll(step.what);
  }
}

// A page asked past the statement's end, or after a transaction that is not one of its lines,
// is empty and keeps the statement's figures.
TEST_F(StatementPagesTest, APageOutsideTheStatementIsEmpty) {
  sale(customer_, "100", ymd(2024, 5, 3));
  cash("20", 3, cash_);
  // A real transaction of the same business, but on the bank: it is a line of neither statement
  // checked below, which is a different case from an id that does not exist.
  const std::string elsewhere = cash("5", 4, bank_);
  for (const Statement& statement : {ofParty(PartyKind::customer, customer_, "customer"),
                                     ofCash(cash_, "cash box")}) {
    SCOPED_TRACE(statement.name);
    // Both statements have a single line, so offset 9 is well past the end. The count of 1 is
    // still reported, which lets a list that jumped too far correct itself.
    const StatementPage past = statement.page({.pageSize = 5, .offset = 9});
    EXPECT_THAT(past.lines, ::testing::IsEmpty());
    EXPECT_EQ(past.lineCount, 1);
    EXPECT_FALSE(past.hasOlder);
    const StatementPage after = statement.page({.before = elsewhere, .pageSize = 5});
    EXPECT_THAT(after.lines, ::testing::IsEmpty());
    // The page has no lines to take a balance from, so the closing balance must come from the
    // statement itself.
    EXPECT_EQ(after.closingBalance, statement.whole().closingBalance);
  }
}

}  // namespace
}  // namespace quenvar::testing
