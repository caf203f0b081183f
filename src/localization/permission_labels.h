// The words for the permission codes and built-in roles of a business, and the summary of what a
// set of permission codes allows.
#pragma once

#include "localization/app_localizations.h"

#include <span>
#include <string>
#include <string_view>

namespace quenvar {

// The label of a permission code ("customers.read" -> "View customers"); a code without a label
// is returned unchanged.
std::string permissionLabel(const AppLocalizations& l10n, std::string_view code);

// The label of a built-in role name ("Owner", "Admin", "Accountant", "Cashier", "Viewer", compared
// exactly); any other name (a role of the business's own) is returned unchanged.
std::string roleLabel(const AppLocalizations& l10n, std::string_view name);

// One or more sentences on what the codes allow and forbid, over seven capabilities in a fixed
// order: "Can record sales and expenses, take and make payments. Cannot ...". With no capability
// allowed the text ends with "Can only look.".
std::string roleSummary(const AppLocalizations& l10n, std::span<const std::string> codes);

}  // namespace quenvar
