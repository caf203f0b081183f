/*
 * Turns ledger values into what the user sees: labels, tones, glyphs, descriptions and messages
 * about typed amounts. One constant table ties each known transaction type to its label, tone and
 * glyph, and a second one names the sale kinds. Lookups compare the stored names exactly and fall
 * back to a default for unknown ones. The language is passed into each call that makes text; only
 * the amount validator holds on to it.
 */
#include "ledger/ledger_display.h"

#include "core/decimal_format.h"
#include "ledger/local/minor.h"
#include "localization/texts/ledger_texts.h"
#include "services/app_enums.h"

#include <array>
#include <utility>

namespace quenvar {

namespace {

struct TypeLook {
  std::string_view type;
  const Text* label;
  MoneyTone tone;
  LineGlyph glyph;
};

namespace t = texts::ledgerTypes;
using G = LineGlyph;
using M = MoneyTone;

// The size is fixed, so a new row needs a new count: too small does not compile, too large leaves
// a row with an empty type and a null label. Row order is also the order transactionTypes returns.
constexpr std::array<TypeLook, 15> kTypes{{
    {"Income", &t::income, M::income, G::arrowSouthWest},
    {"Expense", &t::expense, M::expense, G::arrowNorthEast},
    {"Sale", &t::sale, M::warning, G::receipt},
    {"Purchase", &t::purchase, M::warning, G::cart},
    {"CustomerPayment", &t::customerPayment, M::income, G::payments},
    {"SupplierPayment", &t::supplierPayment, M::expense, G::outbox},
    {"OpeningBalance", &t::openingBalance, M::neutral, G::flag},
    {"Reversal", &t::reversal, M::neutral, G::undo},
    {"Journal", &t::journal, M::neutral, G::article},
    {"Adjustment", &t::adjustment, M::neutral, G::tune},
    {"CurrencyRevaluation", &t::currencyRevaluation, M::neutral, G::article},
    {"OwnerDeposit", &t::ownerDeposit, M::income, G::savings},
    {"OwnerWithdrawal", &t::ownerWithdrawal, M::expense, G::wallet},
    {"CashTransfer", &t::cashTransfer, M::neutral, G::swap},
    {"Offset", &t::offset, M::neutral, G::compare},
}};

constexpr std::array<std::pair<std::string_view, const Text*>, 5> kSaleKinds{{
    {sale_kind::goods, &t::kindGoods},
    {sale_kind::service, &t::kindService},
    {sale_kind::transfer, &t::kindTransfer},
    {sale_kind::cash, &t::kindCash},
    {sale_kind::invoice, &t::kindInvoice},
}};

// The pointer refers to the static table and stays valid; callers must handle null for an unknown
// type.
const TypeLook* lookOf(std::string_view type) {
  for (const TypeLook& look : kTypes) {
    if (look.type == type) return &look;
  }
  return nullptr;
}

}  // namespace

FieldValidator amountValidator(const AppLocalizations& l10n, AmountRule rule) {
  // The returned validator keeps only this address, so the localization object must outlive it and
  // its copies; the rule is copied.
  const AppLocalizations* language = &l10n;
  return [language, rule](std::optional<std::string_view> text) -> std::optional<std::string> {
    const std::string_view typed = text.value_or(std::string_view());
    // Absent text counts as empty. Blank input in an optional field is accepted here, before the
    // parser sees it.
    if (rule.optional && typed.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) {
      return std::nullopt;
    }
    const std::optional<Decimal> value = DecimalFormat::parseInput(typed);
    if (!value || (!rule.allowZero && value->sign() <= 0)) {
      return tr(*language, texts::ledger::amountAboveZero);
    }
    // The maximum itself passes; only amounts beyond it are refused.
    if (value->abs() > Minor::maxAmount()) return amountTooLargeText(*language, rule.latinDigits);
    return std::nullopt;
  };
}

std::string amountTooLargeText(const AppLocalizations& l10n, bool latinDigits) {
  const std::string largest =
      DecimalFormat::format(Minor::maxAmount(), latinDigits ? std::string("en") : l10n.localeName());
  // The two characters are Unicode's left-to-right isolate and its end, which keep the number in
  // order inside a right-to-left sentence. latinDigits changes only the number; the sentence stays
  // in the chosen language.
  return tr(l10n, texts::ledger::amountTooLarge, {{"amount", "\u2066" + largest + "\u2069"}});
}

// The party kind matters only above zero: 120 is a receivable for a customer and a payable
// otherwise, while -120 is an advance for both.
std::string balanceLabel(const AppLocalizations& l10n, PartyKind kind, const Decimal& balance) {
  if (balance.isZero()) return tr(l10n, texts::ledger::settled);
  if (balance.isNegative()) return tr(l10n, texts::ledger::advance);
  return tr(l10n, kind == PartyKind::customer ? texts::ledger::receivable : texts::ledger::payable);
}

// Splits by sign just as balanceLabel does, so the two must change together; a settled balance has
// no tone.
std::optional<MoneyTone> balanceTone(const Decimal& balance) {
  if (balance.isZero()) return std::nullopt;
  return balance.isNegative() ? MoneyTone::income : MoneyTone::warning;
}

std::string transactionTypeLabel(const AppLocalizations& l10n, std::string_view type) {
  const TypeLook* look = lookOf(type);
  return look ? tr(l10n, *look->label) : std::string(type);
}

MoneyTone transactionTone(std::string_view type) {
  const TypeLook* look = lookOf(type);
  return look ? look->tone : MoneyTone::neutral;
}

LineGlyph transactionGlyph(std::string_view type) {
  const TypeLook* look = lookOf(type);
  return look ? look->glyph : LineGlyph::article;
}

// The views point at the table's string literals, so they remain valid after the vector is gone.
std::vector<std::string_view> transactionTypes() {
  std::vector<std::string_view> types;
  types.reserve(kTypes.size());
  for (const TypeLook& look : kTypes) types.push_back(look.type);
  return types;
}

std::string saleKindLabel(const AppLocalizations& l10n, std::string_view saleKind) {
  for (const auto& [kind, label] : kSaleKinds) {
    if (kind == saleKind) return tr(l10n, *label);
  }
  return std::string(saleKind);
}

std::string transactionLabel(const AppLocalizations& l10n, const TransactionSummary& summary) {
  // A sale kind on another type is ignored, and a sale without one gets the ordinary sale label.
  if (summary.type == "Sale" && summary.saleKind) return saleKindLabel(l10n, *summary.saleKind);
  return transactionTypeLabel(l10n, summary.type);
}

std::string shownDescription(const AppLocalizations& l10n, std::string_view type,
                             const std::optional<std::string>& description) {
  if (!description) return {};
  // The words the books write, in English whatever the language (they are stored and synced).
  constexpr std::string_view kOpening = "Opening balance \u2014 ";
  const std::string_view text = *description;
  // The strict size comparison demands some text after the prefix; the prefix alone is returned
  // unchanged. "Opening balance — Main till" becomes the translated type label followed by " —
  // Main till".
  if (type == "OpeningBalance" && text.size() > kOpening.size() && text.starts_with(kOpening)) {
    return transactionTypeLabel(l10n, type) + " \u2014 " +
           std::string(text.substr(kOpening.size()));
  }
  return *description;
}

std::string titleOrLabel(const AppLocalizations& l10n, std::string_view type,
                         const std::optional<std::string>& description, std::string fallback) {
  std::string shown = shownDescription(l10n, type, description);
  // The fallback covers an absent or empty description, but not one made of white space.
  return shown.empty() ? std::move(fallback) : shown;
}

}  // namespace quenvar
