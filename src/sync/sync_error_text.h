// The user's sentence for a sync run's error code (SyncReport::errorCode): the code of a change
// page that could not be saved has its own text; every other code is worded by describeError.
#pragma once

#include "localization/app_localizations.h"

#include <string>

namespace quenvar {

std::string describeSyncError(const AppLocalizations& l10n, const std::string& code);

}  // namespace quenvar
