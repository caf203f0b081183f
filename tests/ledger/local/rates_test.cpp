// Exchange rates of postings, recorded rates, the last typed rate, and the base rounding of
// entries split at one rate.
#include "engine_fixture.h"

#include "ledger/local/last_rate_store.h"
#include "ledger/local/minor.h"
#include "platform/async.h"

#include <limits>
#include <random>

namespace quenvar::testing {
namespace {

class RatesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    business_ = newBusiness("AFN");
    row_ = engine().business(sql(), business_);
  }

  Decimal rateOn(const char* date, std::optional<Decimal> given = std::nullopt,
                 const std::string& currency = "USD") {
    return engine().resolveRate(sql(), row_, currency, date, given);
  }

  std::vector<LedgerRate> rates() {
    return tables().ledgerRates().select(sql(), Where::all(), "currency_code, effective_date");
  }

  std::string business_;
  LedgerBusiness row_;
};

TEST_F(RatesTest, APostingTakesTheGivenRateOrTheLatestRecordedOne) {
  // The base currency is always 1.
  EXPECT_EQ(rateOn("2024-01-01", dec("70"), "AFN"), Decimal(1));
  // A given rate is rounded to eight places; the table is not consulted.
  EXPECT_EQ(rateOn("2024-01-01", dec("74.123456785")), dec("74.12345679"));
  for (const char* tiny : {"0.000000004", "0", "-1"}) {
    EXPECT_EQ(refusalOf([&] { rateOn("2024-01-01", dec(tiny)); }).toString(),
              "LocalLedgerException(validation_failed, exchangeRate): The exchange rate must be "
              "greater than zero.")
        << tiny;
  }
  EXPECT_EQ(rateOn("2024-01-01", dec("0.000000005")), dec("0.00000001"));

  engine().setRate(sql(), business_, "USD", ymd(2024, 1, 1), dec("70"));
  engine().setRate(sql(), business_, "USD", ymd(2024, 2, 1), dec("72"));
  EXPECT_EQ(rateOn("2024-01-31"), dec("70"));
  EXPECT_EQ(rateOn("2024-02-01"), dec("72"));
  EXPECT_EQ(rateOn("2030-01-01"), dec("72"));
  EXPECT_EQ(refusalOf([&] { rateOn("2023-12-31"); }).toString(),
            "LocalLedgerException(exchange_rate_required, exchangeRate): No USD exchange rate is "
            "recorded on or before 2023-12-31. Enter a rate.");
  // Another currency or business has rates of its own.
  EXPECT_EQ(refusalOf([&] { rateOn("2024-03-01", std::nullopt, "EUR"); }).code(),
            "exchange_rate_required");
  std::string other = newBusiness("AFN");
  EXPECT_EQ(refusalOf([&] {
              engine().resolveRate(sql(), engine().business(sql(), other), "USD", "2024-03-01",
                                   std::nullopt);
            }).code(),
            "exchange_rate_required");

  // A stored rate that is not a decimal fails the posting as an unexpected error.
  sql().execute("UPDATE ledger_rates SET rate = 'seventy' WHERE effective_date = '2024-02-01'");
  EXPECT_THROW(rateOn("2024-02-01"), DecimalParseError);
}

TEST_F(RatesTest, RecordingARateNormalisesTheCodeAndReplacesTheDay) {
  engine().setRate(sql(), business_, " usd ", ymd(2024, 3, 21), dec("70.5"));
  engine().setRate(sql(), business_, "USD", ymd(2024, 3, 21), dec("71.123456785"));
  engine().setRate(sql(), business_, "Eur", ymd(2024, 3, 21), dec("80"));
  auto stored = rates();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].currencyCode, "EUR");
  EXPECT_EQ(stored[1].currencyCode, "USD");
  EXPECT_EQ(stored[1].effectiveDate, "2024-03-21");
  EXPECT_EQ(stored[1].rate, "71.12345679");
  EXPECT_EQ(stored[1].businessId, business_);

  for (const char* code : {"US", "USDT", "U$D", "", "  ", "ДОЛ"}) {
    EXPECT_EQ(refusalOf([&] {
                engine().setRate(sql(), business_, code, ymd(2024, 3, 21), dec("1"));
              }).toString(),
              "LocalLedgerException(validation_failed, currencyCode): Enter a three-letter "
              "currency code.")
        << code;
  }
  // A rate that would be stored as zero is refused like zero, with the field of this form.
  for (const char* rate : {"0", "-2", "0.000000004"}) {
    EXPECT_EQ(refusalOf([&] {
                engine().setRate(sql(), business_, "USD", ymd(2024, 3, 22), dec(rate));
              }).toString(),
              "LocalLedgerException(validation_failed, rate): The exchange rate must be greater "
              "than zero.")
        << rate;
  }
  EXPECT_EQ(rates().size(), 2u);
  EXPECT_EQ(TestEngine::currency("\tpkr\n"), "PKR");
}

TEST_F(RatesTest, TheLastTypedRateIsKeptPerBusinessAndCurrency) {
  EXPECT_EQ(LastRateStore::readWith(sql(), business_, "USD"), std::nullopt);
  LastRateStore::writeWith(sql(), business_, "USD", dec("70.125"));
  EXPECT_EQ(LastRateStore::readWith(sql(), business_, "USD"), dec("70.125"));
  LastRateStore::writeWith(sql(), business_, "USD", dec("70.123456789123"));  // not rounded
  EXPECT_EQ(LastRateStore::readWith(sql(), business_, "USD"), dec("70.123456789123"));
  EXPECT_EQ(LastRateStore::readWith(sql(), business_, "usd"), std::nullopt);  // code unchanged
  EXPECT_EQ(sql()
                .selectSingle("SELECT value FROM local_settings WHERE key = ?",
                              {"rate.last." + business_ + ".USD"})
                .text("value"),
            "70.123456789123");
  sql().execute("UPDATE local_settings SET value = 'about 70'");
  EXPECT_EQ(LastRateStore::readWith(sql(), business_, "USD"), std::nullopt);

  // The same through the database object, as the forms use it.
  AppDatabase db(dir_.filePath("forms.sqlite").toStdString());
  LastRateStore store(db);
  EXPECT_EQ(runToCompletion(store.read("b1", "EUR")), std::nullopt);
  runToCompletion(store.write("b1", "EUR", dec("80.5")));
  EXPECT_EQ(runToCompletion(store.read("b1", "EUR")), dec("80.5"));
}

// 2 USD with a 1 USD supplier share at 70.12345678: the lines round to 1402469 against
// 701235 + 701235. The residue goes onto the last line of the side with more lines.
TEST_F(RatesTest, ASplitAtOneRateBalancesInBaseAfterRounding) {
  std::string customer = addParty(business_, LocalPartyKind::customer, "USD");
  std::string supplier = addParty(business_, LocalPartyKind::supplier, "USD");
  MoneyInput input = money("2");
  input.customerId = customer;
  input.supplierId = supplier;
  input.supplierShare = dec("1");
  input.categoryId = categoryId(business_, "Sales");
  input.exchangeRate = dec("70.12345678");
  auto lines = linesOf(engine().recordSale(sql(), business_, input));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].debitMinor, 1402469);
  EXPECT_EQ(lines[1].creditMinor, 701235);
  EXPECT_EQ(lines[2].creditMinor, 701234);  // the residue
  EXPECT_EQ(codeOf(lines[1].accountId), "2100");
  EXPECT_EQ(codeOf(lines[2].accountId), "4101");
  for (const auto& line : lines) EXPECT_EQ(line.exchangeRate, "70.12345678");
}

TEST(BaseRoundingTest, EntriesSplitAtOneRateBalanceInBase) {
  const char* rates[] = {"70.12345678",    "0.00012345", "1.5",        "0.33333333",
                         "99999.99999999", "0.5",        "3.14159265", "0.00000001"};
  // Each split: the debits and the credits of one entry, in foreign minor units.
  struct Split {
    std::vector<std::int64_t> debits;
    std::vector<std::int64_t> credits;
  };
  const Split splits[] = {
      {{20000}, {10000, 10000}},
      {{3}, {1, 1, 1}},
      {{10000000}, {8000000, 2000000}},
      {{1, 1}, {2}},
      {{7, 7, 7}, {21}},
      {{5, 5}, {3, 7}},
      {{99999}, {33333, 33333, 33333}},
      {{12345}, {1, 2, 3, 4, 12335}},
  };
  for (const char* rateText : rates) {
    for (const auto& split : splits) {
      JournalDraft draft;
      draft.currencyCode = "USD";
      draft.rate = Decimal::parse(rateText);
      int account = 0;
      for (auto amount : split.debits) draft.add("d" + std::to_string(++account), amount, 0);
      for (auto amount : split.credits) draft.add("c" + std::to_string(++account), 0, amount);
      const auto before = draft.lines;
      draft.settleBaseRounding();
      SCOPED_TRACE(std::string(rateText) + " " + std::to_string(split.debits.size()) + "/" +
                   std::to_string(split.credits.size()));
      EXPECT_EQ(draft.totalDebit(), draft.totalCredit());
      ASSERT_EQ(draft.lines.size(), before.size());
      const bool creditsTake = split.credits.size() >= split.debits.size();
      for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(draft.lines[i].accountId, before[i].accountId);
        EXPECT_EQ(draft.lines[i].foreignDebitMinor, before[i].foreignDebitMinor);
        EXPECT_EQ(draft.lines[i].foreignCreditMinor, before[i].foreignCreditMinor);
        EXPECT_GE(draft.lines[i].debitMinor, 0);
        EXPECT_GE(draft.lines[i].creditMinor, 0);
        // Only lines of the side with more lines move, and by at most the residue.
        if (before[i].isDebit() && creditsTake) {
          EXPECT_EQ(draft.lines[i].debitMinor, before[i].debitMinor);
        }
        if (before[i].isCredit() && !creditsTake) {
          EXPECT_EQ(draft.lines[i].creditMinor, before[i].creditMinor);
        }
        EXPECT_LE(std::abs((draft.lines[i].debitMinor + draft.lines[i].creditMinor) -
                           (before[i].debitMinor + before[i].creditMinor)),
                  static_cast<std::int64_t>(before.size()));
      }
    }
  }
}

TEST(BaseRoundingTest, TheResidueGoesOntoTheLastLineOfTheLongerSide) {
  JournalDraft draft;
  draft.currencyCode = "USD";
  draft.rate = Decimal::parse("70.12345678");
  draft.add("receivable", 20000, 0);
  draft.add("payable", 0, 10000);
  draft.add("income", 0, 10000);
  draft.settleBaseRounding();
  EXPECT_EQ(draft.lines[1].creditMinor, 701235);
  EXPECT_EQ(draft.lines[2].creditMinor, 701234);

  // On a tie the side of the entry's last line takes it.
  JournalDraft tie;
  tie.currencyCode = "USD";
  tie.rate = Decimal::parse("0.5");
  tie.add("a", 0, 1);  // 0.5 -> 1
  tie.add("b", 0, 1);  // 0.5 -> 1
  tie.add("c", 1, 0);  // 0.5 -> 1
  tie.add("d", 1, 0);  // 0.5 -> 1
  tie.add("e", 1, 0);
  tie.add("f", 0, 1);
  tie.settleBaseRounding();
  EXPECT_EQ(tie.totalDebit(), tie.totalCredit());

  // A line that cannot take all of a negative residue hands the rest to the line before it.
  JournalDraft small;
  small.currencyCode = "USD";
  small.rate = Decimal::parse("0.5");
  small.add("c", 0, 2);   // 1
  small.add("d1", 1, 0);  // 1
  small.add("d2", 1, 0);  // 1
  small.settleBaseRounding();
  EXPECT_EQ(small.totalDebit(), 1);
  EXPECT_EQ(small.lines[1].debitMinor, 1);
  EXPECT_EQ(small.lines[2].debitMinor, 0);
}

TEST(BaseRoundingTest, EntriesAtSeveralRatesOrOutOfBalanceAbroadAreLeftAlone) {
  // A payment settles at the open item's rate and books the difference in base currency.
  JournalDraft payment;
  payment.currencyCode = "USD";
  payment.rate = Decimal::parse("72");
  payment.add("cash", 10000, 0);
  payment.lines.push_back(
      DraftLine::atRate("receivable", "USD", Decimal::parse("70.33333333"), 0, 10000));
  payment.lines.push_back(DraftLine::base("gain", 0, 16667, "AFN"));
  const auto before = payment.lines;
  payment.settleBaseRounding();
  EXPECT_EQ(payment.lines, before);

  // Foreign amounts that do not balance are not made to balance in base.
  JournalDraft odd;
  odd.currencyCode = "USD";
  odd.rate = Decimal::parse("1.5");
  odd.add("a", 3, 0);
  odd.add("b", 0, 2);
  const auto oddBefore = odd.lines;
  odd.settleBaseRounding();
  EXPECT_EQ(odd.lines, oddBefore);
}

// At several rates the exchange difference is what the exact products leave over; the rounding
// of each line is settled on the lines, so that the entry keeps only that difference.
TEST(BaseRoundingTest, TheExchangeDifferenceComesFromTheExactRatesNotFromRounding) {
  JournalDraft payment;
  payment.currencyCode = "USD";
  payment.rate = Decimal::parse("70.12345678");
  payment.add("cash", 20000, 0);  // 1402469.1356
  payment.lines.push_back(        // 701234.5678 each, at the same rate written by hand
      DraftLine::atRate("receivable", "USD", Decimal::parse("70.12345678"), 0, 10000));
  payment.lines.push_back(
      DraftLine::atRate("receivable", "USD", Decimal::parse("70.12345678"), 0, 10000));
  EXPECT_EQ(payment.totalDebit() - payment.totalCredit(), -1);
  EXPECT_EQ(payment.exchangeDifference(), 0);
  payment.settleRoundingTo(0);
  EXPECT_EQ(payment.totalDebit(), payment.totalCredit());

  JournalDraft gain;
  gain.currencyCode = "USD";
  gain.rate = Decimal::parse("72");
  gain.add("cash", 10000, 0);  // 720000
  gain.lines.push_back(        // 703333.3333
      DraftLine::atRate("receivable", "USD", Decimal::parse("70.33333333"), 0, 10000));
  EXPECT_EQ(gain.exchangeDifference(), 16667);
  gain.settleRoundingTo(16667);
  EXPECT_EQ(gain.totalDebit() - gain.totalCredit(), 16667);
}

TEST(BaseRoundingTest, TotalsOutsideTheRangeOfMinorUnitsAreRefusedNotWrapped) {
  JournalDraft draft;
  draft.currencyCode = "AFN";
  draft.add("a", std::numeric_limits<std::int64_t>::max() / 2 + 1, 0);
  draft.add("b", std::numeric_limits<std::int64_t>::max() / 2 + 1, 0);
  draft.add("c", 0, 1);
  EXPECT_THROW(draft.totalDebit(), MinorArgumentError);
  EXPECT_EQ(draft.totalCredit(), 1);
}

TEST(BaseRoundingTest, RandomSplitsAtRandomRatesAlwaysBalance) {
  std::mt19937_64 random(20240510);
  for (int round = 0; round < 2000; ++round) {
    std::uniform_int_distribution<std::int64_t> rateUnits(1, 20'000'000'000);  // up to 200
    JournalDraft draft;
    draft.currencyCode = "EUR";
    draft.rate = Decimal::fromScaled(rateUnits(random), 8);
    std::uniform_int_distribution<std::int64_t> amount(1, 10'000'000'000);
    std::uniform_int_distribution<int> parts(1, 6);
    const std::int64_t total = amount(random);
    auto split = [&](int count) {
      std::vector<std::int64_t> out;
      std::int64_t left = total;
      for (int i = 1; i < count && left > 1; ++i) {
        std::uniform_int_distribution<std::int64_t> piece(1, left - 1);
        out.push_back(piece(random));
        left -= out.back();
      }
      out.push_back(left);
      return out;
    };
    for (auto value : split(parts(random))) draft.add("d", value, 0);
    for (auto value : split(parts(random))) draft.add("c", 0, value);
    draft.settleBaseRounding();
    ASSERT_EQ(draft.totalDebit(), draft.totalCredit()) << "round " << round;
    for (const auto& line : draft.lines) {
      ASSERT_GE(line.debitMinor, 0);
      ASSERT_GE(line.creditMinor, 0);
    }
  }
}

}  // namespace
}  // namespace quenvar::testing
