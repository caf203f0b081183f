// The program's logging categories, one per feature: "quenvar.<feature>". Warnings are on by
// default; QT_LOGGING_RULES (e.g. "quenvar.sync.debug=true") turns more on or some off.
#pragma once

#include <QLoggingCategory>

namespace quenvar {

Q_DECLARE_LOGGING_CATEGORY(appLog)
Q_DECLARE_LOGGING_CATEGORY(authenticationLog)
Q_DECLARE_LOGGING_CATEGORY(backupLog)
Q_DECLARE_LOGGING_CATEGORY(booksLog)
Q_DECLARE_LOGGING_CATEGORY(invoicingLog)
Q_DECLARE_LOGGING_CATEGORY(ledgerLog)
Q_DECLARE_LOGGING_CATEGORY(onboardingLog)
Q_DECLARE_LOGGING_CATEGORY(securityLog)
Q_DECLARE_LOGGING_CATEGORY(settingsLog)
Q_DECLARE_LOGGING_CATEGORY(syncLog)

}  // namespace quenvar
