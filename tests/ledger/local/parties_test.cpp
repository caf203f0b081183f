/*
 * Exercises how the ledger engine creates, changes, links and archives customers and suppliers,
 * and how it lists what they owe or are owed. The tests act through engine(), then read the stored
 * rows back through tables() or plain SQL, so the outcome and what was left in the database can
 * both be checked. Refusals are caught by refusalOf and compared by code, message or field.
 * Expected amounts are integers in minor units, 10000 to one currency unit, so dec("100") is
 * stored as 1000000. Some tests edit rows directly with SQL to reach a state, such as a reversed
 * transaction, without going through the engine.
 */
#include "engine_fixture.h"

#include "ledger/ledger_api.h"
#include "ledger/local/minor.h"
#include "ledger/local/open_charge.h"
#include "platform/uuid.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quenvar::testing {
namespace {

// SetUp gives each test its own business_, and the helpers work in it unless a test passes another
// business id to create.
class PartiesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    business_ = newBusiness();
  }

  // The defaults make a valid customer, so a test can spoil or change one field and know that this
  // field caused the result. AFN posts at rate 1 and needs no recorded exchange rate, unlike the
  // EUR and USD parties further down.
  static PartyInput input(const std::string& name = "Karim", const std::string& currency = "AFN") {
    PartyInput in;
    in.name = name;
    in.phone = "0700 123 456";
    in.currencyCode = currency;
    return in;
  }

  // An empty businessId stands for the fixture's business. The party id is new on each call, so
  // equal input makes two parties; tests that need a repeated or fixed id call createParty
  // themselves.
  std::string create(LocalPartyKind kind, const PartyInput& in,
                     const std::string& businessId = {}) {
    return engine().createParty(sql(), businessId.empty() ? business_ : businessId, kind,
                                uuid::v7(), in);
  }

  // Looks the party up by id alone, without its business, which lets a test inspect a party that
  // belongs to another business.
  LedgerParty row(const std::string& id) {
    return tables().ledgerParties().selectSingle(sql(),
                                                 tables().ledgerParties().equals({{"id", id}}));
  }

  // Counts opening entries over all businesses in the database, not just business_.
  std::int64_t openingEntries() {
    return sql()
        .selectSingle("SELECT COUNT(*) AS n FROM ledger_transactions WHERE type = 'OpeningBalance'")
        .integer("n");
  }

  // A posted sale of `amount` to the customer, in the customer's currency.
  std::string sale(const std::string& customerId, const char* amount,
                   std::chrono::year_month_day date = ymd(2024, 5, 10)) {
    MoneyInput in = money(amount);
    in.date = date;
    in.customerId = customerId;
    // The category is looked up in business_ and the sale is recorded there, so this helper suits
    // customers of that business and no other.
    in.categoryId = categoryId(business_, "Sales");
    return engine().recordSale(sql(), business_, in);
  }

  // A customer payment that allocates `amount` to `target`, written as the payment rows are.
  std::string payment(const std::string& customerId, const std::string& target,
                      std::int64_t amount) {
    // Posts through the general post call instead of recordCustomerPayment, so the allocation is
    // stored as given, without that method's checks on open charges. The caller must pass a target
    // and amount that make sense together.
    return engine().post(
        sql(), business_, std::nullopt, "CustomerPayment", [&](Sql& s, const LedgerBusiness&) {
          TestEngine::Built built;
          built.draft.type = "CustomerPayment";
          built.draft.date = "2024-05-11";
          built.draft.currencyCode = "AFN";
          built.draft.amountMinor = amount;
          // Cash is debited and account 1300 credited by the same amount, so the draft balances.
          // The customer id sits on the 1300 line, which ties the credit to the party.
          built.draft.add(engine().cashAccount(s, business_, cashBoxId(business_)).ledgerAccountId,
                          amount, 0);
          built.draft.add(engine().systemAccount(s, business_, "1300").id, 0, amount,
                          {.customerId = customerId});
          // The payment row needs the transaction's id, which this callback receives as its
          // argument. The allocation in turn needs paymentId, so the payment row goes in first.
          built.after = [&](Sql& s2, const std::string& txId) {
            const std::string paymentId = uuid::v7();
            s2.execute(
                "INSERT INTO ledger_payments (id, business_id, transaction_id, party_id, "
                "amount_minor) VALUES (?, ?, ?, ?, ?)",
                {paymentId, business_, txId, customerId, amount});
            s2.execute(
                "INSERT INTO ledger_allocations (id, payment_id, target_transaction_id, "
                "amount_minor) VALUES (?, ?, ?, ?)",
                {uuid::v7(), paymentId, target, amount});
          };
          return built;
        });
  }

  std::string business_;
};

TEST_F(PartiesTest, RepeatedIdReturnsTheIdWithoutSecondRowOrEntry) {
  PartyInput in = input();
  in.openingBalance = dec("100");
  const std::string id = "party-1";
  EXPECT_EQ(engine().createParty(sql(), business_, LocalPartyKind::customer, id, in), id);
  // The repeat carries a different name and opening balance on purpose: the first call wins,
  // leaving one row still named Karim and one opening entry.
  in.name = "Someone else";
  in.openingBalance = dec("900");
  EXPECT_EQ(engine().createParty(sql(), business_, LocalPartyKind::customer, id, in), id);
  EXPECT_EQ(count("ledger_parties"), 1);
  EXPECT_EQ(openingEntries(), 1);
  EXPECT_EQ(row(id).name, "Karim");

  // The same id in another business is refused, not a key violation, and changes nothing there.
  const std::string other = newBusiness();
  auto refusal =
      refusalOf([&] { engine().createParty(sql(), other, LocalPartyKind::customer, id, input()); });
  EXPECT_EQ(refusal.code(), "id_taken");
  EXPECT_EQ(row(id).businessId, business_);
}

// Each case starts from valid input and breaks a single field. The counts after the loop show that
// a refused party leaves neither a row nor an opening entry behind.
TEST_F(PartiesTest, RefusesBadInput) {
  struct Case {
    LocalPartyKind kind;
    std::function<void(PartyInput&)> change;
    std::string code;
    std::string message;
    std::optional<std::string> field;
  };
  // The phone cases use customers because a supplier may have a phone such as "office", as the
  // next test shows. The range case is negative because opening balances may be below zero, so the
  // limit has to hold on that side too.
  const std::vector<Case> cases = {
      {LocalPartyKind::customer, [](PartyInput& in) { in.name = "   "; }, "validation_failed",
       "Enter the name.", "name"},
      {LocalPartyKind::customer, [](PartyInput& in) { in.phone.reset(); }, "validation_failed",
       "Enter a valid mobile number.", "phone"},
      {LocalPartyKind::customer, [](PartyInput& in) { in.phone = "office"; }, "validation_failed",
       "Enter a valid mobile number.", "phone"},
      {LocalPartyKind::supplier, [](PartyInput& in) { in.currencyCode = "US"; },
       "validation_failed", "Enter a three-letter currency code.", "currencyCode"},
      {LocalPartyKind::supplier, [](PartyInput& in) { in.openingBalance = dec("-100000000001"); },
       "validation_failed", "The amount must be within the supported range.", "openingBalance"},
  };
  for (const auto& c : cases) {
    PartyInput in = input();
    c.change(in);
    auto refusal = refusalOf([&] { create(c.kind, in); });
    EXPECT_EQ(refusal.code(), c.code) << c.message;
    EXPECT_EQ(refusal.message(), c.message);
    EXPECT_EQ(refusal.field(), c.field);
  }
  EXPECT_EQ(count("ledger_parties"), 0);
  EXPECT_EQ(count("ledger_transactions"), 0);
}

TEST_F(PartiesTest, StoresCleanedValuesAndNumbersCodesPerKind) {
  // The currency is trimmed and put in upper case, so " usd " is stored as "USD". An email of
  // spaces only is stored as null.
  PartyInput supplier = input("Office supplies", " usd ");
  supplier.phone = "office";
  supplier.email = "  ";
  const std::string s1 = create(LocalPartyKind::supplier, supplier);
  EXPECT_EQ(row(s1).phone, "office");
  EXPECT_EQ(row(s1).currencyCode, "USD");
  EXPECT_EQ(row(s1).email, std::nullopt);
  EXPECT_EQ(row(s1).code, "SUP-000001");
  // Numbering runs separately for each kind: the supplier above took SUP-000001, yet the first
  // customer still gets number 1.
  EXPECT_EQ(row(create(LocalPartyKind::customer, input())).code, "CUS-000001");
  EXPECT_EQ(row(create(LocalPartyKind::customer, input())).code, "CUS-000002");

  PartyInput taken = input();
  // The spaces show that a typed code is trimmed before it is compared; otherwise it would not
  // collide with the CUS-000001 given out above.
  taken.code = " CUS-000001 ";
  EXPECT_EQ(refusalOf([&] { create(LocalPartyKind::customer, taken); }).code(), "code_taken");
  // Customers and suppliers keep separate codes.
  PartyInput sameCode = input();
  sameCode.code = "CUS-000001";
  EXPECT_EQ(row(create(LocalPartyKind::supplier, sameCode)).code, "CUS-000001");
}

// A code typed by hand that equals the next automatic one: the automatic numbering passes over it
// rather than refusing every later party created without a code.
TEST_F(PartiesTest, AutomaticCodesPassOverCodesTypedByHand) {
  PartyInput typed = input();
  typed.code = "CUS-000001";
  create(LocalPartyKind::customer, typed);
  typed.code = "CUS-000003";
  create(LocalPartyKind::customer, typed);
  // With 1 and 3 typed by hand, the automatic codes fill the gap at 2, step over 3 to 4, and then
  // go on to 5. After this, typed still holds CUS-000003.
  EXPECT_EQ(row(create(LocalPartyKind::customer, input())).code, "CUS-000002");
  EXPECT_EQ(row(create(LocalPartyKind::customer, input())).code, "CUS-000004");
  EXPECT_EQ(row(create(LocalPartyKind::customer, input())).code, "CUS-000005");
  // A code typed by hand that is taken is still refused.
  EXPECT_EQ(refusalOf([&] { create(LocalPartyKind::customer, typed); }).code(), "code_taken");
}

// A business in cloud mode accepts an opening balance but posts no local entry for it.
TEST_F(PartiesTest, CloudBusinessGetsLocalCodeAndNoOpeningEntry) {
  setMode(business_, "cloud");
  PartyInput in = input();
  in.openingBalance = dec("25");
  // The id is fixed because the local code is built from it: its last eight characters, ff001122,
  // in upper case after "LOCAL-".
  const std::string id = "0190aaaa-bbbb-7ccc-8ddd-eeeeff001122";
  engine().createParty(sql(), business_, LocalPartyKind::customer, id, in);
  EXPECT_EQ(row(id).code, "LOCAL-FF001122");
  EXPECT_EQ(count("ledger_transactions"), 0);
}

TEST_F(PartiesTest, OpeningBalancesPostToThePartyAccountAndOpeningEquity) {
  PartyInput in = input("Supplier");
  // For a supplier a positive balance is what the business owes, so -50 means the supplier owes
  // the business. That is why account 2100 is debited below instead of credited.
  in.openingBalance = dec("-50");
  const std::string supplier = create(LocalPartyKind::supplier, in);
  auto tx =
      sql().selectSingle("SELECT id FROM ledger_transactions WHERE supplier_id = ?", {supplier});
  auto entry = transaction(tx.text("id"));
  EXPECT_EQ(entry.type, "OpeningBalance");
  EXPECT_EQ(entry.number, "OPN-000001");
  EXPECT_EQ(entry.date, "2024-05-10");
  EXPECT_EQ(entry.description, "Opening balance \u2014 Supplier");
  auto lines = linesOf(entry.id);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(codeOf(lines[0].accountId), "2100");
  EXPECT_EQ(lines[0].debitMinor, 500000);
  EXPECT_EQ(lines[0].supplierId, supplier);
  EXPECT_EQ(codeOf(lines[1].accountId), "3200");
  EXPECT_EQ(lines[1].creditMinor, 500000);
  // The party id belongs on the 2100 line only. The balancing line on 3200 carries none, so it
  // does not cancel the party's balance.
  EXPECT_EQ(lines[1].supplierId, std::nullopt);
  // LocalBalance holds the balance in the party's own currency first and in the base currency
  // second. They are equal here because the party uses AFN.
  EXPECT_EQ(engine().partyBalance(sql(), business_, LocalPartyKind::supplier, supplier),
            (LocalBalance{-500000, -500000}));

  PartyInput owes = input();
  owes.openingBalance = dec("20");
  const std::string customer = create(LocalPartyKind::customer, owes);
  // A positive customer balance is what the customer owes: 20 becomes 200000.
  EXPECT_EQ(engine().partyBalance(sql(), business_, LocalPartyKind::customer, customer),
            (LocalBalance{200000, 200000}));
  // A foreign party without a recorded rate leaves no row behind.
  PartyInput foreign = input("Far", "EUR");
  foreign.openingBalance = dec("5");
  EXPECT_EQ(refusalOf([&] { create(LocalPartyKind::customer, foreign); }).code(),
            "exchange_rate_required");
  // The two rows are the supplier and the customer created above. The refusal comes from posting
  // the opening entry, and the EUR party must not remain without it.
  EXPECT_EQ(count("ledger_parties"), 2);
}

TEST_F(PartiesTest, UpdateKeepsCodeAndLocksCurrencyOnceUsed) {
  const std::string id = create(LocalPartyKind::customer, input());
  // Nothing has been posted to the party yet, so its currency may still change from AFN to USD.
  // The input has no code, and the stored one is kept.
  PartyInput change = input("Karim Khan", "usd");
  change.creditLimit = dec("1000");
  engine().updateParty(sql(), business_, id, change);
  auto stored = row(id);
  EXPECT_EQ(stored.name, "Karim Khan");
  EXPECT_EQ(stored.code, "CUS-000001");
  EXPECT_EQ(stored.currencyCode, "USD");
  EXPECT_EQ(stored.creditLimitMinor, 10000000);
  EXPECT_EQ(stored.version, 2);

  // The customer is now in USD, so the sale needs a recorded rate; the one from 1 May serves the
  // sale on 10 May.
  engine().setRate(sql(), business_, "USD", ymd(2024, 5, 1), dec("70"));
  sale(id, "10");
  // input() asks for AFN again. After one sale the currency is fixed, and the refused update must
  // leave the version at 2.
  auto refusal = refusalOf([&] { engine().updateParty(sql(), business_, id, input()); });
  EXPECT_EQ(refusal.code(), "currency_locked");
  EXPECT_EQ(refusal.field(), "currencyCode");
  EXPECT_EQ(row(id).version, 2);
}

TEST_F(PartiesTest, ArchiveNeedsZeroBalanceInOwnCurrencyAndRestoreOnlyWhenArchived) {
  const std::string id = create(LocalPartyKind::customer, input());
  // Restoring a party that is not archived succeeds without writing anything, so the version stays
  // 1.
  engine().restoreParty(sql(), business_, id);
  EXPECT_EQ(row(id).version, 1);

  const std::string saleId = sale(id, "100");
  auto refusal = refusalOf([&] { engine().archiveParty(sql(), business_, id); });
  EXPECT_EQ(refusal.code(), "balance_not_zero");
  EXPECT_EQ(refusal.message(), "Settle the outstanding balance before archiving.");

  // Lines in another currency count only in the base balance.
  sql().execute("UPDATE ledger_lines SET currency_code = 'USD' WHERE transaction_id = ?", {saleId});
  // The sale of 100 is 1000000 in base currency. With its lines marked USD, none count towards the
  // customer's AFN balance, which drops to 0. Archiving goes by that figure, so it is now allowed
  // even though the base balance is not zero.
  EXPECT_EQ(engine().partyBalance(sql(), business_, LocalPartyKind::customer, id),
            (LocalBalance{0, 1000000}));
  engine().archiveParty(sql(), business_, id);
  // Archiving an archived party is not refused. Unlike a restore without effect, it raises the
  // version again, so two calls take it from 1 to 3.
  engine().archiveParty(sql(), business_, id);
  EXPECT_TRUE(row(id).isArchived);
  EXPECT_EQ(row(id).version, 3);
  engine().restoreParty(sql(), business_, id);
  EXPECT_FALSE(row(id).isArchived);
  EXPECT_EQ(row(id).version, 4);
}

TEST_F(PartiesTest, LinksOneCustomerToOneSupplier) {
  const std::string customer = create(LocalPartyKind::customer, input());
  const std::string other = create(LocalPartyKind::customer, input());
  const std::string supplier = create(LocalPartyKind::supplier, input());
  const std::string second = create(LocalPartyKind::supplier, input());

  engine().linkParties(sql(), business_, customer, supplier);
  // Repeating the same link is accepted and changes nothing. Linking leaves the version at 1,
  // unlike updateParty and archiveParty.
  engine().linkParties(sql(), business_, customer, supplier);
  EXPECT_EQ(row(customer).linkedPartyId, supplier);
  EXPECT_EQ(row(customer).version, 1);
  EXPECT_EQ(refusalOf([&] { engine().linkParties(sql(), business_, customer, second); }).code(),
            "already_linked");
  // The link is exclusive from both sides: the customer cannot take a second supplier, and this
  // supplier cannot be taken by a second customer.
  EXPECT_EQ(refusalOf([&] { engine().linkParties(sql(), business_, other, supplier); }).code(),
            "supplier_already_linked");
  // A customer's id is passed where a supplier's is expected, so the kind is checked as well as
  // the business.
  auto wrongKind = refusalOf([&] { engine().linkParties(sql(), business_, other, customer); });
  EXPECT_EQ(wrongKind.message(), "Select a supplier of this business.");

  // Passing std::nullopt removes the link. Without this step the next call would be refused with
  // already_linked, as above.
  engine().linkParties(sql(), business_, customer, std::nullopt);
  engine().linkParties(sql(), business_, customer, second);
  EXPECT_EQ(row(customer).linkedPartyId, second);
}

TEST_F(PartiesTest, OpenItemsLeaveSettledChargesOutUntilAPaymentIsReversed) {
  const std::string customer = create(LocalPartyKind::customer, input());
  // The sale with the later date is recorded first, so the order checked at the end can only come
  // from the dates, not from the order of insertion.
  const std::string later = sale(customer, "30", ymd(2024, 5, 12));
  const std::string first = sale(customer, "100", ymd(2024, 5, 1));
  // The two payments of 60 and 40 add up to the whole 100, which takes the first sale off the
  // list.
  payment(customer, first, 600000);
  const std::string second = payment(customer, first, 400000);

  auto items = engine().openItems(sql(), business_, LocalPartyKind::customer, customer);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].transactionId, later);

  // Allocations of a reversed payment no longer count. Paid falls from 1000000 back to 600000, and
  // the sale returns to the list ahead of the later one.
  sql().execute("UPDATE ledger_transactions SET status = 'Reversed' WHERE id = ?", {second});
  items = engine().openItems(sql(), business_, LocalPartyKind::customer, customer);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].transactionId, first);
  EXPECT_EQ(items[0].amountMinor, 1000000);
  EXPECT_EQ(items[0].paidMinor, 600000);
  EXPECT_EQ(items[0].date, "2024-05-01");
  EXPECT_EQ(items[0].exchangeRate, dec("1"));
  EXPECT_EQ(items[1].transactionId, later);
}

TEST_F(PartiesTest, SupplierShareOfASaleIsAnOpenItemOfTheSupplier) {
  const std::string customer = create(LocalPartyKind::customer, input());
  const std::string supplier = create(LocalPartyKind::supplier, input());
  MoneyInput in = money("100");
  in.customerId = customer;
  in.supplierId = supplier;
  // Of the 100 sold, 80 is owed on to the supplier. One transaction is therefore a charge for both
  // parties, with a different amount for each.
  in.supplierShare = dec("80");
  in.categoryId = categoryId(business_, "Sales");
  const std::string saleId = engine().recordSale(sql(), business_, in);
  auto items = engine().openItems(sql(), business_, LocalPartyKind::supplier, supplier);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].transactionId, saleId);
  EXPECT_EQ(items[0].amountMinor, 800000);
}

TEST_F(PartiesTest, PaymentsSettleOnlyTheirOwnPartysPartOfASharedSale) {
  const std::string customer = create(LocalPartyKind::customer, input());
  const std::string supplier = create(LocalPartyKind::supplier, input());
  MoneyInput in = money("100");
  in.customerId = customer;
  in.supplierId = supplier;
  in.supplierShare = dec("80");
  in.categoryId = categoryId(business_, "Sales");
  const std::string saleId = engine().recordSale(sql(), business_, in);
  // Both parties' payments allocate to the same saleId. What keeps them apart is the party, which
  // also decides here whether the customer or the supplier method is called.
  auto pay = [&](const std::string& partyId, const char* amount) {
    PaymentInput p;
    p.date = ymd(2024, 5, 11);
    p.partyId = partyId;
    p.cashAccountId = cashBoxId(business_);
    p.amount = dec(amount);
    p.allocations = {{saleId, dec(amount)}};
    return partyId == customer ? engine().recordCustomerPayment(sql(), business_, p)
                               : engine().recordSupplierPayment(sql(), business_, p);
  };
  using Open = std::pair<std::int64_t, std::int64_t>;  // charged, paid
  auto open = [&](LocalPartyKind kind, const std::string& partyId) {
    auto items = engine().openItems(sql(), business_, kind, partyId);
    // Looks at the first item only, which is enough because each party has a single charge in this
    // test. A party with no open items gives {0, 0}.
    return items.empty() ? Open{0, 0} : Open{items[0].amountMinor, items[0].paidMinor};
  };

  // Paying the supplier part of its share leaves what the customer owes untouched.
  pay(supplier, "30");
  EXPECT_EQ(open(LocalPartyKind::customer, customer), Open(1000000, 0));
  EXPECT_EQ(open(LocalPartyKind::supplier, supplier), Open(800000, 300000));
  // The customer paying in full does not settle what the business still owes the supplier.
  pay(customer, "100");
  EXPECT_TRUE(engine().openItems(sql(), business_, LocalPartyKind::customer, customer).empty());
  EXPECT_EQ(open(LocalPartyKind::supplier, supplier), Open(800000, 300000));
  // 30 and 50 make up the supplier's share of 80, so the charge closes for the supplier although
  // the sale itself was for 100.
  pay(supplier, "50");
  EXPECT_TRUE(engine().openItems(sql(), business_, LocalPartyKind::supplier, supplier).empty());
}

// A payment reads each allocated charge alone (openCharge); it must give what the open items give
// for that charge, and nothing for any transaction that is not an open item of the party.
TEST_F(PartiesTest, OneChargeReadAloneIsWhatTheOpenItemsSayOfIt) {
  PartyInput owing = input("Owing");
  // An opening balance counts as a charge too, so both parties start with one open item before any
  // sale.
  owing.openingBalance = dec("25");
  const std::string customer = create(LocalPartyKind::customer, owing);
  const std::string other = create(LocalPartyKind::customer, input("Other"));
  PartyInput owed = input("Mill");
  owed.openingBalance = dec("15");
  const std::string supplier = create(LocalPartyKind::supplier, owed);
  const std::string open = sale(customer, "30");
  const std::string partly = sale(customer, "100");
  const std::string settled = sale(customer, "40");
  const std::string reversed = sale(customer, "10");
  // This sale belongs to another customer. It is there so that the loop below meets a charge that
  // must give nothing for either party under test.
  sale(other, "70");
  payment(customer, partly, 600000);
  payment(customer, settled, 400000);
  sql().execute("UPDATE ledger_transactions SET status = 'Reversed' WHERE id = ?", {reversed});
  MoneyInput shared = money("100");
  shared.customerId = customer;
  shared.supplierId = supplier;
  shared.supplierShare = dec("80");
  shared.categoryId = categoryId(business_, "Sales");
  engine().recordSale(sql(), business_, shared);
  MoneyInput bought = money("60");
  bought.supplierId = supplier;
  bought.categoryId = categoryId(business_, "Purchases");
  engine().recordPurchase(sql(), business_, bought);

  for (const auto& [kind, party] : {std::pair{LocalPartyKind::customer, customer},
                                    std::pair{LocalPartyKind::supplier, supplier}}) {
    const auto items = engine().openItems(sql(), business_, kind, party);
    // The customer has four: the opening 25, the open 30, the partly paid 100 and the shared sale.
    // The settled 40 and the reversed 10 are left out. The supplier has three: the opening 15, its
    // 80 of the shared sale and the purchase of 60.
    EXPECT_EQ(items.size(), kind == LocalPartyKind::customer ? 4u : 3u);
    // Goes through every transaction, payments and the other customer's sale included, so the
    // cases where openCharge must return nothing are tested as well as the matches.
    for (const SqlRow& row : sql().select("SELECT id FROM ledger_transactions")) {
      const std::string id = row.text("id");
      const auto listed = std::find_if(items.begin(), items.end(), [&](const LocalOpenItem& item) {
        return item.transactionId == id;
      });
      const std::optional<LocalOpenItem> alone = openCharge(sql(), business_, kind, party, id);
      if (listed == items.end()) {
        EXPECT_FALSE(alone.has_value()) << id;
      } else {
        // Compares the whole item, so a difference in any compared field fails, not only a wrong
        // amount.
        EXPECT_EQ(alone, std::optional<LocalOpenItem>(*listed)) << id;
      }
    }
  }
}

TEST_F(PartiesTest, PartyOfAnotherBusinessIsNotFound) {
  const std::string other = newBusiness();
  const std::string foreign = create(LocalPartyKind::customer, input(), other);
  const std::string foreignSupplier = create(LocalPartyKind::supplier, input(), other);
  const std::string own = create(LocalPartyKind::customer, input());
  // Each action names business_ but passes a party of the other business. The engine must answer
  // as if the party did not exist, not act on it across businesses.
  const std::vector<std::function<void()>> actions = {
      [&] { engine().updateParty(sql(), business_, foreign, input("Changed")); },
      [&] { engine().archiveParty(sql(), business_, foreign); },
      [&] { engine().restoreParty(sql(), business_, foreign); },
      [&] { engine().partyBalance(sql(), business_, LocalPartyKind::customer, foreign); },
      [&] { engine().openItems(sql(), business_, LocalPartyKind::customer, foreign); },
  };
  for (const auto& action : actions) {
    EXPECT_EQ(refusalOf(action).code(), "party_not_found");
  }
  // Linking takes two party ids, so the field of the refusal is what tells which of them was not
  // found.
  EXPECT_EQ(
      refusalOf([&] { engine().linkParties(sql(), business_, foreign, std::nullopt); }).field(),
      "customerId");
  EXPECT_EQ(
      refusalOf([&] { engine().linkParties(sql(), business_, own, foreignSupplier); }).field(),
      "supplierId");
  // The refused calls must also leave no trace: the other business's party keeps its name and
  // stays active, and the own customer stays unlinked.
  EXPECT_EQ(row(foreign).name, "Karim");
  EXPECT_FALSE(row(foreign).isArchived);
  EXPECT_EQ(row(own).linkedPartyId, std::nullopt);
}

TEST_F(PartiesTest, RequestIdOfAnotherBusinessIsRefusedClearly) {
  const std::string other = newBusiness();
  MoneyInput in = money("10");
  in.categoryId = categoryId(business_, "Sales");
  in.customerId = create(LocalPartyKind::customer, input());
  engine().recordSale(sql(), business_, in);

  // Category and customer are replaced with ones of the other business, so the request is valid
  // there. The request id carried over in the same input is the sole ground left for refusal.
  in.categoryId = categoryId(other, "Sales");
  in.customerId = create(LocalPartyKind::customer, input(), other);
  auto refusal = refusalOf([&] { engine().recordSale(sql(), other, in); });
  EXPECT_EQ(refusal.code(), "request_id_taken");
  EXPECT_EQ(count("ledger_transactions"), 1);
}

}  // namespace
}  // namespace quenvar::testing
