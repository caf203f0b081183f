/*
 * Checks how customer and supplier payments settle charges in a foreign currency, and how the gap
 * between the charge's rate and the payment's rate is booked as a gain or loss. A test records
 * charges with charge, builds a payment with pay, hands it to the engine and compares the posted
 * lines and the remaining open items. Parties and cash account are in USD while the books are in
 * AFN, so each line has a foreign and a base amount, both in minor units of 1/10000.
 */
#include "engine_fixture.h"

#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"

namespace quenvar::testing {
namespace {

// The rates set up here drive the expected numbers: by default charges fall on 2 May at 70 and
// payments on 10 May at 72, so each USD settled differs by 2 AFN.
class PaymentsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    business_ = newBusiness();
    engine().setRate(sql(), business_, "USD", ymd(2024, 5, 1), dec("70"));
    engine().setRate(sql(), business_, "USD", ymd(2024, 5, 10), dec("72"));
    customer_ = addParty(business_, LocalPartyKind::customer, "USD");
    supplier_ = addParty(business_, LocalPartyKind::supplier, "USD");
    usdCash_ = addCashAccount(business_, "USD");
  }

  // A charge of `amount` USD at 70 on 2024-05-02 (or on `date` at `rate`): a sale, or a purchase
  // for the supplier.
  std::string charge(LocalPartyKind kind, const char* amount,
                     std::chrono::year_month_day date = ymd(2024, 5, 2),
                     std::optional<Decimal> rate = std::nullopt) {
    MoneyInput in = money(amount);
    in.date = date;
    // With no rate given, the engine takes the one recorded for the date.
    in.exchangeRate = rate;
    if (kind == LocalPartyKind::customer) {
      in.customerId = customer_;
      in.categoryId = categoryId(business_, "Sales");
      return engine().recordSale(sql(), business_, in);
    }
    in.supplierId = supplier_;
    in.categoryId = categoryId(business_, "Purchases");
    return engine().recordPurchase(sql(), business_, in);
  }

  PaymentInput pay(const std::string& partyId, const char* amount,
                   std::vector<AllocationInput> allocations = {}) {
    PaymentInput in;
    in.date = ymd(2024, 5, 10);
    in.partyId = partyId;
    in.cashAccountId = usdCash_;
    in.amount = dec(amount);
    in.allocations = std::move(allocations);
    // Each call gets a new request id, so two payments built here are never taken for a repeat. A
    // test that wants a repeat has to send the same PaymentInput again.
    in.clientRequestId = "payment-" + std::to_string(++requests_);
    return in;
  }

  // The posted line reduced to its account code and amounts, USD before base. The defaulted
  // comparison lets a test check a whole vector at once, order of lines included.
  struct Line {
    std::string code;
    std::int64_t foreignDebit, foreignCredit, debit, credit;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> lines(const std::string& transactionId) {
    std::vector<Line> out;
    for (const auto& l : linesOf(transactionId)) {
      out.push_back({codeOf(l.accountId), l.foreignDebitMinor, l.foreignCreditMinor, l.debitMinor,
                     l.creditMinor});
    }
    return out;
  }

  std::string business_, customer_, supplier_, usdCash_;
};

TEST_F(PaymentsTest, ReceiptAtAHigherRateBooksARealizedGain) {
  const std::string sale = charge(LocalPartyKind::customer, "100");
  const std::string id =
      engine().recordCustomerPayment(sql(), business_, pay(customer_, "100", {{sale, dec("100")}}));
  auto tx = transaction(id);
  EXPECT_EQ(tx.type, "CustomerPayment");
  EXPECT_EQ(tx.number, "RCV-000001");
  EXPECT_EQ(tx.customerId, customer_);
  EXPECT_EQ(tx.cashAccountId, usdCash_);
  // The code of the USD cash account is read from the first line, not written out, so the test
  // relies on the cash line coming first.
  const std::string cashCode = codeOf(linesOf(id)[0].accountId);
  // 100 USD at 72 brings in 7200 AFN, or 72000000, while the charge was booked at 70 and clears
  // 70000000. The 2000000 left over is credited to 4900. That line shows the same figure in both
  // pairs because it is in the base currency.
  EXPECT_EQ(lines(id), (std::vector<Line>{{cashCode, 1000000, 0, 72000000, 0},
                                          {"1300", 0, 1000000, 0, 70000000},
                                          {"4900", 0, 2000000, 0, 2000000}}));
  EXPECT_EQ(linesOf(id)[2].description, "Realized exchange gain");
  EXPECT_EQ(linesOf(id)[1].customerId, customer_);
  // The receivable line carries the charge's rate and not the payment's, so it removes exactly the
  // base amount the sale had put there.
  EXPECT_EQ(linesOf(id)[1].exchangeRate, "70");
  EXPECT_EQ(count("ledger_payments"), 1);
  EXPECT_EQ(count("ledger_allocations"), 1);
  EXPECT_TRUE(engine().openItems(sql(), business_, LocalPartyKind::customer, customer_).empty());
}

TEST_F(PaymentsTest, SupplierPaidAtAHigherRateBooksARealizedLoss) {
  const std::string bill = charge(LocalPartyKind::supplier, "100");
  const std::string id =
      engine().recordSupplierPayment(sql(), business_, pay(supplier_, "90", {{bill, dec("90")}}));
  EXPECT_EQ(transaction(id).number, "PAY-000001");
  const std::string cashCode = codeOf(linesOf(id)[0].accountId);
  // Paying 90 USD at 72 costs 6480 AFN but clears only 6300 of debt booked at 70. The 180 between
  // them, 1800000, is debited to 5900.
  EXPECT_EQ(lines(id), (std::vector<Line>{{cashCode, 0, 900000, 0, 64800000},
                                          {"2100", 900000, 0, 63000000, 0},
                                          {"5900", 1800000, 0, 1800000, 0}}));
  EXPECT_EQ(linesOf(id)[2].description, "Realized exchange loss");
  auto open = engine().openItems(sql(), business_, LocalPartyKind::supplier, supplier_);
  ASSERT_EQ(open.size(), 1u);
  // 90 of the 100 is paid, so the bill stays open with the paid part shown.
  EXPECT_EQ(open[0].paidMinor, 900000);
}

TEST_F(PaymentsTest, RemainderAndUnallocatedPayments) {
  const std::string sale = charge(LocalPartyKind::customer, "100");
  // No allocations: cash and control of the whole amount at the payment's rate.
  const std::string advance = engine().recordCustomerPayment(sql(), business_, pay(customer_, "5"));
  EXPECT_EQ(linesOf(advance).size(), 2u);
  EXPECT_EQ(count("ledger_allocations"), 0);

  // Part allocated at 70, the rest at 72: the gain is on the allocated part only.
  const std::string id =
      engine().recordCustomerPayment(sql(), business_, pay(customer_, "50", {{sale, dec("30")}}));
  const std::string cashCode = codeOf(linesOf(id)[0].accountId);
  // 50 USD at 72 is 3600 AFN. The 30 allocated clear 2100 at 70, the other 20 clear 1440 at 72,
  // and the gain is 30 times 2, or 60.
  EXPECT_EQ(lines(id), (std::vector<Line>{{cashCode, 500000, 0, 36000000, 0},
                                          {"1300", 0, 300000, 0, 21000000},
                                          {"1300", 0, 200000, 0, 14400000},
                                          {"4900", 0, 600000, 0, 600000}}));
  // Exactly the outstanding amount is accepted, no remainder line.
  const std::string rest =
      engine().recordCustomerPayment(sql(), business_, pay(customer_, "70", {{sale, dec("70")}}));
  // The charge has 100 less the 30 just paid outstanding. The advance of 5 was never allocated, so
  // it does not reduce this. The three lines are cash, receivable and gain.
  EXPECT_EQ(linesOf(rest).size(), 3u);
}

// Settling charges at the payment's own rate makes no exchange difference, however each line's
// base amount rounds: 1 USD at 70.12345678 is 701234.5678 minor units, 701235 on each line, while
// 2 USD on one line are 1402469.1356, 1402469. The residue goes onto the lines.
TEST_F(PaymentsTest, RoundingAloneMakesNoExchangeLine) {
  const Decimal rate = dec("70.12345678");
  engine().setRate(sql(), business_, "USD", ymd(2024, 5, 12), rate);
  // The offset at the end names only the customer, so the supplier whose purchases it uses has to
  // come from this link.
  engine().linkParties(sql(), business_, customer_, supplier_);
  const auto day = ymd(2024, 5, 12);
  auto expectNoExchangeLine = [&](const std::string& id) {
    std::int64_t debit = 0, credit = 0;
    for (const auto& line : linesOf(id)) {
      EXPECT_NE(codeOf(line.accountId), "4900") << transaction(id).type;
      EXPECT_NE(codeOf(line.accountId), "5900") << transaction(id).type;
      debit += line.debitMinor;
      credit += line.creditMinor;
    }
    EXPECT_EQ(debit, credit);
    // The total follows the single 2 USD line. The two 1 USD lines would come to 1402470, so one
    // unit has to come off them.
    EXPECT_EQ(debit, 1402469);
  };
  for (const auto kind : {LocalPartyKind::customer, LocalPartyKind::supplier}) {
    const bool customer = kind == LocalPartyKind::customer;
    const std::string a = charge(kind, "1", day, rate);
    const std::string b = charge(kind, "1", day, rate);
    PaymentInput in = pay(customer ? customer_ : supplier_, "2", {{a, dec("1")}, {b, dec("1")}});
    in.date = day;
    expectNoExchangeLine(customer ? engine().recordCustomerPayment(sql(), business_, in)
                                  : engine().recordSupplierPayment(sql(), business_, in));
  }
  // An offset of two purchases against one sale, all at the offset's rate.
  charge(LocalPartyKind::customer, "2", day, rate);
  charge(LocalPartyKind::supplier, "1", day, rate);
  charge(LocalPartyKind::supplier, "1", day, rate);
  // The loop settled its own charges in full, so just the three charges made above are open, and
  // an offset of 2 uses them up.
  OffsetBodyArgs offset;
  offset.customerId = customer_;
  offset.date = day;
  offset.amount = dec("2");
  offset.clientRequestId = "offset";
  const std::string id = engine().recordOffset(sql(), business_, offset);
  // One line for the sale and one for each of the two purchases, with no room for an exchange
  // line.
  ASSERT_EQ(linesOf(id).size(), 3u);
  expectNoExchangeLine(id);
}

TEST_F(PaymentsTest, RefusalsInTheirOrder) {
  const std::string sale = charge(LocalPartyKind::customer, "100");
  const std::string other = addParty(business_, LocalPartyKind::customer, "USD");
  MoneyInput otherSale = money("10");
  otherSale.customerId = other;
  otherSale.categoryId = categoryId(business_, "Sales");
  const std::string othersCharge = engine().recordSale(sql(), business_, otherSale);
  struct Case {
    PaymentInput input;
    std::string message;
    std::string field;
  };
  // So many allocations that their total leaves the 64-bit range of minor units.
  std::vector<AllocationInput> many;
  // One amount is 10^15 minor units, so 9300 of them make 9.3 * 10^18, above the 64-bit limit of
  // about 9.22 * 10^18. The charges do not exist, so getting the range message also shows that the
  // total is checked before any charge is looked up.
  for (int i = 0; i < 9300; ++i)
    many.push_back({"charge-" + std::to_string(i), dec("100000000000")});
  auto afnCash = pay(customer_, "1");
  afnCash.cashAccountId = cashBoxId(business_);
  auto noCash = pay(customer_, "1");
  noCash.cashAccountId = "missing";
  // Each input should pass the checks that come before the one it is meant to fail. In the last
  // case the payment of 200 covers the allocation, so 100.0001 fails for being a single minor unit
  // above the 100 outstanding.
  const std::vector<Case> cases = {
      {pay(customer_, "0"), "The amount must be greater than zero and within the supported range.",
       "amount"},
      {pay(customer_, "10", {{sale, dec("-1")}}),
       "The amount must be greater than zero and within the supported range.", "allocations"},
      {pay(customer_, "10", {{sale, dec("1")}, {sale, dec("1")}}),
       "Each charge can appear only once in a payment.", "allocations"},
      {pay(customer_, "10", {{sale, dec("11")}}), "Allocated amounts exceed the payment amount.",
       "allocations"},
      {pay(customer_, "100000000000", many), "The amount must be within the supported range.",
       "allocations"},
      {noCash, "Select an active cash or bank account of this business.", "cashAccountId"},
      {pay(supplier_, "1"), "Select a customer of this business.", "customerId"},
      {afnCash, "The cash account currency (AFN) must match the customer currency (USD).",
       "cashAccountId"},
      {pay(customer_, "10", {{othersCharge, dec("1")}}),
       "A selected charge is not an open item of this party.", "allocations"},
      {pay(customer_, "200", {{sale, dec("100.0001")}}),
       "The allocation to INV-000001 exceeds its outstanding amount.", "allocations"},
  };
  for (const auto& c : cases) {
    auto refusal = refusalOf([&] { engine().recordCustomerPayment(sql(), business_, c.input); });
    EXPECT_EQ(refusal.message(), c.message);
    EXPECT_EQ(refusal.field(), c.field) << c.message;
  }
  EXPECT_EQ(count("ledger_payments"), 0);
}

TEST_F(PaymentsTest, ReversedPaymentsFreeTheirChargeAndReversedSalesAreNotOpen) {
  const std::string sale = charge(LocalPartyKind::customer, "100");
  const std::string first =
      engine().recordCustomerPayment(sql(), business_, pay(customer_, "100", {{sale, dec("100")}}));
  // A charge paid in full is no longer an open item at all, so the refusal says that instead of
  // saying the outstanding amount is exceeded.
  auto refusal = refusalOf([&] {
    engine().recordCustomerPayment(sql(), business_, pay(customer_, "1", {{sale, dec("1")}}));
  });
  EXPECT_EQ(refusal.message(), "A selected charge is not an open item of this party.");
  sql().execute("UPDATE ledger_transactions SET status = 'Reversed' WHERE id = ?", {first});
  // With the first payment reversed, the full 100 is outstanding again and can be allocated a
  // second time.
  engine().recordCustomerPayment(sql(), business_, pay(customer_, "100", {{sale, dec("100")}}));

  const std::string reversedSale = charge(LocalPartyKind::customer, "5");
  sql().execute("UPDATE ledger_transactions SET status = 'Reversed' WHERE id = ?", {reversedSale});
  EXPECT_EQ(refusalOf([&] {
              engine().recordCustomerPayment(sql(), business_,
                                             pay(customer_, "1", {{reversedSale, dec("1")}}));
            }).field(),
            "allocations");
}

TEST_F(PaymentsTest, RepeatedRequestsAndMissingRates) {
  const std::string sale = charge(LocalPartyKind::customer, "100");
  PaymentInput in = pay(customer_, "10", {{sale, dec("10")}});
  const std::string id = engine().recordCustomerPayment(sql(), business_, in);
  // A repeat returns the first without looking at the open charges again.
  in.allocations = {{"anything", dec("1")}};
  EXPECT_EQ(engine().recordCustomerPayment(sql(), business_, in), id);
  // The amount is validated before the request id is looked up, so even a repeat is refused when
  // its amount is zero.
  in.amount = dec("0");
  EXPECT_EQ(refusalOf([&] { engine().recordCustomerPayment(sql(), business_, in); }).field(),
            "amount");
  EXPECT_EQ(count("ledger_payments"), 1);

  PaymentInput early = pay(customer_, "1", {{sale, dec("1")}});
  // The earliest USD rate is from 1 May, so the day before has none to use. A later rate is not
  // applied backwards.
  early.date = ymd(2024, 4, 30);
  EXPECT_EQ(refusalOf([&] { engine().recordCustomerPayment(sql(), business_, early); }).code(),
            "exchange_rate_required");
}

}  // namespace
}  // namespace quenvar::testing
