/*
 * Checks which sentence the user reads for each kind of backup or restore failure, and when a
 * restore counts as moving to another server. The first test hands stored exceptions to
 * backupErrorText() with the English texts; the second varies the address kept in a backup against
 * the current and built-in ones.
 */
#include "backup/backup_errors.h"
#include "backup/backup_service.h"
#include "core/api_exception.h"
#include "localization/app_localizations.h"

#include <gtest/gtest.h>

namespace quenvar::backup_test {

TEST(BackupErrorTextTest, WordsEveryFailure) {
  const AppLocalizations& en = lookupAppLocalizations(AppLanguage::english);
  struct Case {
    // An exception_ptr lets exceptions of unrelated types share one table and reach the function
    // without being thrown here.
    std::exception_ptr failure;
    const char* text;
  };
  const Case cases[] = {
      {std::make_exception_ptr(BackupPasswordException()),
       "Wrong password, or the file was changed."},
      {std::make_exception_ptr(BackupException("newer_version")),
       "This backup was made by a newer Tolumbra. Update the app first."},
      {std::make_exception_ptr(BackupException("damaged")), "The backup file is damaged."},
      {std::make_exception_ptr(BackupException("unsent_changes")),
       "Some changes have not been sent to the server yet. Sync first, then restore."},
      {std::make_exception_ptr(BackupException("not_a_backup")),
       "This is not a Tolumbra backup file."},
      {std::make_exception_ptr(BackupFormatError("bad backup header")),
       "This is not a Tolumbra backup file."},
      {std::make_exception_ptr(std::runtime_error("disk")),
       "An unexpected error occurred. Please try again."},
      {std::make_exception_ptr(ApiException("network")),
       "Cannot reach the server. Check your internet connection."},
  };
  // The match is exact, so rewording an English text means updating its row above.
  for (const Case& c : cases) EXPECT_EQ(backupErrorText(en, c.failure), c.text);
  // The code stands in parentheses here but after a colon in the next class, and tests that
  // compare what() depend on this form.
  EXPECT_EQ(std::string(BackupException("damaged").what()), "BackupException(damaged)");
  EXPECT_EQ(std::string(KelvoException("not_kelvo").what()), "KelvoException: not_kelvo");
}

TEST(BackupErrorTextTest, ARestoreThatChangesTheServerEndsTheSession) {
  const std::optional<std::string> current = "https://books.example";
  const std::optional<std::string> builtIn = "https://books.example";
  // A backup that stores no address leaves the current server in place.
  EXPECT_FALSE(restoreChangesServer(current, std::nullopt, builtIn));
  // A trailing slash alone does not make it another server.
  EXPECT_FALSE(restoreChangesServer(current, std::string("https://books.example/"), builtIn));
  EXPECT_TRUE(restoreChangesServer(current, std::string("https://other.example"), builtIn));
  EXPECT_TRUE(restoreChangesServer(current, std::string(""), builtIn));
  EXPECT_FALSE(restoreChangesServer(std::nullopt, std::string(""), builtIn));
}

}  // namespace quenvar::backup_test
