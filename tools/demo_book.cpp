/*
 * Fills a database with one small invented business by driving the posting engine through its
 * ordinary inputs. seed() hands the database a job that runs write() in a transaction; write()
 * creates the business, looks up the accounts and categories that came with it, then records
 * parties, sales, purchases, payments, an invoice, income, an expense and items. The order
 * matters, because later steps use ids made or named by earlier ones, such as a payment allocated
 * to a sale. Posting dates count back from kToday, so they do not depend on the day of the run.
 */
#include "tools/demo_book.h"

#include "database/app_database.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/local_posting_engine.h"

namespace quenvar::demo_book {
namespace {

using namespace std::chrono;

struct Names {
  const char* business;
  const char* cashBox;  // the dollar cash box
};

// A code other than "fa" or "ps" falls through to the English names, so an unknown language is not
// refused here. The pointers refer to string literals and stay valid after the return.
Names namesIn(const std::string& language) {
  if (language == "fa") return {"فروشگاه کریمی", "صندوق دالر"};
  if (language == "ps") return {"د کریمي هټۍ", "د ډالرو صندوق"};
  return {"Karimi Store", "Dollar cash box"};
}

// Subtracting on sys_days counts real calendar days, so month ends need no special care:
// daysBefore(40) goes from 2025-03-10 to 2025-01-29.
year_month_day daysBefore(int count) { return year_month_day{sys_days{kToday} - days{count}}; }

Decimal dec(const char* text) { return Decimal::parse(text); }

// The id of the starter category whose ledger account has `code` (names differ by language).
std::string categoryByCode(Sql& sql, const std::string& businessId, const char* code) {
  // The business id in the WHERE clause keeps out the same account code in another business's
  // chart.
  return sql
      .selectSingle(
          "SELECT c.id FROM ledger_categories c JOIN ledger_accounts a ON a.id = "
          "c.ledger_account_id WHERE c.business_id = ? AND a.code = ?",
          {businessId, std::string(code)})
      .text("id");
}

std::string accountByCode(Sql& sql, const std::string& businessId, const char* code) {
  return sql
      .selectSingle("SELECT id FROM ledger_accounts WHERE business_id = ? AND code = ?",
                    {businessId, std::string(code)})
      .text("id");
}

// Goes through the ledger account because the code belongs to the account and not to the cash box
// row. The row must already exist, so write() calls this after createBusiness().
std::string cashBoxOf(Sql& sql, const std::string& businessId) {
  return sql
      .selectSingle(
          "SELECT c.id FROM ledger_cash_accounts c JOIN ledger_accounts a ON a.id = "
          "c.ledger_account_id WHERE c.business_id = ? AND a.code = '1101'",
          {businessId})
      .text("id");
}

struct PartyRow {
  std::string_view id;
  LocalPartyKind kind;
  const char* name;
  const char* currency;
  // Null: write() leaves the input's phone unset.
  const char* phone;
  const char* opening;  // null: none
};

constexpr PartyRow kParties[] = {
    {kCustomerDari, LocalPartyKind::customer, "احمد کریمی", "AFN", "0700123456", "2500"},
    {kCustomerPashto, LocalPartyKind::customer, "ګل احمد ځدراڼ", "AFN", "0799555010", nullptr},
    {kCustomerEnglish, LocalPartyKind::customer, "John Carter", "USD", "0788100200", nullptr},
    {kCustomerLongName, LocalPartyKind::customer,
     "شرکت تجارتی و خدمات ترانسپورتی برادران عزیزی و شرکای ایشان، "
     "نمایندگی‌های "
     "کابل، "
     "هرات، "
     "مزار شریف، قندهار و جلال‌آباد",
     "AFN", "0777300400", nullptr},
    {kSupplierDari, LocalPartyKind::supplier, "شرکت واردات نوید", "AFN", "0780222333", nullptr},
    {kSupplierPashto, LocalPartyKind::supplier, "د ننګرهار ښکلي سوداګریز شرکت", "AFN", nullptr,
     nullptr},
    {kSupplierEnglish, LocalPartyKind::supplier, "Global Traders Ltd", "USD", nullptr, nullptr},
};

// std::string does not convert implicitly from std::string_view, so the header's constants pass
// through here where an input wants a string.
std::string id(std::string_view text) { return std::string(text); }

DemoBook write(Sql& sql, LocalPostingEngine& engine, const std::string& language) {
  const Names names = namesIn(language);
  DemoBook book;
  book.businessId = engine.createBusiness(sql, names.business, "AFN", 1, language);
  const std::string& business = book.businessId;
  book.cashAccountId = cashBoxOf(sql, business);
  book.receivableAccountId = accountByCode(sql, business, "1300");
  // Dated 2025-01-29, before the earliest posting below (the large sale, 2025-02-18), so a rate is
  // already on record on the days of the dollar sale and the dollar purchase.
  engine.setRate(sql, business, "USD", daysBefore(40), dec("70.25"));

  LocalCashAccountInput dollars;
  dollars.name = names.cashBox;
  dollars.kind = "Cash";
  dollars.currencyCode = "USD";
  dollars.openingBalance = dec("1200");
  book.dollarCashAccountId = engine.createCashAccount(sql, business, dollars);

  for (const PartyRow& row : kParties) {
    PartyInput input;
    input.currencyCode = row.currency;
    input.name = row.name;
    // The check is needed because building a std::string from a null pointer is undefined
    // behaviour.
    if (row.phone) input.phone = std::string(row.phone);
    if (row.opening) input.openingBalance = dec(row.opening);
    engine.createParty(sql, business, row.kind, id(row.id), input);
  }

  const std::string sales = categoryByCode(sql, business, "4101");
  const std::string services = categoryByCode(sql, business, "4102");
  const std::string purchases = categoryByCode(sql, business, "5105");
  const std::string rent = categoryByCode(sql, business, "5101");
  // Fills the fields shared by the sales, purchases, income and expense; the caller adds the party
  // or cash box and the category. The request id doubles as the transaction's id: the payments
  // below allocate to a sale and a purchase by the ids given here.
  auto money = [](int daysAgo, const char* amount, const char* request) {
    MoneyInput input;
    input.date = daysBefore(daysAgo);
    input.amount = dec(amount);
    input.clientRequestId = std::string(request);
    return input;
  };

  // Two sales whose amounts need a wide column: 154,827.875 and 109,827.875.
  MoneyInput large = money(20, "154827.875", kLargeSale.data());
  large.customerId = id(kCustomerDari);
  large.categoryId = sales;
  large.description = "پارچه و لباس";
  engine.recordSale(sql, business, large);
  MoneyInput second = money(10, "109827.875", "0d3e0700-0000-4000-8000-000000000002");
  second.customerId = id(kCustomerPashto);
  second.categoryId = services;
  second.saleKind = std::string("Service");
  engine.recordSale(sql, business, second);
  // data() yields null-terminated text here because the constant views a whole string literal; a
  // view cut from a longer string would not do.
  MoneyInput dollarSale = money(6, "1250.50", kDollarSale.data());
  // The input names no currency; its link to dollars is this customer, created in USD above.
  dollarSale.customerId = id(kCustomerEnglish);
  dollarSale.categoryId = sales;
  dollarSale.description = "Office furniture";
  engine.recordSale(sql, business, dollarSale);
  MoneyInput longSale = money(0, "45000", "0d3e0700-0000-4000-8000-000000000004");
  longSale.customerId = id(kCustomerLongName);
  longSale.categoryId = sales;
  engine.recordSale(sql, business, longSale);

  MoneyInput purchase = money(15, "98000", "0d3e0700-0000-4000-8000-000000000005");
  purchase.supplierId = id(kSupplierDari);
  purchase.categoryId = purchases;
  purchase.reference = "BL-4471";
  engine.recordPurchase(sql, business, purchase);
  MoneyInput dollarPurchase = money(5, "800", "0d3e0700-0000-4000-8000-000000000006");
  dollarPurchase.supplierId = id(kSupplierEnglish);
  dollarPurchase.categoryId = purchases;
  engine.recordPurchase(sql, business, dollarPurchase);
  MoneyInput pashtoPurchase = money(2, "36500", "0d3e0700-0000-4000-8000-00000000000c");
  pashtoPurchase.supplierId = id(kSupplierPashto);
  pashtoPurchase.categoryId = purchases;
  engine.recordPurchase(sql, business, pashtoPurchase);

  // Must follow the sale it names. The allocation uses up the whole payment: 50,000 against the
  // sale of 154,827.875 leaves 104,827.875 of it unpaid.
  PaymentInput received;
  received.date = kToday;
  received.partyId = id(kCustomerDari);
  received.cashAccountId = book.cashAccountId;
  received.amount = dec("50000");
  received.allocations = {{id(kLargeSale), dec("50000")}};
  received.clientRequestId = id(kCustomerPayment);
  engine.recordCustomerPayment(sql, business, received);
  // The supplier side of the same pattern: 30,000 of the 98,000 purchase is paid, which leaves
  // 68,000 owing. The literal in the allocation must match that purchase's request id.
  PaymentInput paid;
  paid.date = kToday;
  paid.partyId = id(kSupplierDari);
  paid.cashAccountId = book.cashAccountId;
  paid.amount = dec("30000");
  paid.allocations = {{"0d3e0700-0000-4000-8000-000000000005", dec("30000")}};
  paid.clientRequestId = std::string("0d3e0700-0000-4000-8000-000000000008");
  engine.recordSupplierPayment(sql, business, paid);

  // The lines come to 12 x 850 = 10,200 and 3 x 1,200 = 3,600, together 13,800. The discount of
  // 200 brings that to 13,600, and the 5,000 paid now leaves 8,600 owing.
  InvoiceInput invoice;
  invoice.date = kToday;
  invoice.customerId = id(kCustomerPashto);
  invoice.cashAccountId = book.cashAccountId;
  InvoiceLineInput cloth;
  cloth.description = "ټوکر";
  cloth.quantity = dec("12");
  cloth.unitPrice = dec("850");
  cloth.unit = std::string("m");
  cloth.categoryId = sales;
  InvoiceLineInput sewing;
  sewing.description = "Sewing";
  sewing.quantity = dec("3");
  sewing.unitPrice = dec("1200");
  sewing.categoryId = services;
  invoice.lines = {cloth, sewing};
  invoice.discount = dec("200");
  invoice.paidAmount = dec("5000");
  invoice.clientRequestId = id(kInvoiceSale);
  invoice.paymentRequestId = std::string("0d3e0700-0000-4000-8000-00000000000a");
  engine.recordInvoice(sql, business, invoice);

  MoneyInput income = money(0, "12000", "0d3e0700-0000-4000-8000-00000000000b");
  income.cashAccountId = book.cashAccountId;
  income.categoryId = services;
  income.description = "Repair work";
  engine.recordIncome(sql, business, income);
  // The inputs that name the AFN cash box come to 50,000 - 30,000 + 5,000 + 12,000 - 15,000 =
  // 22,000 net. The sales and purchases made with money() name no cash box.
  MoneyInput expense = money(1, "15000", "0d3e0700-0000-4000-8000-00000000000d");
  expense.cashAccountId = book.cashAccountId;
  expense.categoryId = rent;
  expense.description = "کرایه دکان";
  engine.recordExpense(sql, business, expense);

  // The catalogue: goods with a usual supplier, a service, a dollar price, and an inactive item
  // without a price (codes without digits: they are drawn as stored).
  const auto item = [&](const char* itemId, const char* name, const char* kind, const char* unit,
                        const char* code, const char* price, const char* currency, bool active) {
    ItemInput input;
    input.name = name;
    input.kind = kind;
    input.unit = std::string(unit);
    if (code != nullptr) input.code = std::string(code);
    if (price != nullptr) {
      // The price and its currency are set together or not at all: the inactive item passes "AFN"
      // with a null price, and neither field is set for it.
      input.salePrice = dec(price);
      input.priceCurrencyCode = std::string(currency);
    }
    // kind is a char pointer, so it is wrapped in std::string to compare the text and not the
    // address.
    input.categoryId = std::string(kind) == "Service" ? services : sales;
    input.isActive = active;
    // Of the calls below, the first alone passes: the second is a service, the third is priced in
    // dollars and the fourth is inactive.
    if (std::string(kind) == "Goods" && active && currency == std::string("AFN")) {
      input.defaultSupplierId = id(kSupplierDari);
    }
    engine.createItem(sql, business, input, itemId);
  };
  item("0d3e0900-0000-4000-8000-000000000001", "پارچه نخی", "Goods", "m", "PRC", "850", "AFN",
       true);
  item("0d3e0900-0000-4000-8000-000000000002", "د جامو ګنډل", "Service", "piece", nullptr, "1200",
       "AFN", true);
  item("0d3e0900-0000-4000-8000-000000000003", "Office chair", "Goods", "piece", "CHR", "45.50",
       "USD", true);
  item("0d3e0900-0000-4000-8000-000000000004", "چای سبز کهنه", "Goods", "box", nullptr, nullptr,
       "AFN", false);
  return book;
}

}  // namespace

std::shared_ptr<const Clock> demoClock() {
  // Noon keeps the calendar date the same under a UTC offset of less than twelve hours either way.
  return std::make_shared<FakeClock>(sys_days{kToday} + hours{12});
}

QCoro::Task<DemoBook> seed(AppDatabase& db, std::string languageCode) {
  // Not a coroutine: the job and what it holds are its own, wherever the worker ends it.
  std::shared_ptr<const Clock> clock = demoClock();
  // The engine is built on a reference to the clock, so the job below captures both pointers and
  // keeps the clock alive with the engine. The database is taken by reference and must outlive the
  // work.
  auto engine = std::make_shared<LocalPostingEngine>(db, *clock);
  return db.transaction([clock, engine, languageCode = std::move(languageCode)](Sql& sql) {
    return write(sql, *engine, languageCode);
  });
}

}  // namespace quenvar::demo_book
