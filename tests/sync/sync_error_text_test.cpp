/*
 * Looks up the sentence for three sync error codes in English: the engine's page failure, a
 * network failure and a code nobody defined, which gets the general sentence.
 */
#include "sync/sync_error_text.h"

#include "sync/sync_engine.h"

#include <gtest/gtest.h>

using namespace quenvar;

TEST(SyncErrorText, APageThatCouldNotBeSavedHasItsOwnSentenceOtherCodesAreDescribed) {
  const auto& en = lookupAppLocalizations("en");
  EXPECT_EQ(describeSyncError(en, SyncEngine::kPageFailedCode),
            "Changes from the server could not be saved on this device. The next sync will try "
            "again.");
  EXPECT_EQ(describeSyncError(en, "network"),
            "Cannot reach the server. Check your internet connection.");
  EXPECT_EQ(describeSyncError(en, "no_such_code"),
            "An unexpected error occurred. Please try again.");
  // Only a difference is asserted, so the test fails if one language shows the other's text.
  EXPECT_NE(describeSyncError(lookupAppLocalizations("fa"), SyncEngine::kPageFailedCode),
            describeSyncError(lookupAppLocalizations("ps"), SyncEngine::kPageFailedCode));
}
