// Customer and supplier payments: money through a cash or bank account that settles the party's
// account, spread over the party's open charges by its allocations. A charge is settled at its
// own rate; what the payment's rate makes of the difference is a realized exchange gain or loss.
#include "ledger/ledger_bodies.h"
#include "ledger/local/chart_of_accounts.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"
#include "ledger/local/open_charge.h"
#include "platform/uuid.h"

#include <set>

namespace quenvar {

namespace {

constexpr std::string_view kInsertPayment =
    "INSERT INTO ledger_payments (id, business_id, transaction_id, party_id, amount_minor) "
    "VALUES (?, ?, ?, ?, ?)";
constexpr std::string_view kInsertAllocation =
    "INSERT INTO ledger_allocations (id, payment_id, target_transaction_id, amount_minor) "
    "VALUES (?, ?, ?, ?)";

}  // namespace

// Returns the step that writes the payment and its allocations once the posting's transaction id
// is known. Everything is captured by value because the step outlives this call and the arguments
// it was made from.
LocalPostingEngine::AfterStep LocalPostingEngine::paymentRows(
    std::string businessId, std::string partyId, std::int64_t amountMinor,
    std::vector<AllocationRow> allocations) {
  return [businessId = std::move(businessId), partyId = std::move(partyId), amountMinor,
          allocations = std::move(allocations)](Sql& sql, const std::string& transactionId) {
    const std::string paymentId = uuid::v7();
    // The payment row goes in before its allocations, which carry its id in payment_id.
    sql.execute(kInsertPayment, {paymentId, businessId, transactionId, partyId, amountMinor});
    for (const auto& allocation : allocations) {
      // An allocation with a side gets its id from the payment id, the side and the charge; one
      // without gets a fresh uuid. The payments built in buildPayment leave the side empty and so
      // take the second way.
      const std::string id =
          allocation.side ? offsetAllocationId(paymentId, *allocation.side, allocation.chargeId)
                          : uuid::v7();
      sql.execute(kInsertAllocation, {id, paymentId, allocation.chargeId, allocation.amountMinor});
    }
  };
}

std::string LocalPostingEngine::recordCustomerPayment(Sql& sql, const std::string& businessId,
                                                      const PaymentInput& input) {
  return payment(sql, businessId, LocalPartyKind::customer, input);
}

std::string LocalPostingEngine::recordSupplierPayment(Sql& sql, const std::string& businessId,
                                                      const PaymentInput& input) {
  return payment(sql, businessId, LocalPartyKind::supplier, input);
}

// Checks what can be judged from the input alone, without the database. The result's
// allocationMinor runs parallel to input.allocations, and buildPayment depends on that shared
// index. Allocations of 60 and 50 against a payment of 100 sum to 1,100,000 minor units over
// 1,000,000 and are refused; 60 and 30 pass.
LocalPostingEngine::CheckedPayment LocalPostingEngine::checkPayment(const PaymentInput& input) {
  CheckedPayment checked;
  checked.amountMinor = amount(input.amount);
  std::set<std::string> targets;
  std::int64_t total = 0;
  for (const auto& allocation : input.allocations) {
    checked.allocationMinor.push_back(amount(allocation.amount, "allocations"));
  }
  for (std::size_t i = 0; i < input.allocations.size(); ++i) {
    // A repeated charge must be refused here because buildPayment compares one allocation at a
    // time with the open amount: two of 60 against an open 100 would both pass there and settle
    // 120.
    if (!targets.insert(input.allocations[i].transactionId).second) {
      throw LocalLedgerException::validation("Each charge can appear only once in a payment.",
                                             "allocations");
    }
    total = sum(total, checked.allocationMinor[i], "allocations");
  }
  // Allocating less than the payment is allowed; buildPayment books the rest on the party's
  // account without a charge.
  if (total > checked.amountMinor) {
    throw LocalLedgerException::validation("Allocated amounts exceed the payment amount.",
                                           "allocations");
  }
  return checked;
}

// Turns a checked payment into a journal draft plus the step that stores its payment rows. A
// customer payment debits cash and credits receivable; a supplier payment debits payable and
// credits cash, so the pairs of conditional amounts below are mirror images.
LocalPostingEngine::Built LocalPostingEngine::buildPayment(Sql& sql, const LedgerBusiness& business,
                                                           LocalPartyKind kind,
                                                           const PaymentInput& input,
                                                           const CheckedPayment& checked) {
  const bool customer = kind == LocalPartyKind::customer;
  const LedgerCashAccount cash = cashAccount(sql, business.id, input.cashAccountId);
  const LedgerParty party = this->party(sql, business.id, kind, input.partyId);
  // The draft has a single currency and a single amount for both the cash line and the party's
  // lines, so the two accounts have to agree on it.
  if (cash.currencyCode != party.currencyCode) {
    throw LocalLedgerException::validation("The cash account currency (" + cash.currencyCode +
                                               ") must match the " + std::string(partyWord(kind)) +
                                               " currency (" + party.currencyCode + ").",
                                           "cashAccountId");
  }
  // Each allocation's charge is read alone: a busy party's other charges are not looked at.
  std::vector<Decimal> chargeRates;
  for (std::size_t i = 0; i < input.allocations.size(); ++i) {
    const std::optional<LocalOpenItem> item =
        openCharge(sql, business.id, kind, party.id, input.allocations[i].transactionId);
    if (!item) {
      throw LocalLedgerException::validation("A selected charge is not an open item of this party.",
                                             "allocations");
    }
    // The comparison is in minor units, and an allocation equal to the open amount is accepted and
    // settles the charge in full.
    if (checked.allocationMinor[i] > item->openMinor()) {
      throw LocalLedgerException::validation("The allocation to " +
                                                 item->number.value_or(item->transactionId) +
                                                 " exceeds its outstanding amount.",
                                             "allocations");
    }
    // Kept in the order of the allocations, since the lines below take the rate by the same index.
    chargeRates.push_back(item->exchangeRate);
  }
  const std::string date = dateText(input.date);

  JournalDraft d;
  d.type = customer ? "CustomerPayment" : "SupplierPayment";
  d.date = date;
  d.currencyCode = party.currencyCode;
  // No rate is given, so a foreign payment takes the latest one recorded on or before its date and
  // is refused if there is none; in the base currency the rate is 1.
  d.rate = resolveRate(sql, business, party.currencyCode, date, std::nullopt);
  d.amountMinor = checked.amountMinor;
  d.description = clean(input.description);
  d.reference = clean(input.reference);
  (customer ? d.customerId : d.supplierId) = party.id;
  d.cashAccountId = cash.id;
  const LedgerAccount control =
      systemAccount(sql, business.id, customer ? account_code::receivable : account_code::payable);
  LineOptions named;
  (customer ? named.customerId : named.supplierId) = party.id;

  const std::int64_t a = checked.amountMinor;
  d.add(cash.ledgerAccountId, customer ? a : 0, customer ? 0 : a, {.description = d.description});
  std::int64_t allocated = 0;
  for (std::size_t i = 0; i < input.allocations.size(); ++i) {
    const std::int64_t part = checked.allocationMinor[i];
    allocated = sum(allocated, part, "allocations");
    // Settling at the charge's rate takes off the party's account the base value the charge was
    // booked at, not its value on the payment date.
    d.lines.push_back(DraftLine::atRate(control.id, d.currencyCode, chargeRates[i],
                                        customer ? 0 : part, customer ? part : 0, named));
  }
  // Whatever is not allocated stays on the party's account as a line of its own: 100 paid with 60
  // and 30 allocated leaves 10. A fully allocated payment gets no such line.
  if (a - allocated > 0) {
    d.add(control.id, customer ? 0 : a - allocated, customer ? a - allocated : 0, named);
  }
  // Has to follow the last of the foreign lines, because the difference is taken over the lines
  // already in the draft.
  addExchangeDifference(sql, business, d);

  std::vector<AllocationRow> allocations;
  for (std::size_t i = 0; i < input.allocations.size(); ++i) {
    allocations.push_back({input.allocations[i].transactionId, checked.allocationMinor[i], {}});
  }
  return {std::move(d), paymentRows(business.id, party.id, a, std::move(allocations))};
}

// Adds the line that balances the draft in base currency. If a customer pays 100 at 75 for a
// charge booked at 74, cash is debited 7,500 and receivable credited 7,400, so the difference is
// 100 and is credited as a gain. With the same rates a supplier payment gives -100, debited as a
// loss. A difference of zero adds no line.
void LocalPostingEngine::addExchangeDifference(Sql& sql, const LedgerBusiness& business,
                                               JournalDraft& d) {
  // The difference the rates make, from the exact products of the foreign amounts and their
  // rates; the rest of what the rounded base amounts leave over is rounding, which goes onto the
  // lines (at most a minor unit a line).
  const std::int64_t difference = d.exchangeDifference();
  // Rounding is settled before the gain or loss line is added, so that line carries the exact
  // difference and none of the rounding.
  d.settleRoundingTo(difference);
  if (difference > 0) {
    d.lines.push_back(
        DraftLine::base(systemAccount(sql, business.id, account_code::exchangeGain).id, 0,
                        difference, business.baseCurrencyCode, "Realized exchange gain"));
  } else if (difference < 0) {
    d.lines.push_back(
        DraftLine::base(systemAccount(sql, business.id, account_code::exchangeLoss).id, -difference,
                        0, business.baseCurrencyCode, "Realized exchange loss"));
  }
}

std::string LocalPostingEngine::payment(Sql& sql, const std::string& businessId,
                                        LocalPartyKind kind, const PaymentInput& input) {
  // Run before post, so input that is wrong in itself is refused without a posting being started.
  // The builder below captures by reference and therefore must be called before post returns.
  const CheckedPayment checked = checkPayment(input);
  return post(sql, businessId, input.clientRequestId,
              kind == LocalPartyKind::customer ? "CustomerPayment" : "SupplierPayment",
              [&](Sql& sql, const LedgerBusiness& business) {
                return buildPayment(sql, business, kind, input, checked);
              });
}

}  // namespace quenvar
