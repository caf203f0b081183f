// The new-account dialog, the general ledger and the fiscal years with their closing and the
// currency revaluation, in the started application against the loopback server.
#include "accounting/screens/new_account_dialog.h"

#include "ui/forms/show_message.h"
#include "ui/lists/card_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "accounting/screens/accounting_fixture.h"
#include "accounting/screens/screen_png.h"
#include "support/screens/list_rows.h"
#include "ui/text/display_prefs.h"

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

// Strips the left-to-right isolate (U+2066) and the pop isolate (U+2069) that stand around a
// displayed amount, so an expectation can be written as "-250.00 AFN". The right-to-left isolate
// U+2067 is left in place. The text comes in by value, so the caller's string keeps its marks.
QString plain(QString text) { return text.remove(QChar(0x2066)).remove(QChar(0x2069)); }

// ---- the new-account dialog --------------------------------------------------------------------

using NewAccountTest = AccountingPageTest;

// Waiting for the account row first matters: on a page still loading, the button would be missing
// for everyone and the check would prove nothing.
TEST_F(NewAccountTest, OnlyAManagerSeesNewAccount) {
  start("Viewer", {"accounts.read"});
  goTo("/settings/accounts");
  ASSERT_TRUE(waitFor("account.1101"));
  EXPECT_FALSE(exists("accounts.new"));
}

// One pass through the dialog's life: closed by Escape, refused for blank fields, then saved. The
// request counts run from the start of the test, so the zero checked after the blank save also
// covers the Escape before it.
TEST_F(NewAccountTest, RequiresAParentAndANameThenSavesTrimmedAndReloadsTheChart) {
  const std::string path = "/api/v1/businesses/b-1/accounts";
  start("Owner", {"accounts.manage"});
  goTo("/settings/accounts");
  ASSERT_TRUE(waitFor("account.1101"));

  // Escape closes the dialog without a request.
  tap("accounts.new");
  QDialog* dialog = find<QDialog>("newAccountDialog");
  ASSERT_NE(dialog, nullptr);
  pressKey(dialog, Qt::Key_Escape);
  pump();
  EXPECT_FALSE(exists("newAccountDialog"));

  tap("accounts.new");
  // The first dialog was closed, so its pointer must not be used again; the new one is looked up
  // afresh.
  dialog = find<QDialog>("newAccountDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), find("newAccount.parent", dialog));
  // Only the groups of the fixture's chart may be parents: Till and Sales are left out.
  EXPECT_EQ(itemsOf(find<QComboBox>("newAccount.parent", dialog)),
            (QStringList{"1000 · Assets", "4000 · Income"}));
  // Saving with nothing filled in must mark both fields at once, not stop at the first one, and
  // must send nothing.
  tap("newAccount.save", dialog);
  EXPECT_EQ(textOf(find("newAccount.parent.error", dialog)), "This field is required");
  EXPECT_EQ(textOf(find("newAccount.name.error", dialog)), "This field is required");
  EXPECT_EQ(server_.count("POST", path), 0u);

  pickInCombo(find<QComboBox>("newAccount.parent", dialog), "1000 · Assets");
  // The blanks around the name and the code are there to be trimmed: the body checked below holds
  // "Bank" and "1102".
  typeText("newAccount.name", "  Bank  ", dialog);
  typeText("newAccount.code", " 1102 ", dialog);
  tap("newAccount.group", dialog);
  pressKey(find("newAccount.name", dialog), Qt::Key_Return);  // Enter saves
  // The fake server appends the account it was sent, here with the id "acc-5" after the four of
  // the fixture. The row is keyed by code, so "account.1102" shows that the posted code came back
  // with the chart.
  ASSERT_TRUE(waitFor("account.1102"));
  // Both sides are ordered_json, whose objects compare as sequences, so the keys must also come in
  // this order. "g-1" is the id of the group picked by its label.
  EXPECT_EQ(Json::parse(server_.requests("POST", path).at(0).body),
            Json::parse(R"({"code":"1102","name":"Bank","parentAccountId":"g-1","isGroup":true})"));
  EXPECT_FALSE(exists("newAccountDialog"));
  ASSERT_NE(currentSnackBar(page()), nullptr);
  EXPECT_EQ(currentSnackBar(page())->message(), "Changes saved");
  // One read when the page opened and one after the save; the dialog closed by Escape and the
  // refused blank save cause no reload.
  EXPECT_EQ(server_.count("GET", path), 2u);
}

TEST_F(NewAccountTest, ARefusalKeepsTheDialogAndWhatWasTyped) {
  start("Owner", {"accounts.manage"});
  goTo("/settings/accounts");
  ASSERT_TRUE(waitFor("account.1101"));
  // Registered after the fixture's own handler for the same endpoint, so this answer wins over the
  // fake's and the account is refused although the form is filled in properly.
  server_.reply("POST", "/api/v1/businesses/b-1/accounts",
                Reply::error(400, "validation_failed", "Code already used"));
  tap("accounts.new");
  QDialog* dialog = find<QDialog>("newAccountDialog");
  pickInCombo(find<QComboBox>("newAccount.parent", dialog), 0);
  typeText("newAccount.name", "Bank", dialog);
  tap("newAccount.save", dialog);
  // A refusal is reported inside the dialog, which stays open, whereas the success message of the
  // test above appears on the page.
  ASSERT_TRUE(waitUntil([&] { return currentSnackBar(dialog) != nullptr; }));
  EXPECT_TRUE(currentSnackBar(dialog)->isError());
  EXPECT_TRUE(exists("newAccountDialog"));
  EXPECT_EQ(textOf(find("newAccount.name", dialog)), "Bank");
  // The button has to be usable again once the answer is in, or the user could not correct the
  // entry and retry.
  EXPECT_TRUE(find("newAccount.save", dialog)->isEnabled());
}

// ---- the general ledger ------------------------------------------------------------------------

using GeneralLedgerTest = AccountingPageTest;

// The server gives its lines oldest first and the list turns them round. The second line covers
// the missing values: no number, no description, and a debit of "0" where the first line has a
// null credit; both forms mean that the side is unused. Its balance follows from the first: 1000 -
// 1250 = -250.
TEST_F(GeneralLedgerTest, ShowsTheNewestLineFirstAndOpensItsTransaction) {
  books_.setLedger("a-1", Json{{"openingBalance", "0"},
                               {"lines", Json::array({
                                             Json{{"date", "2025-01-02"},
                                                  {"transactionId", "t-1"},
                                                  {"number", "JV-1"},
                                                  {"type", "Journal"},
                                                  {"description", "Opening cash"},
                                                  {"debit", "1000"},
                                                  {"credit", nullptr},
                                                  {"balance", "1000"}},
                                             Json{{"date", "2025-01-03"},
                                                  {"transactionId", "t-2"},
                                                  {"number", nullptr},
                                                  {"type", "Expense"},
                                                  {"description", nullptr},
                                                  {"debit", "0"},
                                                  {"credit", "1250"},
                                                  {"balance", "-250"}},
                                         })},
                               {"closingBalance", "-250"}});
  start("Owner", {"accounts.read"});
  goTo("/settings/accounts");
  ASSERT_TRUE(waitFor("account.1101"));
  tap("account.1000");  // a group goes nowhere
  EXPECT_EQ(router().currentLocation(), "/settings/accounts");
  tap("account.1101");
  auto* lines = find<PagedListView>("gl.lines");
  ASSERT_NE(lines, nullptr);
  // Keys count from the top of the list, so "gl.line.0" is the last line the server gave (t-2) and
  // "gl.line.1" the first (t-1).
  ASSERT_TRUE(waitUntil([&] { return rowKeys(lines) == QStringList{"gl.line.0", "gl.line.1"}; }));
  EXPECT_EQ(router().currentLocation(), "/settings/accounts/a-1");
  EXPECT_TRUE(textsIn(page()).contains("1101 · Till"));

  // The rows stand under the header, newest first.
  const std::optional<PaintedRow> newest = paintedRow(lines, 0);
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->title, "Expense");  // no description: the type's label
  EXPECT_EQ(plain(newest->amount), "Credit 1,250.00 AFN");
  EXPECT_EQ(plain(newest->detail), "-250.00 AFN");
  const std::optional<PaintedRow> oldest = paintedRow(lines, 1);
  ASSERT_TRUE(oldest.has_value());
  EXPECT_EQ(oldest->title, "Opening cash");
  EXPECT_EQ(plain(oldest->amount), "Debit 1,000.00 AFN");
  // A screen reader reads its texts in order: title, date, amount, balance.
  EXPECT_EQ(lines->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
            "Opening cash, " + oldest->subtitle + ", " + oldest->amount + ", " + oldest->detail);

  // Another calendar: the rows are shown again in it.
  DisplayPrefs::of(lines)->set(AppCalendar::gregorian, true);
  // The subtitle carries the date. The copy painted before the switch is kept in "oldest", so any
  // difference shows that the row was drawn anew; the wait allows for a repaint that comes later.
  ASSERT_TRUE(waitUntil([&] {
    const std::optional<PaintedRow> now = paintedRow(lines, 1);
    return now && now->subtitle != oldest->subtitle;
  }));

  // Row 1 is the older line, so its transaction is t-1; an index taken from the server's order
  // would open t-2.
  tapRow(lines, 1);
  EXPECT_TRUE(waitUntil([&] { return router().currentLocation() == "/transactions/t-1"; }));
}

// The server gives the ledger whole; its rows are cut in pages in memory, the oldest line read
// when it comes into view. Right to left the label and its amount read as one right-to-left run,
// the amount isolated left to right in Persian digits, though the row lays its figures out left
// to right; English keeps the plain text.
TEST_F(GeneralLedgerTest, ALongLedgerPagesInMemoryAndReadsInEachLanguage) {
  // Even lines are debits and odd ones credits, with the amount 1000 + i. The last line, i = 74,
  // is therefore a debit of 1074 and stands in row 0. The long description of i = 3 lands in row
  // 74 - 3 = 71. The balances are just i, not running sums.
  Json lines = Json::array();
  for (int i = 0; i < 75; ++i) {
    const std::string amount = std::to_string(1000 + i);
    lines.push_back(Json{{"date", "2025-01-02"},
                         {"transactionId", "t-" + std::to_string(i)},
                         {"number", "JV-" + std::to_string(i)},
                         {"type", "Journal"},
                         {"description", i == 3 ? "A description long enough to be cut short "
                                                  "with an ellipsis at the narrowest width, "
                                                  "its whole text in the row's tooltip"
                                                : "Opening cash"},
                         {"debit", i % 2 == 0 ? Json(amount) : Json("0")},
                         {"credit", i % 2 == 0 ? Json(nullptr) : Json(amount)},
                         {"balance", std::to_string(i)}});
  }
  books_.setLedger("a-1",
                   Json{{"openingBalance", "0"}, {"lines", lines}, {"closingBalance", "74"}});
  const std::pair<AppLanguage, QSize> cases[] = {
      {AppLanguage::english, {840, 720}}, {AppLanguage::dari, {840, 720}},
      {AppLanguage::pashto, {840, 720}},  {AppLanguage::english, {1920, 900}},
      {AppLanguage::dari, {1920, 900}},   {AppLanguage::pashto, {1920, 900}}};
  // The application is started anew for each language and window size, so every pass must end in
  // stop() before the next start.
  for (const auto& [language, size] : cases) {
    SCOPED_TRACE(languageTag(language) + " " + std::to_string(size.width()));
    start("Owner", {"accounts.read"}, language, size);
    goTo("/settings/accounts/a-1");
    ASSERT_TRUE(waitFor("gl.lines"));
    auto* list = find<PagedListView>("gl.lines");
    ASSERT_NE(list, nullptr);
    PagedListModel* model = pagedModel(list);
    // The row count covers the whole ledger, not just the part read so far, so 75 is expected
    // before any scrolling.
    ASSERT_TRUE(waitUntil([&] { return model->settled() && model->rowCount() == 75; }));
    const std::optional<PaintedRow> row = paintedRow(list, 0);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->key, "gl.line.0");
    if (language == AppLanguage::english) {
      EXPECT_EQ(plain(row->amount), "Debit 1,074.00 AFN");
    } else {
      EXPECT_TRUE(page()->isRightToLeft());
      // Label and amount together form one right-to-left run: U+2067 opens it and U+2069 ends it,
      // with the amount in a U+2066 isolate of its own inside.
      EXPECT_TRUE(row->amount.startsWith(QChar(0x2067))) << row->amount.toStdString();
      EXPECT_TRUE(row->amount.endsWith(QChar(0x2069)));
      EXPECT_TRUE(row->amount.contains(QChar(0x2066)));  // the amount's own isolate
      // The amount is 1,074.00, so a Latin "1" would be there if the digits had not been changed;
      // Persian digits are other characters.
      EXPECT_FALSE(row->amount.contains(QLatin1Char('1'))) << "Persian digits";
      EXPECT_FALSE(row->detail.contains(QChar(0x2067)));  // a lone amount stays left to right
    }
    // The width is part of the picture's name because each language is drawn at both 840 and 1920.
    saveScreenPng(window_->window(), QStringLiteral("general_ledger_%1").arg(size.width()),
                  language);
    // Row 74 is the oldest line, i = 0. Bringing it into view must leave exactly two pages read.
    ASSERT_TRUE(scrollToRow(list, 74));
    EXPECT_EQ(model->pagesRead(), 2);
    EXPECT_EQ(paintedRow(list, 74)->key, "gl.line.74");
    stop();
  }
}

// The chart has no account "gone", so no code and name can be put in the title. The fake answers
// an unknown account with an empty ledger, not with an error, which gives the empty text. The
// ledger must be asked for just once.
TEST_F(GeneralLedgerTest, AnAccountOutsideTheChartStillLoadsUnderThePlainTitle) {
  start("Owner", {"accounts.read"});
  goTo("/settings/accounts/gone");
  ASSERT_TRUE(waitFor("gl.empty"));
  EXPECT_EQ(textOf(find("gl.empty")), "No transactions yet");
  EXPECT_TRUE(textsIn(page()).contains("General ledger"));
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/accounts/gone/ledger"), 1u);
}

// ---- fiscal years ------------------------------------------------------------------------------

class FiscalYearsTest : public AccountingPageTest {
 protected:
  // The years differ in what their rows must show: closed, one draft (singular), five drafts
  // (plural), and open with none. Of the currencies, AFN is the base, EUR is inactive and USD is
  // the one left to revalue.
  FiscalYearsTest() {
    books_.addYear(F::year("y-1", "FY 2023", "2023-01-01", "2023-12-31", 0, true));
    books_.addYear(F::year("y-2", "FY 2024", "2024-01-01", "2024-12-31", 1));
    books_.addYear(F::year("y-3", "FY 2025", "2025-01-01", "2025-12-31", 5));
    books_.addYear(F::year("y-4", "FY 2026", "2026-01-01", "2026-12-31", 0));
    admin_.setCurrencies({FakeAdminServer::currency("AFN", "Afghan Afghani", "؋", true, true),
                          FakeAdminServer::currency("EUR", "Euro", "€", false, false),
                          FakeAdminServer::currency("USD", "US Dollar", "$", false, true)});
  }
  // Opens the page and waits for the last year added. A failed ASSERT here leaves only this
  // helper, not the test that called it. A test that needs other server answers must set them
  // before calling it, since the page loads within.
  void open(std::vector<std::string> permissions, AppLanguage language = AppLanguage::english,
            QSize size = {1000, 720}) {
    start("Owner", std::move(permissions), language, size);
    goTo("/settings/fiscal-years");
    ASSERT_TRUE(waitFor("fy.year.y-4"));
  }
  // The row must already be on the page, as the result of the lookup is used directly.
  QString subtitleOf(const char* key) {
    return find<ListTile>(QString::fromLatin1(key))->subtitle()->text();
  }
};

TEST_F(FiscalYearsTest, ShowsStateAndDraftsAndOffersClosingOnlyForOpenYearsToAManager) {
  open({"business.manage"});
  struct Row {
    const char* key;
    const char* ends;
    bool closable;
  };
  // A year with drafts still offers its closing: refusing it is left to the server. Only a closed
  // year has no button.
  for (const Row& r :
       {Row{"fy.year.y-1", " · Closed", false}, Row{"fy.year.y-2", " · Open · 1 draft", true},
        Row{"fy.year.y-3", " · Open · 5 drafts", true}, Row{"fy.year.y-4", " · Open", true}}) {
    // Checking the end of the text also proves what is absent: "FY 2026" must end in "Open", with
    // no count of zero drafts after it.
    EXPECT_TRUE(subtitleOf(r.key).endsWith(QString::fromUtf8(r.ends)))
        << r.key << ": " << subtitleOf(r.key).toStdString();
    // "fy.year." has 8 characters, so mid(8) turns "fy.year.y-2" into "y-2" and the key looked for
    // is "fy.close.y-2".
    EXPECT_EQ(exists(QStringLiteral("fy.close.") + QString::fromLatin1(r.key).mid(8)), r.closable)
        << r.key;
  }
  EXPECT_TRUE(subtitleOf("fy.year.y-2").contains(QString::fromUtf8(" – ")));
  EXPECT_FALSE(exists("fy.revalue"));  // no "currencies.manage"
  saveScreenPng(window_->window(), QStringLiteral("fiscal_years"), AppLanguage::english);
}

// The years themselves are still listed, as open() waits for one of them; only the buttons are
// withheld.
TEST_F(FiscalYearsTest, WithoutBusinessManageNoYearCanBeClosed) {
  open({"accounts.read"});
  EXPECT_TRUE(findAllByKeyPrefix("fy.close.").isEmpty());
}

TEST_F(FiscalYearsTest, AYearIsClosedOnlyAfterItsConfirmation) {
  const std::string close = "/api/v1/businesses/b-1/fiscal-years/y-4/close";
  open({"business.manage"});
  tap("fy.close.y-4");
  ASSERT_TRUE(waitUntil([] { return exists("confirmAction"); }));
  EXPECT_EQ(textOf(find("confirmAction.message")),
            "Closing transfers income and expenses to retained earnings and locks the year "
            "against new postings. This cannot be undone. Continue?");
  EXPECT_EQ(textOf(find("confirmAction.confirm")), "Close year");
  tap("confirmAction.cancel");
  pump();
  // Cancelling must send nothing. The count of one after the second round then belongs to the
  // confirmed closing alone.
  EXPECT_EQ(server_.count("POST", close), 0u);

  tap("fy.close.y-4");
  ASSERT_TRUE(waitUntil([] { return exists("confirmAction"); }));
  tap("confirmAction.confirm");
  // The fake marks the year closed, so the button goes and the subtitle changes once the page
  // shows the new state.
  ASSERT_TRUE(waitUntil([] { return !exists("fy.close.y-4"); }));
  EXPECT_EQ(server_.count("POST", close), 1u);
  EXPECT_TRUE(waitUntil([&] { return subtitleOf("fy.year.y-4").endsWith(" · Closed"); }));
  // One read on opening and one after the closing.
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/fiscal-years"), 2u);
}

TEST_F(FiscalYearsTest, ARefusedClosingShowsTheErrorAndKeepsTheYearOpen) {
  // The fake refuses only a year that is already closed and does not look at drafts, so the
  // refusal is set here. It is registered after the fixture's handler and therefore wins.
  server_.reply("POST", "/api/v1/businesses/b-1/fiscal-years/y-2/close",
                Reply::error(409, "drafts_in_period", "Drafts remain"));
  open({"business.manage"});
  tap("fy.close.y-2");
  ASSERT_TRUE(waitUntil([] { return exists("confirmAction"); }));
  tap("confirmAction.confirm");
  ASSERT_TRUE(waitUntil([&] { return currentSnackBar(page()) != nullptr; }));
  EXPECT_TRUE(currentSnackBar(page())->isError());
  // The year stays open, so its button must be there and enabled for another try.
  EXPECT_TRUE(find("fy.close.y-2")->isEnabled());
}

TEST_F(FiscalYearsTest, RevaluesAnActiveForeignCurrencyAndReportsTheNetDifference) {
  const std::string path = "/api/v1/businesses/b-1/revaluations";
  books_.setNetDifference(Json("-12.5"));
  open({"currencies.manage"});
  // The button depends on the currencies, which open() does not wait for, hence a wait of its own.
  ASSERT_TRUE(waitFor("fy.revalue"));
  tap("fy.revalue");
  QDialog* dialog = find<QDialog>("revaluationDialog");
  ASSERT_NE(dialog, nullptr);
  // EUR is inactive and AFN the base: only USD is offered, and chosen.
  EXPECT_EQ(itemsOf(find<QComboBox>("revalue.currency", dialog)), QStringList{"USD"});
  tap("revalue.cancel", dialog);
  pump();
  EXPECT_EQ(server_.count("POST", path), 0u);

  tap("fy.revalue");
  dialog = find<QDialog>("revaluationDialog");
  tap("revalue.submit", dialog);
  ASSERT_TRUE(waitUntil([&] { return currentSnackBar(page()) != nullptr; }));
  EXPECT_EQ(plain(currentSnackBar(page())->message()),
            "Revaluation posted. Net difference: -12.50 AFN");
  // The form was submitted untouched, so these are its defaults: the only currency offered, no
  // rate of its own (sent as null) and the automatic reversal switched on.
  const Json body = Json::parse(server_.requests("POST", path).at(0).body);
  EXPECT_EQ(body["currencyCode"], "USD");
  EXPECT_EQ(body["exchangeRate"], nullptr);
  EXPECT_EQ(body["autoReverse"], true);

  // Without a value the fake leaves "netDifference" out of its answer, and the page must then say
  // that nothing needed adjusting.
  books_.setNetDifference(std::nullopt);
  // The first message has to go before the second submit, or the wait below would end at once on
  // the old one.
  currentSnackBar(page())->dismiss();
  pump();
  tap("fy.revalue");
  tap("revalue.submit", find<QDialog>("revaluationDialog"));
  ASSERT_TRUE(waitUntil([&] { return currentSnackBar(page()) != nullptr; }));
  EXPECT_EQ(currentSnackBar(page())->message(), "No foreign-currency balances needed adjustment");
}

TEST_F(FiscalYearsTest, NoRevalueWhenTheBaseIsTheOnlyActiveCurrency) {
  // Replaces the list set by the fixture, before the page reads it. USD is now inactive, which
  // leaves only the base.
  admin_.setCurrencies({FakeAdminServer::currency("AFN", "Afghan Afghani", "؋", true, true),
                        FakeAdminServer::currency("USD", "US Dollar", "$", false, false)});
  open({"currencies.manage", "business.manage"});
  // Absence means something only once the currencies have been asked for. The permission is given,
  // so the missing button can only come from the list of currencies.
  ASSERT_TRUE(
      waitUntil([&] { return server_.count("GET", "/api/v1/businesses/b-1/currencies") > 0; }));
  pump();
  EXPECT_FALSE(exists("fy.revalue"));
}

TEST_F(FiscalYearsTest, DrawsRightToLeftInDariAndPashto) {
  const std::pair<AppLanguage, QSize> cases[] = {{AppLanguage::dari, {840, 720}},
                                                 {AppLanguage::pashto, {1920, 900}}};
  for (const auto& [language, size] : cases) {
    open({"business.manage", "currencies.manage"}, language, size);
    EXPECT_TRUE(page()->isRightToLeft());
    // In English this row ends in "5 drafts", so the word would show up here if the text had
    // stayed untranslated.
    EXPECT_FALSE(subtitleOf("fy.year.y-3").contains("drafts"));
    saveScreenPng(window_->window(), QStringLiteral("fiscal_years"), language);
    stop();
  }
}

}  // namespace
}  // namespace quenvar
