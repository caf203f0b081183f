// Thousands of random requests in several currencies, each checked as it is posted. The mix holds
// sales, purchases, income and expenses; customer and supplier payments allocated to open charges
// (in full, in part, over several charges, or not at all, at rates other than the charges', so
// that realized exchange gains and losses appear); deposits, withdrawals, transfers and
// corrections; offsets between linked customer and supplier records; invoices with discounts, tax,
// supplier costs and a payment now; and reversals of earlier transactions, including the ones the
// engine must refuse. Some requests are invalid on purpose: each must be refused with its code and
// leave the books exactly as they were. Repeated requests of the same kind return the first
// transaction and write nothing. The generator is seeded, so a failure repeats.
//
// After every step: each new transaction balances in base currency, and its lines in the
// transaction currency balance too (realized exchange differences are base-currency lines of their
// own); the trial balance of the business sums to zero; and every party the step touched (every
// party, now and then) satisfies the identity of its account:
//
//   partyBalance = sum over openItems of (amount - paid) - unsettled credits
//
// on the party's own side (a customer owes, the business owes a supplier), in the party's
// currency. Every line that names a party is in the party's currency, so the balance is the sum of
// the party's posted charges, less what posted payments and offsets took off the account, plus
// nothing from reversed transactions (each cancels with its reversal, and a charge whose payment
// is reversed is open again). A payment settles charges by its allocations; what it does not
// allocate ("unallocated": the amount less its allocations, an advance of a customer or a general
// payment to a supplier) lowers the balance without closing any charge. A negative opening
// balance is such a credit too: it is no charge (only the party's debits, for a supplier its
// credits, are charged) but it is on the account. Both count here as "unsettled credits" until
// their transaction is reversed. Only the allocations of the party's own payments and offsets
// count as paid: a sale can be a charge of its customer and of the supplier owed a share at once.
// The identity holds in the party's currency only; in base currency a charge and the payment that
// settles it meet at the charge's rate, and the difference goes to the exchange accounts.
//
// A payment is always in its party's currency and a transfer stays in one currency: requests in
// another currency are among the refused ones. Payments in a foreign currency settle charges
// booked at other (typed) rates, which is where the realized gains and losses come from.
//
// Sales and invoice lines whose supplier share or cost is owed to the supplier record linked to
// the sale's own customer are in the mix too: an offset between that pair settles the one sale on
// both sides under one payment record, and each side's allocation counts for that side only.
//
// A repeat through another kind of posting is someone else's request: it is refused and writes
// nothing. The test runs under several seeds; QUENVAR_PROPERTY_SEED runs one more of your choice.
#include "engine_fixture.h"

#include "database/derived_tables.h"

#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/minor.h"
#include "platform/uuid.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace quenvar::testing {
namespace {

const std::vector<std::uint64_t> kSeeds = {0x5eed2024, 1, 0xabcdef, 20260101};
constexpr int kOperations = 1500;
constexpr int kAllPartiesEvery = 250;  // steps between checks of every party of both books

const std::vector<std::string> kCurrencies = {"AFN", "USD", "EUR", "PKR", "IRR"};

struct PartyRef {
  LocalPartyKind kind;
  std::string id;
};

struct Book {
  std::string id;
  std::string base;
  std::map<std::string, std::vector<std::string>> customers;  // by currency
  std::map<std::string, std::vector<std::string>> suppliers;
  std::map<std::string, std::vector<std::string>> cashAccounts;  // by currency, two each
  std::vector<std::string> income;
  std::vector<std::string> expense;
  std::map<std::string, std::string> linked;  // customer -> its supplier record
  std::vector<std::string> linkedCustomers;
  std::vector<PartyRef> parties;
};

// What the test knows of a transaction it saw posted.
struct Entry {
  std::string businessId;
  std::string type;
  bool reversed = false;
  // Amounts on a party's account, on its own side, that lower its balance without settling a
  // charge: the unallocated part of a payment or offset, a negative opening balance.
  std::map<std::string, std::int64_t> unsettled;
  std::vector<std::string> settles;  // the charges its allocations target
};

// One random request: how to run it, the refusal it must meet (none: it must post), and what the
// test learns from the transactions it posted (in the order they were written).
struct Step {
  std::string label;
  std::function<std::string()> run;
  std::optional<std::string> refusal;
  std::optional<std::string> field;  // of the refusal, when it names one
  std::function<void(const std::vector<std::string>&)> learn;
};

Step makeStep(std::string label, std::function<std::string()> run) {
  Step step;
  step.label = std::move(label);
  step.run = std::move(run);
  return step;
}

class PostingPropertyTest : public EngineTest, public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    random_.seed(GetParam());
    // Each posting still commits or rolls back on its own; keeping its journal in memory and not
    // syncing every commit to the disk only makes the test fast.
    sql().execute("PRAGMA synchronous = OFF");
  }

  // ---- books ----

  Book makeBook(const std::string& base, int startMonth) {
    Book book;
    book.base = base;
    book.id = newBusiness(base, startMonth);
    for (const std::string& currency : kCurrencies) {
      if (currency != base) {
        engine().setRate(sql(), book.id, currency, ymd(2020, 1, 1), randomRate());
        engine().setRate(sql(), book.id, currency, ymd(2024, 6, 1), randomRate());
      }
      for (int i = 0; i < 3; ++i) {
        book.customers[currency].push_back(addParty(book.id, LocalPartyKind::customer, currency));
        book.suppliers[currency].push_back(addParty(book.id, LocalPartyKind::supplier, currency));
      }
      // One more of each kind through the engine, with an opening balance of either sign.
      for (const LocalPartyKind kind : {LocalPartyKind::customer, LocalPartyKind::supplier}) {
        PartyInput input;
        input.name = "Opening " + currency;
        input.phone = "0700 123 456";
        input.currencyCode = currency;
        const std::int64_t size = between(1, 10'000'000'000);
        const bool negative = chance(0.4);
        input.openingBalance = Minor::toDecimal(negative ? -size : size);
        const std::int64_t last = lastRowid();
        const std::string id = engine().createParty(sql(), book.id, kind, uuid::v7(), input);
        const auto opened = postedSince(last);
        if (!expectEqual(opened.size(), 1u, "one opening entry")) return book;
        learnNew(book.id, opened);
        if (negative) noteCredit(opened[0], id, size);
        (kind == LocalPartyKind::customer ? book.customers : book.suppliers)[currency].push_back(
            id);
      }
      book.cashAccounts[currency].push_back(
          currency == base ? cashBoxId(book.id) : addCashAccount(book.id, currency, "Bank"));
      book.cashAccounts[currency].push_back(addCashAccount(book.id, currency, "Cash"));
      // The first customer and supplier of each currency are two records of one person.
      const std::string& customer = book.customers[currency][0];
      engine().linkParties(sql(), book.id, customer, book.suppliers[currency][0]);
      book.linked[customer] = book.suppliers[currency][0];
      book.linkedCustomers.push_back(customer);
    }
    // And one pair in two currencies, which no offset can settle.
    engine().linkParties(sql(), book.id, book.customers["EUR"][1], book.suppliers["PKR"][1]);
    book.linked[book.customers["EUR"][1]] = book.suppliers["PKR"][1];
    book.linkedCustomers.push_back(book.customers["EUR"][1]);

    for (const auto& [currency, ids] : book.customers) {
      for (const auto& id : ids) book.parties.push_back({LocalPartyKind::customer, id});
    }
    for (const auto& [currency, ids] : book.suppliers) {
      for (const auto& id : ids) book.parties.push_back({LocalPartyKind::supplier, id});
    }
    for (const char* name : {"Sales", "Services", "Other income"}) {
      book.income.push_back(categoryId(book.id, name));
    }
    for (const char* name : {"Rent", "Salaries", "Purchases", "Other expenses"}) {
      book.expense.push_back(categoryId(book.id, name));
    }
    return book;
  }

  // ---- random values ----

  template <typename T>
  const T& pick(const std::vector<T>& values) {
    return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random_)];
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
  }
  // 0.001 to 500 with up to eight decimals.
  Decimal randomRate() { return Decimal::fromScaled(between(100'000, 50'000'000'000), 8); }
  // At least one unit, so that every entry is worth at least a minor unit in base currency;
  // sometimes with more decimals than a minor unit holds.
  Decimal randomAmount() {
    if (chance(0.2)) return Decimal::fromScaled(between(1'000'000, 10'000'000'000'000), 6);
    return Decimal::fromScaled(between(10'000, 10'000'000'000), 4);
  }
  // Between zero and `limit` minor units, as a decimal.
  Decimal partOf(std::int64_t limit) { return Minor::toDecimal(between(0, limit)); }
  std::chrono::year_month_day randomDate() {
    return ymd(static_cast<int>(between(2023, 2025)), static_cast<unsigned>(between(1, 12)),
               static_cast<unsigned>(between(1, 28)));
  }
  std::string pickCurrency(const Book& book) { return chance(0.4) ? book.base : pick(kCurrencies); }
  // A supplier of the currency; for a customer with a supplier record of its own, often that
  // one (see the top).
  std::string supplierFor(const Book& book, const std::string& currency,
                          const std::optional<std::string>& customerId) {
    if (customerId && book.linked.count(*customerId) != 0 && chance(0.4)) {
      const std::string& own = book.linked.at(*customerId);
      if (currencyOf(own) == currency) {
        ++seen_["share owed to the linked supplier"];
        return own;
      }
    }
    return pick(book.suppliers.at(currency));
  }

  // ---- the steps ----

  // A sale, purchase, income or expense.
  Step randomOperation(const Book& book) {
    const std::string currency = pickCurrency(book);
    MoneyInput input;
    input.date = randomDate();
    input.amount = randomAmount();
    if (currency != book.base && chance(0.7)) input.exchangeRate = randomRate();
    if (chance(0.5)) input.description = chance(0.5) ? "  paid in full " : "   ";
    if (chance(0.3)) input.reference = "R-" + std::to_string(between(1, 999));
    input.clientRequestId = uuid::v4();
    const std::int64_t a = Minor::fromDecimal(input.amount);

    switch (between(0, 6)) {
      case 0:
      case 1: {  // goods or service
        input.saleKind =
            chance(0.5) ? "Goods" : (chance(0.5) ? "Service" : std::optional<std::string>());
        input.customerId = pick(book.customers.at(currency));
        input.categoryId = pick(book.income);
        if (input.saleKind != "Service" && chance(0.6)) {
          input.supplierId = supplierFor(book, currency, input.customerId);
          if (chance(0.8)) input.supplierShare = chance(0.1) ? input.amount : partOf(a);
        }
        return makeStep(
            "sale", [this, &book, input] { return engine().recordSale(sql(), book.id, input); });
      }
      case 2: {  // transfer or cash handed out
        input.saleKind = chance(0.5) ? "Transfer" : "Cash";
        input.customerId = pick(book.customers.at(currency));
        if (input.saleKind == "Cash" || chance(0.5)) {
          input.cashAccountId = pick(book.cashAccounts.at(currency));
        } else {
          input.supplierId = supplierFor(book, currency, input.customerId);
        }
        if (chance(0.7)) input.fee = partOf(a - 1);
        return makeStep("transfer sale", [this, &book, input] {
          return engine().recordSale(sql(), book.id, input);
        });
      }
      case 3:
      case 4:
        input.supplierId = pick(book.suppliers.at(currency));
        input.categoryId = pick(book.expense);
        return makeStep("purchase", [this, &book, input] {
          return engine().recordPurchase(sql(), book.id, input);
        });
      case 5:
        input.cashAccountId = pick(book.cashAccounts.at(currency));
        input.categoryId = pick(book.income);
        if (chance(0.3)) input.customerId = pick(book.customers.at(currency));
        return makeStep("income", [this, &book, input] {
          return engine().recordIncome(sql(), book.id, input);
        });
      default:
        input.cashAccountId = pick(book.cashAccounts.at(currency));
        input.categoryId = pick(book.expense);
        if (chance(0.3)) input.supplierId = pick(book.suppliers.at(pick(kCurrencies)));
        return makeStep("expense", [this, &book, input] {
          return engine().recordExpense(sql(), book.id, input);
        });
    }
  }

  // A customer or supplier payment, spread over some of the party's open charges.
  Step randomPayment(const Book& book) {
    const LocalPartyKind kind = chance(0.5) ? LocalPartyKind::customer : LocalPartyKind::supplier;
    const bool customer = kind == LocalPartyKind::customer;
    const std::string currency = pickCurrency(book);
    PaymentInput input;
    input.date = randomDate();
    input.partyId = pick((customer ? book.customers : book.suppliers).at(currency));
    input.cashAccountId = pick(book.cashAccounts.at(currency));
    if (chance(0.4)) input.description = chance(0.5) ? " on account " : " ";
    if (chance(0.3)) input.reference = "P-" + std::to_string(between(1, 999));
    if (chance(0.8)) input.clientRequestId = uuid::v4();

    auto open = engine().openItems(sql(), book.id, kind, input.partyId);
    std::shuffle(open.begin(), open.end(), random_);
    const std::size_t taken =
        chance(0.25)
            ? 0
            : static_cast<std::size_t>(between(0, std::min<std::int64_t>(3, std::ssize(open))));
    std::int64_t allocated = 0;
    std::vector<std::string> kinds;  // what the payment covers, counted once it is posted
    for (std::size_t i = 0; i < taken; ++i) {
      const std::int64_t part = chance(0.4) ? open[i].openMinor() : between(1, open[i].openMinor());
      input.allocations.push_back({open[i].transactionId, Minor::toDecimal(part)});
      allocated += part;
      kinds.push_back(part < open[i].openMinor() ? "partial allocation" : "full allocation");
    }
    if (taken > 1) kinds.push_back("several allocations");
    const std::int64_t rest =
        taken == 0 ? between(1, 10'000'000'000) : (chance(0.5) ? 0 : between(1, 100'000'000));
    if (rest > 0) kinds.push_back("unallocated payment");
    input.amount = Minor::toDecimal(allocated + rest);

    Step step = makeStep(customer ? "customer payment" : "supplier payment", {});
    // Now and then a request the engine must refuse.
    const std::int64_t fault = between(0, 99);
    if (fault < 4) {
      std::string other = pick(kCurrencies);
      if (other == currency) other = currency == "USD" ? "EUR" : "USD";
      input.cashAccountId = pick(book.cashAccounts.at(other));
      step.refusal = "validation_failed";  // the cash account is in another currency
      step.field = "cashAccountId";
    } else if (fault < 7 && !open.empty()) {
      input.allocations = {{open[0].transactionId, Minor::toDecimal(open[0].openMinor() + 1)}};
      input.amount = Minor::toDecimal(open[0].openMinor() + 1);
      step.refusal = "validation_failed";  // more than the charge's outstanding amount
      step.field = "allocations";
    } else if (fault < 9 && allocated > 1) {
      input.amount = Minor::toDecimal(allocated - 1);
      step.refusal = "validation_failed";  // the allocations exceed the amount
      step.field = "allocations";
    } else if (fault < 11) {
      // A reversed transaction, or a reversal, is no open charge of anyone.
      std::vector<std::string> closed;
      for (const auto& id : order_) {
        if (entries_.at(id).reversed || entries_.at(id).type == "Reversal") closed.push_back(id);
      }
      if (!closed.empty()) {
        input.allocations = {{pick(closed), Minor::toDecimal(1)}};
        input.amount = Minor::toDecimal(1);
        step.refusal = "validation_failed";
        step.field = "allocations";
      }
    }
    step.run = [this, &book, kind, input] {
      return kind == LocalPartyKind::customer
                 ? engine().recordCustomerPayment(sql(), book.id, input)
                 : engine().recordSupplierPayment(sql(), book.id, input);
    };
    step.learn = [this, input, allocated, rest, kinds](const std::vector<std::string>& ids) {
      if (!expectEqual(ids.size(), 1u, "one payment")) return;
      for (const auto& kind : kinds) ++seen_[kind];
      if (rest > 0) noteCredit(ids[0], input.partyId, rest);
      std::multiset<std::pair<std::string, std::int64_t>> asked, written;
      for (const auto& a : input.allocations) {
        asked.insert({a.transactionId, Minor::fromDecimal(a.amount)});
      }
      for (const auto& [target, minor] : allocationsOf(ids[0])) written.insert({target, minor});
      EXPECT_EQ(asked, written);
      EXPECT_EQ(transaction(ids[0]).amountMinor, allocated + rest);
    };
    return step;
  }

  // A deposit, withdrawal, transfer or correction.
  Step randomCashMovement(const Book& book) {
    const std::string currency = pickCurrency(book);
    const auto& accounts = book.cashAccounts.at(currency);
    CashMovement input;
    input.kind = pick(std::vector<std::string>{"Deposit", "Withdrawal", "Transfer", "Correction"});
    const std::size_t from = static_cast<std::size_t>(between(0, 1));
    input.cashAccountId = accounts[from];
    input.clientRequestId = chance(0.8) ? uuid::v4() : "  ";
    input.date = randomDate();
    input.amount = randomAmount();
    if (currency != book.base && chance(0.6)) input.exchangeRate = randomRate();
    if (chance(0.4)) input.description = " owner ";
    Step step = makeStep("cash " + input.kind, {});
    if (input.kind == "Transfer") {
      input.toCashAccountId = accounts[1 - from];
      const std::int64_t fault = between(0, 9);
      if (fault == 0) {
        input.toCashAccountId = input.cashAccountId;
        step.refusal = "validation_failed";  // the same account
        step.field = "toCashAccountId";
      } else if (fault == 1) {
        std::string other = pick(kCurrencies);
        if (other == currency) other = currency == "AFN" ? "IRR" : "AFN";
        input.toCashAccountId = pick(book.cashAccounts.at(other));
        step.refusal = "validation_failed";  // transfers stay in one currency
        step.field = "toCashAccountId";
      }
    } else if (input.kind == "Correction") {
      input.reason = chance(0.5) ? "OpeningBalance" : "CountDifference";
      input.increase = chance(0.5);
      if (chance(0.9)) {
        input.description = "Counted";
      } else {
        input.description = "   ";
        step.refusal = "validation_failed";  // a correction needs its note
        step.field = "description";
      }
    }
    step.run = [this, &book, input] { return engine().recordCashMovement(sql(), book.id, input); };
    return step;
  }

  // An offset between a linked customer and supplier record.
  Step randomOffset(const Book& book) {
    OffsetBodyArgs input;
    input.customerId = pick(book.linkedCustomers);
    const std::string supplierId = book.linked.at(input.customerId);
    input.date = randomDate();
    input.clientRequestId = chance(0.8) ? uuid::v4() : "";
    if (chance(0.3)) input.description = " set off ";
    Step step = makeStep("offset", {});
    const auto owed =
        engine().partyBalance(sql(), book.id, LocalPartyKind::customer, input.customerId);
    const auto owing = engine().partyBalance(sql(), book.id, LocalPartyKind::supplier, supplierId);
    const std::int64_t most = std::min(owed.balanceMinor, owing.balanceMinor);
    const bool sameCurrency = currencyOf(input.customerId) == currencyOf(supplierId);
    std::int64_t a = 0;
    if (!sameCurrency || most < 1 || chance(0.1)) {
      a = std::max<std::int64_t>(most, 0) + between(1, 100'000'000);
      step.refusal = "validation_failed";
      step.field = sameCurrency ? "amount" : "customerId";
    } else {
      a = chance(0.3) ? most : between(1, most);
    }
    input.amount = Minor::toDecimal(a);
    const std::int64_t openCustomer =
        openTotal(book.id, LocalPartyKind::customer, input.customerId);
    const std::int64_t openSupplier = openTotal(book.id, LocalPartyKind::supplier, supplierId);
    step.run = [this, &book, input] { return engine().recordOffset(sql(), book.id, input); };
    step.learn = [this, &book, input, supplierId, a, openCustomer,
                  openSupplier](const std::vector<std::string>& ids) {
      if (!expectEqual(ids.size(), 1u, "one offset")) return;
      // Oldest charges first on each side; what the charges cannot take stays on the account.
      if (a > openCustomer) noteCredit(ids[0], input.customerId, a - openCustomer);
      if (a > openSupplier) noteCredit(ids[0], supplierId, a - openSupplier);
      std::int64_t allocated = 0;
      std::set<std::string> targets;
      for (const auto& [target, minor] : allocationsOf(ids[0])) {
        allocated += minor;
        if (!targets.insert(target).second) ++seen_["offset of a shared sale"];
      }
      EXPECT_EQ(allocated, std::min(a, openCustomer) + std::min(a, openSupplier));
      EXPECT_EQ(openTotal(book.id, LocalPartyKind::customer, input.customerId),
                openCustomer - std::min(a, openCustomer));
      EXPECT_EQ(openTotal(book.id, LocalPartyKind::supplier, supplierId),
                openSupplier - std::min(a, openSupplier));
    };
    return step;
  }

  // An itemised sale on a customer's account or to a walk-in buyer.
  Step randomInvoice(const Book& book) {
    const std::string currency = pickCurrency(book);
    const bool walkIn = chance(0.25);
    InvoiceInput input;
    input.date = randomDate();
    if (!walkIn) input.customerId = pick(book.customers.at(currency));
    const std::string cash = pick(book.cashAccounts.at(currency));
    std::int64_t subtotal = 0;
    const std::int64_t lineCount = between(1, 4);
    for (std::int64_t i = 0; i < lineCount; ++i) {
      InvoiceLineInput line;
      line.description = chance(0.1) ? "  Ticket  " : "Line " + std::to_string(i + 1);
      line.quantity = Decimal::fromScaled(between(1, 2000), 2);
      line.unitPrice = Decimal::fromScaled(between(0, 50'000'000), 2);
      const std::int64_t gross = Minor::fromDecimal(line.quantity * line.unitPrice);
      if (chance(0.3)) line.discount = partOf(gross);
      const std::int64_t amount = gross - (line.discount ? Minor::fromDecimal(*line.discount) : 0);
      if (chance(0.3)) {
        line.supplierId = supplierFor(book, currency, input.customerId);
        line.cost = partOf(amount + amount / 5);  // sometimes above the line amount
        line.passenger = " A. Passenger ";
        line.ticketNumber = "T-" + std::to_string(between(1, 99999));
      }
      line.categoryId = pick(book.income);
      if (chance(0.2)) line.unit = " pcs ";
      subtotal += amount;
      input.lines.push_back(line);
    }
    std::int64_t discount = 0;
    if (chance(0.3)) {
      discount = between(0, subtotal);
      input.discount = Minor::toDecimal(discount);
    }
    Decimal taxRate(0);
    if (chance(0.4)) {
      taxRate = Decimal::fromScaled(between(0, 10'000), 2);
      input.taxRate = taxRate;
    }
    const std::int64_t tax = Minor::roundHalfAwayFromZero(Decimal::fromInt64(subtotal - discount) *
                                                          taxRate * Decimal::parse("0.01"))
                                 .get_si();
    const std::int64_t total = subtotal - discount + tax;
    std::int64_t paid = 0;
    if (walkIn) {
      input.cashAccountId = cash;
      input.walkInName = " Walk-in ";
      if (chance(0.3)) input.paidAmount = randomAmount();  // ignored for a walk-in sale
    } else if (total >= 1 && chance(0.6)) {
      paid = chance(0.3) ? total : between(1, total);
      input.paidAmount = Minor::toDecimal(paid);
      input.cashAccountId = cash;
      if (chance(0.5)) input.paymentRequestId = uuid::v4();
    } else if (chance(0.3)) {
      input.cashAccountId = cash;
    }
    if (chance(0.4)) input.description = " invoice ";
    if (chance(0.8)) input.clientRequestId = uuid::v4();

    Step step = makeStep(walkIn ? "walk-in invoice" : "invoice", {});
    if (total < 1) {
      step.refusal = "validation_failed";
      step.field = "amount";
    }
    step.run = [this, &book, input] { return engine().recordInvoice(sql(), book.id, input); };
    step.learn = [this, total, paid, lineCount, discount](const std::vector<std::string>& ids) {
      if (!expectEqual(ids.size(), paid > 0 ? 2u : 1u, "the sale and its payment now")) return;
      EXPECT_EQ(transaction(ids[0]).amountMinor, total);
      auto stored = sql().selectSingle(
          "SELECT i.discount_minor, (SELECT COUNT(*) FROM ledger_invoice_lines l WHERE "
          "l.transaction_id = i.transaction_id) AS n FROM ledger_invoices i WHERE "
          "i.transaction_id = ?",
          {ids[0]});
      EXPECT_EQ(stored.integer("discount_minor"), discount);
      EXPECT_EQ(stored.integer("n"), lineCount);
      if (paid > 0) {
        ++seen_["invoice paid now"];
        EXPECT_EQ(transaction(ids[1]).type, "CustomerPayment");
        EXPECT_EQ(transaction(ids[1]).amountMinor, paid);
        EXPECT_EQ(entries_.at(ids[1]).settles, std::vector<std::string>{ids[0]});
      }
    };
    return step;
  }

  // The reversal of an earlier transaction of the book, which the engine may have to refuse.
  Step randomReversal(const Book& book) {
    std::vector<std::string> posted, reversed, reversals, foreign;
    for (const auto& id : order_) {
      const Entry& entry = entries_.at(id);
      if (entry.businessId != book.id) {
        foreign.push_back(id);
      } else if (entry.type == "Reversal") {
        reversals.push_back(id);
      } else {
        (entry.reversed ? reversed : posted).push_back(id);
      }
    }
    std::string target;
    Step step = makeStep("reversal", {});
    const std::int64_t kind = between(0, 9);
    if (kind < 6 && !posted.empty()) {
      target = pick(posted);
      if (settledByPostedPayment(target)) step.refusal = "has_allocations";
    } else if (kind < 8 && !reversed.empty()) {
      target = pick(reversed);
      step.refusal = "not_posted";  // reversing twice
    } else if (kind < 9 && !reversals.empty()) {
      target = pick(reversals);
      step.refusal = "cannot_reverse_reversal";
    } else if (!foreign.empty()) {
      target = pick(foreign);
      step.refusal = "transaction_not_found";  // a transaction of the other business
    } else {
      return randomOperation(book);
    }
    std::optional<std::string> reason;
    if (chance(0.5)) reason = chance(0.5) ? " wrong amount " : "  ";
    step.run = [this, &book, target, reason] {
      return engine().reverse(sql(), book.id, target, reason);
    };
    step.learn = [this, target](const std::vector<std::string>& ids) {
      if (!expectEqual(ids.size(), 1u, "one reversal")) return;
      entries_.at(target).reversed = true;
      const auto original = transaction(target);
      EXPECT_EQ(original.status, "Reversed");
      EXPECT_EQ(original.reversedById, ids[0]);
      EXPECT_EQ(transaction(ids[0]).reversalOfId, target);
      ++seen_["reversed " + entries_.at(target).type];
    };
    return step;
  }

  // A repeated request of an earlier transaction: through an operation of the same kind it returns
  // the first transaction and writes nothing; through another kind it is refused.
  Step randomRepeat() {
    const std::string id = pick(order_);
    const std::string businessId = entries_.at(id).businessId;
    const std::string& type = entries_.at(id).type;
    Step step = makeStep("repeat", {});
    std::int64_t kind = between(0, 2);
    if (type == "Expense") kind = 0;
    if (type == "SupplierPayment") kind = 1;
    if (type == "OwnerDeposit") kind = 2;
    const char* kinds[] = {"Expense", "SupplierPayment", "OwnerDeposit"};
    if (type != kinds[kind]) {
      step.label = "repeat of another kind";
      step.refusal = "request_id_taken";
    }
    switch (kind) {
      case 0:
        step.run = [this, id, businessId] {
          MoneyInput repeat;
          repeat.date = ymd(2024, 1, 1);
          repeat.amount = randomAmount();
          repeat.clientRequestId = id;
          return engine().recordExpense(sql(), businessId, repeat);
        };
        break;
      case 1:
        step.run = [this, id, businessId] {
          PaymentInput repeat;
          repeat.date = ymd(2024, 1, 1);
          repeat.amount = randomAmount();
          repeat.clientRequestId = id;
          return engine().recordSupplierPayment(sql(), businessId, repeat);
        };
        break;
      default:
        step.run = [this, id, businessId] {
          CashMovement repeat;
          repeat.kind = "Deposit";
          repeat.date = ymd(2024, 1, 1);
          repeat.amount = randomAmount();
          repeat.clientRequestId = id;
          return engine().recordCashMovement(sql(), businessId, repeat);
        };
    }
    return step;
  }

  Step randomStep(const Book& book) {
    const std::int64_t roll = between(0, 99);
    if (roll < 5 && !order_.empty()) return randomRepeat();
    if (roll < 38) return randomOperation(book);
    if (roll < 55) return randomPayment(book);
    if (roll < 63) return randomCashMovement(book);
    if (roll < 70) return randomOffset(book);
    if (roll < 84) return randomInvoice(book);
    if (!order_.empty()) return randomReversal(book);
    return randomOperation(book);
  }

  // ---- what the database holds ----

  std::int64_t lastRowid() {
    return sql()
        .selectSingle("SELECT COALESCE(MAX(rowid), 0) AS n FROM ledger_transactions")
        .integer("n");
  }
  std::vector<std::string> postedSince(std::int64_t rowid) {
    std::vector<std::string> ids;
    for (const auto& row : sql().select(
             "SELECT id FROM ledger_transactions WHERE rowid > ? ORDER BY rowid", {rowid})) {
      ids.push_back(row.text("id"));
    }
    return ids;
  }
  // The rows a refused or repeated request must not change.
  std::string fingerprint() {
    const auto row = sql().selectSingle(
        "SELECT (SELECT COUNT(*) FROM ledger_transactions) AS t, "
        "(SELECT COUNT(*) FROM ledger_transactions WHERE status = 'Posted') AS posted, "
        "(SELECT COUNT(*) FROM ledger_lines) AS l, (SELECT COUNT(*) FROM ledger_payments) AS p, "
        "(SELECT COUNT(*) FROM ledger_allocations) AS a, "
        "(SELECT COALESCE(SUM(last_value), 0) FROM ledger_sequences) AS s, "
        "(SELECT COUNT(*) FROM ledger_fiscal_years) AS f, "
        "(SELECT COUNT(*) FROM ledger_invoices) AS i, "
        "(SELECT COUNT(*) FROM ledger_invoice_lines) AS il");
    std::ostringstream out;
    for (const char* column : {"t", "posted", "l", "p", "a", "s", "f", "i", "il"}) {
      out << column << "=" << row.integer(column) << " ";
    }
    return out.str();
  }
  std::vector<std::pair<std::string, std::int64_t>> allocationsOf(const std::string& id) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& row : sql().select(
             "SELECT a.target_transaction_id AS t, a.amount_minor AS m FROM ledger_allocations a "
             "JOIN ledger_payments p ON p.id = a.payment_id WHERE p.transaction_id = ?",
             {id})) {
      out.emplace_back(row.text("t"), row.integer("m"));
    }
    return out;
  }
  std::string currencyOf(const std::string& partyId) {
    return sql()
        .selectSingle("SELECT currency_code FROM ledger_parties WHERE id = ?", {partyId})
        .text("currency_code");
  }
  std::int64_t openTotal(const std::string& businessId, LocalPartyKind kind,
                         const std::string& partyId) {
    std::int64_t total = 0;
    for (const auto& item : engine().openItems(sql(), businessId, kind, partyId)) {
      total += item.openMinor();
    }
    return total;
  }
  bool settledByPostedPayment(const std::string& charge) {
    for (const auto& payment : settledBy_[charge]) {
      if (!entries_.at(payment).reversed) return true;
    }
    return false;
  }
  // Notes a credit on a party's account that settles no charge.
  void noteCredit(const std::string& transactionId, const std::string& partyId,
                  std::int64_t amount) {
    entries_.at(transactionId).unsettled[partyId] = amount;
    creditsOf_[partyId].push_back(transactionId);
  }

  // What a later posting must not change in a transaction: its row (but for the status and the
  // reversal mark) and its lines.
  std::string digest(const std::string& id) {
    const auto row = sql().selectSingle(
        "SELECT t.type || '|' || t.date || '|' || t.currency_code || '|' || t.exchange_rate || "
        "'|' || t.amount_minor || '|' || COALESCE(t.number, '') || '|' || "
        "COALESCE(t.customer_id, '') || '|' || COALESCE(t.supplier_id, '') || '|' || "
        "(SELECT GROUP_CONCAT(x, ';') FROM (SELECT l.line_number || ':' || l.account_id || ':' || "
        "l.debit_minor || ':' || l.credit_minor || ':' || l.foreign_debit_minor || ':' || "
        "l.foreign_credit_minor || ':' || l.exchange_rate || ':' || COALESCE(l.customer_id, '') "
        "|| ':' || COALESCE(l.supplier_id, '') AS x FROM ledger_lines l WHERE l.transaction_id = "
        "t.id ORDER BY l.line_number)) AS d FROM ledger_transactions t WHERE t.id = ?",
        {id});
    return row.text("d");
  }

  // Records the new transactions in the model: their type, business and the charges they settle.
  void learnNew(const std::string& businessId, const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
      Entry entry;
      entry.businessId = businessId;
      entry.type = transaction(id).type;
      for (const auto& [target, minor] : allocationsOf(id)) {
        entry.settles.push_back(target);
        settledBy_[target].push_back(id);
      }
      entries_.emplace(id, std::move(entry));
      order_.push_back(id);
      digests_[id] = digest(id);
    }
  }

  template <typename A, typename B>
  bool expectEqual(const A& actual, const B& expected, const char* what) {
    EXPECT_EQ(actual, expected) << what;
    return actual == expected;
  }

  // ---- the checks ----

  // Returns the number of lines of the transaction.
  std::int64_t expectBalanced(const std::string& id) {
    auto lines = sql().select(
        "SELECT t.type, t.currency_code AS tc, t.exchange_rate AS tr, t.amount_minor, "
        "t.reversal_of_id, b.base_currency_code AS base, a.code, l.currency_code AS lc, "
        "l.exchange_rate AS lr, l.debit_minor, l.credit_minor, l.foreign_debit_minor, "
        "l.foreign_credit_minor, l.customer_id, l.supplier_id FROM ledger_transactions t "
        "JOIN ledger_businesses b ON b.id = t.business_id "
        "JOIN ledger_lines l ON l.transaction_id = t.id "
        "JOIN ledger_accounts a ON a.id = l.account_id WHERE t.id = ? ORDER BY l.line_number",
        {id});
    EXPECT_GE(lines.size(), 2u) << id;
    if (lines.empty()) return 0;
    const auto& first = lines[0];
    const std::string type = first.text("type");
    // A reversal mirrors its original; the rules of the original's type hold for it.
    const std::string original =
        type == "Reversal" ? transaction(first.text("reversal_of_id")).type : type;
    const bool settles =
        original == "CustomerPayment" || original == "SupplierPayment" || original == "Offset";
    const Decimal rate = Decimal::parse(first.text("tr"));
    std::int64_t debit = 0, credit = 0, foreignDebit = 0, foreignCredit = 0, exchange = 0;
    std::int64_t settlingDebit = 0, settlingCredit = 0;
    for (const auto& line : lines) {
      const std::int64_t fd = line.integer("foreign_debit_minor");
      const std::int64_t fc = line.integer("foreign_credit_minor");
      const std::int64_t d = line.integer("debit_minor");
      const std::int64_t c = line.integer("credit_minor");
      const Decimal lineRate = Decimal::parse(line.text("lr"));
      debit += d;
      credit += c;
      EXPECT_TRUE((d > 0) != (c > 0) || (d == 0 && c == 0 && (fd > 0) != (fc > 0)))
          << "one side per line in " << id;
      // Each base amount is its own rounding at the line's rate, moved by at most the entry's
      // residue.
      EXPECT_LE(std::abs(d + c - Minor::toBase(fd + fc, lineRate)),
                static_cast<std::int64_t>(lines.size()));
      const std::string code = line.text("code");
      if (settles && (code == "4900" || code == "5900")) {
        // A realized exchange difference: in base currency at rate 1, no party, a gain on the
        // credit side and a loss on the debit side (the other way round in a reversal).
        ++exchange;
        ++seen_[code == "4900" ? "exchange gain" : "exchange loss"];
        EXPECT_EQ(line.text("lc"), line.text("base"));
        EXPECT_EQ(lineRate, Decimal(1));
        EXPECT_EQ(fd, d);
        EXPECT_EQ(fc, c);
        EXPECT_FALSE(line.optionalText("customer_id") || line.optionalText("supplier_id"));
        EXPECT_EQ((code == "4900") == (type == "Reversal"), d > 0) << "side of " << code;
        continue;
      }
      settlingDebit += d;
      settlingCredit += c;
      foreignDebit += fd;
      foreignCredit += fc;
      EXPECT_EQ(line.text("lc"), line.text("tc"));
      // Only payments and offsets settle charges at the charges' own rates.
      if (!settles) {
        EXPECT_EQ(lineRate, rate);
      }
    }
    EXPECT_GE(debit, 1);
    EXPECT_EQ(debit, credit) << "base of " << type << " " << id;
    EXPECT_EQ(foreignDebit, foreignCredit) << first.text("tc") << " of " << type << " " << id;
    // The difference between the settling lines in base is exactly what the exchange line takes.
    EXPECT_EQ(exchange, settlingDebit == settlingCredit ? 0 : 1) << type << " " << id;
    // The amount is the foreign total of the entry; an invoice, whose discount and costs above a
    // line's amount add debits of their own, carries its total on its first line.
    const std::string invoice = type == "Reversal" ? first.text("reversal_of_id") : id;
    if (sql().selectOptional("SELECT 1 FROM ledger_invoices WHERE transaction_id = ?", {invoice})) {
      EXPECT_EQ(first.integer("foreign_debit_minor") + first.integer("foreign_credit_minor"),
                first.integer("amount_minor"));
    } else {
      EXPECT_EQ(foreignDebit, first.integer("amount_minor")) << type << " " << id;
    }
    return static_cast<std::int64_t>(lines.size());
  }

  void expectTrialBalanceSumsToZero(const std::string& businessId) {
    std::int64_t debit = 0, credit = 0;
    for (const auto& row : engine().trialBalance(sql(), businessId)) {
      debit += row.debitMinor;
      credit += row.creditMinor;
    }
    EXPECT_EQ(debit, credit);
  }

  // The balance of a party is what its open charges still ask, less its unsettled credits.
  void expectPartyIdentity(const std::string& businessId, LocalPartyKind kind,
                           const std::string& partyId) {
    const LocalBalance balance = engine().partyBalance(sql(), businessId, kind, partyId);
    std::int64_t open = 0;
    for (const auto& item : engine().openItems(sql(), businessId, kind, partyId)) {
      EXPECT_GT(item.amountMinor, 0);
      EXPECT_GE(item.paidMinor, 0);
      EXPECT_LT(item.paidMinor, item.amountMinor);
      open += item.openMinor();
    }
    std::int64_t unsettled = 0;
    for (const auto& id : creditsOf_[partyId]) {
      const Entry& entry = entries_.at(id);
      if (!entry.reversed) unsettled += entry.unsettled.at(partyId);
    }
    EXPECT_EQ(balance.balanceMinor, open - unsettled)
        << (kind == LocalPartyKind::customer ? "customer " : "supplier ") << partyId;
  }

  // The parties named by the new transactions or by their lines.
  std::set<std::pair<bool, std::string>> partiesOf(const std::vector<std::string>& ids) {
    std::set<std::pair<bool, std::string>> parties;  // (customer?, id)
    for (const auto& id : ids) {
      for (const auto& row : sql().select(
               "SELECT customer_id, supplier_id FROM ledger_lines WHERE transaction_id = ?1 "
               "UNION SELECT customer_id, supplier_id FROM ledger_transactions WHERE id = ?1",
               {id})) {
        if (auto c = row.optionalText("customer_id")) parties.insert({true, *c});
        if (auto s = row.optionalText("supplier_id")) parties.insert({false, *s});
      }
    }
    return parties;
  }

  std::mt19937_64 random_;
  std::map<std::string, Entry> entries_;
  std::vector<std::string> order_;              // transaction ids in the order they were posted
  std::map<std::string, std::string> digests_;  // as each transaction was first seen
  std::map<std::string, std::vector<std::string>> settledBy_;  // charge -> payments and offsets
  std::map<std::string, std::vector<std::string>> creditsOf_;  // party -> its unsettled credits
  std::map<std::string, int> seen_;
};

TEST_P(PostingPropertyTest, RandomRequestsKeepEntriesTrialBalanceAndPartyAccountsConsistent) {
  std::vector<Book> books;
  books.push_back(makeBook("AFN", 1));
  books.push_back(makeBook("USD", 7));
  ASSERT_FALSE(::testing::Test::HasFailure());

  std::map<std::string, std::int64_t> lineCount;
  for (const auto& id : order_) lineCount[id] = expectBalanced(id);
  for (int i = 0; i < kOperations; ++i) {
    SCOPED_TRACE("operation " + std::to_string(i) + " of seed " + std::to_string(GetParam()));
    const Book& book = books[static_cast<std::size_t>(between(0, 1))];
    Step step = randomStep(book);
    SCOPED_TRACE(step.label);
    const std::string before = fingerprint();
    const std::int64_t last = lastRowid();

    if (step.label == "repeat") {
      const std::size_t known = order_.size();
      std::string id;
      try {
        id = step.run();
      } catch (const LocalLedgerException& refusal) {
        FAIL() << refusal.toString();
      }
      EXPECT_TRUE(entries_.count(id)) << id;
      EXPECT_EQ(fingerprint(), before);
      EXPECT_EQ(order_.size(), known);
      ++seen_["repeat"];
      continue;
    }
    if (step.refusal) {
      const LocalLedgerException refusal = refusalOf(step.run);
      EXPECT_EQ(refusal.code(), *step.refusal) << refusal.toString();
      if (step.field) {
        EXPECT_EQ(refusal.field(), step.field) << refusal.toString();
      }
      EXPECT_EQ(fingerprint(), before) << "a refused " << step.label << " wrote something";
      ++seen_["refused " + refusal.code()];
      if (::testing::Test::HasFailure()) return;
      continue;
    }

    std::string id;
    try {
      id = step.run();
    } catch (const LocalLedgerException& refusal) {
      FAIL() << refusal.toString();
    }
    const std::vector<std::string> ids = postedSince(last);
    ASSERT_FALSE(ids.empty()) << "a new transaction";
    EXPECT_EQ(ids[0], id);
    for (const auto& newId : ids) {
      ASSERT_TRUE(lineCount.emplace(newId, expectBalanced(newId)).second) << newId;
    }
    learnNew(book.id, ids);
    if (step.learn) step.learn(ids);
    ++seen_[step.label];
    expectTrialBalanceSumsToZero(book.id);
    for (const auto& [customer, partyId] : partiesOf(ids)) {
      expectPartyIdentity(book.id, customer ? LocalPartyKind::customer : LocalPartyKind::supplier,
                          partyId);
    }
    if (i % kAllPartiesEvery == 0) {
      for (const Book& each : books) {
        for (const auto& party : each.parties) expectPartyIdentity(each.id, party.kind, party.id);
      }
    }
    if (::testing::Test::HasFailure()) return;
  }

  // Nothing posted earlier was changed by what came after, but for the mark of a reversal.
  auto unbalanced = sql().select(
      "SELECT l.transaction_id, SUM(l.debit_minor) - SUM(l.credit_minor) AS base, "
      "SUM(CASE WHEN a.code IN ('4900', '5900') AND t.type IN ('CustomerPayment', "
      "'SupplierPayment', 'Offset', 'Reversal') THEN 0 ELSE l.foreign_debit_minor - "
      "l.foreign_credit_minor END) AS own FROM ledger_lines l "
      "JOIN ledger_accounts a ON a.id = l.account_id "
      "JOIN ledger_transactions t ON t.id = l.transaction_id "
      "GROUP BY l.transaction_id HAVING base != 0 OR own != 0");
  EXPECT_TRUE(unbalanced.empty());
  EXPECT_EQ(count("ledger_transactions"), static_cast<std::int64_t>(entries_.size()));
  for (const auto& row : sql().select(
           "SELECT transaction_id, COUNT(*) AS n FROM ledger_lines GROUP BY transaction_id")) {
    EXPECT_EQ(row.integer("n"), lineCount.at(row.text("transaction_id")));
  }
  for (const auto& row : sql().select("SELECT id, status FROM ledger_transactions")) {
    const std::string id = row.text("id");
    EXPECT_EQ(row.text("status"), entries_.at(id).reversed ? "Reversed" : "Posted");
    EXPECT_EQ(digest(id), digests_.at(id));
  }
  // Every number of a business and prefix was given once, without gaps.
  for (const auto& row : sql().select(
           "SELECT s.business_id, s.prefix, s.last_value, COUNT(DISTINCT t.number) AS numbers, "
           "COUNT(t.id) AS n FROM ledger_sequences s JOIN ledger_transactions t ON "
           "t.business_id = s.business_id AND t.number LIKE s.prefix || '-%' "
           "GROUP BY s.business_id, s.prefix")) {
    EXPECT_EQ(row.integer("numbers"), row.integer("last_value")) << row.text("prefix");
    EXPECT_EQ(row.integer("n"), row.integer("last_value")) << row.text("prefix");
  }
  for (const Book& book : books) {
    expectTrialBalanceSumsToZero(book.id);
    for (const auto& party : book.parties) expectPartyIdentity(book.id, party.kind, party.id);
  }
  // The balances and indexes the database keeps with every write equal those recomputed from the
  // rows after the whole mix.
  for (const std::string& difference : derivedTableDifferences(sql())) ADD_FAILURE() << difference;

  // The mix reached what it is meant to cover.
  std::ostringstream summary;
  for (const auto& [what, n] : seen_) summary << what << ": " << n << "\n";
  for (const char* what : {"exchange gain",
                           "exchange loss",
                           "partial allocation",
                           "full allocation",
                           "several allocations",
                           "unallocated payment",
                           "offset",
                           "invoice",
                           "walk-in invoice",
                           "invoice paid now",
                           "cash Transfer",
                           "cash Correction",
                           "reversed CustomerPayment",
                           "reversed Sale",
                           "refused not_posted",
                           "refused cannot_reverse_reversal",
                           "refused has_allocations",
                           "refused transaction_not_found",
                           "refused validation_failed",
                           "refused request_id_taken",
                           "share owed to the linked supplier",
                           "offset of a shared sale",
                           "repeat"}) {
    EXPECT_GT(seen_[what], 0) << what << "\n" << summary.str();
  }
}

std::vector<std::uint64_t> seeds() {
  std::vector<std::uint64_t> all = kSeeds;
  if (const char* extra = std::getenv("QUENVAR_PROPERTY_SEED")) {
    all.push_back(std::strtoull(extra, nullptr, 0));
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Seeds, PostingPropertyTest, ::testing::ValuesIn(seeds()));

}  // namespace
}  // namespace quenvar::testing
