// The printout record, the directional runs of printed texts, and the shared file name.
#include "invoicing/invoice_printout.h"

#include "books/ledger_providers.h"
#include "core/app_config.h"
#include "core/business_summary.h"
#include "database/app_database.h"
#include "invoicing/starter_items.h"
#include "ledger/ledger_api.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "services/shared_providers.h"
#include "support/test_values.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace quenvar {
namespace {

using std::chrono::year;
using testing::dec;

// Checks what ends up on a printed invoice: the paid and owed figures, the rows and labels in each
// language, the splitting of mixed text by direction, and the file name. Most tests feed a
// hand-built transaction straight into the formatting functions. One goes the long way, recording
// invoices and a payment in a real database through the ledger and then asking for the printout,
// to show that amounts are matched to the right invoice. The starter items of a new business are
// checked at the end.
TransactionDetails invoiceOf(const char* total, bool customer) {
  TransactionDetails d;
  d.summary.id = "0190b2a1-7c3e-7000-8000-00000000abcd";
  d.summary.status = "Posted";
  d.summary.date = year{2024} / 3 / 20;
  d.summary.currencyCode = "AFN";
  if (customer) {
    d.summary.customerId = "c1";
    d.summary.customerName = "Karim";
  }
  InvoiceInfo inv;
  // Subtotal and total take the amount passed in, while the single line stays at 1.5 x 40 = 60.
  // The paid tests can so use a round 100; nothing here recomputes totals from lines.
  inv.subtotal = inv.total = dec(total);
  InvoiceLineInfo line;
  line.description = "Rice";
  line.quantity = dec("1.5");
  line.unit = "kg";
  line.unitPrice = dec("40");
  line.amount = dec("60");
  // Cost and supplier are filled in so that the exact four-cell row expected in RecordInEnglish
  // also proves that neither is printed in it.
  line.cost = dec("50");
  line.supplierName = "Wholesaler";
  inv.lines = {line};
  d.invoice = inv;
  return d;
}

TEST(InvoicePrintout, PaidAndStillOwed) {
  auto walkIn = invoiceOf("100", false);
  EXPECT_FALSE(printoutNeedsOpenItems(walkIn));
  // A walk-in sale counts as paid in full, so no open items are passed and the paid amount is the
  // whole total.
  EXPECT_EQ(printoutPaid(walkIn, std::nullopt), dec("100"));

  auto credit = invoiceOf("100", true);
  EXPECT_TRUE(printoutNeedsOpenItems(credit));
  OpenItem open{.transactionId = credit.summary.id, .outstanding = dec("40")};
  // Listed ahead of the matching item on purpose. Taking the first entry would give 100 - 99 = 1,
  // while the match by transaction id gives 100 - 40 = 60.
  OpenItem elsewhere{.transactionId = "other", .outstanding = dec("99")};
  EXPECT_EQ(printoutPaid(credit, std::vector{elsewhere, open}), dec("60"));
  EXPECT_EQ(printoutPaid(credit, std::vector{elsewhere}), dec("100"));  // settled

  credit.summary.status = "Reversed";
  EXPECT_FALSE(printoutNeedsOpenItems(credit));
  // A reversed invoice needs no open items and shows nothing as paid, even though its total is
  // still 100.
  EXPECT_EQ(printoutPaid(credit, std::nullopt), Decimal());
}

// The printout of a customer's invoice in a device book, where the customer owes on many
// invoices: its Paid and Still owed are those of its own charge, whatever the others hold.
TEST(InvoicePrintout, PaidIsThatOfTheInvoiceAmongTheCustomersManyOpenItems) {
  using namespace std::chrono_literals;
  // Declared before the database so that it is destroyed after it; the directory and the file in
  // it are removed only once the database is done with.
  QTemporaryDir dir;
  auto db = std::make_shared<AppDatabase>(dir.filePath("quenvar.sqlite").toStdString());
  auto clock = std::make_shared<FakeClock>(std::chrono::sys_days{year{2024} / 5 / 10} + 9h);
  {
    // The container lives in its own block so that it, and what it made from the database, is gone
    // before db->close() runs below.
    StateContainer container(std::vector<Override>{
        databaseProvider.overrideWithValue(db),
        configProvider.overrideWithValue(AppConfig{std::string("https://ledger.invalid")}),
        clockProvider.overrideWithValue(std::shared_ptr<const Clock>(clock)),
    });
    auto engine = container.read(localPostingEngineProvider);
    const std::string shop = runToCompletion(db->transaction(
        [engine](Sql& sql) { return engine->createBusiness(sql, "Baran Shop", "AFN", 1); }));
    std::shared_ptr<LedgerApi> ledger = container.read(ledgerRepositoryProvider);
    PartyInput karim;
    karim.name = "Karim";
    karim.phone = "0791234567";
    karim.currencyCode = "AFN";
    const std::string customer =
        runToCompletion(ledger->saveParty(shop, PartyKind::customer, karim)).id;
    const std::string cash = runToCompletion(ledger->cashAccounts(shop)).at(0).id;
    std::string sales;
    for (const CategoryInfo& category : runToCompletion(ledger->categories(shop))) {
      // Keeps the first income category and ignores later ones; the invoice lines below need a
      // category id that exists in this book.
      if (category.isIncome && sales.empty()) sales = category.id;
    }

    // 40 invoices on account, of 100, 110, ... AFN.
    std::vector<TransactionDetails> invoices;
    for (int i = 0; i < 40; ++i) {
      InvoiceInput invoice{};
      invoice.date = year{2024} / 5 / 1;
      invoice.customerId = customer;
      InvoiceLineInput line{};
      line.description = "Ticket " + std::to_string(i);
      line.quantity = dec("1");
      // Invoice i has the total 100 + 10 x i, so the list position gives the amount: 130 at 3, 300
      // at 20, 390 at 29 and 490 at 39.
      line.unitPrice = Decimal::parse(std::to_string(100 + 10 * i));
      line.categoryId = sales;
      invoice.lines.push_back(line);
      // The returned details are kept because the payment needs their ids. They date from before
      // the payment, so the printout has to get the paid amounts from the ledger and not from
      // these records.
      invoices.push_back(runToCompletion(ledger->recordInvoice(shop, invoice)));
    }
    // One payment settles the 4th in full and pays part of the 21st and of the 30th.
    PaymentBodyArgs payment{};
    payment.date = year{2024} / 5 / 9;
    payment.amount = dec("500");
    payment.cashAccountId = cash;
    payment.partyId = customer;
    // The three parts add up to the whole payment, 130 + 120.5 + 249.5 = 500, so no rest is left
    // unassigned.
    payment.allocations = AllocationMap{{invoices[3].summary.id, dec("130")},
                                        {invoices[20].summary.id, dec("120.5")},
                                        {invoices[29].summary.id, dec("249.5")}};
    payment.clientRequestId = "pay-1";
    runToCompletion(ledger->recordPayment(shop, PartyKind::customer, payment));

    struct Case {
      int invoice;
      const char* paid;
      const char* owed;
    };
    // Owed is total less allocation: 300 - 120.5 = 179.5 and 390 - 249.5 = 140.5. The first and
    // last invoices got no part of the payment and must stay untouched by it.
    const std::vector<Case> cases{
        {20, "120.50 AFN", "179.50 AFN"},  // 300, partly paid
        {29, "249.50 AFN", "140.50 AFN"},  // 390, partly paid
        {3, "130.00 AFN", "0.00 AFN"},     // settled: no open item
        {0, "0.00 AFN", "100.00 AFN"},     // nothing paid
        {39, "0.00 AFN", "490.00 AFN"},
    };
    const DisplayOptions en{.language = AppLanguage::english, .calendar = AppCalendar::gregorian};
    const BusinessSummary business = BusinessSummary::device(shop, "Baran Shop", "AFN");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.invoice);
      const InvoicePrintout printout = runToCompletion(
          invoicePrintout(container, en, business, invoices[c.invoice]));
      // Stops the test on a short list, since size() - 2 is unsigned and would wrap round to a
      // huge index.
      ASSERT_GE(printout.totals.size(), 2u);
      EXPECT_EQ(printout.totals[printout.totals.size() - 2], (PrintoutTotal{"Paid", c.paid}));
      EXPECT_EQ(printout.totals.back(), (PrintoutTotal{"Still owed", c.owed}));
    }
  }
  db->close();
}

TEST(InvoicePrintout, RecordInEnglish) {
  DisplayOptions en{.language = AppLanguage::english, .calendar = AppCalendar::gregorian};
  auto walkIn = invoiceOf("60", false);
  walkIn.invoice->taxRate = dec("5");
  walkIn.invoice->taxAmount = dec("3");
  // The builder left the total at 60, so the tax of 3 has to be added by hand.
  walkIn.invoice->total = dec("63");
  InvoiceSettings settings;
  settings.phone = "0700 123 456";
  // The full 63 is passed as paid, yet a walk-in sale must not print it; the count of three totals
  // below checks that.
  auto p = makeInvoicePrintout(en, "Baran Shop", walkIn, settings, dec("63"));
  EXPECT_EQ(p.title, "Invoice");
  EXPECT_EQ(p.contactLines, std::vector<std::string>{"0700 123 456"});
  ASSERT_EQ(p.facts.size(), 2u);  // no number: date and customer only
  EXPECT_EQ(p.facts[1], (std::pair<std::string, std::string>{"Customer", "Walk-in (paid now)"}));
  EXPECT_EQ(p.rows[0], (std::vector<std::string>{"Rice", "1.5 kg", "40.00 AFN", "60.00 AFN"}));
  ASSERT_EQ(p.totals.size(), 3u);  // subtotal, tax, total; no paid rows for a walk-in sale
  EXPECT_EQ(p.totals[1], (PrintoutTotal{"Tax (5%)", "3.00 AFN", false}));
  EXPECT_EQ(p.totals[2], (PrintoutTotal{"Total", "63.00 AFN", true}));
  EXPECT_EQ(p.footer, "Thank you for your business.");
  EXPECT_FALSE(p.rightToLeft);

  auto reversed = invoiceOf("100", true);
  reversed.summary.status = "Reversed";
  reversed.summary.number = "INV-000012";
  reversed.invoice->discount = dec("5");
  p = makeInvoicePrintout(en, "Baran Shop", reversed, settings, Decimal());
  EXPECT_EQ(p.title, "Invoice \u00B7 Reversed");
  EXPECT_EQ(p.facts[0].second, "INV-000012");
  // The discount row follows the subtotal and carries a real minus sign, U+2212, with a space
  // after it, not a hyphen.
  EXPECT_EQ(p.totals[1].value, "\u2212 5.00 AFN");
  EXPECT_EQ(p.totals[p.totals.size() - 2], (PrintoutTotal{"Paid", "0.00 AFN", false}));
  EXPECT_EQ(p.totals.back(), (PrintoutTotal{"Still owed", "100.00 AFN", false}));
}

TEST(InvoicePrintout, DariUsesPersianDigitsAndReadsRightToLeft) {
  auto credit = invoiceOf("100", true);
  credit.invoice->taxRate = dec("5");
  credit.invoice->taxAmount = dec("1");
  auto p = makeInvoicePrintout({.language = AppLanguage::dari}, "دکان باران", credit, {}, dec("60"));
  EXPECT_TRUE(p.rightToLeft);
  EXPECT_EQ(p.rows[0][1], "۱.۵ kg");
  // Looks only for the digit and percent sign, so the wording of the tax label can change without
  // failing this test.
  EXPECT_NE(p.totals[1].label.find("۵٪"), std::string::npos);
}

TEST(PdfTextRuns, SplitsMixedTextIntoDirectionalRuns) {
  using R = std::vector<TextRun>;
  struct Case {
    const char* text;
    R runs;
  };
  // The flag is true for left to right. Text without letters is one such run. The space between
  // two runs is dropped, an opening bracket stays with the Persian text before it, and the closing
  // one goes with the Latin text or digits. In "AB- " the hyphen becomes a run of its own and the
  // trailing space disappears.
  const std::vector<Case> cases{
      {"Rice 5 kg", R{{"Rice 5 kg", true}}},
      {"۱۲۳ 45", R{{"۱۲۳ 45", true}}},  // Persian digits are no letters
      {"۱۲ کیلو", R{{"۱۲ کیلو", false}}},
      {"چای Lipton 100g", R{{"چای", false}, {"Lipton 100g", true}}},
      {"چای (ABC)", R{{"چای (", false}, {"ABC)", true}}},
      {"چای AB- ", R{{"چای", false}, {"AB", true}, {"-", false}}},
      {"تکت / PNR: AB12CD", R{{"تکت /", false}, {"PNR: AB12CD", true}}},
      {"مالیات (5%)", R{{"مالیات (", false}, {"5%)", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pdfTextRuns(c.text), c.runs);
  }
}

TEST(InvoiceFileName, NumberOrIdWithUnsafeCharactersReplaced) {
  TransactionSummary s;
  s.id = "0190b2a1-7c3e-7000-8000-00000000abcd";
  EXPECT_EQ(invoiceFileName(s), "Tolumbra-invoice-0190b2a1-7c3e-7000-8000-00000000abcd.pdf");
  s.number = "INV-000012";
  EXPECT_EQ(invoiceFileName(s), "Tolumbra-invoice-INV-000012.pdf");
  // Each replaced character gives one hyphen: the slash, the space and the two Persian digits. The
  // digits take two bytes each in UTF-8, so replacing byte by byte would give five hyphens at the
  // end instead of three.
  s.number = "A/1 ۱۲";
  EXPECT_EQ(invoiceFileName(s), "Tolumbra-invoice-A-1---.pdf");
}

TEST(StarterItems, MissingNamesInTheLanguageBecomeInputs) {
  CategoryInfo sales{.id = "s", .name = "Sales", .isIncome = true};
  CategoryInfo services{.id = "v", .name = "Services", .isIncome = true};
  ItemInfo rice{.id = "r", .name = "Rice", .isActive = false};
  // Services stands before Sales in the list, so getting "s" for goods shows that the category is
  // chosen by kind and not by position.
  auto en = starterItemInputs(BusinessType::shop, AppLanguage::english, {rice}, {services, sales});
  ASSERT_EQ(en.size(), 4u);  // Rice exists (inactive still counts)
  EXPECT_EQ(en[0].name, "Sugar");
  EXPECT_EQ(en[0].unit, "kg");
  EXPECT_EQ(en[0].kind, "Goods");
  EXPECT_EQ(en[0].categoryId, "s");
  EXPECT_FALSE(en[0].code || en[0].salePrice || en[0].priceCurrencyCode);

  auto fa = starterItemInputs(BusinessType::shop, AppLanguage::dari, {rice}, {});
  ASSERT_EQ(fa.size(), 5u);  // the English "Rice" does not stop the Dari rice item
  EXPECT_EQ(fa[0].name, "برنج");
  EXPECT_FALSE(fa[0].categoryId.has_value());

  auto service = starterItemInputs(BusinessType::service, AppLanguage::dari, {}, {services, sales});
  // The name contains a zero-width non-joiner, written as an escape because it cannot be seen in
  // the source. Without it the comparison fails although both names look almost alike.
  EXPECT_EQ(service[3].name, "خانه\u200Cپری فورم");
  EXPECT_EQ(service[3].kind, "Service");
  EXPECT_EQ(service[3].categoryId, "v");
}

}  // namespace
}  // namespace quenvar
