/*
 * Records cash movements, customer-supplier offsets and reversals through the ledger engine, then
 * reads transactions, entry lines, allocations and balances back to compare them with worked
 * figures. CashTest supplies a business with its cash box, and OffsetTest builds on it with a USD
 * rate and a linked customer and supplier. The builders return inputs that tests adjust before
 * passing them on, and movement() and offset() draw their request ids from one shared counter.
 * Amounts go in as decimal text and come back as integers with four decimals, so "25" reads back
 * as 250000.
 */
#include "engine_fixture.h"

#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"

#include <tuple>

namespace quenvar::testing {
namespace {

class CashTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    business_ = newBusiness();
    box_ = cashBoxId(business_);
  }

  // Fills in a valid input on the business's own box and leaves kind-specific fields such as the
  // target account or the reason to the caller. The counter rises on each call, so two movements
  // of one test never carry the same request id.
  CashMovement movement(const std::string& kind, const char* amount) {
    CashMovement in;
    in.kind = kind;
    in.cashAccountId = box_;
    in.clientRequestId = "movement-" + std::to_string(++requests_);
    in.date = ymd(2024, 5, 10);
    in.amount = dec(amount);
    return in;
  }

  // The account codes of the debit and the credit line of a two-line entry.
  std::pair<std::string, std::string> sides(const std::string& id) {
    // The check on the first line pins the order of the entry: the debit comes first, which is
    // what lets the returned pair be read as debit, then credit.
    auto lines = linesOf(id);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_GT(lines[0].debitMinor, 0);
    return {codeOf(lines[0].accountId), codeOf(lines[1].accountId)};
  }

  std::string business_, box_;
};

// Runs through the kinds of movement with the same amount, so what differs is the type, the number
// series and the two accounts. The box itself is debited when money comes in and credited when it
// goes out.
TEST_F(CashTest, EveryKindOfMovement) {
  const std::string boxCode = "1101";
  const std::string bank = addCashAccount(business_, "AFN", "Bank");
  // The box's code is written out above, but the added bank gets its code from the engine, so it
  // is looked up through the ledger account its row points to.
  const std::string bankCode =
      codeOf(tables()
                 .ledgerCashAccounts()
                 .selectSingle(sql(), tables().ledgerCashAccounts().equals({{"id", bank}}))
                 .ledgerAccountId);
  struct Case {
    std::function<void(CashMovement&)> change;
    std::string kind, type, number, debit, credit;
  };
  // The order of the cases matters. Numbers count up within a type, and the three corrections
  // share the ADJ series, so moving one of them changes the numbers expected of the others.
  const std::vector<Case> cases = {
      {{}, "Deposit", "OwnerDeposit", "DEP-000001", boxCode, "3100"},
      {{}, "Withdrawal", "OwnerWithdrawal", "WDR-000001", "3100", boxCode},
      {[&](CashMovement& in) { in.toCashAccountId = bank; }, "Transfer", "CashTransfer",
       "TRF-000001", bankCode, boxCode},
      {[](CashMovement& in) {
         // With increase left alone a correction lowers the box: 1101 is credited, and the reason
         // picks the account on the other side, here 3200.
         in.reason = "OpeningBalance";
         in.description = "Opening";
       },
       "Correction", "Adjustment", "ADJ-000001", "3200", boxCode},
      {[](CashMovement& in) {
         in.reason = "CountDifference";
         in.description = "Counted";
         // The direction also picks the account for a count difference: money found is credited to
         // 4920, while money missing, as in the next case, is debited to 5910.
         in.increase = true;
       },
       "Correction", "Adjustment", "ADJ-000002", boxCode, "4920"},
      {[](CashMovement& in) {
         in.reason = "CountDifference";
         in.description = "Counted";
       },
       "Correction", "Adjustment", "ADJ-000003", "5910", boxCode},
  };
  for (const auto& c : cases) {
    CashMovement in = movement(c.kind, "25");
    // Deposits and withdrawals need no change and hold an empty std::function. Calling an empty
    // one throws std::bad_function_call, hence the test before the call.
    if (c.change) c.change(in);
    const std::string id = engine().recordCashMovement(sql(), business_, in);
    auto tx = transaction(id);
    EXPECT_EQ(tx.type, c.type);
    EXPECT_EQ(tx.number, c.number);
    EXPECT_EQ(tx.amountMinor, 250000);
    // Holds for the transfer too: the transaction names the account the money leaves, and the bank
    // appears only in the entry's lines.
    EXPECT_EQ(tx.cashAccountId, box_);
    EXPECT_EQ(sides(id), std::make_pair(c.debit, c.credit)) << c.number;
  }
}

// Starts from a transfer of 10 without a target account and lets each case alter it, so the table
// also pins which check speaks first: a zero amount is reported although the target is missing as
// well.
TEST_F(CashTest, MovementRefusals) {
  // No USD rate is set in this fixture. The account therefore serves two cases: as a target in the
  // wrong currency, and as a source that cannot be valued in AFN.
  const std::string dollars = addCashAccount(business_, "USD");
  const std::string inactive = addCashAccount(business_, "AFN", "Cash", false);
  struct Case {
    std::function<void(CashMovement&)> change;
    std::string code, message;
    std::optional<std::string> field;
  };
  const std::vector<Case> cases = {
      {[](CashMovement& in) { in.amount = dec("0"); }, "validation_failed",
       "The amount must be greater than zero and within the supported range.", "amount"},
      {[](CashMovement& in) { in.kind = "deposit"; }, "validation_failed",
       "Choose deposit, withdrawal, transfer or correction.", "kind"},
      {[](CashMovement& in) {
         // A correction needs both a reason and a note. This case gives only the note, and the
         // next gives a reason with a note of blanks, which counts as no note.
         in.kind = "Correction";
         in.description = "x";
       },
       "validation_failed", "Choose why the balance is corrected.", "reason"},
      {[](CashMovement& in) {
         in.kind = "Correction";
         in.reason = "CountDifference";
         in.description = "  ";
       },
       "validation_failed", "Write a short note about the correction.", "description"},
      {[&](CashMovement& in) { in.toCashAccountId = inactive; }, "validation_failed",
       "Select an active cash or bank account of this business.", "toCashAccountId"},
      {[&](CashMovement& in) { in.toCashAccountId = box_; }, "validation_failed",
       "Choose a different account to move the money to.", "toCashAccountId"},
      {[&](CashMovement& in) { in.toCashAccountId = dollars; }, "validation_failed",
       "The receiving account uses USD; it must use AFN, the same currency as the transaction.",
       "toCashAccountId"},
      {[&](CashMovement& in) {
         in.kind = "Correction";
         in.reason = "CountDifference";
         in.description = "Counted";
         // The amount is now in USD with no rate to turn it into AFN. The empty message and the
         // missing field tell the loop below to compare the code alone.
         in.cashAccountId = dollars;
       },
       "exchange_rate_required", "", std::nullopt},
  };
  for (const auto& c : cases) {
    CashMovement in = movement("Transfer", "10");
    c.change(in);
    auto refusal = refusalOf([&] { engine().recordCashMovement(sql(), business_, in); });
    EXPECT_EQ(refusal.code(), c.code) << c.message;
    if (!c.message.empty()) {
      EXPECT_EQ(refusal.message(), c.message);
    }
    if (c.field) {
      EXPECT_EQ(refusal.field(), c.field);
    }
  }
  // One count after the loop covers all the cases: had any refused movement left a transaction
  // behind, the total would not be zero.
  EXPECT_EQ(count("ledger_transactions"), 0);
}

// Adds what an offset needs: a customer and a supplier record, both in USD and linked to each
// other. The base SetUp has to run first, because the rate and the parties belong to the business
// it creates.
class OffsetTest : public CashTest {
 protected:
  void SetUp() override {
    CashTest::SetUp();
    // Offsets here carry no rate of their own, so a rate must exist on or before their date. This
    // one starts on 1 May, ahead of the 10 May that offset() uses.
    engine().setRate(sql(), business_, "USD", ymd(2024, 5, 1), dec("70"));
    customer_ = addParty(business_, LocalPartyKind::customer, "USD");
    supplier_ = addParty(business_, LocalPartyKind::supplier, "USD");
    engine().linkParties(sql(), business_, customer_, supplier_);
  }

  // Charges the customer. The day sets the charge's age, which decides when an offset reaches it,
  // and the rate fixes its base value: 20 at 70 is 200000 × 70 = 14,000,000.
  std::string sale(const char* amount, unsigned day, const char* rate) {
    MoneyInput in = money(amount);
    in.date = ymd(2024, 5, day);
    in.customerId = customer_;
    in.categoryId = categoryId(business_, "Sales");
    in.exchangeRate = dec(rate);
    return engine().recordSale(sql(), business_, in);
  }
  // The counterpart of sale() on the supplier's side: a bill the business owes, with its own day
  // and rate.
  std::string purchase(const char* amount, unsigned day, const char* rate) {
    MoneyInput in = money(amount);
    in.date = ymd(2024, 5, day);
    in.supplierId = supplier_;
    in.categoryId = categoryId(business_, "Purchases");
    in.exchangeRate = dec(rate);
    return engine().recordPurchase(sql(), business_, in);
  }
  // Names only the customer. The engine finds the supplier through the link made in SetUp, so a
  // test that changes the link changes what the same input does.
  OffsetBodyArgs offset(const char* amount) {
    OffsetBodyArgs in;
    in.customerId = customer_;
    in.date = ymd(2024, 5, 10);
    in.amount = dec(amount);
    in.clientRequestId = "offset-" + std::to_string(++requests_);
    return in;
  }

  std::string customer_, supplier_;
};

TEST_F(OffsetTest, SettlesOldestChargesFirstAtTheirRates) {
  // Recorded before the older sale on purpose: the order of recording and the order of dates
  // disagree, so the test fails if charges are settled in the order they were entered.
  const std::string newer = sale("30", 5, "71");
  const std::string older = sale("20", 3, "70");
  const std::string bill = purchase("60", 4, "72");
  const std::string id = engine().recordOffset(sql(), business_, offset("40"));
  auto tx = transaction(id);
  EXPECT_EQ(tx.type, "Offset");
  EXPECT_EQ(tx.number, "OFF-000001");
  auto lines = linesOf(id);
  // One line for the bill, one for each sale because their rates differ, and one for the exchange
  // difference. ASSERT stops the test here if the count is off, before the lines are indexed.
  ASSERT_EQ(lines.size(), 4u);
  // Supplier side: 40 of the bill at 72 (base 28,800,000).
  EXPECT_EQ(codeOf(lines[0].accountId), "2100");
  EXPECT_EQ(lines[0].debitMinor, 28800000);
  EXPECT_EQ(lines[0].supplierId, supplier_);
  // Customer side: 20 of the older sale at 70, then 20 of the newer at 71.
  EXPECT_EQ(lines[1].creditMinor, 14000000);
  EXPECT_EQ(lines[2].creditMinor, 14200000);
  EXPECT_EQ(lines[2].customerId, customer_);
  // 28,800,000 debited against 28,200,000 credited: a gain of 600,000 balances the entry.
  EXPECT_EQ(codeOf(lines[3].accountId), "4900");
  EXPECT_EQ(lines[3].creditMinor, 600000);

  // Allocations hang on the payment row that belongs to the offset's transaction. Sorting by rowid
  // returns them in the order they were written: the supplier's bill first, then the sales by age.
  auto allocations = sql().select(
      "SELECT a.target_transaction_id AS t, a.amount_minor AS m FROM ledger_allocations a "
      "JOIN ledger_payments p ON p.id = a.payment_id WHERE p.transaction_id = ? ORDER BY a.rowid",
      {id});
  ASSERT_EQ(allocations.size(), 3u);
  EXPECT_EQ(allocations[0].text("t"), bill);
  EXPECT_EQ(allocations[1].text("t"), older);
  EXPECT_EQ(allocations[2].text("t"), newer);
  // Of the 40, the older sale takes its full 20, so the newer one gets the other 20 and keeps 10
  // of its 30 open.
  EXPECT_EQ(allocations[2].integer("m"), 200000);
}

TEST_F(OffsetTest, RefusalsAndLimits) {
  sale("50", 3, "70");
  purchase("30", 4, "70");
  // The balances are 50 and 30, so 30 is the limit. 30.0001 is 300001 in minor units, a single
  // unit too many, and the next call shows that exactly 30 is accepted.
  EXPECT_EQ(
      refusalOf([&] { engine().recordOffset(sql(), business_, offset("30.0001")); }).message(),
      "An offset can be at most the smaller of the two balances.");
  const std::string full = engine().recordOffset(sql(), business_, offset("30"));
  EXPECT_EQ(linesOf(full).size(), 2u);  // one rate: no exchange difference
  // A bill paid in full leaves the list of open items altogether; it does not stay there with
  // nothing left to pay.
  EXPECT_TRUE(engine().openItems(sql(), business_, LocalPartyKind::supplier, supplier_).empty());

  // Passing no supplier removes the link. The supplier's balance is already zero by now, so the
  // message also shows that the link is checked before the amount.
  engine().linkParties(sql(), business_, customer_, std::nullopt);
  EXPECT_EQ(refusalOf([&] { engine().recordOffset(sql(), business_, offset("1")); }).message(),
            "This customer is not linked to a supplier record.");
  const std::string afnSupplier = addParty(business_, LocalPartyKind::supplier, "AFN");
  // The new supplier record has no balance either, yet the refusal is about its currency: that
  // check too comes before the limit.
  engine().linkParties(sql(), business_, customer_, afnSupplier);
  EXPECT_EQ(refusalOf([&] { engine().recordOffset(sql(), business_, offset("1")); }).message(),
            "The customer uses USD and the supplier record AFN; an offset needs one currency.");
}

TEST_F(OffsetTest, RestBeyondTheOpenChargesGoesOnOneLineAtTheOffsetRate) {
  sale("50", 3, "70");
  purchase("30", 4, "70");
  // An adjustment owed to the supplier raises its balance but is no charge.
  engine().post(sql(), business_, std::nullopt, "Adjustment", [&](Sql& s, const LedgerBusiness&) {
    // The callback only builds the draft, and post() writes it. Debit and credit are both 100000,
    // which is 10 USD, and the supplier id on the 2100 line ties the credit to that supplier.
    TestEngine::Built built;
    built.draft.type = "Adjustment";
    built.draft.date = "2024-05-05";
    built.draft.currencyCode = "USD";
    built.draft.rate = dec("70");
    built.draft.amountMinor = 100000;
    built.draft.add(engine().systemAccount(s, business_, "3200").id, 100000, 0);
    built.draft.add(engine().systemAccount(s, business_, "2100").id, 0, 100000,
                    {.supplierId = supplier_});
    return built;
  });
  // The supplier's balance is the bill's 30 plus the adjustment's 10, so 40 is exactly the most
  // this offset may take, and 10 of it has no charge to settle.
  const std::string id = engine().recordOffset(sql(), business_, offset("40"));
  auto out = linesOf(id);
  // Supplier side: 30 of the bill, 10 more at the offset's rate; customer side: 40 of the sale.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].foreignDebitMinor, 300000);
  EXPECT_EQ(out[1].foreignDebitMinor, 100000);
  EXPECT_EQ(out[2].foreignCreditMinor, 400000);
  // One allocation for the bill and one for the sale. The 10 beyond the bill gets an entry line
  // but no allocation, as there is no charge to point at.
  EXPECT_EQ(count("ledger_allocations"), 2);
}

// A reversal keeps the order of the lines and swaps their sides: the box's line still comes first
// but is now credited. The two transactions point at each other, and the original's status
// changes.
TEST_F(CashTest, ReversalsMirrorTheEntryAndAreNotReversedThemselves) {
  const std::string deposit =
      engine().recordCashMovement(sql(), business_, movement("Deposit", "5"));
  const std::string id = engine().reverse(sql(), business_, deposit, std::nullopt);
  auto tx = transaction(id);
  EXPECT_EQ(tx.type, "Reversal");
  EXPECT_EQ(tx.number, "REV-000001");
  EXPECT_EQ(tx.description, "Reversal of DEP-000001");
  EXPECT_EQ(tx.reversalOfId, deposit);
  EXPECT_EQ(tx.cashAccountId, box_);
  auto lines = linesOf(id);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(codeOf(lines[0].accountId), "1101");
  EXPECT_EQ(lines[0].creditMinor, 50000);
  // In AFN, the business's own currency, the foreign and the base amount are equal: 5 is 50000 in
  // both.
  EXPECT_EQ(lines[0].foreignCreditMinor, 50000);
  EXPECT_EQ(codeOf(lines[1].accountId), "3100");
  EXPECT_EQ(lines[1].debitMinor, 50000);
  EXPECT_EQ(transaction(deposit).status, "Reversed");
  EXPECT_EQ(transaction(deposit).reversedById, id);

  // Three refusals with three codes: the deposit is already reversed, the second transaction is
  // itself a reversal, and the third id does not exist.
  EXPECT_EQ(refusalOf([&] { engine().reverse(sql(), business_, deposit, {}); }).code(),
            "not_posted");
  EXPECT_EQ(refusalOf([&] { engine().reverse(sql(), business_, id, {}); }).code(),
            "cannot_reverse_reversal");
  EXPECT_EQ(refusalOf([&] { engine().reverse(sql(), business_, "missing", {}); }).code(),
            "transaction_not_found");
  const std::string other = newBusiness();
  // movement() always fills in the box of business_, so the box is replaced inside a lambda that
  // runs on the spot; the deposit must use an account of its own business.
  const std::string theirs = engine().recordCashMovement(sql(), other, [&] {
    CashMovement in = movement("Deposit", "1");
    in.cashAccountId = cashBoxId(other);
    return in;
  }());
  // An id of another business gets the same answer as an unknown id, so the caller cannot tell
  // that it exists.
  EXPECT_EQ(refusalOf([&] { engine().reverse(sql(), business_, theirs, {}); }).code(),
            "transaction_not_found");
  EXPECT_EQ(transaction(theirs).status, "Posted");
}

// A goods sale to the customer whose supplier share is owed to the customer's own supplier record
// is a charge of both; an offset settles it on each side, and each side's part counts only there.
TEST_F(OffsetTest, ASaleSharedWithTheLinkedSupplierIsSettledOnEachSideOnItsOwn) {
  MoneyInput in = money("100");
  in.date = ymd(2024, 5, 3);
  in.customerId = customer_;
  in.supplierId = supplier_;
  // The customer owes 100 for the sale and the supplier is owed 80 of it, so one transaction is an
  // open item on two lists with different amounts.
  in.supplierShare = dec("80");
  in.categoryId = categoryId(business_, "Sales");
  in.exchangeRate = dec("70");
  const std::string shared = engine().recordSale(sql(), business_, in);
  using Item = std::tuple<std::string, std::int64_t, std::int64_t>;  // charge, amount, paid
  // Reduces a side's open items to plain tuples, so one comparison covers the number of items,
  // their order and their amounts.
  auto open = [&](LocalPartyKind kind, const std::string& partyId) {
    std::vector<Item> items;
    for (const auto& i : engine().openItems(sql(), business_, kind, partyId)) {
      items.emplace_back(i.transactionId, i.amountMinor, i.paidMinor);
    }
    return items;
  };
  auto allocationsOf = [&](const std::string& id) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& row : sql().select(
             "SELECT a.target_transaction_id AS t, a.amount_minor AS m FROM ledger_allocations a "
             "JOIN ledger_payments p ON p.id = a.payment_id WHERE p.transaction_id = ? "
             "ORDER BY a.rowid",
             {id})) {
      out.emplace_back(row.text("t"), row.integer("m"));
    }
    return out;
  };

  // Both allocations name the same sale and the same amount, so the target alone cannot tell the
  // sides apart. The two rows must still have two different ids.
  const std::string first = engine().recordOffset(sql(), business_, offset("50"));
  EXPECT_EQ(allocationsOf(first), (std::vector<std::pair<std::string, std::int64_t>>{
                                      {shared, 500000}, {shared, 500000}}));
  EXPECT_EQ(
      sql().selectSingle("SELECT COUNT(DISTINCT id) AS n FROM ledger_allocations").integer("n"), 2);
  // Each side goes down once by 50: the customer from 100 to 50, the supplier from 80 to 30. If
  // both allocations counted on both sides, each would fall by 100.
  EXPECT_EQ(
      engine().partyBalance(sql(), business_, LocalPartyKind::customer, customer_).balanceMinor,
      500000);
  EXPECT_EQ(
      engine().partyBalance(sql(), business_, LocalPartyKind::supplier, supplier_).balanceMinor,
      300000);
  EXPECT_EQ(open(LocalPartyKind::customer, customer_),
            (std::vector<Item>{{shared, 1000000, 500000}}));
  EXPECT_EQ(open(LocalPartyKind::supplier, supplier_),
            (std::vector<Item>{{shared, 800000, 500000}}));

  // The customer pays the rest of its side: accepted, and the supplier's side stays open.
  PaymentInput receipt;
  receipt.date = ymd(2024, 5, 10);
  receipt.partyId = customer_;
  receipt.cashAccountId = addCashAccount(business_, "USD");
  receipt.amount = dec("50");
  // Together with the offset's 50 this pays the customer's 100 in full. Counted on the supplier's
  // side as well, it would put 100 paid against a share of 80.
  receipt.allocations = {{shared, dec("50")}};
  engine().recordCustomerPayment(sql(), business_, receipt);
  EXPECT_TRUE(open(LocalPartyKind::customer, customer_).empty());
  EXPECT_EQ(open(LocalPartyKind::supplier, supplier_),
            (std::vector<Item>{{shared, 800000, 500000}}));

  // A later offset settles the rest of the supplier's share at the sale's rate and the newer sale
  // at its own: the difference of the two rates is the only exchange line.
  MoneyInput later = money("20");
  later.date = ymd(2024, 5, 5);
  later.customerId = customer_;
  later.categoryId = categoryId(business_, "Sales");
  later.exchangeRate = dec("71");
  const std::string newer = engine().recordSale(sql(), business_, later);
  const std::string second = engine().recordOffset(sql(), business_, offset("20"));
  EXPECT_EQ(allocationsOf(second),
            (std::vector<std::pair<std::string, std::int64_t>>{{shared, 200000}, {newer, 200000}}));
  // The supplier's 20 at 70 is debited with 14,000,000 and the customer's 20 at 71 credited with
  // 14,200,000. The debit side is 200,000 short, so the difference is a loss on 5900, where a gain
  // goes to 4900.
  auto lines = linesOf(second);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].debitMinor, 14000000);
  EXPECT_EQ(lines[1].creditMinor, 14200000);
  EXPECT_EQ(codeOf(lines[2].accountId), "5900");
  EXPECT_EQ(lines[2].debitMinor, 200000);
  EXPECT_TRUE(open(LocalPartyKind::customer, customer_).empty());
  EXPECT_EQ(open(LocalPartyKind::supplier, supplier_),
            (std::vector<Item>{{shared, 800000, 700000}}));

  // Reversing the first offset opens both sides of the shared sale again by its own parts.
  engine().reverse(sql(), business_, first, {});
  EXPECT_EQ(open(LocalPartyKind::customer, customer_),
            (std::vector<Item>{{shared, 1000000, 500000}}));
  EXPECT_EQ(open(LocalPartyKind::supplier, supplier_),
            (std::vector<Item>{{shared, 800000, 200000}}));
}

// Books written by earlier builds: their offset allocation rows carry plain ids and count for the
// side whose charge they target, as they always did.
TEST_F(OffsetTest, AllocationRowsOfEarlierBuildsReadAsBefore) {
  const std::string s = sale("50", 3, "70");
  const std::string bill = purchase("30", 4, "70");
  engine().recordOffset(sql(), business_, offset("20"));
  // Lists the paid amounts, the customer's first. The offset of 20 is smaller than both charges on
  // purpose: a charge settled in full would drop out of openItems and leave nothing to compare.
  auto snapshot = [&] {
    std::vector<std::int64_t> paid;
    for (const auto kind : {LocalPartyKind::customer, LocalPartyKind::supplier}) {
      for (const auto& i : engine().openItems(
               sql(), business_, kind, kind == LocalPartyKind::customer ? customer_ : supplier_)) {
        paid.push_back(i.paidMinor);
      }
    }
    return paid;
  };
  const auto now = snapshot();
  EXPECT_EQ(now, (std::vector<std::int64_t>{200000, 200000}));
  // Replaces the ids the engine has just written; the rowid keeps them unique. Paid amounts must
  // not change, and the reversal checks below must still find the allocations on both charges.
  sql().execute("UPDATE ledger_allocations SET id = 'legacy-' || rowid");
  EXPECT_EQ(snapshot(), now);
  EXPECT_EQ(refusalOf([&] { engine().reverse(sql(), business_, bill, {}); }).code(),
            "has_allocations");
  EXPECT_EQ(refusalOf([&] { engine().reverse(sql(), business_, s, {}); }).code(),
            "has_allocations");
}

TEST_F(OffsetTest, SettledSalesWaitForTheirPaymentAndClosedYearsRefuse) {
  const std::string s = sale("10", 3, "70");
  const std::string usdCash = addCashAccount(business_, "USD");
  PaymentInput receipt;
  receipt.date = ymd(2024, 5, 10);
  receipt.partyId = customer_;
  receipt.cashAccountId = usdCash;
  receipt.amount = dec("10");
  receipt.allocations = {{s, dec("10")}};
  const std::string paid = engine().recordCustomerPayment(sql(), business_, receipt);
  // A sale with an allocation cannot be reversed. The order is payment first, then sale, which is
  // why the same call succeeds further down.
  EXPECT_EQ(refusalOf([&] { engine().reverse(sql(), business_, s, {}); }).code(),
            "has_allocations");
  // A given description is trimmed and takes the place of the standard text, which names the
  // number of the reversed transaction.
  const std::string back = engine().reverse(sql(), business_, paid, std::string(" Wrong "));
  EXPECT_EQ(transaction(back).description, "Wrong");
  EXPECT_EQ(transaction(back).date, "2024-05-10");
  engine().reverse(sql(), business_, s, {});
  EXPECT_EQ(engine().partyBalance(sql(), business_, LocalPartyKind::customer, customer_),
            (LocalBalance{0, 0}));

  // Today lies in a closed year: refused, even though the sale's year is open.
  const std::string later = sale("1", 3, "70");
  // Must run before the 2023 year is inserted, since it closes all years of the business. It must
  // also follow the sale above, which was recorded in 2024 while that year was open.
  sql().execute("UPDATE ledger_fiscal_years SET is_closed = 1 WHERE business_id = ?", {business_});
  sql().execute("UPDATE ledger_transactions SET date = '2023-05-03' WHERE id = ?", {later});
  sql().execute(
      "INSERT INTO ledger_fiscal_years (id, business_id, name, start_date, end_date) "
      "VALUES ('fy23', ?, 'FY 2023', '2023-01-01', '2023-12-31')",
      {business_});
  EXPECT_EQ(refusalOf([&] { engine().reverse(sql(), business_, later, {}); }).code(),
            "period_closed");
  EXPECT_EQ(transaction(later).status, "Posted");
}

}  // namespace
}  // namespace quenvar::testing
