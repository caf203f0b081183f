// The core of the posting engine: refusals, idempotency, document numbers, fiscal years and the
// one transaction around every posting.
#include "engine_fixture.h"

#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/minor.h"

namespace quenvar::testing {
namespace {

// The field name appears after the code in parentheses only when one was given; without it the
// text holds the code alone and field() is empty. what() must carry the same text as toString(),
// so a handler that knows only std::exception still sees the code and field.
TEST(LocalLedgerExceptionTest, TextFormNamesCodeFieldAndMessage) {
  LocalLedgerException withField("validation_failed", "Enter a rate.", "exchangeRate");
  EXPECT_EQ(withField.toString(),
            "LocalLedgerException(validation_failed, exchangeRate): Enter a rate.");
  EXPECT_STREQ(withField.what(), withField.toString().c_str());
  LocalLedgerException without("period_closed", "Closed.");
  EXPECT_EQ(without.toString(), "LocalLedgerException(period_closed): Closed.");
  EXPECT_EQ(without.field(), std::nullopt);
}

// Pins the two halves of a document number: the prefix chosen by transaction type and the padding
// of the counter value.
TEST(PostingHelpersTest, PrefixesAndDocumentNumbers) {
  // The last row is lower-case "sale", which gets JV instead of INV: the match is case-sensitive,
  // and a type that matches no row falls back to JV instead of throwing.
  const std::pair<const char*, const char*> prefixes[] = {
      {"Income", "INC"},
      {"Expense", "EXP"},
      {"Sale", "INV"},
      {"Purchase", "BIL"},
      {"CustomerPayment", "RCV"},
      {"SupplierPayment", "PAY"},
      {"OpeningBalance", "OPN"},
      {"Reversal", "REV"},
      {"Adjustment", "ADJ"},
      {"OwnerDeposit", "DEP"},
      {"OwnerWithdrawal", "WDR"},
      {"CashTransfer", "TRF"},
      {"Offset", "OFF"},
      {"Journal", "JV"},
      {"CurrencyRevaluation", "JV"},
      {"sale", "JV"},
  };
  for (const auto& [type, prefix] : prefixes) EXPECT_EQ(TxType::prefixOf(type), prefix) << type;

  // The counter is padded with zeros to at least six digits. Six is a minimum and not a limit, so
  // 1000000 prints all seven digits instead of being cut or refused.
  EXPECT_EQ(documentNumber("INV", 1), "INV-000001");
  EXPECT_EQ(documentNumber("RCV", 42), "RCV-000042");
  EXPECT_EQ(documentNumber("INV", 999999), "INV-999999");
  EXPECT_EQ(documentNumber("INV", 1000000), "INV-1000000");
}

// A date before the start month belongs to the year that began in the previous calendar year. With
// start month 4, 2024-03-20 falls in 2023-04-01 to 2024-03-31, while 2024-04-01 opens the next
// year. Start month 1 gives a single-year name; the other start months give a name with both
// years.
TEST(PostingHelpersTest, FiscalYearsFollowTheStartMonth) {
  struct Case {
    int startMonth;
    std::chrono::year_month_day date;
    FiscalYearSpan year;
  } cases[] = {
      {1, ymd(2024, 5, 10), {"FY 2024", "2024-01-01", "2024-12-31"}},
      {1, ymd(2024, 1, 1), {"FY 2024", "2024-01-01", "2024-12-31"}},
      {4, ymd(2024, 3, 20), {"FY 2023/2024", "2023-04-01", "2024-03-31"}},
      {4, ymd(2024, 4, 1), {"FY 2024/2025", "2024-04-01", "2025-03-31"}},
      {7, ymd(2025, 6, 30), {"FY 2024/2025", "2024-07-01", "2025-06-30"}},
      {7, ymd(2025, 7, 1), {"FY 2025/2026", "2025-07-01", "2026-06-30"}},
      {3, ymd(2024, 2, 29), {"FY 2023/2024", "2023-03-01", "2024-02-29"}},
      {3, ymd(2023, 2, 28), {"FY 2022/2023", "2022-03-01", "2023-02-28"}},
      {12, ymd(2024, 12, 31), {"FY 2024/2025", "2024-12-01", "2025-11-30"}},
  };
  // The cases sit on both edges of a year, and with start month 3 the last day must follow the
  // leap year: 2024-02-29 in one case and 2023-02-28 in the other.
  for (const auto& c : cases) {
    EXPECT_EQ(fiscalYearOf(c.date, c.startMonth), c.year) << c.year.name << " " << c.startMonth;
  }
  // A start month outside the calendar throws std::invalid_argument, not the LocalLedgerException
  // used for refused input.
  EXPECT_THROW(fiscalYearOf(ymd(2024, 1, 1), 13), std::invalid_argument);
}

// Amounts are held as integers with four decimals and halves round away from zero: 12.34565 is
// 123456.5 units and becomes 123457. The range is checked on a result that must be positive, so
// 0.00004, which is 0.4 of a unit, rounds to 0 and is refused just like a typed zero.
TEST(PostingHelpersTest, AmountsCleanTextsAndRanges) {
  struct Case {
    const char* amount;
    std::optional<std::int64_t> minor;  // none: refused
  } cases[] = {
      {"0.00004", std::nullopt},
      {"0.00005", 1},
      {"12.34565", 123457},
      {"100000000000", 1'000'000'000'000'000},
      {"100000000000.0001", std::nullopt},
      {"0", std::nullopt},
      {"-5", std::nullopt},
  };
  for (const auto& c : cases) {
    // The largest amount, 100000000000 or 10^15 units, is itself accepted; one unit more is
    // refused.
    if (c.minor) {
      EXPECT_EQ(TestEngine::amount(dec(c.amount)), *c.minor) << c.amount;
    } else {
      // The second argument names the input field to blame, and the refusal must hand it back
      // unchanged so that the caller can point at the right input.
      auto refusal = refusalOf([&] { TestEngine::amount(dec(c.amount), "allocations"); });
      EXPECT_EQ(refusal.code(), "validation_failed") << c.amount;
      EXPECT_EQ(refusal.message(),
                "The amount must be greater than zero and within the supported range.");
      EXPECT_EQ(refusal.field(), "allocations");
    }
  }

  // clean() turns whitespace-only text into no value, so blank and absent are the same for its
  // callers; otherwise it trims the ends and leaves inner spaces alone.
  EXPECT_EQ(TestEngine::clean(std::string(" \t  ")), std::nullopt);
  EXPECT_EQ(TestEngine::clean(std::nullopt), std::nullopt);
  EXPECT_EQ(TestEngine::clean(std::string("  two words \n")), "two words");

  // required() trims in the same way but refuses a blank, using the caller's message. No field is
  // passed here, and the refusal reports "name".
  EXPECT_EQ(TestEngine::required("  Karim ", "Enter the name."), "Karim");
  auto blank = refusalOf([] { TestEngine::required("   ", "Enter the customer's name."); });
  EXPECT_EQ(blank.toString(),
            "LocalLedgerException(validation_failed, name): Enter the customer's name.");

  // The upper bound is inclusive: the maximum passes and the maximum plus one is refused. Unlike
  // amount(), this check accepts negative values.
  EXPECT_NO_THROW(TestEngine::checkRange(Minor::maxAmountMinor));
  EXPECT_NO_THROW(TestEngine::checkRange(-Minor::maxAmountMinor * 2));
  EXPECT_EQ(refusalOf([] { TestEngine::checkRange(Minor::maxAmountMinor + 1); }).toString(),
            "LocalLedgerException(validation_failed, openingBalance): The amount must be within "
            "the supported range.");
}

// A draft line carries a debit or a credit, not both and not neither. The sign is checked before
// the side: {-1, 5} fills both sides yet reports negative_amount.
TEST(JournalDraftTest, LinesMustBeOnOneSideAndNotNegative) {
  struct Case {
    std::int64_t debit;
    std::int64_t credit;
    const char* code;
  } cases[] = {
      {-1, 0, "negative_amount"},  {0, -1, "negative_amount"},  {-1, 5, "negative_amount"},
      {0, 0, "invalid_line_side"}, {5, 5, "invalid_line_side"},
  };
  for (const auto& c : cases) {
    // A fresh draft for each case keeps one refused line from influencing the next.
    JournalDraft draft;
    draft.currencyCode = "USD";
    draft.rate = dec("70");
    auto refusal = refusalOf([&] { draft.add("a", c.debit, c.credit); });
    EXPECT_EQ(refusal.code(), c.code) << c.debit << "/" << c.credit;
    // These refusals concern the entry as a whole and not an input of the user, so no field is
    // named.
    EXPECT_EQ(refusal.field(), std::nullopt);
  }
  JournalDraft draft;
  draft.currencyCode = "USD";
  draft.rate = dec("0.0125");
  // add() takes amounts in the draft's currency and stores two sets: the foreign amount as given
  // and the base amount converted at the draft's rate. Here 125000 x 0.0125 = 1562.5, which
  // becomes 1563.
  draft.add("a", 125000, 0, {.customerId = "c"});
  ASSERT_EQ(draft.lines.size(), 1u);
  EXPECT_EQ(draft.lines[0].debitMinor, 1563);  // 1562.5 away from zero
  EXPECT_EQ(draft.lines[0].foreignDebitMinor, 125000);
  EXPECT_EQ(draft.lines[0].currencyCode, "USD");
  EXPECT_EQ(draft.lines[0].customerId, "c");
  // A base line is already in the business's own currency, so no conversion takes place: the
  // foreign amount equals the base amount and the rate is 1.
  auto base = DraftLine::base("gain", 0, 200, "AFN", "difference");
  EXPECT_EQ(base.foreignCreditMinor, 200);
  EXPECT_EQ(base.rate, Decimal(1));
}

// Shared setting for the tests that post through a real database: one business with an AFN
// customer and its "Sales" category, created anew for each test.
class PostingCoreTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base fixture must be set up first, because the helpers called below work on the engine
    // and database it provides.
    EngineTest::SetUp();
    business_ = newBusiness();
    customer_ = addParty(business_, LocalPartyKind::customer, "AFN");
    sales_ = categoryId(business_, "Sales");
  }

  // Builds a valid sale for the fixture's business. money() fills in the date and a client request
  // identifier that differs from call to call, so two sales built here are two requests; a test of
  // repeats has to copy the identifier itself.
  MoneyInput sale(const char* amount) {
    MoneyInput input = money(amount);
    input.customerId = customer_;
    input.categoryId = sales_;
    return input;
  }

  // A hand-made entry through the core, as the postings of other groups make theirs.
  std::string postEntry(std::vector<std::pair<std::int64_t, std::int64_t>> sides,
                        std::optional<std::string> requestId = std::nullopt,
                        const char* date = "2024-05-10") {
    // post() runs the callback inside its own transaction and receives the draft together with an
    // optional after-step, which is left empty here.
    return engine().post(sql(), business_, requestId, "Adjustment",
                         [&](Sql& s, const LedgerBusiness&) -> TestEngine::Built {
                           JournalDraft draft;
                           draft.type = "Adjustment";
                           draft.date = date;
                           draft.currencyCode = "AFN";
                           // The header amount is a fixed 1 whatever the sides are; an entry of 5
                           // against 5 still posts, so the core does not compare this amount with
                           // the lines.
                           draft.amountMinor = 1;
                           auto cash = engine().systemAccount(s, business_, "1300");
                           for (auto [debit, credit] : sides) {
                             DraftLine line = DraftLine::base(cash.id, debit, credit, "AFN");
                             // The line goes straight into the list instead of through
                             // draft.add(), which would refuse a 0/0 line itself, and the
                             // zero_amount check of the core could then not be reached.
                             draft.lines.push_back(line);
                           }
                           return {std::move(draft), {}};
                         });
  }

  std::string business_;
  std::string customer_;
  std::string sales_;
};

// The order of the checks shows in the cases: a single line of 100 is unbalanced too, and an empty
// entry is zero too, but both report too_few_lines. Zero totals come next, then the comparison of
// debits with credits.
TEST_F(PostingCoreTest, TheCoreRefusesEntriesThatDoNotBalance) {
  struct Case {
    std::vector<std::pair<std::int64_t, std::int64_t>> sides;
    const char* text;
  } cases[] = {
      {{{100, 0}},
       "LocalLedgerException(too_few_lines): A journal entry needs at least two lines."},
      {{}, "LocalLedgerException(too_few_lines): A journal entry needs at least two lines."},
      {{{0, 0}, {0, 0}},
       "LocalLedgerException(zero_amount): A journal entry must have a non-zero amount."},
      {{{100, 0}, {0, 99}},
       "LocalLedgerException(unbalanced_entry): Total debits (100) must equal total credits "
       "(99)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusalOf([&] { postEntry(c.sides); }).toString(), c.text);
  }
  // Nothing of the refused entries stayed: no transaction, counter or fiscal year.
  EXPECT_EQ(count("ledger_transactions"), 0);
  EXPECT_EQ(count("ledger_sequences"), 0);
  EXPECT_EQ(count("ledger_fiscal_years"), 0);
  // A refusal must also end the transaction it opened, or later work on this connection would
  // silently join it.
  EXPECT_FALSE(sql().inTransaction());
}

TEST_F(PostingCoreTest, APostingWritesItsTransactionAndNumberedLines) {
  // The clock is set to 01:30 on 11 May, a day after the posting date, so that a mix-up between
  // the creation time and the accounting date would show.
  clock_.set(std::chrono::sys_days{std::chrono::year{2024} / 5 / 11} + std::chrono::minutes{90});
  MoneyInput input = sale("250.5");
  input.description = "  two words  ";
  input.reference = " ";
  std::string id = engine().recordSale(sql(), business_, input);
  // The client's request identifier becomes the transaction id, which is why a repeat can be
  // answered with the same id.
  EXPECT_EQ(id, *input.clientRequestId);

  LedgerTransaction tx = transaction(id);
  EXPECT_EQ(tx.businessId, business_);
  EXPECT_EQ(tx.type, "Sale");
  EXPECT_EQ(tx.status, "Posted");
  EXPECT_EQ(tx.number, "INV-000001");
  EXPECT_EQ(tx.date, "2024-05-10");
  EXPECT_EQ(tx.description, "two words");
  // A reference of one space is stored as no value and not as an empty text.
  EXPECT_EQ(tx.reference, std::nullopt);
  EXPECT_EQ(tx.currencyCode, "AFN");
  EXPECT_EQ(tx.exchangeRate, "1");
  // 250.5 with four decimals is 2505000 units.
  EXPECT_EQ(tx.amountMinor, 2505000);
  EXPECT_EQ(tx.customerId, customer_);
  EXPECT_EQ(tx.categoryId, sales_);
  EXPECT_EQ(tx.saleKind, "Goods");
  EXPECT_EQ(tx.clientRequestId, id);
  EXPECT_EQ(tx.reversedById, std::nullopt);
  EXPECT_EQ(tx.createdAt, DateTime::utcFromParts(2024, 5, 11, 1, 30));

  auto lines = linesOf(id);
  ASSERT_EQ(lines.size(), 2u);
  // Line numbers start at 1, one ahead of the index. The lines also carry the business and the
  // cleaned description of their transaction, so they can be read without it.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].lineNumber, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(lines[i].businessId, business_);
    EXPECT_EQ(lines[i].description, "two words");
    EXPECT_EQ(lines[i].exchangeRate, "1");
  }
  // The receivable side carries the customer, which ties the debt to a party; the income side
  // leaves it empty.
  EXPECT_EQ(codeOf(lines[0].accountId), "1300");
  EXPECT_EQ(lines[0].debitMinor, 2505000);
  EXPECT_EQ(lines[0].customerId, customer_);
  EXPECT_EQ(codeOf(lines[1].accountId), "4101");
  EXPECT_EQ(lines[1].creditMinor, 2505000);
  EXPECT_EQ(lines[1].customerId, std::nullopt);

  // Without a client request identifier the id is new and the identifier equals it.
  std::string other = postEntry({{5, 0}, {0, 5}});
  EXPECT_EQ(transaction(other).clientRequestId, other);
  EXPECT_EQ(transaction(other).number, "ADJ-000001");
}

// The identifier is looked up before the customer and category are resolved, so a repeat naming
// the customer "nobody" still succeeds. The amount is checked earlier still, which is why a zero
// amount is refused even for a repeat.
TEST_F(PostingCoreTest, ARepeatedRequestReturnsTheFirstTransactionAndWritesNothing) {
  MoneyInput first = sale("100");
  std::string id = engine().recordSale(sql(), business_, first);

  MoneyInput repeat = sale("999");  // differs in everything but the identifier
  repeat.clientRequestId = first.clientRequestId;
  repeat.customerId = "nobody";
  const auto lines = count("ledger_lines");
  EXPECT_EQ(engine().recordSale(sql(), business_, repeat), id);
  EXPECT_EQ(count("ledger_transactions"), 1);
  EXPECT_EQ(count("ledger_lines"), lines);

  // Still so once the first has been reversed.
  sql().execute("UPDATE ledger_transactions SET status = 'Reversed' WHERE id = ?", {id});
  EXPECT_EQ(engine().recordSale(sql(), business_, repeat), id);

  // The checks made before the core still run for a repeated request.
  repeat.amount = dec("0");
  EXPECT_EQ(refusalOf([&] { engine().recordSale(sql(), business_, repeat); }).field(), "amount");

  // No number was consumed.
  EXPECT_EQ(transaction(engine().recordSale(sql(), business_, sale("5"))).number, "INV-000002");

  // The identifier is looked up per business: another business does not see the first sale,
  // and its posting is refused because the transaction id is taken.
  std::string other = newBusiness();
  // The copy keeps the first sale's identifier. Customer and category are replaced by those of the
  // other business, so that the refusal can come only from the identifier and not from a failed
  // lookup.
  MoneyInput elsewhere = first;
  elsewhere.customerId = addParty(other, LocalPartyKind::customer, "AFN");
  elsewhere.categoryId = categoryId(other, "Sales");
  EXPECT_EQ(refusalOf([&] { engine().recordSale(sql(), other, elsewhere); }).code(),
            "request_id_taken");
  // The two are the first sale and the sale of 5; neither the repeats nor the refused posting
  // added one.
  EXPECT_EQ(count("ledger_transactions"), 2);
}

// A blank request identifier is none, for every posting: each blank request posts its own
// transaction under an id of its own, never "" and never the first blank one.
TEST_F(PostingCoreTest, ABlankRequestIdentifierIsNone) {
  const std::string supplier = addParty(business_, LocalPartyKind::supplier, "AFN");
  const std::string cash = cashBoxId(business_);
  // Each entry pairs a name for the failure text with a function that posts a valid request under
  // the given identifier, so one loop can cover different kinds of posting.
  const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>>
      postings = {
          {"sale",
           [&](const std::string& id) {
             MoneyInput in = sale("10");
             in.clientRequestId = id;
             return engine().recordSale(sql(), business_, in);
           }},
          {"purchase",
           [&](const std::string& id) {
             MoneyInput in = money("10");
             in.supplierId = supplier;
             in.categoryId = categoryId(business_, "Purchases");
             in.clientRequestId = id;
             return engine().recordPurchase(sql(), business_, in);
           }},
          {"payment",
           [&](const std::string& id) {
             PaymentInput in;
             in.date = ymd(2024, 5, 10);
             in.partyId = customer_;
             in.cashAccountId = cash;
             in.amount = dec("1");
             in.clientRequestId = id;
             return engine().recordCustomerPayment(sql(), business_, in);
           }},
          {"invoice",
           [&](const std::string& id) {
             InvoiceInput in;
             in.date = ymd(2024, 5, 10);
             in.customerId = customer_;
             InvoiceLineInput line;
             line.description = "Service";
             line.quantity = dec("1");
             line.unitPrice = dec("10");
             line.categoryId = sales_;
             in.lines = {line};
             in.cashAccountId = cash;
             // Paying 4 of the 10 makes the invoice record a payment as well, so its second
             // identifier, paymentRequestId, is put to the test along with the first.
             in.paidAmount = dec("4");
             in.clientRequestId = id;
             in.paymentRequestId = id;
             return engine().recordInvoice(sql(), business_, in);
           }},
      };
  for (const auto& [name, post] : postings) {
    for (const char* blank : {"", "   "}) {
      const std::int64_t before = count("ledger_transactions");
      const std::string first = post(blank);
      const std::string second = post(blank);
      EXPECT_NE(first, second) << name;
      EXPECT_FALSE(trimText(first).empty()) << name;
      // At least two transactions must be new. The count is not compared for equality because one
      // invoice with a payment writes more than one.
      EXPECT_GT(count("ledger_transactions"), before + 1) << name;
    }
  }
  // COALESCE falls back to the id where no request identifier is stored, so a null is not mistaken
  // for a blank one; the total must be zero over everything posted above.
  EXPECT_EQ(sql()
                .selectSingle("SELECT COUNT(*) AS n FROM ledger_transactions WHERE "
                              "TRIM(COALESCE(client_request_id, id)) = '' OR TRIM(id) = ''")
                .integer("n"),
            0);
}

// A repeat is the same posting sent again; an identifier that a posting of another kind holds
// belongs to someone else's request and is refused instead of returning that posting.
TEST_F(PostingCoreTest, ARequestIdentifierOfAnotherKindOfPostingIsRefused) {
  const MoneyInput first = sale("100");
  const std::string id = engine().recordSale(sql(), business_, first);
  PaymentInput payment;
  payment.date = ymd(2024, 5, 10);
  payment.partyId = customer_;
  payment.cashAccountId = cashBoxId(business_);
  payment.amount = dec("100");
  // The payment is otherwise valid: right customer, own cash box, and an allocation that settles
  // the sale exactly. That leaves the reused identifier as the reason for the refusal.
  payment.allocations = {{id, dec("100")}};
  payment.clientRequestId = first.clientRequestId;
  auto refusal = refusalOf([&] { engine().recordCustomerPayment(sql(), business_, payment); });
  EXPECT_EQ(refusal.code(), "request_id_taken");
  EXPECT_EQ(refusal.message(), "This request identifier is already used by another transaction.");
  CashMovement deposit;
  deposit.kind = "Deposit";
  deposit.cashAccountId = cashBoxId(business_);
  deposit.date = ymd(2024, 5, 10);
  deposit.amount = dec("1");
  deposit.clientRequestId = *first.clientRequestId;
  EXPECT_EQ(refusalOf([&] { engine().recordCashMovement(sql(), business_, deposit); }).code(),
            "request_id_taken");
  EXPECT_EQ(count("ledger_transactions"), 1);
  // The sale is still open, so the allocation of the refused payment left no trace.
  EXPECT_EQ(engine().openItems(sql(), business_, LocalPartyKind::customer, customer_).size(), 1u);
}

TEST_F(PostingCoreTest, NumbersHaveOneSeriesPerPrefixAndNoGaps) {
  EXPECT_EQ(transaction(engine().recordSale(sql(), business_, sale("1"))).number, "INV-000001");
  // A refused posting leaves the counter as it was.
  MoneyInput refused = sale("1");
  // An unknown category is refused; the next sale must then receive 000002, not 000003.
  refused.categoryId = "missing";
  refusalOf([&] { engine().recordSale(sql(), business_, refused); });
  EXPECT_EQ(transaction(engine().recordSale(sql(), business_, sale("1"))).number, "INV-000002");

  MoneyInput expense = money("3");
  expense.cashAccountId = cashBoxId(business_);
  expense.categoryId = categoryId(business_, "Rent");
  // The expense starts at 1 although two sales are already numbered, since the counter belongs to
  // the prefix.
  EXPECT_EQ(transaction(engine().recordExpense(sql(), business_, expense)).number, "EXP-000001");

  // Another business counts on its own.
  std::string other = newBusiness();
  MoneyInput theirs = money("1");
  theirs.customerId = addParty(other, LocalPartyKind::customer, "AFN");
  theirs.categoryId = categoryId(other, "Sales");
  EXPECT_EQ(transaction(engine().recordSale(sql(), other, theirs)).number, "INV-000001");

  // Past 999999 the number grows a digit.
  sql().execute(
      "UPDATE ledger_sequences SET last_value = 999999 WHERE business_id = ? AND "
      "prefix = 'INV'",
      {business_});
  // The stored value is the last number given out, so 999999 leads to 1000000.
  EXPECT_EQ(transaction(engine().recordSale(sql(), business_, sale("1"))).number, "INV-1000000");
}

TEST_F(PostingCoreTest, FiscalYearsAreMadeOnDemandAndAClosedOneRefuses) {
  std::string april = newBusiness("AFN", 4);
  MoneyInput input = money("10");
  input.customerId = addParty(april, LocalPartyKind::customer, "AFN");
  input.categoryId = categoryId(april, "Sales");
  input.date = ymd(2024, 3, 31);
  engine().recordSale(sql(), april, input);
  auto years = tables().ledgerFiscalYears().select(sql(), Where::all(), "start_date");
  // Just one year exists, the one this sale needed: creating the businesses made none.
  ASSERT_EQ(years.size(), 1u);
  EXPECT_EQ(years[0].name, "FY 2023/2024");
  EXPECT_EQ(years[0].startDate, "2023-04-01");
  EXPECT_EQ(years[0].endDate, "2024-03-31");
  EXPECT_FALSE(years[0].isClosed);

  // The same year serves its last day again; the next day makes a new one.
  input.clientRequestId = "second";
  engine().recordSale(sql(), april, input);
  EXPECT_EQ(count("ledger_fiscal_years"), 1);
  input.clientRequestId = "third";
  input.date = ymd(2024, 4, 1);
  engine().recordSale(sql(), april, input);
  EXPECT_EQ(count("ledger_fiscal_years"), 2);

  // A closed year (only a server's replica closes one) refuses postings dated in it.
  sql().execute("UPDATE ledger_fiscal_years SET is_closed = 1 WHERE name = 'FY 2023/2024'");
  input.clientRequestId = "fourth";
  // The first day of the closed year; with 31 March used above, both edges are shown to belong to
  // it.
  input.date = ymd(2023, 4, 1);
  const auto transactions = count("ledger_transactions");
  EXPECT_EQ(refusalOf([&] { engine().recordSale(sql(), april, input); }).toString(),
            "LocalLedgerException(period_closed): The fiscal year FY 2023/2024 is closed. Post "
            "in an open period.");
  EXPECT_EQ(count("ledger_transactions"), transactions);

  // Two years that both cover a date are a fault of the data: the posting fails.
  tables().ledgerFiscalYears().insert(
      sql(),
      LedgerFiscalYearsCompanion::insert("overlap", april, "FY X", "2024-06-01", "2024-06-30"));
  // 15 June lies in FY 2024/2025, created by the third sale, and in the inserted FY X. The
  // identifier "fourth" can be used again because its earlier posting was refused and stored
  // nothing.
  input.date = ymd(2024, 6, 15);
  EXPECT_THROW(engine().recordSale(sql(), april, input), SqlError);
}

TEST_F(PostingCoreTest, AServerBusinessPostingOfflineGetsNoNumberButAFiscalYear) {
  // In cloud mode the transaction is stored without a number and the local counter is not touched,
  // while the fiscal year is still created and its closing still respected.
  setMode(business_, "cloud");
  std::string id = engine().recordSale(sql(), business_, sale("10"));
  EXPECT_EQ(transaction(id).number, std::nullopt);
  EXPECT_EQ(count("ledger_sequences"), 0);
  EXPECT_EQ(count("ledger_fiscal_years"), 1);
  sql().execute("UPDATE ledger_fiscal_years SET is_closed = 1");
  EXPECT_EQ(refusalOf([&] { engine().recordSale(sql(), business_, sale("10")); }).code(),
            "period_closed");
}

TEST_F(PostingCoreTest, EverythingOfAPostingRollsBackTogether) {
  // An after-step that fails undoes the entry, its number and its fiscal year.
  EXPECT_THROW(engine().post(sql(), business_, std::string("r1"), "Sale",
                             [&](Sql& s, const LedgerBusiness&) -> TestEngine::Built {
                               JournalDraft draft;
                               draft.type = "Sale";
                               draft.date = "2024-05-10";
                               draft.currencyCode = "AFN";
                               // The entry balances at 7 against 7, so it passes the checks of the
                               // core and the failure comes from the after-step alone.
                               draft.add(engine().systemAccount(s, business_, "1300").id, 7, 0);
                               draft.add(engine().systemAccount(s, business_, "2100").id, 0, 7);
                               // The after-step receives the id of the new transaction and runs
                               // before the commit, so an exception here still takes back
                               // everything written.
                               return {std::move(draft), [](Sql&, const std::string& id) {
                                         throw std::runtime_error("after " + id);
                                       }};
                             }),
               std::runtime_error);
  EXPECT_EQ(count("ledger_transactions"), 0);
  EXPECT_EQ(count("ledger_lines"), 0);
  EXPECT_EQ(count("ledger_sequences"), 0);
  EXPECT_EQ(count("ledger_fiscal_years"), 0);

  // Inside an enclosing transaction a posting joins it and goes when it rolls back.
  try {
    sql().transaction([&] {
      engine().recordSale(sql(), business_, sale("10"));
      // Inside the enclosing transaction the sale is already visible; the exception below then
      // removes it, which shows that the posting did not commit on its own.
      EXPECT_EQ(count("ledger_transactions"), 1);
      throw std::runtime_error("queue row failed");
    });
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(count("ledger_transactions"), 0);
  EXPECT_EQ(count("ledger_sequences"), 0);

  EXPECT_EQ(
      refusalOf([&] { engine().recordSale(sql(), "no-such-business", sale("1")); }).toString(),
      "LocalLedgerException(business_not_found): Business not found.");
}

TEST_F(PostingCoreTest, SharedLookupsRefuseWhatIsNotOfThisBusiness) {
  std::string other = newBusiness();
  const std::string cash = cashBoxId(business_);
  // The last argument makes the account inactive, so belonging to the right business is not enough
  // to pass.
  const std::string inactive = addCashAccount(business_, "AFN", "Bank", false);

  EXPECT_EQ(engine().cashAccount(sql(), business_, cash).id, cash);
  for (const auto& id :
       std::vector<std::optional<std::string>>{std::nullopt, inactive, cashBoxId(other)}) {
    // No id, an inactive account and an account of another business give the same text, so the
    // answer does not reveal which of them applied.
    EXPECT_EQ(refusalOf([&] { engine().cashAccount(sql(), business_, id); }).toString(),
              "LocalLedgerException(validation_failed, cashAccountId): Select an active cash or "
              "bank account of this business.");
  }

  EXPECT_EQ(engine().category(sql(), business_, sales_, "Income").name, "Sales");
  // The category exists and is active but is of the other kind. The requested kind appears in
  // lower case in the message.
  EXPECT_EQ(refusalOf([&] { engine().category(sql(), business_, sales_, "Expense"); }).message(),
            "Select an active expense category of this business.");
  // Once deactivated, the category that was accepted above is refused even for its own kind.
  sql().execute("UPDATE ledger_categories SET is_active = 0 WHERE id = ?", {sales_});
  EXPECT_EQ(refusalOf([&] { engine().category(sql(), business_, sales_, "Income"); }).toString(),
            "LocalLedgerException(validation_failed, categoryId): Select an active income "
            "category of this business.");

  // The message is built from the arguments: the label of the account, the currency it uses and
  // the currency it must use; the third argument names the field to blame. With equal currencies
  // the check passes, and field and label play no part.
  EXPECT_EQ(refusalOf([] {
              TestEngine::sameCurrency("USD", "AFN", "toCashAccountId", "receiving account");
            }).toString(),
            "LocalLedgerException(validation_failed, toCashAccountId): The receiving account uses "
            "USD; it must use AFN, the same currency as the transaction.");
  EXPECT_NO_THROW(TestEngine::sameCurrency("AFN", "AFN", "x", "y"));
}

}  // namespace
}  // namespace quenvar::testing
