/*
 * Gives two sync codes, the failed page and the failed run, texts of their own before any other
 * code is wrapped in an ApiException for describeError.
 */
#include "sync/sync_error_text.h"

#include "core/api_exception.h"
#include "core/describe_error.h"
#include "localization/texts/sync_texts.h"
#include "sync/sync_engine.h"

namespace quenvar {

std::string describeSyncError(const AppLocalizations& l10n, const std::string& code) {
  if (code == SyncEngine::kPageFailedCode) return tr(l10n, texts::sync::pageFailed);
  if (code == kSyncFailedCode) return tr(l10n, texts::sync::runFailed);
  return describeError(l10n, ApiException(code));
}

}  // namespace quenvar
