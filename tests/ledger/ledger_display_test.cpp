// The display rules of the ledger as tables: money text, the amount check, balance words and
// tones, type and kind labels, the sale breakdown, picture file names, WhatsApp numbers, the
// picker's recent-use order and the two sides of a linked person.
#include "ledger/ledger_display.h"
#include "ledger/linked_sides.h"
#include "ledger/party_ranking.h"
#include "ledger/sale_breakdown.h"
#include "ledger/share_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quenvar::ledger_display_test {

// The language is passed to each label function as an argument, so one test can ask for the same
// words in English and in Dari without switching any global setting.
const AppLocalizations& en = lookupAppLocalizations(AppLanguage::english);
const AppLocalizations& fa = lookupAppLocalizations(AppLanguage::dari);

// Amounts are built from text, so values such as 0.01 or 1234.5678 are exact and do not pass
// through a binary floating-point number.
Decimal d(const char* text) { return Decimal::parse(text); }

TEST(FormatMoney, WritesAtLeastTwoDecimalsInTheLocaleAndNeverRounds) {
  struct Case {
    AppLanguage language;
    // Changes the outcome in the Dari rows, where it swaps both the digits and the separators.
    bool latin;
    const char* amount;
    bool isSigned;
    std::string expected;
  };
  const Case cases[] = {
      {AppLanguage::english, false, "1234.5", false, "1,234.50 USD"},
      {AppLanguage::english, false, "-12.5", false, "12.50 USD"},
      {AppLanguage::english, false, "-12.5", true, "-12.50 USD"},
      {AppLanguage::english, false, "0", false, "0.00 USD"},
      {AppLanguage::english, false, "1234.5678", false, "1,234.5678 USD"},
      {AppLanguage::english, false, "1000000", false, "1,000,000.00 USD"},
      // Dari: Persian digits and the Arabic separators; with Latin digits "." and ",".
      {AppLanguage::dari, false, "1234.5", false, "۱٬۲۳۴٫۵۰ USD"},
      {AppLanguage::dari, true, "1234.5", false, "1,234.50 USD"},
  };
  for (const Case& c : cases) {
    const DisplayOptions options{.language = c.language, .latinDigits = c.latin};
    EXPECT_EQ(formatMoney(options, d(c.amount), "USD", c.isSigned), c.expected) << c.amount;
  }
  // The Dari minus sign stays in front of a signed amount.
  const std::string negative =
      formatMoney({.language = AppLanguage::dari, .latinDigits = true}, d("-5"), "AFN", true);
  // Only the end of the text is fixed here, which leaves open which minus character or direction
  // mark stands before the digits.
  EXPECT_TRUE(negative.ends_with("5.00 AFN")) << negative;
  // The digits must not begin the text, so something has to precede them. A missing "5.00" would
  // also pass this line, which is why the check above comes first.
  EXPECT_NE(negative.find("5.00"), 0u);
}

// amountValidator returns a callable that yields no value for an accepted text and the message to
// show for a refused one. Persian digits and grouped thousands count as amounts, so "۱۲٫۵" and
// "1,250" pass even under the strictest rule.
TEST(AmountValidator, RefusesWhatIsNoAmountAboveZeroUnlessTheRuleAllowsIt) {
  const std::string refused = "Enter an amount greater than zero";
  struct Case {
    AmountRule rule;
    // An absent text and an empty one are separate inputs, and each rule must treat them alike.
    std::optional<std::string> text;
    bool ok;
  };
  const AmountRule plain{};
  // Optional lets a blank field pass, including one of spaces alone, but a typed 0 or -5 is still
  // refused.
  const AmountRule optional{.optional = true};
  // allowZero admits negative numbers as well as zero, so -150 passes here. Text that is no number
  // is refused under this rule too.
  const AmountRule anyNumber{.allowZero = true, .optional = true};
  const Case cases[] = {
      {plain, std::nullopt, false}, {plain, "", false},
      {plain, "abc", false},        {plain, "0", false},
      {plain, "-3", false},         {plain, "12.5", true},
      {plain, "۱۲٫۵", true},        {plain, "1,250", true},
      {optional, "", true},         {optional, "   ", true},
      {optional, "0", false},       {optional, "-5", false},
      {anyNumber, "0", true},       {anyNumber, "-150", true},
      {anyNumber, "abc", false},    {anyNumber, std::nullopt, true},
  };
  for (const Case& c : cases) {
    // The view borrows the characters of the table row, which outlives the call.
    const auto message = amountValidator(
        en, c.rule)(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt);
    EXPECT_EQ(!message.has_value(), c.ok) << c.text.value_or("<none>");
    if (message) {
      EXPECT_EQ(*message, refused);
    }
  }
  EXPECT_NE(*amountValidator(fa)("x"), refused);  // in the validator's language
}

// The limit is inclusive and applies to the size of the number, whatever its sign: 100000000000
// passes, 100000000000.0001 does not, and neither does -123456789012.
TEST(AmountValidator, AnAmountBeyondTheBookNamesTheLargestInTheDigitsShown) {
  // U+2066 and U+2069 isolate the number as left-to-right text, so its digit groups keep their
  // order inside a right-to-left sentence.
  const std::string largest = "The largest amount this field takes is \u2066100,000,000,000\u2069.";
  for (const char* text :
       {"100000000000.0001", "123456789012", "999999999999999", "-123456789012"}) {
    // allowZero is needed for the negative row: under the plain rule a negative amount gets the
    // "greater than zero" message instead.
    const auto message = amountValidator(en, {.allowZero = true})(text);
    ASSERT_TRUE(message.has_value()) << text;
    EXPECT_EQ(*message, largest) << text;
  }
  // Exactly the largest amount is accepted, under the default rule.
  EXPECT_EQ(amountValidator(en)("100000000000"), std::nullopt);
  const std::string dari = *amountValidator(fa)("123456789012");
  // Only the first three digits are looked for, so this check does not depend on the separator
  // between the groups.
  EXPECT_NE(dari.find("\u06F1\u06F0\u06F0"), std::string::npos) << dari;  // ۱۰۰ in Persian digits
  const std::string latin = *amountValidator(fa, {.latinDigits = true})("123456789012");
  EXPECT_NE(latin.find("\u2066100,000,000,000\u2069"), std::string::npos) << latin;
}

// The sign is looked at before the kind: zero and negative balances read the same for customers
// and suppliers, and only a positive one splits into Receivable and Payable.
TEST(BalanceWords, ZeroSettledNegativeAdvancePositiveByKind) {
  EXPECT_EQ(balanceLabel(en, PartyKind::customer, d("0")), "Settled");
  EXPECT_EQ(balanceLabel(en, PartyKind::supplier, d("0")), "Settled");
  EXPECT_EQ(balanceLabel(en, PartyKind::customer, d("-5")), "Advance");
  EXPECT_EQ(balanceLabel(en, PartyKind::supplier, d("-5")), "Advance");
  EXPECT_EQ(balanceLabel(en, PartyKind::customer, d("0.01")), "Receivable");
  EXPECT_EQ(balanceLabel(en, PartyKind::supplier, d("7")), "Payable");
  EXPECT_EQ(balanceTone(d("0")), std::nullopt);  // no colour, not neutral
  // The tone depends on the balance alone: an advance is shown as income, and an open debt as a
  // warning for either kind.
  EXPECT_EQ(balanceTone(d("-1")), MoneyTone::income);
  EXPECT_EQ(balanceTone(d("1")), MoneyTone::warning);
}

// A type that is not known shows its own text, with the neutral tone and the article glyph.
// CurrencyRevaluation has that same tone and glyph, so only its label sets it apart from the
// fallback.
TEST(TransactionLooks, TypesKindsAndTheirFallbacks) {
  struct Case {
    const char* type;
    const char* label;
    MoneyTone tone;
    LineGlyph glyph;
  };
  const Case cases[] = {
      {"Income", "Income", MoneyTone::income, LineGlyph::arrowSouthWest},
      {"Sale", "Credit sale", MoneyTone::warning, LineGlyph::receipt},
      {"SupplierPayment", "Payment made", MoneyTone::expense, LineGlyph::outbox},
      {"CurrencyRevaluation", "Currency revaluation", MoneyTone::neutral, LineGlyph::article},
      {"Offset", "Offset", MoneyTone::neutral, LineGlyph::compare},
      {"Mystery", "Mystery", MoneyTone::neutral, LineGlyph::article},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transactionTypeLabel(en, c.type), c.label);
    EXPECT_EQ(transactionTone(c.type), c.tone) << c.type;
    EXPECT_EQ(transactionGlyph(c.type), c.glyph) << c.type;
  }
  EXPECT_EQ(saleKindLabel(en, "Cash"), "Cash given");
  // An unknown sale kind is shown as it is stored.
  EXPECT_EQ(saleKindLabel(en, "Barter"), "Barter");
  TransactionSummary sale;
  sale.type = "Sale";
  // With no kind set, a sale falls back to the label of its type.
  EXPECT_EQ(transactionLabel(en, sale), "Credit sale");
  sale.saleKind = "Cash";
  EXPECT_EQ(transactionLabel(en, sale), "Cash given");
  TransactionSummary income;
  income.type = "Income";
  income.saleKind = "Cash";  // only a sale reads as its kind
  EXPECT_EQ(transactionLabel(en, income), "Income");
}

// The opening entry's words read in the interface language; what a user wrote stays as written.
TEST(ShownDescription, TheBooksOpeningWordsInTheLanguageAnythingElseAsWritten) {
  // The fixed English words run up to the dash and the space after it, and the name follows. The
  // name mixes two scripts, so a translation that touched anything beyond the prefix would show.
  const std::string opening = "Opening balance \u2014 \u0627\u062d\u0645\u062f Karimi";
  struct Case {
    const char* label;
    const char* type;
    std::optional<std::string> description;
    std::string english;
    std::string dari;
  };
  // Three things must hold before the words are translated: the type is OpeningBalance, the text
  // starts with the fixed prefix, and a name follows it. If one fails, Dari shows the stored text,
  // and no description gives an empty string.
  const Case cases[] = {
      {"opening entry", "OpeningBalance", opening, opening,
       "\u0628\u06cc\u0644\u0627\u0646\u0633 \u0627\u0641\u062a\u062a\u0627\u062d\u06cc\u0647"
       " \u2014 \u0627\u062d\u0645\u062f Karimi"},
      {"the words on another type", "Income", opening, opening, opening},
      {"the words alone, no name", "OpeningBalance", "Opening balance \u2014 ",
       "Opening balance \u2014 ", "Opening balance \u2014 "},
      {"typed by the user", "OpeningBalance", "Stock count", "Stock count", "Stock count"},
      {"none", "OpeningBalance", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(shownDescription(en, c.type, c.description), c.english);
    EXPECT_EQ(shownDescription(fa, c.type, c.description), c.dari);
  }
  // An empty title counts as no title, so the fallback is used.
  EXPECT_EQ(titleOrLabel(fa, "Income", std::string(), "fallback"), "fallback");
  EXPECT_EQ(titleOrLabel(fa, "Income", "Rent", "fallback"), "Rent");
}

TEST(SaleBreakdownRows, ByKindAndReader) {
  // Builds a record of 1000 with one journal line per credit. Only foreignCredit is filled, so the
  // expected fees and shares must come from that field.
  auto details = [](const char* type, std::optional<std::string> kind,
                    std::vector<std::pair<const char*, const char*>> credits) {
    TransactionDetails t;
    t.summary.type = type;
    t.summary.saleKind = std::move(kind);
    t.summary.amount = d("1000");
    for (const auto& [code, credit] : credits) {
      JournalLine line;
      line.accountCode = code;
      line.foreignCredit = d(credit);
      t.lines.push_back(line);
    }
    return t;
  };
  using Rows = std::vector<BreakdownRow>;
  struct Case {
    TransactionDetails details;
    bool forCustomer;
    Rows expected;
  };
  // Credits on 4910 add up to the fee and credits on 2100 to the supplier's share; the 5 on 1100
  // is ignored. So a Transfer sends 1000 - 30 = 970, Cash pays out 1000 - (10 + 5) = 985, and
  // Goods leaves 1000 - 600 = 400 profit. Without a fee the Fee row is left out. Goods shows the
  // customer no rows, which keeps share and profit from that reader.
  const Case cases[] = {
      {details("Sale", "Transfer", {{"4910", "30"}, {"1100", "5"}}),
       false,
       {{"Sent", d("970")}, {"Fee", d("30")}, {"Total", d("1000")}}},
      {details("Sale", "Transfer", {}), true, {{"Sent", d("1000")}, {"Total", d("1000")}}},
      {details("Sale", "Cash", {{"4910", "10"}, {"4910", "5"}}),
       true,
       {{"Paid out", d("985")}, {"Fee", d("15")}, {"Total", d("1000")}}},
      {details("Sale", "Goods", {{"2100", "600"}}),
       false,
       {{"Supplier's share", d("600")}, {"Profit", d("400")}, {"Total", d("1000")}}},
      {details("Sale", "Goods", {{"2100", "600"}}), true, {}},
      {details("Sale", "Goods", {}), false, {}},
      {details("Sale", "Service", {{"4910", "30"}, {"2100", "100"}}), false, {}},
      {details("Sale", std::nullopt, {{"4910", "30"}}), false, {}},
  };
  for (const Case& c : cases) {
    // Each sale in the table yields a breakdown, even one that ends in no rows; the choice to show
    // nothing is made in saleBreakdownRows.
    const auto breakdown = SaleBreakdown::of(c.details);
    ASSERT_TRUE(breakdown.has_value());
    EXPECT_EQ(saleBreakdownRows(en, c.details.summary, *breakdown, c.forCustomer), c.expected)
        << c.details.summary.saleKind.value_or("<none>");
  }
  // Anything but a sale has no breakdown, although this purchase does carry a credit on 2100.
  EXPECT_FALSE(SaleBreakdown::of(details("Purchase", std::nullopt, {{"2100", "5"}})));
}

// Letters, digits, dot, underscore and hyphen stay, and each other character becomes one hyphen.
// Hyphens are not merged.
TEST(PictureFileNames, KeepOnlyTheSafeCharacters) {
  EXPECT_EQ(pictureFileName(PictureKind::statement, "A 1/2"), "Tolumbra-statement-A-1-2.png");
  EXPECT_EQ(pictureFileName(PictureKind::receipt, "0193f5a0-0000-7000-8000-000000000001"),
            "Tolumbra-receipt-0193f5a0-0000-7000-8000-000000000001.png");
  // The replacement goes by character, not by byte: three Persian characters of two UTF-8 bytes
  // each give three hyphens, beside the one typed and the one that ends the prefix.
  EXPECT_EQ(pictureFileName(PictureKind::bothSides, "م-۱۲"), "Tolumbra-both-sides-----.png");
  EXPECT_EQ(pictureFileName(PictureKind::receipt, "../x\\y:z"), "Tolumbra-receipt-..-x-y-z.png");
  EXPECT_EQ(sanitizeFileName("a_b.c-D9"), "a_b.c-D9");
}

// Everything but digits is dropped first, even a plus in the middle, and Persian digits count as
// digits. A leading 00 is removed, 079 becomes 9379 and 050 becomes 96650. Results that are too
// short, like the five-digit row, or too long, like the sixteen-digit one, give no number.
TEST(WhatsAppNumber, DigitsForTheLinkOrNone) {
  struct Case {
    std::optional<std::string> phone;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"0791 234 567", "93791234567"},     {"+93 79 123 4567", "93791234567"},
      {"0093791234567", "93791234567"},    {"۰۷۹۱۲۳۴۵۶۷", "93791234567"},
      {"0501234567", "966501234567"},      {"(079) 123-4567 ext", "93791234567"},
      {"+1 2+02 555 0100", "12025550100"}, {"12345", std::nullopt},
      {"+1234567890123456", std::nullopt}, {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whatsAppNumber(c.phone ? std::optional<std::string_view>(*c.phone) : std::nullopt),
              c.expected)
        << c.phone.value_or("<none>");
  }
  // The message is percent-encoded: a bare & would end the text parameter and a bare % would start
  // an escape.
  EXPECT_EQ(whatsAppLink("93791234567", "Salam & 100%"),
            "https://wa.me/93791234567?text=Salam%20%26%20100%25");
}

// For customers the uses run k, m, z; the second k changes nothing and the supplier-only entry is
// skipped. The unused Ahmad and Bashir follow by name. For suppliers only a was used, so the other
// four follow by name.
TEST(PickerRanking, NewestUseFirstThenByName) {
  auto party = [](const char* id, const char* name) {
    Party p;
    p.id = id;
    p.name = name;
    return p;
  };
  auto sale = [](std::optional<std::string> customer, std::optional<std::string> supplier = {}) {
    TransactionSummary t;
    t.customerId = std::move(customer);
    t.supplierId = std::move(supplier);
    return t;
  };
  // The parties are out of name order, so the expected result cannot come from keeping the input
  // order.
  const std::vector<Party> parties{party("z", "Zarmina"), party("b", "Bashir"), party("a", "Ahmad"),
                                   party("k", "Karim"), party("m", "Mina")};
  const std::vector<TransactionSummary> newest{sale("k"), sale(std::nullopt, "a"), sale("m"),
                                               sale("k"), sale("z")};
  std::vector<std::string> order;
  for (const Party& p : rankByRecentUse(parties, newest, PartyKind::customer))
    order.push_back(p.id);
  EXPECT_EQ(order, (std::vector<std::string>{"k", "m", "z", "a", "b"}));
  order.clear();
  for (const Party& p : rankByRecentUse(parties, newest, PartyKind::supplier))
    order.push_back(p.id);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "k", "m", "z"}));
}

// The two records mirror each other: the balance of one is the linkedBalance of the other.
// Whichever is opened, owesYou must come from the customer side and youOwe from the supplier side.
TEST(LinkedSides, TheSamePairFromBothRecords) {
  Party customer;
  customer.id = "c1";
  customer.kind = PartyKind::customer;
  customer.currencyCode = "AFN";
  customer.balance = d("300");
  customer.linkedPartyId = "s1";
  customer.linkedPartyCurrencyCode = "AFN";
  customer.linkedBalance = d("120");
  Party supplier;
  supplier.id = "s1";
  supplier.kind = PartyKind::supplier;
  supplier.currencyCode = "AFN";
  supplier.balance = d("120");
  supplier.linkedPartyId = "c1";
  supplier.linkedPartyCurrencyCode = "AFN";
  supplier.linkedBalance = d("300");
  for (const Party& party : {customer, supplier}) {
    const LinkedSides sides = LinkedSides::of(party);
    EXPECT_EQ(sides.owesYou, d("300"));
    EXPECT_EQ(sides.youOwe, d("120"));
    // The net is 300 - 120 = 180, and an offset can cover no more than the smaller side, 120.
    EXPECT_EQ(sides.net(), d("180"));
    EXPECT_EQ(sides.offsetMaximum(), d("120"));
    EXPECT_TRUE(sides.sameCurrency);
    EXPECT_EQ(sides.customerId, "c1");
  }
  // The route leads to the linked record, so its kind is the opposite of the record that was
  // opened.
  EXPECT_EQ(LinkedSides::of(customer).otherRoute, "/suppliers/s1");
  EXPECT_EQ(LinkedSides::of(supplier).otherRoute, "/customers/c1");
  customer.linkedPartyCurrencyCode = "USD";
  EXPECT_FALSE(LinkedSides::of(customer).sameCurrency);

  // The sign of the number picks the words, and the money text is inserted as given. The caller
  // therefore passes it without a minus, as with -5 and "5.00 AFN".
  EXPECT_EQ(netSentence(en, d("180"), "180.00 AFN"), "Net: owes you 180.00 AFN");
  EXPECT_EQ(netSentence(en, d("-5"), "5.00 AFN"), "Net: you owe 5.00 AFN");
  EXPECT_EQ(netSentence(en, d("0"), "0.00 AFN"), "Net: nothing to pay");
}

}  // namespace quenvar::ledger_display_test
