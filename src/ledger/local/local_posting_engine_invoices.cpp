// Invoices: an itemised sale with line and invoice discounts, tax, supplier costs and a payment
// received now. The sale writes its invoice row and one invoice line row per line; a payment now
// is a customer payment allocated to the sale, in the same database transaction.
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/chart_of_accounts.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"
#include "platform/uuid.h"

#include <algorithm>

namespace quenvar {

namespace {

// Read when a line names an item but no category of its own.
constexpr std::string_view kItemCategory =
    "SELECT category_id FROM ledger_items WHERE business_id = ? AND id = ?";
// Whether a transaction has the id ?1, or one of the business ?2 has it as its request identifier.
constexpr std::string_view kRequestUsed =
    "SELECT 1 FROM ledger_transactions WHERE id = ?1 UNION ALL SELECT 1 FROM ledger_transactions "
    "WHERE business_id = ?2 AND client_request_id = ?1 LIMIT 1";
// Holds the invoice totals that the journal entry does not keep as separate figures; it is bound
// by position in the follow-up of the sale.
constexpr std::string_view kInsertInvoice =
    "INSERT INTO ledger_invoices (transaction_id, business_id, subtotal_minor, discount_minor, "
    "tax_rate, tax_minor, walk_in_name) VALUES (?, ?, ?, ?, ?, ?, ?)";
// The 17 values are bound by position, once per input line.
constexpr std::string_view kInsertInvoiceLine =
    "INSERT INTO ledger_invoice_lines (id, transaction_id, business_id, line_number, item_id, "
    "description, quantity_minor, unit, unit_price_minor, discount_minor, amount_minor, "
    "category_id, supplier_id, cost_minor, passenger, ticket_number, travel_date) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The figures of one input line in minor units, at the same index as the line itself. The first
// pass fills the numbers, and the category follows once the totals have been accepted.
struct LineFigures {
  std::int64_t quantity = 0;
  std::int64_t price = 0;
  std::int64_t discount = 0;
  std::int64_t cost = 0;
  std::int64_t amount = 0;
  std::string categoryId;
};

LocalLedgerException lineRefusal(std::size_t number, const std::string& text) {
  return LocalLedgerException::validation("Line " + std::to_string(number) + ": " + text, "lines");
}

// Adds `amount` to the entry for `key`, keeping the order of first appearance; `add` is the
// checked sum.
template <typename Add>
void addTo(std::vector<std::pair<std::string, std::int64_t>>& sums, const std::string& key,
           std::int64_t amount, const Add& add) {
  // A linear search over a vector keeps the order in which suppliers and categories appear, so the
  // journal lines come out in the order of the invoice.
  auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == key; });
  if (it == sums.end()) {
    sums.emplace_back(key, amount);
  } else {
    it->second = add(it->second, amount);
  }
}

}  // namespace

// Works out and checks the figures before opening a transaction, then posts the sale and, for a
// customer who pays now, a separate payment. Parties, accounts and currencies are checked inside
// the builder.
std::string LocalPostingEngine::recordInvoice(Sql& sql, const std::string& businessId,
                                              const InvoiceInput& input) {
  if (input.lines.empty())
    throw LocalLedgerException::validation("Add at least one line.", "lines");
  // A sale without a customer has nobody to owe the rest, so it must name the account that
  // receives the money.
  const bool walkIn = !input.customerId;
  if (walkIn && !input.cashAccountId) {
    throw LocalLedgerException::validation(
        "A walk-in sale is paid now: select the cash or bank account.", "cashAccountId");
  }
  std::vector<LineFigures> figures;
  std::int64_t subtotal = 0;
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const auto& line = input.lines[i];
    const std::size_t n = i + 1;
    LineFigures f;
    f.quantity = minorUnits(line.quantity, "lines");
    f.price = minorUnits(line.unitPrice, "lines");
    f.discount = line.discount ? minorUnits(*line.discount, "lines") : 0;
    f.cost = line.cost ? minorUnits(*line.cost, "lines") : 0;
    // The product is taken from the decimals and converted once, so rounding of the price or
    // quantity does not multiply: 3 at 12.50 is 37.50.
    const std::int64_t gross = minorUnits(line.quantity * line.unitPrice, "lines");
    // Tested in minor units, so a positive quantity too small for one unit is refused along with
    // zero and negative ones.
    if (f.quantity < 1) throw lineRefusal(n, "the quantity must be greater than zero.");
    if (f.price < 0 || f.discount < 0 || f.cost < 0) {
      throw lineRefusal(n, "prices, discounts and costs cannot be negative.");
    }
    if (f.discount > gross) throw lineRefusal(n, "the discount is more than the line amount.");
    // A cost becomes a debt to the supplier in the entry, so it needs one; a line without a cost
    // does not.
    if (f.cost > 0 && !line.supplierId) {
      throw lineRefusal(n, "select the supplier who is owed the cost.");
    }
    if (trimText(line.description).empty()) throw lineRefusal(n, "enter what was sold.");
    f.amount = gross - f.discount;  // both at least zero, the discount at most the gross
    subtotal = sum(subtotal, f.amount, "lines");
    figures.push_back(f);
  }
  // The limit keeps the taxed amount, subtotal less discount, from going below zero.
  const std::int64_t discount = input.discount ? minorUnits(*input.discount, "discount") : 0;
  if (discount < 0 || discount > subtotal) {
    throw LocalLedgerException::validation("The discount must be between zero and the subtotal.",
                                           "discount");
  }
  const Decimal taxRate = input.taxRate.value_or(Decimal(0));
  if (taxRate.sign() < 0 || taxRate > Decimal(100)) {
    throw LocalLedgerException::validation("The tax rate must be between 0 and 100 percent.",
                                           "taxRate");
  }
  // The tax is at most the taxed amount (a rate of at most 100 percent), so it fits as that does.
  const std::int64_t tax = minorUnits(
      Minor::toDecimal(subtotal - discount) * taxRate * Decimal::parse("0.01"), "taxRate");
  const std::int64_t total = sum(subtotal - discount, tax, "amount");
  // An invoice discounted down to nothing is refused here, since its total would be zero.
  if (total < 1 || total > Minor::maxAmountMinor) {
    throw LocalLedgerException::validation(
        "The amount must be greater than zero and within the supported range.", "amount");
  }
  // A walk-in sale is paid in full whatever paidAmount says. For a customer, a missing amount
  // means that nothing is paid now.
  const std::int64_t paid =
      walkIn ? total : (input.paidAmount ? minorUnits(*input.paidAmount, "paidAmount") : 0);
  if (paid < 0 || paid > total) {
    throw LocalLedgerException::validation(
        "The amount paid now must be between zero and the total.", "paidAmount");
  }
  if (!walkIn && paid > 0 && !input.cashAccountId) {
    throw LocalLedgerException::validation("Select the cash or bank account the payment goes into.",
                                           "cashAccountId");
  }
  // The category of the line wins over that of its item. Here it just has to be present; the
  // builder checks that it is an active income category of the business.
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const auto& line = input.lines[i];
    std::optional<std::string> category = clean(line.categoryId);
    if (!category && line.itemId) {
      auto item = sql.selectOptional(kItemCategory, {businessId, *line.itemId});
      if (item) category = item->optionalText("category_id");
    }
    if (!category) {
      throw LocalLedgerException::validation(
          "Choose an income category for \"" + line.description + "\".", "lines");
    }
    figures[i].categoryId = *category;
  }
  const std::string date = dateText(input.date);

  // This transaction encloses the one that post opens, so a refused payment takes the new sale
  // back with it.
  return sql.transaction([&]() -> std::string {
    // A sale that exists already has had its payment now: a repeated save posts none. The core
    // runs the builder only for a new sale.
    bool posted = false;
    const std::string saleId = post(
        sql, businessId, input.clientRequestId, "Sale",
        [&](Sql& sql, const LedgerBusiness& business) -> Built {
          posted = true;
          std::optional<LedgerParty> customer;
          if (!walkIn)
            customer = party(sql, businessId, LocalPartyKind::customer, input.customerId);
          std::optional<LedgerCashAccount> cash;
          // A given cash account is checked even when nothing is paid now.
          if (input.cashAccountId) cash = cashAccount(sql, businessId, input.cashAccountId);
          JournalDraft d;
          d.type = "Sale";
          d.date = date;
          // The customer sets the currency, or the cash account when there is none. That account
          // is present then, because a walk-in sale without one was refused at the start.
          d.currencyCode = customer ? customer->currencyCode : cash->currencyCode;
          if (cash) {
            sameCurrency(cash->currencyCode, d.currencyCode, "cashAccountId",
                         "cash or bank account");
          }
          d.rate = resolveRate(sql, business, d.currencyCode, date, std::nullopt);
          d.amountMinor = total;
          d.description = clean(input.description);
          d.saleKind = "Invoice";
          const LineOptions note{.description = d.description};
          // A customer owes the full total, even when part of it is paid now; the payment below
          // reduces that debt. A walk-in sale debits the cash account directly and needs no
          // payment.
          if (customer) {
            d.customerId = customer->id;
            d.add(systemAccount(sql, businessId, account_code::receivable).id, total, 0,
                  {.description = d.description, .customerId = customer->id});
          } else {
            d.cashAccountId = cash->id;
            d.add(cash->ledgerAccountId, total, 0, note);
          }
          // Income is credited before the invoice discount, so the discount needs a debit of its
          // own. With a subtotal of 200, cost 50, discount 20 and tax 18, the debits are 198 and
          // 20, the credits 50, 150 and 18: 218 on both sides.
          if (discount > 0) {
            d.add(systemAccount(sql, businessId, account_code::discountsGiven).id, discount, 0,
                  note);
          }
          std::vector<std::pair<std::string, std::int64_t>> costs;
          std::vector<std::pair<std::string, std::int64_t>> income;
          const auto add = [](std::int64_t a, std::int64_t b) { return sum(a, b, "lines"); };
          for (std::size_t i = 0; i < input.lines.size(); ++i) {
            if (figures[i].cost > 0) {
              addTo(costs, *input.lines[i].supplierId, figures[i].cost, add);
            }
            // Only the margin counts as income. It is negative for a line sold below cost and is
            // offset against other lines of the same category.
            addTo(income, figures[i].categoryId, figures[i].amount - figures[i].cost, add);
          }
          for (const auto& [supplierId, cost] : costs) {
            LedgerParty supplier = party(sql, businessId, LocalPartyKind::supplier, supplierId);
            // Costs are entered in the currency of the sale, so a supplier kept in another one is
            // refused.
            sameCurrency(supplier.currencyCode, d.currencyCode, "lines", "supplier");
            d.add(systemAccount(sql, businessId, account_code::payable).id, 0, cost,
                  {.description = d.description, .supplierId = supplier.id});
          }
          for (const auto& [categoryId, net] : income) {
            // The category is checked even when its net is zero and no journal line follows.
            LedgerCategory c = category(sql, businessId, categoryId, "Income");
            if (net > 0) d.add(c.ledgerAccountId, 0, net, note);
            // A category whose costs exceed its sales is debited by the difference, which keeps
            // both columns free of negative amounts.
            if (net < 0) d.add(c.ledgerAccountId, -net, 0, note);
          }
          if (tax > 0) {
            d.add(systemAccount(sql, businessId, account_code::taxPayable).id, 0, tax, note);
          }

          Built built{std::move(d), {}};
          // The follow-up runs after the builder has returned, so its references may reach the
          // variables of recordInvoice but not the builder's own. The walk-in name is moved into
          // the closure for that reason.
          built.after = [&, walkInName = walkIn ? clean(input.walkInName) : std::nullopt](
                            Sql& sql, const std::string& transactionId) {
            sql.execute(kInsertInvoice, {transactionId, businessId, subtotal, discount,
                                         decimalText(taxRate), tax, walkInName});
            // Invoice lines match the input one to one, while the journal lines above are merged
            // by supplier and category.
            for (std::size_t i = 0; i < input.lines.size(); ++i) {
              const auto& line = input.lines[i];
              const auto& f = figures[i];
              sql.execute(
                  kInsertInvoiceLine,
                  {uuid::v7(), transactionId, businessId, static_cast<std::int64_t>(i + 1),
                   clean(line.itemId), trimText(line.description), f.quantity, clean(line.unit),
                   f.price, f.discount, f.amount, f.categoryId,
                   f.cost > 0 ? line.supplierId : std::nullopt, f.cost, clean(line.passenger),
                   clean(line.ticketNumber),
                   line.travelDate ? std::optional(dateText(*line.travelDate)) : std::nullopt});
            }
          };
          return built;
        });
    if (!walkIn && paid > 0 && posted) {
      // The sale is new, so its payment now is too: an identifier that any transaction holds
      // already (the sale's own, an earlier payment's) would return that one and post nothing.
      const std::optional<std::string> paymentId = requestId(input.paymentRequestId);
      if (paymentId && sql.selectOptional(kRequestUsed, {*paymentId, businessId})) {
        throw LocalLedgerException(
            "request_id_taken",
            "The payment's request identifier is already used by another transaction.",
            "paymentRequestId");
      }
      PaymentInput payment;
      payment.date = input.date;
      // Both ids are present here: the sale is not a walk-in, and a payment without a cash account
      // was refused above.
      payment.partyId = *input.customerId;
      payment.cashAccountId = *input.cashAccountId;
      payment.amount = Minor::toDecimal(paid);
      // The whole payment is allocated to this sale, which works because paid is at most the
      // total.
      payment.allocations = {{saleId, Minor::toDecimal(paid)}};
      payment.description = input.description;
      payment.clientRequestId = input.paymentRequestId;
      // The local variable named payment hides the method, so the call needs this->.
      this->payment(sql, businessId, LocalPartyKind::customer, payment);
    }
    return saleId;
  });
}

}  // namespace quenvar
