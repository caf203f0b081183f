// The line model and the arithmetic of the sale invoice form, free of widgets: the editable line,
// the figures of a line and of the invoice, the invoice currency, the cash accounts offered for a
// payment made now, the supplier-cost default, every field rule with its message, and the
// InvoiceInput the form sends.
//
// Rules kept here:
// - Every figure is an exact Decimal computed afresh from the field texts; a text that is blank or
//   not a plain decimal (DecimalFormat::parseInput) counts as 0. Only the tax is rounded: to four
//   places, half away from zero, through minor units. Line amounts, subtotal and total keep every
//   decimal the typed values produce.
// - An amount beyond the range of minor units never escapes as an exception: the tax is then
//   absent from the figures and the field rules report "This amount is too large." under the field
//   that produced it, so the form stays usable.
// - The form's figures serve display and checks; the ledger computes the posted figures again.
//
//   InvoiceDraft draft;  // lines, discount, tax, paid texts, customer/walk-in, chosen account
//   InvoiceFigures f = invoiceFigures(draft);   // f.subtotal, f.tax, f.total, f.remaining
//   InvoiceFieldErrors errors = validateInvoice(draft, {.taxShown = true});   // key -> Text
//   InvoiceInput input = invoiceInput(draft, clientRequestId, paymentRequestId, date);
#pragma once

#include "ledger/ledger_inputs.h"
#include "ledger/ledger_records.h"
#include "localization/text.h"
#include "platform/decimal.h"
#include "services/app_enums.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// Trims Unicode white space at both ends.
std::string trimmedText(std::string_view text);

// The value of an amount field: DecimalFormat::parseInput of the text, 0 when it reads nothing.
Decimal fieldValue(std::string_view text);

// The tax of `base` at `ratePercent`: 0 when the rate or the base is not above zero, else
// base x rate / 100 rounded to four places half away from zero. None when the result lies beyond
// the range of minor units.
std::optional<Decimal> invoiceTax(const Decimal& base, const Decimal& ratePercent);

// True when the amount fits in 64-bit minor units.
bool fitsMinorUnits(const Decimal& amount);

// One editable line of the invoice form.
struct InvoiceLineDraft {
  std::optional<ItemInfo> item;  // none makes a typed line
  std::string description;
  std::string quantity = "1";
  std::string price;
  std::string discount;
  std::string cost;
  std::string passenger;
  std::string ticketNumber;
  std::optional<std::string> unit;
  std::optional<std::string> categoryId;
  std::optional<std::string> supplierId;
  std::optional<std::string> supplierName;
  std::optional<std::chrono::year_month_day> travelDate;
  std::optional<Decimal> unitCost;  // the cost of one unit owed to the supplier
  bool costEdited = false;          // once the user typed a cost, only the user changes it

  Decimal gross() const;   // quantity x price
  Decimal amount() const;  // gross - discount
  bool isTyped() const { return !item.has_value(); }

  // The quantity field changed: rewrites the cost as quantity x unitCost while the cost was never
  // typed and the unit cost is known.
  void setQuantity(std::string text);
  // The user typed into the cost field: the cost is theirs from now on.
  void setCostByHand(std::string text);
  // Applies the cost default to the current quantity.
  void applyCostDefault();
};

// The line made from an item picked in the picker: the item's price when it is priced in the
// invoice currency, its category (else the default income category for its kind), its default
// supplier and, with one, its cost as unit cost.
InvoiceLineDraft lineFromItem(const ItemInfo& item, const std::string& invoiceCurrency,
                              const std::vector<CategoryInfo>& categories);
// A typed line: no item, an empty description, the default income category for goods.
InvoiceLineDraft typedLine(const std::vector<CategoryInfo>& categories);

// The income category for a new line or item: among the active income categories (in order), the
// first named as the standard sales ("Sales", "فروشات", "پلور") or services ("Services", "خدمات",
// "خدمتونه") category of the kind, else the first; none when there is no active income category.
std::optional<std::string> defaultIncomeCategory(const std::vector<CategoryInfo>& categories,
                                                 bool isService);
// The active income categories, in order.
std::vector<CategoryInfo> incomeCategories(const std::vector<CategoryInfo>& categories);

// The whole form, as far as the figures and checks need it.
struct InvoiceDraft {
  std::vector<InvoiceLineDraft> lines;
  std::string discount;
  std::string taxRate;
  std::string paidNow;
  std::string walkInName;
  std::string description;
  std::optional<Party> customer;
  bool walkIn = false;
  std::optional<std::string> cashAccountId;  // the chosen account
};

struct InvoiceFigures {
  Decimal subtotal;
  Decimal discount;
  std::optional<Decimal> tax;  // none when beyond minor units
  Decimal total;               // subtotal - discount + tax (tax 0 when none)
  Decimal paid;
  // What stays on the customer's account, shown only when paid < total and total > 0.
  std::optional<Decimal> remaining;
};
InvoiceFigures invoiceFigures(const InvoiceDraft& draft);

// The currency the form shows and prefills in: the customer's (the base currency when the customer
// has none); for a walk-in sale the chosen account's; else the base currency.
std::string invoiceCurrency(const InvoiceDraft& draft, const std::vector<CashAccountInfo>& accounts,
                            const std::string& baseCurrency);
// The active accounts offered for a payment now: all of them for a walk-in sale, those in the
// invoice currency for a customer invoice.
std::vector<CashAccountInfo> offeredCashAccounts(const InvoiceDraft& draft,
                                                 const std::vector<CashAccountInfo>& accounts,
                                                 const std::string& invoiceCurrency);
// Keeps the chosen account when it is offered, else chooses the first offered one (or none).
// For a walk-in sale the currency follows the account chosen, so the caller settles the account
// first (with the accounts of a walk-in sale, all active ones) and then reads the currency.
void settleCashAccount(InvoiceDraft& draft, const std::vector<CashAccountInfo>& accounts,
                       const std::string& baseCurrency);

// Field keys of the form (also the widgets' object names).
std::string lineKey(std::size_t index, std::string_view field);  // "invoice.line.0.qty"

struct ValidationOptions {
  bool taxShown = false;
};
// Field key -> message, for every field that fails its rule; empty when the form may be saved.
using InvoiceFieldErrors = std::map<std::string, const Text*>;
InvoiceFieldErrors validateInvoice(const InvoiceDraft& draft, ValidationOptions options);

// The shared rule of an optional amount: blank passes; anything else must read and not be
// negative. Gives the message or nothing.
const Text* nonNegativeRule(std::string_view text);

// The request of the form: see the top of the file.
InvoiceInput invoiceInput(const InvoiceDraft& draft, std::chrono::year_month_day date,
                          const std::string& clientRequestId,
                          const std::string& paymentRequestId);

// The usual unit names in the language, with the item's own unit (trimmed) in front when it is
// not blank and not already one of them.
std::vector<std::string> sellingUnits(AppLanguage language,
                                      std::optional<std::string_view> itemUnit = std::nullopt);

}  // namespace quenvar
