// The four everyday operations: a sale on a customer's account, a purchase on a supplier's
// account, and income into or an expense out of a cash or bank account.
//
// Each checks its amount (and a sale its kind) first - those checks run even for a repeated
// request - and then posts one entry through post(), whose builder makes the lookups and refusals
// in the order below. Every line is in the transaction currency at the transaction rate and
// carries the cleaned description.
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_types.h"
#include "ledger/local/chart_of_accounts.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"

namespace quenvar {

namespace {

// The builder in recordSale counts on this check: its last branch takes whatever is neither goods
// nor service to be a transfer or a cash sale. Kinds are compared exactly, so another spelling or
// letter case is refused.
bool isSaleKind(std::string_view kind) {
  return kind == sale_kind::goods || kind == sale_kind::service || kind == sale_kind::transfer ||
         kind == sale_kind::cash;
}

}  // namespace

// Debits the customer's receivable with the whole amount and splits the credit by kind. A goods
// sale of 1000 with a supplier's share of 300 credits payable 300 and income 700; a transfer of
// 1000 with a fee of 20 credits the cash account, or the supplier's payable, 980 and transfer fees
// 20. Each branch credits exactly the amount, so the two sides of the entry match.
std::string LocalPostingEngine::recordSale(Sql& sql, const std::string& businessId,
                                           const MoneyInput& input) {
  const std::int64_t a = amount(input.amount);
  // A request without a kind counts as goods, and that default is also what the draft stores.
  const std::string kind = input.saleKind.value_or(std::string(sale_kind::goods));
  if (!isSaleKind(kind)) {
    throw LocalLedgerException::validation("Choose sale, service, transfer or cash.", "saleKind");
  }
  const std::string date = dateText(input.date);

  // The builder holds the amount, kind, date and input by reference, so it is valid only until
  // this call returns.
  return post(
      sql, businessId, input.clientRequestId, "Sale",
      [&](Sql& sql, const LedgerBusiness& business) -> Built {
        // The customer comes first because its currency becomes that of the draft and decides
        // which rate is resolved.
        LedgerParty customer = party(sql, businessId, LocalPartyKind::customer, input.customerId);
        JournalDraft d;
        d.type = "Sale";
        d.date = date;
        d.currencyCode = customer.currencyCode;
        d.rate = resolveRate(sql, business, customer.currencyCode, date, input.exchangeRate);
        d.amountMinor = a;
        d.description = clean(input.description);
        d.reference = clean(input.reference);
        d.customerId = customer.id;
        d.saleKind = kind;
        LedgerAccount receivable = systemAccount(sql, businessId, account_code::receivable);
        d.add(receivable.id, a, 0, {.description = d.description, .customerId = customer.id});

        if (kind == sale_kind::goods || kind == sale_kind::service) {
          // The category is looked up even when the supplier's share takes the whole amount: no
          // income line is written then, but the transaction still carries the category.
          LedgerCategory income = category(sql, businessId, input.categoryId, "Income");
          std::int64_t share = 0;
          // Only a goods sale can owe a supplier. A service sale passes over supplierId, and a
          // positive share on it ends in the refusal below.
          if (kind == sale_kind::goods && input.supplierId) {
            LedgerParty supplier =
                party(sql, businessId, LocalPartyKind::supplier, input.supplierId);
            sameCurrency(supplier.currencyCode, d.currencyCode, "supplierId", "supplier");
            share = input.supplierShare ? Minor::fromDecimal(*input.supplierShare) : 0;
            // Both ends are allowed. With the share at most a, the income part a - share cannot go
            // negative; when the two are equal the supplier gets everything and the income line is
            // left out.
            if (share < 0 || share > a) {
              throw LocalLedgerException::validation(
                  "The supplier's share must be between zero and the amount.", "supplierShare");
            }
            if (share > 0) {
              LedgerAccount payable = systemAccount(sql, businessId, account_code::payable);
              d.add(payable.id, 0, share,
                    {.description = d.description, .supplierId = supplier.id});
            }
            d.supplierId = supplier.id;  // also with a share of zero
          } else if (input.supplierShare && input.supplierShare->sign() > 0) {
            throw LocalLedgerException::validation("Select the supplier who gets the share.",
                                                   "supplierId");
          }
          if (a - share > 0) {
            d.add(income.ledgerAccountId, 0, a - share, {.description = d.description});
          }
          d.categoryId = income.id;
        } else {
          // Money handed to the customer, who owes it; the fee is the business's income.
          const std::int64_t fee = input.fee ? Minor::fromDecimal(*input.fee) : 0;
          // The fee must stay below the amount, while the share above may equal it. So a - fee is
          // at least 1 and the line for the money handed over is never zero.
          if (fee < 0 || fee >= a) {
            throw LocalLedgerException::validation(
                "The fee must be zero or more and less than the amount.", "fee");
          }
          // A cash account wins over a supplier: when a transfer names both, the supplier is
          // neither looked up nor recorded.
          if (input.cashAccountId) {
            LedgerCashAccount cash = cashAccount(sql, businessId, input.cashAccountId);
            // The draft has one currency and one rate for all its lines, so an account in another
            // currency would be credited a figure in the wrong unit.
            sameCurrency(cash.currencyCode, d.currencyCode, "cashAccountId",
                         "cash or bank account");
            d.add(cash.ledgerAccountId, 0, a - fee, {.description = d.description});
            d.cashAccountId = cash.id;
          } else if (kind == sale_kind::transfer && input.supplierId) {
            // Without a cash account, a supplier can provide the money for a transfer and is then
            // owed the amount less the fee. A cash sale has no such alternative and needs the
            // account.
            LedgerParty supplier =
                party(sql, businessId, LocalPartyKind::supplier, input.supplierId);
            sameCurrency(supplier.currencyCode, d.currencyCode, "supplierId", "supplier");
            LedgerAccount payable = systemAccount(sql, businessId, account_code::payable);
            d.add(payable.id, 0, a - fee,
                  {.description = d.description, .supplierId = supplier.id});
            d.supplierId = supplier.id;
          } else if (kind == sale_kind::transfer) {
            throw LocalLedgerException::validation(
                "Select where the money comes from: a cash or bank account, or a "
                "supplier.",
                "source");
          } else {
            throw LocalLedgerException::validation("Select the cash or bank account.",
                                                   "cashAccountId");
          }
          if (fee > 0) {
            // The fee account is looked up only when there is a fee, so a sale without one does
            // not depend on it.
            LedgerAccount fees = systemAccount(sql, businessId, account_code::transferFees);
            d.add(fees.id, 0, fee, {.description = d.description});
          }
        }
        return Built{std::move(d), {}};
      });
}

// Debits the expense category and credits the supplier's payable with the same amount, in the
// supplier's currency. Only the payable line names the supplier; if the expense line did too, its
// debit would cancel the credit in the supplier's balance.
std::string LocalPostingEngine::recordPurchase(Sql& sql, const std::string& businessId,
                                               const MoneyInput& input) {
  const std::int64_t a = amount(input.amount);
  const std::string date = dateText(input.date);

  return post(
      sql, businessId, input.clientRequestId, "Purchase",
      [&](Sql& sql, const LedgerBusiness& business) -> Built {
        LedgerParty supplier = party(sql, businessId, LocalPartyKind::supplier, input.supplierId);
        LedgerCategory expense = category(sql, businessId, input.categoryId, "Expense");
        JournalDraft d;
        d.type = "Purchase";
        d.date = date;
        d.currencyCode = supplier.currencyCode;
        d.rate = resolveRate(sql, business, supplier.currencyCode, date, input.exchangeRate);
        d.amountMinor = a;
        d.description = clean(input.description);
        d.reference = clean(input.reference);
        d.supplierId = supplier.id;
        d.categoryId = expense.id;
        LedgerAccount payable = systemAccount(sql, businessId, account_code::payable);
        d.add(expense.ledgerAccountId, a, 0, {.description = d.description});
        d.add(payable.id, 0, a, {.description = d.description, .supplierId = supplier.id});
        return Built{std::move(d), {}};
      });
}

std::string LocalPostingEngine::recordIncome(Sql& sql, const std::string& businessId,
                                             const MoneyInput& input) {
  return cashFlow(sql, businessId, input, true);
}

std::string LocalPostingEngine::recordExpense(Sql& sql, const std::string& businessId,
                                              const MoneyInput& input) {
  return cashFlow(sql, businessId, input, false);
}

// One flag picks the request name, the category kind, the stored type and the sides of the lines,
// and these must stay in step. For an amount of 500, income debits the cash account 500 and
// credits the category 500; an expense does the reverse. The currency is that of the cash account.
std::string LocalPostingEngine::cashFlow(Sql& sql, const std::string& businessId,
                                         const MoneyInput& input, bool income) {
  const std::int64_t a = amount(input.amount);
  const std::string date = dateText(input.date);

  return post(
      sql, businessId, input.clientRequestId, income ? "Income" : "Expense",
      [&](Sql& sql, const LedgerBusiness& business) -> Built {
        LedgerCashAccount cash = cashAccount(sql, businessId, input.cashAccountId);
        LedgerCategory cat =
            category(sql, businessId, input.categoryId, income ? "Income" : "Expense");
        JournalDraft d;
        d.type = income ? "Income" : "Expense";
        d.date = date;
        d.currencyCode = cash.currencyCode;
        d.rate = resolveRate(sql, business, cash.currencyCode, date, input.exchangeRate);
        d.amountMinor = a;
        d.description = clean(input.description);
        d.reference = clean(input.reference);
        // The parties are only recorded on the transaction; they must exist.
        if (input.customerId) {
          // The party ids go on the draft but not into the options of the lines below, and the
          // party's currency is not compared with the account's.
          d.customerId = party(sql, businessId, LocalPartyKind::customer, input.customerId).id;
        }
        if (input.supplierId) {
          d.supplierId = party(sql, businessId, LocalPartyKind::supplier, input.supplierId).id;
        }
        d.categoryId = cat.id;
        d.cashAccountId = cash.id;
        if (income) {
          d.add(cash.ledgerAccountId, a, 0, {.description = d.description});
          d.add(cat.ledgerAccountId, 0, a, {.description = d.description});
        } else {
          d.add(cat.ledgerAccountId, a, 0, {.description = d.description});
          d.add(cash.ledgerAccountId, 0, a, {.description = d.description});
        }
        return Built{std::move(d), {}};
      });
}

}  // namespace quenvar
