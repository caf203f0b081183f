/*
 * Checks that describeError turns a failure into the sentence shown to the user in English, Dari
 * and Pashto. One table, rows(), pairs each failure with its exact English text, and the main test
 * runs it through the three languages. The translations are not spelled out there; they are
 * checked by their relation to the English: each differs from it, and equal English texts go with
 * equal translations, different ones with different translations. The remaining tests pin a few
 * quoted translations and show that titles, details and field messages carried by an exception
 * stay out of the result.
 */
#include "core/describe_error.h"

#include "core/api_exception.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {
namespace {

// These return the lookup's reference without a copy, which is what lets a test below take the
// address of fa() and ps().
const AppLocalizations& en() { return lookupAppLocalizations(AppLanguage::english); }
const AppLocalizations& fa() { return lookupAppLocalizations(AppLanguage::dari); }
const AppLocalizations& ps() { return lookupAppLocalizations(AppLanguage::pashto); }

// The shared last resort for unknown codes, for exceptions that are not ApiException and for a
// null pointer. The test repeats the wording, so a change to the English text has to be made here
// as well.
const char* const kUnexpected = "An unexpected error occurred. Please try again.";

// One failure with its expected English. The label appears only in the trace of a failed check.
struct Row {
  std::string label;
  // An exception_ptr lets one table hold ApiException, a standard exception, a thrown int and, as
  // a null pointer, no failure at all.
  std::exception_ptr error;
  const char* english;
};

// Builds an ApiException without throwing it. Status and title are the same for all codes, so
// differences in wording can come from the code and the field errors alone. The title holds the
// word "Title", which the main test searches for in the Dari text.
std::exception_ptr api(std::string code, FieldErrors fieldErrors = {}) {
  return std::make_exception_ptr(
      ApiException(std::move(code), 400, "Title that is never shown", std::move(fieldErrors)));
}

// Every row of the wording, in the order of its tests.
std::vector<Row> rows() {
  // Some rows mark the borders of a rule. The current password sentence needs the code
  // validation_failed and a field of that name in any letter case, at any position, even with no
  // messages. A longer name such as currentPasswordConfirm does not count, nor does the right
  // field under invalid_credentials. Codes, unlike field names, are compared with their case, so
  // "Network" falls to the general text. Codes may share a sentence: the three that end a session
  // do. When adding a row whose English text is already used, its translations have to match those
  // of the earlier rows.
  return {
      {"not an ApiException", std::make_exception_ptr(std::runtime_error("boom")), kUnexpected},
      {"current password", api("validation_failed", {{"Name", {"x"}}, {"CurrentPassword", {"x"}}}),
       "The current password is incorrect"},
      {"current password, lower case", api("validation_failed", {{"currentpassword", {}}}),
       "The current password is incorrect"},
      {"current password, upper case", api("validation_failed", {{"CURRENTPASSWORD", {"x"}}}),
       "The current password is incorrect"},
      {"network", api("network"), "Cannot reach the server. Check your internet connection."},
      {"no_server", api("no_server"),
       "No server is set up on this device. Connect one in Settings → Server."},
      {"last_owner", api("last_owner"), "A business must keep at least one active owner"},
      {"owner_required", api("owner_required"), "Only an owner can do this"},
      {"cannot_modify_self", api("cannot_modify_self"),
       "You cannot change your own role or access"},
      {"already_member", api("already_member"), "This user is already a member"},
      {"user_not_found", api("user_not_found"), "No user with this username exists"},
      {"role_in_use", api("role_in_use"),
       "This role is assigned to members. Change their role first."},
      {"role_name_taken", api("role_name_taken"), "A role with this name already exists"},
      {"exchange_rate_not_found", api("exchange_rate_not_found"),
       "No exchange rate is recorded for this date"},
      {"base_currency_required", api("base_currency_required"),
       "The base currency cannot be disabled"},
      {"business_has_financial_data", api("business_has_financial_data"),
       "Cannot be changed after transactions or exchange rates have been recorded"},
      {"file_too_large", api("file_too_large"), "The file is too large"},
      {"password_change_required", api("password_change_required"),
       "Your account was created with a temporary password. Choose a new password to continue."},
      {"exchange_rate_required", api("exchange_rate_required"),
       "No exchange rate is saved for this date. Enter a rate."},
      {"period_closed", api("period_closed"), "This fiscal year is closed"},
      {"has_allocations", api("has_allocations"),
       "Payments are applied to this transaction. Reverse those payments first."},
      {"balance_not_zero", api("balance_not_zero"), "Settle the balance before archiving"},
      {"concurrency_conflict", api("concurrency_conflict"),
       "Someone else changed this record. Reload it and try again."},
      {"code_taken", api("code_taken"), "This code is already in use"},
      {"unbalanced_entry", api("unbalanced_entry"), "Total debits must equal total credits"},
      {"drafts_in_period", api("drafts_in_period"), "Post or delete the drafts of this year first"},
      {"earlier_year_open", api("earlier_year_open"), "Close earlier fiscal years first"},
      {"system_account", api("system_account"), "System accounts cannot be deactivated"},
      {"invalid_credentials", api("invalid_credentials"), "Incorrect username or password"},
      {"business_exists", api("business_exists"),
       "A cloud business with this identifier already exists."},
      {"account_locked", api("account_locked"),
       "The account is temporarily locked after too many failed attempts. Try again later."},
      {"account_disabled", api("account_disabled"), "This account has been deactivated"},
      {"username_taken", api("username_taken"), "This username is already registered"},
      {"permission_denied", api("permission_denied"), "You do not have permission to do this"},
      {"administrator_required", api("administrator_required"),
       "Only the Tolumbra administrator can do this."},
      {"sole_owner", api("sole_owner"),
       "This user is the only owner of a business. Choose to delete those businesses too, or make "
       "another member the owner first."},
      {"business_has_members", api("business_has_members"),
       "Other people work in a business you own. Make one of them an owner first."},
      {"cannot_delete_administrator", api("cannot_delete_administrator"),
       "An administrator account cannot be deleted."},
      {"validation_failed, other fields", api("validation_failed", {{"Password", {"short"}}}),
       "Please check the entered information"},
      {"validation_failed, a field named like the password",
       api("validation_failed", {{"currentPasswordConfirm", {"x"}}}),
       "Please check the entered information"},
      {"validation_failed, no fields", api("validation_failed"),
       "Please check the entered information"},
      {"current password on another code", api("invalid_credentials", {{"CurrentPassword", {}}}),
       "Incorrect username or password"},
      {"invalid_refresh_token", api("invalid_refresh_token"),
       "Your session has ended. Please sign in again."},
      {"refresh_token_expired", api("refresh_token_expired"),
       "Your session has ended. Please sign in again."},
      {"device_not_authorized", api("device_not_authorized"),
       "Your session has ended. Please sign in again."},
      {"business_not_found", api("business_not_found"), "Business not found."},
      {"party_not_found", api("party_not_found"), "Record not found."},
      {"transaction_not_found", api("transaction_not_found"), "Transaction not found."},
      {"category_not_found", api("category_not_found"), "Category not found."},
      {"cash_account_not_found", api("cash_account_not_found"), "Cash or bank account not found."},
      {"item_not_found", api("item_not_found"), "Item not found."},
      {"not_posted", api("not_posted"), "Only posted transactions can be reversed."},
      {"cannot_reverse_reversal", api("cannot_reverse_reversal"),
       "A reversal cannot itself be reversed."},
      {"currency_locked", api("currency_locked", {{"currencyCode", {"x"}}}),
       "The currency cannot change after transactions were recorded."},
      {"supplier_already_linked", api("supplier_already_linked"),
       "This supplier is already linked to another customer."},
      {"http status code", api("http_500"), kUnexpected},
      {"unknown code", api("not_a_known_code"), kUnexpected},
      {"code in another case", api("Network"), kUnexpected},
      {"empty code", api(""), kUnexpected},
      {"not an exception at all", std::make_exception_ptr(42), kUnexpected},
      {"no failure", std::exception_ptr(), kUnexpected},
  };
}

TEST(DescribeError, WordsEveryRowInTheThreeLanguages) {
  // Both maps are keyed by the English text that describeError really returned, not by the
  // expected one. The sets drop duplicates, so their size counts distinct translations.
  std::map<std::string, std::set<std::string>> daris;    // English text -> Dari texts given
  std::map<std::string, std::set<std::string>> pashtos;  // English text -> Pashto texts given
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.label);
    std::string english = describeError(en(), row.error);
    std::string dari = describeError(fa(), row.error);
    std::string pashto = describeError(ps(), row.error);
    EXPECT_EQ(english, row.english);
    // A message left untranslated, with its English text standing in for it, fails here. The third
    // comparison catches one language's text given for the other.
    EXPECT_NE(dari, english);
    EXPECT_NE(pashto, english);
    EXPECT_NE(dari, pashto);
    // The server's title must not leak into a translation. For English the exact comparison above
    // already rules it out.
    EXPECT_EQ(dari.find("Title"), std::string::npos);
    daris[english].insert(dari);
    pashtos[english].insert(pashto);
  }
  // One Dari and one Pashto text for each English text, different for different English texts.
  std::set<std::string> allDari, allPashto;
  for (const auto& [english, texts] : daris) {
    // The three session codes share one English sentence, so their rows must add a single Dari
    // text. Two here means that messages with the same English were translated differently.
    EXPECT_EQ(texts.size(), 1u) << english;
    allDari.insert(texts.begin(), texts.end());
  }
  for (const auto& [english, texts] : pashtos) {
    EXPECT_EQ(texts.size(), 1u) << english;
    allPashto.insert(texts.begin(), texts.end());
  }
  // The converse of the check above. With one text for each English sentence, the union is as
  // large as the map unless two English sentences share a translation; one such pair would make it
  // smaller by one.
  EXPECT_EQ(allDari.size(), daris.size());
  EXPECT_EQ(allPashto.size(), pashtos.size());
}

TEST(DescribeError, QuotedTranslations) {
  // The same pointer serves both languages, so describing a failure must leave the exception
  // usable.
  std::exception_ptr noServer = api("no_server");
  EXPECT_EQ(describeError(fa(), noServer),
            "در این دستگاه سروری تنظیم نشده است. در تنظیمات ← سرور یک سرور وصل کنید.");
  EXPECT_EQ(describeError(ps(), noServer),
            "په دې وسیله کې هېڅ سرور نه دی ټاکل شوی. په تنظیماتو ← سرور کې یو سرور ونښلوئ.");
  // Pointers, because a braced list cannot hold references and a list of values would copy the
  // localizations.
  for (const AppLocalizations* l10n : {&fa(), &ps()}) {
    // The name that the English sentence contains must appear in Arabic script in both
    // translations.
    EXPECT_NE(describeError(*l10n, api("administrator_required")).find("تولمبرا"),
              std::string::npos);
  }
}

TEST(DescribeError, TakesAnyExceptionObjectAndNeverShowsTheServersTexts) {
  // Status, title and field errors all differ from those that api() gives, and the text must still
  // follow from the code alone.
  ApiException detailed("period_closed", 409, "Internal: year 1403 locked by admin",
                        {{"date", {"Field text from the server"}}});
  EXPECT_EQ(describeError(en(), detailed), "This fiscal year is closed");
  // Through a reference to the base class the object is still an ApiException. describeError has
  // to find its real type to reach the code; copying it as std::exception on the way would lose
  // it.
  const std::exception& asBase = detailed;
  EXPECT_EQ(describeError(en(), asBase), "This fiscal year is closed");
  // The exception's own text, "bad format", is not shown either.
  EXPECT_EQ(describeError(en(), std::invalid_argument("bad format")), kUnexpected);
  // The named constructor must lead to the same sentence as the bare code no_server in the table.
  EXPECT_EQ(describeError(en(), ApiException::noServer()),
            "No server is set up on this device. Connect one in Settings → Server.");
  // The two connection failures call for different actions, checking the internet connection or
  // setting up a server, so their texts must not merge.
  EXPECT_NE(describeError(en(), ApiException::network()),
            describeError(en(), ApiException::noServer()));
}

}  // namespace
}  // namespace quenvar
