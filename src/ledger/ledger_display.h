// How money, balances and transactions read everywhere in the application: the text of an amount,
// the check of a typed amount, the words and colour roles of a party balance, and the label,
// colour role and icon of each transaction type and sale kind (the text of an amount,
// formatMoney, is core/decimal_format.h's). The widgets of ledger/screens/ledger_widgets.h turn the
// roles into the theme's colours and drawn icons.
//
// Everything here is a pure function of its arguments and never fails: an unknown type or kind
// falls back as its function says, and a text that is no amount gets the validator's message.
//
//   formatMoney(options, Decimal::parse("-1234.5"), "USD")               // "1,234.50 USD"
//   formatMoney(options, Decimal::parse("-1234.5"), "USD", true)         // "-1,234.50 USD"
//   auto check = amountValidator(l10n, {.optional = true});
//   check("abc")                                  // "Enter an amount greater than zero"
#pragma once

#include "core/date_display.h"
#include "core/decimal_format.h"
#include "core/line_glyph.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "localization/app_localizations.h"
#include "platform/decimal.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// The money colours of the theme, by role; neutral is the scheme's on-surface-variant colour.
enum class MoneyTone { income, expense, warning, neutral };

struct AmountRule {
  bool allowZero = false;    // every number that reads passes, zero and negatives included
  bool optional = false;     // an empty or blank text passes
  bool latinDigits = false;  // the largest amount is named in Latin digits
};
using FieldValidator =
    std::function<std::optional<std::string>(std::optional<std::string_view> text)>;
// Nothing when the text is acceptable, else "Enter an amount greater than zero" in the language
// of `l10n` (which must outlive the validator), or, for an amount beyond what the book stores
// (Minor::maxAmount, either sign), "The largest amount this field takes is <amount>." with the
// amount in the language's digits (or Latin ones) as a left-to-right run. Texts read with
// DecimalFormat::parseInput.
FieldValidator amountValidator(const AppLocalizations& l10n, AmountRule rule = {});
// "The largest amount this field takes is <amount>." in the language of `l10n`, the amount
// (Minor::maxAmount) in the language's digits, or Latin ones, as a left-to-right run.
std::string amountTooLargeText(const AppLocalizations& l10n, bool latinDigits);

// "Settled" for zero, "Advance" below zero, "Receivable" (customer) or "Payable" (supplier) above.
std::string balanceLabel(const AppLocalizations& l10n, PartyKind kind, const Decimal& balance);
// warning above zero, income below zero, none (the text's own colour) for zero.
std::optional<MoneyTone> balanceTone(const Decimal& balance);

// The fifteen types; any other type is labelled with its own text, neutral, with the article icon.
std::string transactionTypeLabel(const AppLocalizations& l10n, std::string_view type);
MoneyTone transactionTone(std::string_view type);
LineGlyph transactionGlyph(std::string_view type);
// The fifteen types' names, in their order.
std::vector<std::string_view> transactionTypes();
// The five sale kinds; any other text as it is.
std::string saleKindLabel(const AppLocalizations& l10n, std::string_view saleKind);
// A sale with a sale kind reads as its kind; anything else as its type.
std::string transactionLabel(const AppLocalizations& l10n, const TransactionSummary& summary);

// A transaction's description as it reads in the interface language: the one the books write on
// an opening entry ("Opening balance — " and the name) with its words in that language, any other
// as it was written; nothing for none or an empty one. The stored text stays as it is.
std::string shownDescription(const AppLocalizations& l10n, std::string_view type,
                             const std::optional<std::string>& description);
// The line a list shows for a transaction: its shown description, else `fallback`.
std::string titleOrLabel(const AppLocalizations& l10n, std::string_view type,
                         const std::optional<std::string>& description, std::string fallback);

}  // namespace quenvar
