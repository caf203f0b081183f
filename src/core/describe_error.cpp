/*
 * Turns a caught exception into one localized sentence. Both describeError overloads sort the
 * failure into ApiException or not; textOf then picks a text by the exception's code, and tr
 * renders it for the given localizations. The lookup holds no mutable state, and a failure that
 * nothing matches ends at the unexpected text.
 */
#include "core/describe_error.h"

#include "core/api_exception.h"
#include "localization/texts/core_texts.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quenvar {
namespace {

namespace e = texts::errors;

// The text is held by reference, so textOf can return it without copying and the caller never
// depends on the row.
struct Row {
  std::string_view code;
  const Text& text;
};

// In the order in which the codes are tested; "validation_failed" whose field errors name the
// current password is tested before all of them.
const std::array<Row, 48> kRows{{
    {"network", e::network},
    {"no_server", e::noServer},
    {"last_owner", e::lastOwner},
    {"owner_required", e::ownerRequired},
    {"cannot_modify_self", e::cannotModifySelf},
    {"already_member", e::alreadyMember},
    {"user_not_found", e::userNotFound},
    {"role_in_use", e::roleInUse},
    {"role_name_taken", e::roleNameTaken},
    {"exchange_rate_not_found", e::exchangeRateNotFound},
    {"base_currency_required", e::baseCurrencyRequired},
    {"business_has_financial_data", e::businessHasFinancialData},
    {"file_too_large", e::fileTooLarge},
    {"password_change_required", e::passwordChangeRequired},
    {"exchange_rate_required", e::exchangeRateRequired},
    {"period_closed", e::periodClosed},
    {"has_allocations", e::hasAllocations},
    {"balance_not_zero", e::balanceNotZero},
    {"concurrency_conflict", e::concurrencyConflict},
    {"code_taken", e::codeTaken},
    {"unbalanced_entry", e::unbalancedEntry},
    {"drafts_in_period", e::draftsInPeriod},
    {"earlier_year_open", e::earlierYearOpen},
    {"system_account", e::systemAccount},
    {"invalid_credentials", e::invalidCredentials},
    {"business_exists", e::businessExists},
    {"account_locked", e::accountLocked},
    {"account_disabled", e::accountDisabled},
    {"username_taken", e::usernameTaken},
    {"permission_denied", e::permissionDenied},
    {"administrator_required", e::administratorRequired},
    {"sole_owner", e::soleOwner},
    {"business_has_members", e::businessHasMembers},
    {"cannot_delete_administrator", e::cannotDeleteAdministrator},
    {"validation_failed", e::validationFailed},
    {"invalid_refresh_token", e::sessionEnded},
    {"refresh_token_expired", e::sessionEnded},
    {"device_not_authorized", e::sessionEnded},
    {"business_not_found", e::businessNotFound},
    {"party_not_found", e::recordNotFound},
    {"transaction_not_found", e::transactionNotFound},
    {"category_not_found", e::categoryNotFound},
    {"cash_account_not_found", e::cashAccountNotFound},
    {"item_not_found", e::itemNotFound},
    {"not_posted", e::notPosted},
    {"cannot_reverse_reversal", e::cannotReverseReversal},
    {"currency_locked", e::currencyLocked},
    {"supplier_already_linked", e::supplierAlreadyLinked},
}};

// Folds only A to Z, whatever the locale: 'P' (80) becomes 80 - 65 + 97 = 112, 'p'. Bytes outside
// that range, such as those of UTF-8 sequences, pass through unchanged.
std::string asciiLower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
  });
  return lower;
}

// Scans the rows from the top and returns the first whose code equals the error's exactly,
// including case.
const Text& textOf(const ApiException& error) {
  // Has to come before the scan, which would otherwise stop at the general "validation_failed"
  // row. One matching field is enough, whatever other fields failed.
  if (error.code() == "validation_failed") {
    for (const auto& [field, messages] : error.fieldErrors()) {
      // The whole name must match once lowered: "CurrentPassword" does, "current_password" does
      // not.
      if (asciiLower(field) == "currentpassword") return e::currentPasswordIncorrect;
    }
  }
  for (const Row& row : kRows) {
    if (row.code == error.code()) return row.text;
  }
  return e::unexpected;
}

}  // namespace

std::string describeError(const AppLocalizations& l10n, const std::exception& error) {
  // The pointer form of dynamic_cast gives null for another type instead of throwing, and it also
  // accepts classes derived from ApiException.
  if (const auto* api = dynamic_cast<const ApiException*>(&error)) return tr(l10n, textOf(*api));
  return tr(l10n, e::unexpected);
}

std::string describeError(const AppLocalizations& l10n, const std::exception_ptr& error) {
  // Rethrowing an empty exception_ptr is undefined behaviour, so it is answered before the try.
  if (!error) return tr(l10n, e::unexpected);
  try {
    // An exception_ptr does not expose its object; throwing it again lets the handlers sort it by
    // type.
    std::rethrow_exception(error);
  } catch (const ApiException& api) {
    return tr(l10n, textOf(api));
  } catch (...) {
    return tr(l10n, e::unexpected);
  }
}

}  // namespace quenvar
