// showMessage, confirmAction and startAction.
#include "platform/async.h"
#include "support/screens/screen_harness.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QDialog>
#include <QFuture>
#include <QLabel>
#include <QPromise>

#include <stdexcept>

namespace quenvar {
namespace {

using namespace std::chrono_literals;
using namespace quenvar::testing;

// These tests drive the snack bar, the starter of unawaited work and the confirmation dialog
// through a ScreenWindow, finding widgets by object name. showMessage and startAction end in the
// same place, so their tests read the result through currentSnackBar; startAction also writes to
// the log, which is caught by a message handler filling the list behind gWarnings. confirmAction
// hands back a task: a test first answers or closes the dialog, then runs the task to its end and
// reads the bool.
TEST(ShowMessageTest, FloatsAboveTheBottomAndHidesAfterFourSeconds) {
  ScreenWindow window(AppLanguage::english, Brightness::light, {600, 500});
  auto* page = window.setContent(new QLabel("page"));
  showMessage(page, "Saved");

  auto* bar = find<SnackBar>("snackBar");
  ASSERT_NE(bar, nullptr);
  // The bar belongs to the window, not to the page that was passed in, so the geometry below is in
  // window coordinates.
  EXPECT_EQ(bar->parentWidget(), window.window());
  EXPECT_EQ(textOf("snackBar.message", bar), "Saved");
  EXPECT_FALSE(bar->isError());
  EXPECT_EQ(bar->geometry().left(), 16);
  // QRect::right() and bottom() name the last pixel inside, hence the extra 1: in a 600 by 500
  // window the bar ends at x 583 and y 411.
  EXPECT_EQ(bar->geometry().right(), 600 - 16 - 1);
  EXPECT_EQ(bar->geometry().bottom(), 500 - 88 - 1);

  // It follows the window's size.
  window.window()->resize(700, 400);
  pump();
  EXPECT_EQ(bar->geometry().right(), 700 - 16 - 1);
  EXPECT_EQ(bar->geometry().bottom(), 400 - 88 - 1);

  // The two steps bracket the limit: nothing fires up to 3900 ms, and the next 100 ms reach 4000
  // and fire exactly one timer.
  EXPECT_EQ(advanceTimers(3900ms, window.window()), 0);
  EXPECT_TRUE(exists("snackBar"));
  EXPECT_EQ(advanceTimers(100ms, window.window()), 1);
  EXPECT_FALSE(exists("snackBar"));
  EXPECT_EQ(currentSnackBar(page), nullptr);
}

TEST(ShowMessageTest, ANewMessageReplacesTheOneShowingAndErrorsUseTheErrorColour) {
  ScreenWindow window(AppLanguage::english);
  auto* page = window.setContent(new QLabel("page"));
  showMessage(page, "First");
  showMessage(page, "Second", true);
  pump();
  // Counted by name over all bars, so a replaced bar that was merely covered by the new one would
  // fail here.
  ASSERT_EQ(findAll<SnackBar>("snackBar").size(), 1);
  SnackBar* bar = currentSnackBar(page);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->message(), "Second");
  EXPECT_TRUE(bar->isError());

  // The bar's background is the theme's error colour.
  const QImage image = renderToImage(bar);
  // Sampled at mid-width and three pixels from the top, to hit the background rather than the
  // text.
  const QColor background = image.pixelColor(image.width() / 2, 3);
  EXPECT_EQ(background, themeOf(page).scheme.error) << background.name().toStdString();

  showMessage(page, "Third");
  pump();
  // The bar is fetched again because the earlier pointer belongs to the message just replaced.
  const QImage plain = renderToImage(currentSnackBar(page));
  EXPECT_EQ(plain.pixelColor(plain.width() / 2, 3), themeOf(page).scheme.inverseSurface);
}

// Defines the function pressLog(); the category name becomes the prefix of each line that
// keepWarning stores.
Q_LOGGING_CATEGORY(pressLog, "quenvar.press")

QStringList* gWarnings = nullptr;

// A Qt message handler is a plain function and cannot capture, so it reaches the test's list
// through gWarnings. While installed it keeps warnings only, drops other messages and passes
// nothing on to the previous handler.
void keepWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (gWarnings && type == QtWarningMsg) {
    gWarnings->append(QString::fromLatin1(context.category ? context.category : "") + ": " + text);
  }
}

// Waits for `go`, then fails as a write to a full disk would.
QCoro::Task<int> failingSave(QFuture<void> go, bool* ended) {
  // The task stops here until the test finishes its promise, so the test chooses the moment of
  // failure. `ended` is written after that, so what it points to must outlive the task.
  co_await go;
  *ended = true;
  throw std::runtime_error("no space left on the disk");
}

// Work a press starts and nobody awaits: its failure reaches the log and the person, in the
// window's language; a screen closed before the failure shows nothing.
TEST(StartActionTest, AFailureThatEscapesIsLoggedAndShownInTheWindow) {
  ScreenWindow window(AppLanguage::english, Brightness::light, {600, 500});
  auto* page = window.setContent(new QLabel("page"));
  QStringList warnings;
  gWarnings = &warnings;
  // The earlier handler is kept so that it can be put back at the end; gWarnings is set first, so
  // no warning is missed.
  const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
  QPromise<void> promise;
  promise.start();
  bool ended = false;
  // A QCoro task starts running when it is called, so failingSave is already waiting on the future
  // when startAction receives it.
  startAction(page, pressLog(), "the test's save", failingSave(promise.future(), &ended));
  EXPECT_EQ(currentSnackBar(page), nullptr) << "nothing before the task ends";
  promise.finish();
  // Finishing the promise does not promise that the coroutine has resumed, so the test waits for
  // the bar to appear.
  ASSERT_TRUE(waitUntil([&] { return currentSnackBar(page) != nullptr; }));
  EXPECT_TRUE(ended);
  SnackBar* bar = currentSnackBar(page);
  EXPECT_TRUE(bar->isError());
  EXPECT_EQ(bar->message(), "An unexpected error occurred. Please try again.");
  // Comparing the whole list also proves that the failure was logged once. The exception's own
  // words go to the log, while the person sees the general sentence.
  EXPECT_EQ(warnings, QStringList{"quenvar.press: the test's save failed: no space left on the disk"});
  // Cleared away so that the last check of this test can only find a bar raised by the second
  // failure.
  bar->dismiss();

  // The screen that started it is gone when the failure comes: logged only.
  warnings.clear();
  // A child of the page, so it can be deleted while the window stays open and could still show a
  // bar.
  auto* gone = new QLabel("gone", page);
  QPromise<void> later;
  later.start();
  bool laterEnded = false;
  startAction(gone, pressLog(), "the closed screen's save", failingSave(later.future(), &laterEnded));
  delete gone;
  later.finish();
  // No bar is expected this time, so the log line is the sign that the failure has been handled.
  ASSERT_TRUE(waitUntil([&] { return !warnings.isEmpty(); }));
  EXPECT_TRUE(laterEnded);
  EXPECT_EQ(warnings,
            QStringList{"quenvar.press: the closed screen's save failed: no space left on the disk"});
  // The handler goes back before the pointer is cleared, and both happen before the local list it
  // points to is destroyed.
  qInstallMessageHandler(previous);
  gWarnings = nullptr;
  EXPECT_EQ(currentSnackBar(page), nullptr);
}

TEST(ConfirmActionTest, TrueOnlyForTheConfirmButton) {
  ScreenWindow window(AppLanguage::english);
  {
    // The dialog is already open when confirmAction returns, before anything awaits the task, so
    // it can be looked up at once.
    auto task = confirmAction(window.window(), "Delete this entry?", "Delete");
    auto* dialog = find<QDialog>("confirmAction");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
    EXPECT_EQ(textOf("confirmAction.message", dialog), "Delete this entry?");
    EXPECT_EQ(textOf("confirmAction.cancel", dialog), "Cancel");
    EXPECT_EQ(textOf("confirmAction.confirm", dialog), "Delete");
    tap("confirmAction.confirm", dialog);
    EXPECT_TRUE(runToCompletion(std::move(task)));
  }
  {
    auto task = confirmAction(window.window(), "Delete this entry?", "Delete");
    tap("confirmAction.cancel");
    EXPECT_FALSE(runToCompletion(std::move(task)));
  }
  {
    auto task = confirmAction(window.window(), "Delete this entry?", "Delete");
    pressKey(find("confirmAction"), Qt::Key_Escape);
    EXPECT_FALSE(runToCompletion(std::move(task)));
  }
  {
    // Enter does not confirm: there is no default button.
    auto task = confirmAction(window.window(), "Delete this entry?", "Delete");
    pressKey(find("confirmAction"), Qt::Key_Return);
    ASSERT_TRUE(exists("confirmAction"));
    // Closing the still open dialog counts as a refusal, and it also lets the task finish.
    find("confirmAction")->close();
    EXPECT_FALSE(runToCompletion(std::move(task)));
  }
  // After four answers no dialog may be left behind, not even a hidden one still findable by name.
  pump();
  EXPECT_FALSE(exists("confirmAction"));
}

// An empty title falls back to the standard question in the window's language, while a given title
// is used as it stands.
TEST(ConfirmActionTest, TheTitleBarSaysWhatIsAskedInTheLanguage) {
  struct Case {
    AppLanguage language;
    QString title;
    QString titleBar;
  } cases[] = {{AppLanguage::english, {}, "Please confirm"},
               {AppLanguage::dari, {}, QString::fromUtf8("لطفاً تأیید کنید")},
               {AppLanguage::pashto, {}, QString::fromUtf8("مهرباني وکړئ تایید یې کړئ")},
               {AppLanguage::english, "Restore the backup?", "Restore the backup?"}};
  for (const Case& c : cases) {
    ScreenWindow window(c.language);
    auto task = confirmAction(
        window.window(),
        ConfirmRequest{
            .title = c.title, .message = "Sure?", .confirmLabel = "Yes", .confirmKey = QString()});
    auto* dialog = find<QDialog>("confirmAction");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), c.titleBar);
    tap("confirmAction.cancel", dialog);
    EXPECT_FALSE(runToCompletion(std::move(task)));
    pump();
  }
}

// The window is held by pointer so that it can be destroyed while the question is open; the task
// must still finish, with false, instead of waiting for an answer that cannot come.
TEST(ConfirmActionTest, ClosingTheWindowUnderneathGivesFalse) {
  auto window = std::make_unique<ScreenWindow>(AppLanguage::english);
  auto task = confirmAction(window->window(), "Leave?", "Leave");
  ASSERT_TRUE(exists("confirmAction"));
  window.reset();
  EXPECT_FALSE(runToCompletion(std::move(task)));
}

// No language is passed to confirmAction, so the direction and the Cancel label can only follow
// from the window.
TEST(ConfirmActionTest, SpeaksTheLanguageOfItsWindow) {
  ScreenWindow window(AppLanguage::pashto);
  auto task = confirmAction(window.window(), "ړنګ یې کړم؟", "ړنګول");
  auto* dialog = find<QDialog>("confirmAction");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(textOf("confirmAction.cancel", dialog), "لغوه کول");
  // Right to left: the confirm button is the leftmost.
  EXPECT_LT(find("confirmAction.confirm", dialog)->mapTo(dialog, QPoint()).x(),
            find("confirmAction.cancel", dialog)->mapTo(dialog, QPoint()).x());
  tap("confirmAction.confirm", dialog);
  EXPECT_TRUE(runToCompletion(std::move(task)));
}

}  // namespace
}  // namespace quenvar
