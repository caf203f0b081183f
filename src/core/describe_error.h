// describeError: the one sentence, in the user's language, that a screen shows for a failure.
//
// An ApiException is worded by its code; anything else, and any code without wording, is the
// generic "An unexpected error occurred. Please try again.". The exception's message and field
// error texts are never shown.
#pragma once

#include "localization/app_localizations.h"

#include <exception>
#include <string>

namespace quenvar {

std::string describeError(const AppLocalizations& l10n, const std::exception& error);
// For a failure caught with `catch (...)`; an empty pointer or an object that is not an
// ApiException gives the generic text.
std::string describeError(const AppLocalizations& l10n, const std::exception_ptr& error);

}  // namespace quenvar
