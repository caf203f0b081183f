/*
 * Defines the category functions that the header declares; logging rules match the quoted names,
 * not the function names, so changing a string disconnects existing rules.
 */
#include "core/log_categories.h"

namespace quenvar {

Q_LOGGING_CATEGORY(appLog, "quenvar.app")
Q_LOGGING_CATEGORY(authenticationLog, "quenvar.authentication")
Q_LOGGING_CATEGORY(backupLog, "quenvar.backup")
Q_LOGGING_CATEGORY(booksLog, "quenvar.books")
Q_LOGGING_CATEGORY(invoicingLog, "quenvar.invoicing")
Q_LOGGING_CATEGORY(ledgerLog, "quenvar.ledger")
Q_LOGGING_CATEGORY(onboardingLog, "quenvar.onboarding")
Q_LOGGING_CATEGORY(securityLog, "quenvar.security")
Q_LOGGING_CATEGORY(settingsLog, "quenvar.settings")
Q_LOGGING_CATEGORY(syncLog, "quenvar.sync")

}  // namespace quenvar
