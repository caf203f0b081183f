// The journal form against the loopback server: the balance rule on the buttons, a draft saved
// and a posted entry, a refused save that keeps the form and its request id.
#include "accounting/screens/journal_form_screen.h"

#include "ui/forms/show_message.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "accounting/screens/accounting_fixture.h"
#include "accounting/screens/screen_png.h"
#include "ui/forms/date_field.h"

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

// Journals are posted to this path; the tests read the recorded requests back from it to see what
// the form sent.
const std::string kJournals = "/api/v1/businesses/b-1/journals";

// Adds shorthand for the form's widgets to the shared page fixture. Widget keys carry the
// zero-based position of the line, such as jv.debit.0, so a key can mean another line after a
// removal.
class JournalFormTest : public AccountingPageTest {
 protected:
  // Returns once the accounts have arrived, not just once the form is drawn: the combo boxes must
  // hold both accounts before line() can pick one by index.
  void open(std::vector<std::string> permissions, AppLanguage language = AppLanguage::english,
            QSize size = {1000, 720}) {
    start("Accountant", std::move(permissions), language, size);
    goTo("/settings/journal");
    ASSERT_TRUE(waitFor("jv.account.1"));
    ASSERT_TRUE(waitUntil([] { return find<QComboBox>("jv.account.0")->count() == 2; }));
  }
  QString verdict() { return textOf(find("jv.verdict")); }
  // Drops the invisible direction isolates around the amounts, so that tests can compare the text
  // as it is read.
  QString total() {
    return textOf(find("jv.total")).remove(QChar(0x2066)).remove(QChar(0x2069));
  }
  bool enabled(const char* key) { return find<QPushButton>(key)->isEnabled(); }
  // Account: 0 Till, 1 Sales, -1 none.
  void line(int i, int account, const QString& debit, const QString& credit) {
    const QString n = QString::number(i);
    // With -1 the combo box is left as it is, so a line that already has an account keeps it.
    if (account >= 0) pickInCombo(find<QComboBox>("jv.account." + n), account);
    typeText("jv.debit." + n, debit);
    typeText("jv.credit." + n, credit);
  }
};

TEST_F(JournalFormTest, ATwoLineEntryIsSavedAsADraftOnlyOnceItBalances) {
  open({"transactions.write"});
  // Groups are not offered; the user may not post.
  EXPECT_EQ(itemsOf(find<QComboBox>("jv.account.0")), (QStringList{"1101 · Till", "4100 · Sales"}));
  // Posting needs transactions.post, which this user lacks. The remove buttons are absent too,
  // because an entry keeps at least two lines.
  EXPECT_FALSE(exists("jv.post"));
  EXPECT_FALSE(exists("jv.remove.0"));
  // An untouched form is called neither balanced nor unbalanced, and cannot be saved.
  EXPECT_FALSE(exists("jv.verdict"));
  // Debit and credit are equal here, both zero, so equality alone is not enough to enable the
  // button.
  EXPECT_FALSE(enabled("jv.draft"));
  EXPECT_EQ(QApplication::focusWidget(), find<DateField>("jv.date")->button());

  typeText("jv.description", "  Opening cash  ");
  line(0, 0, "100", "");
  // Persian digits read as digits; letters count as zero.
  line(1, 1, "abc", QString::fromUtf8("۹۹٫۵"));
  // The "abc" adds nothing to the debit side, which leaves 100 against 99.5.
  EXPECT_EQ(verdict(), "Not balanced");
  EXPECT_EQ(find("jv.verdict")->property("tone").toString(), "expense");
  EXPECT_EQ(total(), "Total: 100.00 AFN / 99.50 AFN");
  // Typing replaces the field's text, so the credit becomes 100 and both sides agree.
  typeText("jv.credit.1", QString::fromUtf8("۱۰۰"));
  EXPECT_EQ(verdict(), "Balanced");
  EXPECT_EQ(find("jv.verdict")->property("tone").toString(), "income");
  EXPECT_EQ(total(), "Total: 100.00 AFN / 100.00 AFN");
  ASSERT_TRUE(enabled("jv.draft"));

  tap("jv.draft");
  // The page moves on only after the server has answered, since the target address holds the id of
  // the new entry.
  ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/transactions/jv-1"; }))
      << router().currentLocation().toStdString();
  const Json body = Json::parse(server_.requests("POST", kJournals).at(0).body);
  // The spaces typed around the description are trimmed before sending.
  EXPECT_EQ(body["description"], "Opening cash");
  EXPECT_EQ(body["currencyCode"], "AFN");
  EXPECT_EQ(body["post"], false);
  EXPECT_EQ(body["isAdjustment"], false);
  // Amounts travel as strings in ASCII digits: the Persian ۱۰۰ is sent as 100, and both an empty
  // field and "abc" are sent as "0". The combo box positions 0 and 1 have become the account ids
  // a-1 and a-4.
  EXPECT_EQ(body["lines"], Json::parse(R"([{"accountId":"a-1","debit":"100","credit":"0"},
                                          {"accountId":"a-4","debit":"0","credit":"100"}])"));
  EXPECT_EQ(books_.journalEntry("jv-1")["summary"]["status"], "Draft");
  ASSERT_NE(currentSnackBar(page()), nullptr);
  EXPECT_EQ(currentSnackBar(page())->message(), "Changes saved");
}

TEST_F(JournalFormTest, LinesAreAddedAndRemovedAndAnEntryIsPostedAtOnce) {
  open({"transactions.write", "transactions.post"});
  ASSERT_TRUE(exists("jv.post"));
  // A third line makes every line removable, so each of the three gets its button.
  tap("jv.addLine");
  ASSERT_TRUE(waitFor("jv.account.2"));
  for (const char* key : {"jv.remove.0", "jv.remove.1", "jv.remove.2"}) EXPECT_TRUE(exists(key));
  line(0, 0, "40", "");
  line(1, -1, "999", "");  // the line that goes
  line(2, 1, "", "40");
  // Debits are 40 + 999 = 1039 against a credit of 40; taking out the middle line leaves 40 on
  // each side.
  EXPECT_EQ(verdict(), "Not balanced");
  tap("jv.remove.1");
  pump();
  // The line that was number 2 now answers to number 1. With two lines left, the remove buttons go
  // away again.
  EXPECT_FALSE(exists("jv.account.2"));
  EXPECT_FALSE(exists("jv.remove.0"));
  // The remaining lines keep their accounts and amounts.
  EXPECT_EQ(textOf(find("jv.account.1")), "4100 · Sales");
  EXPECT_EQ(textOf(find("jv.credit.1")), "40");
  EXPECT_EQ(verdict(), "Balanced");
  tap("jv.adjusting");

  tap("jv.post");
  ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/transactions/jv-1"; }));
  const Json body = Json::parse(server_.requests("POST", kJournals).at(0).body);
  EXPECT_EQ(body["post"], true);
  EXPECT_EQ(body["isAdjustment"], true);
  // A description that was left empty is sent as null, not as an empty string.
  EXPECT_EQ(body["description"], nullptr);
  EXPECT_EQ(body["lines"].size(), 2u);
  EXPECT_EQ(books_.journalEntry("jv-1")["summary"]["status"], "Posted");
}

TEST_F(JournalFormTest, ARefusedSaveKeepsTheFormAndItsRequestId) {
  open({"transactions.write"});
  // Balanced on the form, but the second line has no account: it is not sent, and the server
  // refuses the one-sided entry.
  line(0, 0, "75.25", "");
  line(1, -1, "", "75.25");
  // The verdict looks at the amounts alone, so a line without an account still counts towards the
  // balance and the draft can be sent.
  ASSERT_EQ(verdict(), "Balanced");
  tap("jv.draft");
  ASSERT_TRUE(waitUntil([&] { return currentSnackBar(page()) != nullptr; }));
  EXPECT_TRUE(currentSnackBar(page())->isError());
  // The refusal leaves the user on the form, with the typed amounts in place and the button
  // enabled for another try.
  EXPECT_EQ(router().currentLocation(), "/settings/journal");
  const Json first = Json::parse(server_.requests("POST", kJournals).at(0).body);
  EXPECT_EQ(first["lines"].size(), 1u);
  EXPECT_EQ(textOf(find("jv.debit.0")), "75.25");
  ASSERT_TRUE(enabled("jv.draft"));

  // Choosing the missing account is the one change between the two attempts, so the second request
  // carries both lines.
  pickInCombo(find<QComboBox>("jv.account.1"), "4100 · Sales");
  pressKey(find("jv.credit.1"), Qt::Key_Return);  // Enter saves the draft
  ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/transactions/jv-1"; }));
  const Json second = Json::parse(server_.requests("POST", kJournals).at(1).body);
  EXPECT_EQ(second["lines"].size(), 2u);
  // Correcting and sending again reuses the id of the refused attempt. The length check below
  // rules out that the two are equal merely because both are empty.
  EXPECT_EQ(second["clientRequestId"], first["clientRequestId"]);
  EXPECT_EQ(first["clientRequestId"].get<std::string>().size(), 36u);
}

TEST_F(JournalFormTest, DrawsRightToLeftWithAmountsLeftToRight) {
  // English at a middle width, Dari at the narrowest and Pashto at the widest.
  const std::pair<AppLanguage, QSize> cases[] = {{AppLanguage::english, {1000, 760}},
                                                 {AppLanguage::dari, {840, 760}},
                                                 {AppLanguage::pashto, {1920, 900}}};
  for (const auto& [language, size] : cases) {
    open({"transactions.write", "transactions.post"}, language, size);
    EXPECT_EQ(page()->isRightToLeft(), language != AppLanguage::english);
    // The amount fields stay left to right even when the page around them is mirrored.
    EXPECT_EQ(find("jv.debit.0")->layoutDirection(), Qt::LeftToRight);
    line(0, 0, "1250.5", "");
    line(1, 1, "", "1250.5");
    EXPECT_TRUE(enabled("jv.post"));
    saveScreenPng(window_->window(), QStringLiteral("journal"), language);
    // Each round starts its own page in open(), so the current one is ended first.
    stop();
  }
}

}  // namespace
}  // namespace quenvar
