/*
 * Turns the texts of a sale invoice form into figures, field errors and the ledger's input. The
 * draft keeps what was typed and fieldValue reads it again wherever a number is needed, so an
 * unreadable text counts as 0 in the figures, and validateInvoice has to report it. invoiceInput
 * checks nothing itself, so validation comes before it. Currency and cash account are tied
 * together: a customer's currency narrows the accounts, while in a walk-in sale the account gives
 * the currency.
 */
#include "invoicing/invoice_lines.h"

#include "core/decimal_format.h"
#include "ledger/local/minor.h"
#include "localization/app_localizations.h"
#include "localization/texts/invoicing_texts.h"
#include "localization/texts/ledger_texts.h"

#include <QString>

#include <algorithm>
#include <array>

namespace quenvar {

namespace txt = texts::invoicing;

std::string trimmedText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .trimmed()
      .toStdString();
}

Decimal fieldValue(std::string_view text) {
  return DecimalFormat::parseInput(text).value_or(Decimal());
}

bool fitsMinorUnits(const Decimal& amount) {
  // The conversion is tried only for its exception; its result is dropped. Other exception types
  // pass through to the caller.
  try {
    Minor::fromDecimal(amount);
    return true;
  } catch (const MinorArgumentError&) {
    return false;
  }
}

std::optional<Decimal> invoiceTax(const Decimal& base, const Decimal& ratePercent) {
  if (ratePercent.sign() <= 0 || base.sign() <= 0) return Decimal();
  // Dividing by 100 is a shift of two places: exact.
  Decimal exact = (base * ratePercent).shifted(-2);
  try {
    // The trip through minor units does the rounding: 10.01 at 7.5 percent is exactly 0.75075 and
    // comes back as 0.7508.
    return Minor::toDecimal(Minor::fromDecimal(exact));
  } catch (const MinorArgumentError&) {
    return std::nullopt;
  }
}

// ---- lines

Decimal InvoiceLineDraft::gross() const { return fieldValue(quantity) * fieldValue(price); }

Decimal InvoiceLineDraft::amount() const { return gross() - fieldValue(discount); }

void InvoiceLineDraft::setQuantity(std::string text) {
  quantity = std::move(text);
  // Runs after the new quantity is stored, because the default is computed from that field.
  applyCostDefault();
}

void InvoiceLineDraft::setCostByHand(std::string text) {
  cost = std::move(text);
  // Nothing in these methods clears the flag again, so later quantity changes leave the typed cost
  // alone.
  costEdited = true;
}

void InvoiceLineDraft::applyCostDefault() {
  if (costEdited || !unitCost) return;
  // Quantity "3" with a unit cost of 12.5 gives 37.5; a blank or unreadable quantity gives a cost
  // of 0.
  cost = (fieldValue(quantity) * *unitCost).toString();
}

std::vector<CategoryInfo> incomeCategories(const std::vector<CategoryInfo>& categories) {
  std::vector<CategoryInfo> kept;
  std::copy_if(categories.begin(), categories.end(), std::back_inserter(kept),
               [](const CategoryInfo& c) { return c.isActive && c.isIncome; });
  return kept;
}

std::optional<std::string> defaultIncomeCategory(const std::vector<CategoryInfo>& categories,
                                                 bool isService) {
  static const std::array<std::string_view, 3> services{"Services", "خدمات", "خدمتونه"};
  static const std::array<std::string_view, 3> sales{"Sales", "فروشات", "پلور"};
  // Names in all three languages are compared, exactly as written, so the interface language plays
  // no part. A renamed category is no longer recognised and the first active income category is
  // used instead.
  const auto& names = isService ? services : sales;
  auto kept = incomeCategories(categories);
  if (kept.empty()) return std::nullopt;
  for (const auto& category : kept) {
    if (std::find(names.begin(), names.end(), category.name) != names.end()) return category.id;
  }
  return kept.front().id;
}

InvoiceLineDraft lineFromItem(const ItemInfo& item, const std::string& invoiceCurrency,
                              const std::vector<CategoryInfo>& categories) {
  InvoiceLineDraft line;
  line.item = item;
  line.description = item.name;
  line.unit = item.unit;
  if (item.salePrice && item.priceCurrencyCode == invoiceCurrency) {
    line.price = item.salePrice->toString();
  }
  line.categoryId = item.categoryId ? item.categoryId
                                    : defaultIncomeCategory(categories, item.isService);
  line.supplierId = item.defaultSupplierId;
  line.supplierName = item.defaultSupplierName;
  if (item.defaultSupplierId) line.unitCost = item.cost;
  // A new line has quantity "1", so its cost starts out equal to the unit cost. Without a supplier
  // there is no unit cost and the field stays blank.
  line.applyCostDefault();
  return line;
}

InvoiceLineDraft typedLine(const std::vector<CategoryInfo>& categories) {
  InvoiceLineDraft line;
  line.categoryId = defaultIncomeCategory(categories, false);
  return line;
}

// ---- the invoice

InvoiceFigures invoiceFigures(const InvoiceDraft& draft) {
  // Example: a subtotal of 1000, discount 100 and rate 10 give a tax of 90 on the discounted 900
  // and a total of 990; 400 paid leaves 590 remaining.
  InvoiceFigures f;
  for (const auto& line : draft.lines) f.subtotal += line.amount();
  f.discount = fieldValue(draft.discount);
  f.tax = invoiceTax(f.subtotal - f.discount, fieldValue(draft.taxRate));
  // A tax out of range counts as 0 here so that the other figures can still be shown; f.tax stays
  // empty for validateInvoice to report.
  f.total = f.subtotal - f.discount + f.tax.value_or(Decimal());
  f.paid = fieldValue(draft.paidNow);
  if (f.paid < f.total && f.total.sign() > 0) f.remaining = f.total - f.paid;
  return f;
}

namespace {

// The pointer leads into the given vector and is valid only while that vector lives unchanged.
// Null means no id was given or no account has it.
const CashAccountInfo* findAccount(const std::vector<CashAccountInfo>& accounts,
                                   const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& account : accounts) {
    if (account.id == *id) return &account;
  }
  return nullptr;
}

std::vector<CashAccountInfo> activeAccounts(const std::vector<CashAccountInfo>& accounts) {
  std::vector<CashAccountInfo> kept;
  std::copy_if(accounts.begin(), accounts.end(), std::back_inserter(kept),
               [](const CashAccountInfo& a) { return a.isActive; });
  return kept;
}

}  // namespace

std::string invoiceCurrency(const InvoiceDraft& draft, const std::vector<CashAccountInfo>& accounts,
                            const std::string& baseCurrency) {
  // walkIn wins over a customer that is still set in the draft, here as in validateInvoice and
  // invoiceInput.
  if (draft.customer && !draft.walkIn) {
    return draft.customer->currencyCode.empty() ? baseCurrency : draft.customer->currencyCode;
  }
  if (draft.walkIn) {
    auto active = activeAccounts(accounts);
    // The search covers active accounts only, so a chosen account that has become inactive gives
    // way to the first active one. The currency is returned as a copy, since active ends with this
    // function.
    if (const auto* chosen = findAccount(active, draft.cashAccountId)) return chosen->currencyCode;
    if (!active.empty()) return active.front().currencyCode;
  }
  return baseCurrency;
}

std::vector<CashAccountInfo> offeredCashAccounts(const InvoiceDraft& draft,
                                                 const std::vector<CashAccountInfo>& accounts,
                                                 const std::string& invoiceCurrency) {
  auto active = activeAccounts(accounts);
  if (draft.walkIn) return active;
  std::vector<CashAccountInfo> kept;
  std::copy_if(active.begin(), active.end(), std::back_inserter(kept),
               [&](const CashAccountInfo& a) { return a.currencyCode == invoiceCurrency; });
  return kept;
}

void settleCashAccount(InvoiceDraft& draft, const std::vector<CashAccountInfo>& accounts,
                       const std::string& baseCurrency) {
  // A walk-in sale offers every active account whatever the currency, so the currency can follow
  // the account; a customer invoice offers the accounts of the customer's currency.
  auto offered = offeredCashAccounts(draft, accounts, invoiceCurrency(draft, accounts, baseCurrency));
  // An account chosen earlier can drop out here, for example when the customer changes to one with
  // another currency.
  if (!findAccount(offered, draft.cashAccountId)) draft.cashAccountId.reset();
  if (!draft.cashAccountId && !offered.empty()) draft.cashAccountId = offered.front().id;
}

std::string lineKey(std::size_t index, std::string_view field) {
  return "invoice.line." + std::to_string(index) + "." + std::string(field);
}

const Text* nonNegativeRule(std::string_view text) {
  if (trimmedText(text).empty()) return nullptr;
  auto value = DecimalFormat::parseInput(text);
  // Zero passes; only unreadable and negative texts are refused here.
  if (!value || value->isNegative()) return &txt::amountAboveZero;
  // Tested before the comparison with the largest amount, so a value too big for minor units gets
  // its own message.
  if (!fitsMinorUnits(*value)) return &txt::amountOutOfRange;
  if (*value > Minor::maxAmount()) return &texts::ledger::amountTooLarge;
  return nullptr;
}

InvoiceFieldErrors validateInvoice(const InvoiceDraft& draft, ValidationOptions options) {
  InvoiceFieldErrors errors;
  // Keeps the first message of a field and ignores null, so results of nonNegativeRule can be
  // passed straight in and the order of the checks below decides which message is shown.
  auto put = [&errors](std::string key, const Text* message) {
    if (message && !errors.count(key)) errors.emplace(std::move(key), message);
  };
  for (std::size_t i = 0; i < draft.lines.size(); ++i) {
    const auto& line = draft.lines[i];
    if (line.isTyped() && trimmedText(line.description).empty()) {
      put(lineKey(i, "description"), &txt::required);
    }
    auto quantity = DecimalFormat::parseInput(line.quantity);
    if (!quantity || quantity->sign() <= 0) {
      put(lineKey(i, "qty"), &txt::amountAboveZero);
    } else if (!fitsMinorUnits(*quantity)) {
      put(lineKey(i, "qty"), &txt::amountOutOfRange);
    }
    // nonNegativeRule lets a blank text pass, so a required price needs its own check.
    if (trimmedText(line.price).empty()) put(lineKey(i, "price"), &txt::required);
    put(lineKey(i, "price"), nonNegativeRule(line.price));
    // Quantity and price can each be within range while their product is not, so the product is
    // checked as well and reported under the price.
    if (!fitsMinorUnits(line.gross())) {
      put(lineKey(i, "price"), &txt::amountOutOfRange);
    } else if (line.gross() > Minor::maxAmount()) {
      put(lineKey(i, "price"), &texts::ledger::amountTooLarge);
    }
    put(lineKey(i, "discount"), nonNegativeRule(line.discount));
    if (line.amount().isNegative()) put(lineKey(i, "discount"), &txt::discountTooLarge);
    if (line.isTyped() && !line.categoryId) put(lineKey(i, "category"), &txt::chooseLineCategory);
    // A cost without a supplier is not checked because invoiceInput leaves it out.
    if (line.supplierId) put(lineKey(i, "cost"), nonNegativeRule(line.cost));
  }
  InvoiceFigures f = invoiceFigures(draft);
  // Lines each within the largest amount whose sum is not: the last line's price says so.
  if (errors.empty() && !draft.lines.empty() && f.total > Minor::maxAmount()) {
    put(lineKey(draft.lines.size() - 1, "price"), &texts::ledger::amountTooLarge);
  }
  put("invoice.discount", nonNegativeRule(draft.discount));
  if (f.discount > f.subtotal) put("invoice.discount", &txt::discountTooLarge);
  if (options.taxShown) {
    put("invoice.tax", nonNegativeRule(draft.taxRate));
    if (fieldValue(draft.taxRate) > Decimal(100)) put("invoice.tax", &txt::amountAboveZero);
    // invoiceFigures leaves the tax empty when it does not fit minor units, even if the rate
    // itself is acceptable.
    if (!f.tax) put("invoice.tax", &txt::amountOutOfRange);
  }
  // The paid text is skipped for a walk-in sale, where invoiceInput does not send it either.
  if (draft.customer && !draft.walkIn) {
    put("invoice.paid", nonNegativeRule(draft.paidNow));
    if (f.paid > f.total) put("invoice.paid", &txt::paidTooLarge);
  }
  return errors;
}

namespace {

// Blank, unreadable and typed zero all reach this as 0 and are sent as an absent value.
std::optional<Decimal> unlessZero(const Decimal& value) {
  if (value.isZero()) return std::nullopt;
  return value;
}

}  // namespace

// Expects a draft that passed validateInvoice, since fieldValue would send an unreadable quantity
// or price as 0.
InvoiceInput invoiceInput(const InvoiceDraft& draft, std::chrono::year_month_day date,
                          const std::string& clientRequestId,
                          const std::string& paymentRequestId) {
  InvoiceInput input;
  input.date = date;
  for (const auto& line : draft.lines) {
    InvoiceLineInput out;
    out.description = line.description;
    out.quantity = fieldValue(line.quantity);
    out.unitPrice = fieldValue(line.price);
    if (line.item) out.itemId = line.item->id;
    out.unit = line.unit;
    out.discount = unlessZero(fieldValue(line.discount));
    out.categoryId = line.categoryId;
    Decimal cost = fieldValue(line.cost);
    // Supplier and cost are sent together or not at all: a supplier with a blank or zero cost is
    // dropped from the line.
    if (cost.sign() > 0 && line.supplierId) {
      out.supplierId = line.supplierId;
      out.cost = cost;
    }
    out.passenger = line.passenger;
    out.ticketNumber = line.ticketNumber;
    out.travelDate = line.travelDate;
    input.lines.push_back(std::move(out));
  }
  Decimal paid = fieldValue(draft.paidNow);
  bool walkIn = draft.walkIn;
  if (!walkIn && draft.customer) input.customerId = draft.customer->id;
  input.discount = unlessZero(fieldValue(draft.discount));
  input.taxRate = unlessZero(fieldValue(draft.taxRate));
  // A walk-in sale names its cash account but sends no paid amount. A customer invoice sends
  // account, amount and payment request id only when something above zero is paid.
  bool paysNow = !walkIn && paid.sign() > 0;
  if (walkIn || paysNow) input.cashAccountId = draft.cashAccountId;
  if (paysNow) {
    input.paidAmount = paid;
    input.paymentRequestId = paymentRequestId;
  }
  if (walkIn) input.walkInName = draft.walkInName;
  input.description = draft.description;
  input.clientRequestId = clientRequestId;
  return input;
}

std::vector<std::string> sellingUnits(AppLanguage language,
                                      std::optional<std::string_view> itemUnit) {
  const auto& l10n = lookupAppLocalizations(language);
  std::vector<std::string> units{tr(l10n, txt::unitPiece), tr(l10n, txt::unitKg),
                                 tr(l10n, txt::unitBox)};
  if (itemUnit) {
    std::string own = trimmedText(*itemUnit);
    // The comparison is exact, so a unit that differs only in case is added as a separate entry.
    if (!own.empty() && std::find(units.begin(), units.end(), own) == units.end()) {
      units.insert(units.begin(), own);
    }
  }
  return units;
}

}  // namespace quenvar
