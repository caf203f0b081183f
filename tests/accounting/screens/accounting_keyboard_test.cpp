// The accounting pages by keyboard alone, in the started application against the loopback
// server: Tab goes through each page's controls in the order they stand on the screen, each with
// a visible focus; a form starts in its first field; Enter presses the focused button; Escape
// closes the dialog it opened; Back (Escape, Alt+Left) returns to the settings row the page was
// opened from, with the focus on it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusFrame>
#include <QRadioButton>
#include <QTest>

#include "accounting/screens/accounting_fixture.h"
#include "support/screens/screen_harness.h"
#include "ui/navigation/router.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

QWidget* focused() { return QApplication::focusWidget(); }

// The focused widget's key, else the key of its nearest named ancestor and its class (a date
// field's button: "jv.date/QPushButton").
QString nameOf(const QWidget* widget) {
  if (widget == nullptr) return QStringLiteral("<none>");
  if (!widget->objectName().isEmpty()) return widget->objectName();
  for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (!up->objectName().isEmpty()) {
      return up->objectName() + QLatin1Char('/') + QString::fromLatin1(widget->metaObject()->className());
    }
  }
  return QString::fromLatin1(widget->metaObject()->className());
}

QFocusFrame* ring() {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->objectName() == QStringLiteral("keyboardFocus.ring"))
      return static_cast<QFocusFrame*>(widget);
  }
  return nullptr;
}

// Fields show their focus on their own border and the style rings check boxes; every other
// control gets the ring.
bool drawsItsOwnFocus(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const QComboBox*>(widget) != nullptr ||
         (qobject_cast<const QAbstractButton*>(widget) != nullptr &&
          (qobject_cast<const QCheckBox*>(widget) != nullptr ||
           qobject_cast<const QRadioButton*>(widget) != nullptr)) ||
         qobject_cast<const QAbstractItemView*>(widget) != nullptr;
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = focused();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, key, modifiers);
  pump();
}

class AccountingKeyboardTest : public AccountingPageTest {
 protected:
  AccountingKeyboardTest() {
    books_.addYear(F::year("y-0", "FY 2024", "2024-01-01", "2024-12-31", 0, true));
    books_.addYear(F::year("y-1", "FY 2025", "2025-01-01", "2025-12-31", 0));
    books_.setTrialBalance(std::nullopt, Json{{"currencyCode", "AFN"},
                                              {"lines", Json::array()},
                                              {"totalDebit", "0"},
                                              {"totalCredit", "0"},
                                              {"isBalanced", true}});
    admin_.setCurrencies({FakeAdminServer::currency("AFN", "Afghan Afghani", "؋", true, true),
                          FakeAdminServer::currency("USD", "US Dollar", "$", false, true)});
  }

  void startAll(AppLanguage language) {
    start("Owner",
          {"accounts.read", "accounts.manage", "transactions.write", "transactions.post",
           "business.manage", "currencies.manage", "reports.view"},
          language);
    QApplication::setActiveWindow(window_->window());
    pump();
  }

  // Opens the page from its settings row by keyboard: Tab to the row, Enter.
  void openFromSettings(const QString& row, const QString& location) {
    goTo("/settings");
    ASSERT_TRUE(waitFor(row));
    router().currentPage()->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 60 && nameOf(focused()) != row; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(nameOf(focused()), row);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == location; }));
  }

  // The page's stops in the order Tab reaches them, from the first stop after the rail and the
  // top bar to the last before them; each must show its focus and stand after the one before on
  // the screen.
  QStringList walk() {
    QWidget* page = router().currentPage();
    const auto inPage = [page] { return focused() != nullptr && page->isAncestorOf(focused()); };
    for (int i = 0; i < 80 && inPage(); ++i) press(Qt::Key_Tab);
    for (int i = 0; i < 80 && !inPage(); ++i) press(Qt::Key_Tab);
    QStringList stops;
    QWidget* before = nullptr;
    for (int i = 0; i < 80 && inPage(); ++i) {
      QWidget* now = focused();
      stops << nameOf(now);
      if (!drawsItsOwnFocus(now)) {
        QFocusFrame* frame = ring();
        EXPECT_TRUE(frame != nullptr && frame->widget() == now && frame->isVisible())
            << "no visible focus on " << nameOf(now).toStdString();
      }
      // Screen order: top to bottom; on one line, from the start edge to the end edge.
      if (before != nullptr) {
        const QRect a(before->mapTo(page, QPoint(0, 0)), before->size());
        const QRect b(now->mapTo(page, QPoint(0, 0)), now->size());
        const bool sameLine = b.top() < a.bottom() && a.top() < b.bottom();
        const bool inOrder = sameLine ? (page->isRightToLeft() ? b.right() <= a.right()
                                                               : b.left() >= a.left())
                                      : b.top() >= a.top();
        EXPECT_TRUE(inOrder) << nameOf(now).toStdString() << " comes after "
                             << nameOf(before).toStdString() << " but stands before it";
      }
      before = now;
      press(Qt::Key_Tab);
    }
    return stops;
  }
};

struct Walk {
  const char* row;       // the settings row that opens the page
  const char* location;  // the page
  const char* ready;     // a key the page shows once its data is in
  const char* first;     // the field a form starts in ("" for pages that are no forms)
  QStringList stops;     // the page's Tab stops in order
  // Enter on each of these stops opens the dialog with the key paired with it; Escape closes it.
  std::vector<std::pair<QString, QString>> dialogs;
};

TEST_F(AccountingKeyboardTest, EveryPageByTabEnterAndEscape) {
  const std::vector<Walk> walks = {
      {"settings.accounts", "/settings/accounts", "account.1101", "",
       {"asyncView/QScrollArea", "account.1101", "account.4100", "accounts.new"},
       {{"accounts.new", "newAccountDialog"}}},
      {"settings.trialBalance", "/settings/trial-balance", "tb.totals", "",
       {"tb.asOf/QPushButton", "asyncView/QScrollArea"},
       {{"tb.asOf/QPushButton", "shamsiPicker"}}},
      {"settings.journal", "/settings/journal", "jv.account.1", "jv.date/QPushButton",
       {"router.branch.settings/QScrollArea", "jv.date/QPushButton", "jv.description", "jv.adjusting", "jv.account.0", "jv.debit.0",
        "jv.credit.0", "jv.account.1", "jv.debit.1", "jv.credit.1", "jv.addLine"},
       {{"jv.date/QPushButton", "shamsiPicker"}}},
      {"settings.fiscalYears", "/settings/fiscal-years", "fy.year.y-1", "",
       {"fy.revalue", "asyncView/quenvar::CardList", "fy.close.y-1"},
       {{"fy.close.y-1", "confirmAction"}, {"fy.revalue", "revaluationDialog"}}},
  };
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::dari}) {
    startAll(language);
    for (const Walk& w : walks) {
      SCOPED_TRACE(std::string(w.location) + (language == AppLanguage::dari ? " fa" : " en"));
      openFromSettings(w.row, w.location);
      ASSERT_TRUE(waitFor(w.ready));
      // Some stops come with data of their own (the revaluation with the business's currencies).
      for (const QString& stop : w.stops) {
        if (!stop.contains(QLatin1Char('/'))) {
          ASSERT_TRUE(waitFor(stop));
        }
      }
      if (*w.first != '\0') {
        EXPECT_EQ(nameOf(focused()), w.first) << "a form starts in its first field";
      } else {
        router().currentPage()->setFocus(Qt::OtherFocusReason);
      }
      EXPECT_EQ(walk().join(QStringLiteral(", ")).toStdString(),
                w.stops.join(QStringLiteral(", ")).toStdString());

      // Enter on the focused button opens its dialog, with the focus inside; Escape closes it,
      // sending nothing, and gives the focus back to the button.
      for (const auto& [stop, key] : w.dialogs) {
        SCOPED_TRACE(key.toStdString());
        const auto writes = [this] {
          const std::vector<RecordedRequest> all = server_.requests();
          return std::count_if(all.begin(), all.end(),
                               [](const RecordedRequest& r) { return r.method != "GET"; });
        };
        const auto writesBefore = writes();
        router().currentPage()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 40 && nameOf(focused()) != stop; ++i) press(Qt::Key_Tab);
        ASSERT_EQ(nameOf(focused()), stop);
        QWidget* button = focused();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return exists(key); }));
        QWidget* dialog = find(key)->window();
        QApplication::setActiveWindow(dialog);
        pump();
        EXPECT_TRUE(dialog->isAncestorOf(focused())) << nameOf(focused()).toStdString();
        press(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !exists(key); }));
        // The closed dialog's window is gone; the window system activates the main window.
        QApplication::setActiveWindow(window_->window());
        pump();
        EXPECT_EQ(focused(), button) << nameOf(focused()).toStdString();
        EXPECT_EQ(writes(), writesBefore);
      }

      // Back by Escape, then again by Alt+Left: the settings row has the focus again.
      press(Qt::Key_Escape);
      ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/settings"; }));
      pump();
      EXPECT_EQ(nameOf(focused()).toStdString(), w.row);
      openFromSettings(w.row, w.location);
      ASSERT_TRUE(waitFor(w.ready));
      // A closed dialog's window may go only now; the window system activates the main window.
      QApplication::setActiveWindow(window_->window());
      router().currentPage()->setFocus(Qt::OtherFocusReason);
      press(Qt::Key_Left, Qt::AltModifier);
      ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/settings"; }));
      pump();
      EXPECT_EQ(nameOf(focused()).toStdString(), w.row);
    }
    stop();
  }
}

}  // namespace
}  // namespace quenvar
