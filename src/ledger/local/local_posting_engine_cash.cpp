// Postings without trade: money the owner puts in or takes out, transfers between accounts of one
// currency, corrections of an account's balance, and offsets of a customer's debt against what the
// business owes the supplier record of the same person.
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/chart_of_accounts.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"

#include <algorithm>

namespace quenvar {

namespace {

// Turns an owner's cash movement, or an offset between a customer and the linked supplier, into a
// journal draft. Both entry points check the plain input first, then hand post a callback that
// looks up accounts or parties, fills the draft and returns it with any rows that go beside it. A
// cash movement gives two lines of one amount, while an offset gives lines per open item it
// settles and then an exchange difference. movementType supplies the transaction type, and its
// empty result for an unknown kind makes recordCashMovement refuse the input before it posts.
std::string movementType(std::string_view kind) {
  if (kind == "Deposit") return "OwnerDeposit";
  if (kind == "Withdrawal") return "OwnerWithdrawal";
  if (kind == "Transfer") return "CashTransfer";
  if (kind == "Correction") return "Adjustment";
  return {};
}

}  // namespace

// The input names no currency of its own: the amount is taken in the currency of the cash account,
// which is known only once the callback has loaded that account.
std::string LocalPostingEngine::recordCashMovement(Sql& sql, const std::string& businessId,
                                                   const CashMovement& input) {
  const std::int64_t a = amount(input.amount);
  const std::string type = movementType(input.kind);
  if (type.empty()) {
    throw LocalLedgerException::validation("Choose deposit, withdrawal, transfer or correction.",
                                           "kind");
  }
  // The callback later treats any reason other than OpeningBalance as a count difference, so an
  // unknown reason has to be stopped here. Corrections are also the one kind that must carry a
  // note.
  if (input.kind == "Correction") {
    if (input.reason != "OpeningBalance" && input.reason != "CountDifference") {
      throw LocalLedgerException::validation("Choose why the balance is corrected.", "reason");
    }
    if (!clean(input.description)) {
      throw LocalLedgerException::validation("Write a short note about the correction.",
                                             "description");
    }
  }
  const std::string date = dateText(input.date);

  return post(
      sql, businessId, input.clientRequestId, type,
      [&](Sql& sql, const LedgerBusiness& business) -> Built {
        const LedgerCashAccount cash = cashAccount(sql, businessId, input.cashAccountId);
        JournalDraft d;
        d.type = type;
        d.date = date;
        d.currencyCode = cash.currencyCode;
        d.rate = resolveRate(sql, business, cash.currencyCode, date, input.exchangeRate);
        d.amountMinor = a;
        d.description = clean(input.description);
        // For a transfer this is the account the money leaves; the receiving one shows up only
        // through its ledger account in the lines.
        d.cashAccountId = cash.id;
        const LineOptions note{.description = d.description};
        const std::string& own = cash.ledgerAccountId;
        // In add, the debit comes before the credit. A deposit of 5000 minor units debits the cash
        // account and credits owner capital with 5000 each; a withdrawal swaps the two accounts
        // and keeps the amounts.
        if (input.kind == "Deposit" || input.kind == "Withdrawal") {
          const std::string capital = systemAccount(sql, businessId, account_code::ownerCapital).id;
          const bool in = input.kind == "Deposit";
          d.add(in ? own : capital, a, 0, note);
          d.add(in ? capital : own, 0, a, note);
        } else if (input.kind == "Transfer") {
          const LedgerCashAccount to =
              cashAccount(sql, businessId, input.toCashAccountId, "toCashAccountId");
          if (to.id == cash.id) {
            throw LocalLedgerException::validation(
                "Choose a different account to move the money to.", "toCashAccountId");
          }
          // Both lines carry the same amount under the draft's single currency and rate, so a
          // receiving account in another currency could not be expressed by this draft.
          sameCurrency(to.currencyCode, d.currencyCode, "toCashAccountId", "receiving account");
          d.add(to.ledgerAccountId, a, 0, note);
          d.add(own, 0, a, note);
        } else {
          // Only Correction is left in this branch. An opening balance goes against equity in
          // either direction, while a count difference goes to cashOver when money was found and
          // to cashShort when it is missing. A shortage of 300 debits cashShort and credits the
          // cash account with 300.
          const std::string_view code = input.reason == "OpeningBalance"
                                            ? account_code::openingBalanceEquity
                                        : input.increase ? account_code::cashOver
                                                         : account_code::cashShort;
          const std::string other = systemAccount(sql, businessId, code).id;
          d.add(input.increase ? own : other, a, 0, note);
          d.add(input.increase ? other : own, 0, a, note);
        }
        return {std::move(d), {}};
      });
}

// Settles the same amount on both sides without moving cash: the supplier side debits payable and
// the customer side credits receivable.
std::string LocalPostingEngine::recordOffset(Sql& sql, const std::string& businessId,
                                             const OffsetBodyArgs& input) {
  const std::int64_t a = amount(input.amount);
  const std::string date = dateText(input.date);

  return post(
      sql, businessId, input.clientRequestId, "Offset",
      [&](Sql& sql, const LedgerBusiness& business) -> Built {
        const LedgerParty customer =
            party(sql, businessId, LocalPartyKind::customer, input.customerId);
        // The supplier is never taken from the input; it is reached only through this link, which
        // is why the customer has to be loaded first.
        if (!customer.linkedPartyId) {
          throw LocalLedgerException::validation(
              "This customer is not linked to a supplier record.", "customerId");
        }
        const LedgerParty supplier =
            party(sql, businessId, LocalPartyKind::supplier, customer.linkedPartyId);
        if (customer.currencyCode != supplier.currencyCode) {
          throw LocalLedgerException::validation(
              "The customer uses " + customer.currencyCode + " and the supplier record " +
                  supplier.currencyCode + "; an offset needs one currency.",
              "customerId");
        }
        const auto owed = partyBalance(sql, businessId, LocalPartyKind::customer, customer.id,
                                       customer.currencyCode);
        const auto owing = partyBalance(sql, businessId, LocalPartyKind::supplier, supplier.id,
                                        supplier.currencyCode);
        // Both balances must cover the amount. With 300 owed by the customer and 200 owed to the
        // supplier, 200 passes and 250 is refused.
        if (owed.balanceMinor < a || owing.balanceMinor < a) {
          throw LocalLedgerException::validation(
              "An offset can be at most the smaller of the two balances.", "amount");
        }
        JournalDraft d;
        d.type = "Offset";
        d.date = date;
        d.currencyCode = customer.currencyCode;
        d.rate = resolveRate(sql, business, d.currencyCode, date, std::nullopt);
        d.amountMinor = a;
        d.description = clean(input.description);
        d.customerId = customer.id;
        d.supplierId = supplier.id;

        // A sale with a supplier share owed to this same supplier record is a charge of both
        // sides; each allocation row names its side so that it counts for that side only.
        std::vector<AllocationRow> allocations;
        const LedgerAccount payable = systemAccount(sql, businessId, account_code::payable);
        const LedgerAccount receivable = systemAccount(sql, businessId, account_code::receivable);
        // Each pass handles one side from the full amount, so the two sides may be split over
        // different numbers of items and still total the same in the shared currency.
        for (const bool supplierSide : {true, false}) {
          const LedgerParty& p = supplierSide ? supplier : customer;
          const LocalPartyKind kind =
              supplierSide ? LocalPartyKind::supplier : LocalPartyKind::customer;
          const std::string& account = supplierSide ? payable.id : receivable.id;
          LineOptions named;
          (supplierSide ? named.supplierId : named.customerId) = p.id;
          // Puts the part on the debit for the supplier side and on the credit for the customer
          // side, at the rate passed in.
          auto line = [&](const Decimal& rate, std::int64_t part) {
            d.lines.push_back(DraftLine::atRate(account, d.currencyCode, rate,
                                                supplierSide ? part : 0, supplierSide ? 0 : part,
                                                named));
          };
          std::int64_t rest = a;
          // Takes items in the order openItems returns them and clears each at its own recorded
          // rate, so the line removes the item at the value it was booked with. For 100 against
          // open items of 60 and 70, the parts are 60 and 40, and the check at the top ends the
          // loop before an empty part is added.
          for (const auto& item : openItems(sql, businessId, kind, p.id)) {
            if (rest <= 0) break;
            const std::int64_t part = std::min(rest, item.openMinor());
            allocations.push_back({item.transactionId, part, kind});
            line(item.exchangeRate, part);
            rest -= part;
          }
          // The balance may exceed the sum of the open items. With 100 to offset and only 60 open,
          // the other 40 gets a line at the rate of the offset's date and no allocation row.
          if (rest > 0) line(d.rate, rest);
        }
        // Needs the lines of both sides in place. They agree in the shared currency, but items
        // booked at different rates can convert to different totals.
        addExchangeDifference(sql, business, d);

        // Uses customer.id and not the draft's copy, because the draft has already been moved from
        // when this argument is evaluated.
        return {std::move(d), paymentRows(businessId, customer.id, a, std::move(allocations))};
      });
}

}  // namespace quenvar
