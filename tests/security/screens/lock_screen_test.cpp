#include "security/screens/lock_screen.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QAccessible>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

#include "backup/screens/backup_platform.h"
#include "core/secure_store.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "security/app_lock.h"
#include "support/in_memory_secure_storage.h"
#include "support/screens/screen_harness.h"

using namespace quenvar;
using namespace quenvar::testing;
using namespace std::chrono_literals;

namespace {

class LockScreenTest : public ::testing::Test {
 protected:
  LockScreenTest()
      : storage(InMemorySecureStorage::install(channels)),
        store(std::make_shared<PlatformSecureStore>(channels)),
        service(std::make_shared<AppLockService>(store, clock, 1000, [this] { return steady; })),
        controller(service, nullptr, clock) {
    settledHolders = service.use_count() + store.use_count();
  }
  // A lock task still running when a test ends (an unlock answered after the test looked) holds
  // the service and its store, whose worker calls into this test's channels: let it end while
  // they are still here, so that it cannot run on into the next test's.
  ~LockScreenTest() override {
    waitUntil([this] { return service.use_count() + store.use_count() <= settledHolders; },
              std::chrono::seconds(5));
  }

  void typePin(const QString& digits) {
    for (QChar d : digits) tap(find<QPushButton>("pin." + QString(d)));
  }

  // Keys as the keyboard sends them: to the window that has the focus, and from there to its
  // focused widget (a window blocked by a modal dialog gets none).
  static void typeOnKeyboard(const QString& digits, bool enter = false) {
    QWindow* focused = QGuiApplication::focusWindow();
    if (focused == nullptr) {
      ADD_FAILURE() << "no window has the keyboard";
      return;
    }
    for (QChar d : digits) QTest::keyClick(focused, Qt::Key(Qt::Key_0 + d.digitValue()));
    if (enter) QTest::keyClick(focused, Qt::Key_Return);
    pump();
  }

  // Unlocked application in `window`, with a page that takes text.
  AppLockGate* unlockedGate(ScreenWindow& window, QLineEdit*& page) {
    runToCompletion(service->setPin("2580"));
    page = new QLineEdit;
    page->setObjectName("test.page");
    auto* gate = window.setContent(new AppLockGate(page, controller));
    runToCompletion(controller.build());  // a PIN is set: starts locked
    EXPECT_TRUE(runToCompletion(controller.unlockWithPin("2580")));
    pump();
    return gate;
  }

  // A minute away: the controller relocks.
  void awayForAMinute() {
    controller.onBackground();
    clock.advance(60s);
    controller.onForeground();
    pump();
  }

  // A form with one field, over `parent`.
  static QDialog* formDialog(QWidget* parent, QLineEdit*& field) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("test.dialog");
    field = new QLineEdit(dialog);
    field->setObjectName("test.field");
    (new QVBoxLayout(dialog))->addWidget(field);
    return dialog;
  }

  FakeClock clock{std::chrono::sys_days{std::chrono::year{2026} / 3 / 20}};
  std::chrono::steady_clock::time_point steady{1h};
  ChannelRegistry channels;
  std::shared_ptr<InMemorySecureStorage> storage;
  std::shared_ptr<PlatformSecureStore> store;
  std::shared_ptr<AppLockService> service;
  AppLockController controller;
  long settledHolders = 0;  // the fixture's own holders of the service and the store
};

TEST_F(LockScreenTest, PadStaysLeftToRightInDariAndSendsAsciiDigits) {
  runToCompletion(service->setPin("2580"));
  runToCompletion(controller.build());
  ScreenWindow window(AppLanguage::dari);
  auto* screen = window.setContent(new LockScreen(controller));
  pump();

  auto x = [&](const char* key) {
    auto* w = find<QPushButton>(key);
    return w->mapTo(window.window(), QPoint(0, 0)).x();
  };
  EXPECT_LT(x("pin.1"), x("pin.2"));
  EXPECT_LT(x("pin.2"), x("pin.3"));
  EXPECT_LT(x("pin.back"), x("pin.0"));
  EXPECT_LT(x("pin.0"), x("pin.ok"));
  EXPECT_EQ(textOf(find<QPushButton>("pin.1")), QStringLiteral("۱"));
  EXPECT_EQ(textOf(find<QPushButton>("pin.9")), QStringLiteral("۹"));

  auto* ok = find<QPushButton>("pin.ok");
  typePin("123");
  EXPECT_EQ(screen->typed(), "123");
  EXPECT_FALSE(ok->isEnabled());
  typePin("456789");
  EXPECT_EQ(screen->typed(), "12345678");  // a ninth digit is not taken
  EXPECT_TRUE(ok->isEnabled());
  tap(find<QPushButton>("pin.back"));
  EXPECT_EQ(screen->typed(), "1234567");
  pressKey(screen, Qt::Key_Backspace);  // the keyboard works the same
  pressKey(screen, Qt::Key_0);
  EXPECT_EQ(screen->typed(), "1234560");
}

TEST_F(LockScreenTest, GateCoversUntilTheRightPinAndFailsClosed) {
  runToCompletion(service->setPin("2580"));
  ScreenWindow window(AppLanguage::english);
  auto* page = new QPushButton("page");
  page->setObjectName("test.page");
  auto* gate = window.setContent(new AppLockGate(page, controller));
  EXPECT_TRUE(gate->covered());  // no state yet: a plain cover
  EXPECT_FALSE(page->isEnabled());

  runToCompletion(controller.build());
  pump();
  ASSERT_TRUE(qobject_cast<LockScreen*>(gate->cover()));

  typePin("1111");
  tap(find<QPushButton>("pin.ok"));
  ASSERT_TRUE(waitUntil([&] { return !textOf(find<QLabel>("lock.error")).isEmpty(); }));
  EXPECT_EQ(textOf(find<QLabel>("lock.error")), "Wrong PIN.");
  EXPECT_EQ(qobject_cast<LockScreen*>(gate->cover())->typed(), "");

  typePin("2580");
  tap(find<QPushButton>("pin.ok"));
  ASSERT_TRUE(waitUntil([&] { return !gate->covered(); }));
  pump();
  EXPECT_TRUE(page->isEnabled());

  // The lock state cannot be read: the cover stays, with a sentence instead of the pad.
  storage->failWith = secure_storage::kUnavailable;
  runToCompletion(controller.build());
  pump();
  EXPECT_TRUE(gate->covered());
  EXPECT_FALSE(page->isEnabled());
  ASSERT_TRUE(find<QLabel>("lock.unreadable", gate->cover()));
  EXPECT_TRUE(textOf("lock.unreadable", gate->cover()).contains("cannot be read"));
}

// The gate is made while the state is still being read (the start of the program) and the read
// fails: the loading cover gives way to the sentence and "Retry", which reads the state again.
TEST_F(LockScreenTest, AStateThatCannotBeReadAtTheStartShowsTheSentenceAndRetry) {
  runToCompletion(service->setPin("2580"));
  for (const char* code : {secure_storage::kFailed, secure_storage::kUnavailable}) {
    SCOPED_TRACE(code);
    AppLockController starting(service, nullptr, clock);
    ScreenWindow window(AppLanguage::english);
    auto* page = new QPushButton("page");
    auto* gate = window.setContent(new AppLockGate(page, starting));
    EXPECT_FALSE(gate->settled());
    storage->failWith = code;
    runToCompletion(starting.build());
    pump();
    EXPECT_TRUE(gate->settled());
    EXPECT_FALSE(page->isEnabled());
    ASSERT_TRUE(exists("lock.unreadable", gate));
    EXPECT_TRUE(textOf("lock.unreadable", gate).startsWith("The app lock cannot be read"));

    // Still failing: the sentence stays and Retry can be pressed again.
    tap("lock.retry", gate);
    ASSERT_TRUE(waitUntil([&] {
      auto* retry = qobject_cast<QPushButton*>(findByKey("lock.retry", gate));
      return retry != nullptr && retry->isEnabled();
    }));
    EXPECT_FALSE(page->isEnabled());

    // The keyring answers again: Retry brings the lock screen, never the page.
    storage->failWith.reset();
    tap("lock.retry", gate);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LockScreen*>(gate->cover()) != nullptr; }));
    EXPECT_FALSE(page->isEnabled());
  }
}

TEST_F(LockScreenTest, FifthWrongPinShowsTheWaitUntilItEnds) {
  runToCompletion(service->setPin("2580"));
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(runToCompletion(service->verifyPin("1111")));
  runToCompletion(controller.build());
  ScreenWindow window(AppLanguage::english);
  auto* screen = window.setContent(new LockScreen(controller));
  pump();

  typePin("1111");
  tap(find<QPushButton>("pin.ok"));
  auto* message = find<QLabel>("lock.error");
  ASSERT_TRUE(waitUntil([&] {
    return textOf(message) == "Too many wrong PINs. Try again in 0:30.";
  })) << textOf(message).toStdString();

  // The sentence counts down each second; the wait timer runs out 200 ms after the lock-out and
  // the message goes by itself.
  clock.advance(29s);
  steady += 29s;
  advanceTimers(29s, screen);
  pump();
  EXPECT_EQ(textOf(message), "Too many wrong PINs. Try again in 0:01.");
  clock.advance(1200ms);
  steady += 1200ms;
  advanceTimers(1200ms, screen);
  ASSERT_TRUE(waitUntil([&] { return textOf(message).isEmpty(); }))
      << textOf(message).toStdString();
}

// In Dari at 800 by 720 the lock-out's sentence, in the interface's digits, has room of its own:
// the pad stays where it was, nothing scrolls and the note under the pad is whole.
TEST_F(LockScreenTest, TheLockOutSentenceLeavesThePadWhereItWas) {
  runToCompletion(service->setPin("2580"));
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(runToCompletion(service->verifyPin("1111")));
  runToCompletion(controller.build());
  ScreenWindow window(AppLanguage::dari, Brightness::light, {800, 720});
  auto* screen = window.setContent(new LockScreen(controller));
  pump();
  auto* pad = find<QWidget>("pin.pad");
  const QPoint before = pad->mapTo(screen, QPoint(0, 0));

  typePin("1111");
  tap(find<QPushButton>("pin.ok"));
  auto* message = find<QLabel>("lock.error");
  ASSERT_TRUE(waitUntil([&] { return textOf(message).contains(QString::fromUtf8("۰:۳۰")); }))
      << textOf(message).toStdString();
  pump();
  EXPECT_EQ(pad->mapTo(screen, QPoint(0, 0)), before);
  for (QScrollArea* area : findAllOfType<QScrollArea>(screen)) {
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
  }
  EXPECT_GE(message->height(), message->heightForWidth(message->width()));
}

TEST_F(LockScreenTest, PinDialogAsksTwiceWhenConfirming) {
  ScreenWindow window(AppLanguage::english);
  auto asking = askPin(window.window(), "Choose a PIN", true);
  pump();
  auto* title = find<QLabel>("pinDialog.title");
  auto* line = find<QLabel>("pinDialog.message");
  EXPECT_EQ(textOf(title), "Choose a PIN");
  EXPECT_EQ(textOf(line), "4 to 8 digits");
  typePin("123");
  EXPECT_FALSE(find<QPushButton>("pin.ok")->isEnabled());
  typePin("4");
  tap(find<QPushButton>("pin.ok"));
  EXPECT_EQ(textOf(title), "Enter the PIN again");
  typePin("1235");
  tap(find<QPushButton>("pin.ok"));
  EXPECT_EQ(textOf(title), "Choose a PIN");
  EXPECT_EQ(textOf(line), "The two entries are not the same.");
  typePin("2580");
  tap(find<QPushButton>("pin.ok"));
  typePin("2580");
  tap(find<QPushButton>("pin.ok"));
  EXPECT_EQ(runToCompletion(std::move(asking)), std::optional<QString>("2580"));

  auto cancelled = askPin(window.window(), "Enter your PIN");
  pump();
  typePin("2580");
  tap(find<QPushButton>("pinDialog.cancel"));
  EXPECT_EQ(runToCompletion(std::move(cancelled)), std::nullopt);
}

// Typed on the keyboard, Enter confirms in the PIN dialog as on the lock screen: the PIN is
// chosen (twice) or given, never the dialog closed without it.
TEST_F(LockScreenTest, EnterOnTheKeyboardConfirmsThePinDialog) {
  ScreenWindow window(AppLanguage::dari);
  auto choosing = askPin(window.window(), "Choose a PIN", true);
  pump();
  typeOnKeyboard("2580", true);
  EXPECT_TRUE(exists("pinDialog"));
  typeOnKeyboard("2580", true);
  EXPECT_EQ(runToCompletion(std::move(choosing)), std::optional<QString>("2580"));

  auto asking = askPin(window.window(), "Enter your PIN");
  pump();
  typeOnKeyboard("12", true);  // too short: Enter does nothing yet
  EXPECT_TRUE(exists("pinDialog"));
  typeOnKeyboard("34", true);
  EXPECT_EQ(runToCompletion(std::move(asking)), std::optional<QString>("1234"));
}

TEST_F(LockScreenTest, OpenWindowsGoOutOfSightWhileLockedAndComeBackAsTheyWere) {
  ScreenWindow window(AppLanguage::english);
  QLineEdit* page = nullptr;
  auto* gate = unlockedGate(window, page);
  ASSERT_FALSE(gate->covered());

  // A modal form with a half-typed field, and a menu open over it.
  QLineEdit* field = nullptr;
  QDialog* dialog = formDialog(window.window(), field);
  int finished = 0;
  QObject::connect(dialog, &QDialog::finished, [&finished] { ++finished; });
  dialog->open();
  typeText(field, "half typed");
  auto* menu = new QMenu(dialog);
  menu->addAction("entry");
  menu->popup(dialog->mapToGlobal(QPoint(4, 4)));
  pump();
  ASSERT_TRUE(dialog->isVisible() && menu->isVisible());

  awayForAMinute();
  ASSERT_TRUE(gate->covered());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // nothing blocks the cover
  EXPECT_EQ(QGuiApplication::focusWindow(), window.window()->windowHandle());

  // A window that opens while locked (a message at the end of some work) stays out of sight.
  QLineEdit* lateField = nullptr;
  QDialog* late = formDialog(window.window(), lateField);
  late->setObjectName("test.late");
  late->open();
  pump();
  EXPECT_FALSE(late->isVisible());

  // The keyboard reaches the PIN entry and nothing else.
  typeOnKeyboard("25");
  auto* lock = qobject_cast<LockScreen*>(gate->cover());
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->typed(), "25");
  EXPECT_EQ(field->text(), "half typed");
  EXPECT_EQ(page->text(), "");

  typeOnKeyboard("80", true);
  ASSERT_TRUE(waitUntil([&] { return !gate->covered(); }));
  pump();
  // Back as they were: the form with its text, the late one over it and active; the menu stays
  // closed, as a click elsewhere would have closed it.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(field->text(), "half typed");
  EXPECT_TRUE(late->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), late);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(finished, 0);  // hidden and shown, never finished

  // Locked again with nothing open over the page: the page's field gets the focus back.
  late->accept();
  dialog->accept();
  pump();
  window.window()->activateWindow();
  page->setFocus();
  pump();
  awayForAMinute();
  ASSERT_TRUE(gate->covered());
  EXPECT_FALSE(page->hasFocus());
  runToCompletion(controller.unlockWithPin("2580"));
  pump();
  EXPECT_TRUE(page->hasFocus());
}

// Every name and value that accessibility services reach from `root`, walking its children.
QStringList accessibleTexts(QAccessibleInterface* root) {
  QStringList texts;
  if (root == nullptr) return texts;
  for (auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
    if (const QString text = root->text(kind); !text.isEmpty()) texts << text;
  }
  for (int i = 0; i < root->childCount(); ++i) texts << accessibleTexts(root->child(i));
  return texts;
}

// Counts the hide and show events a widget gets.
struct VisibilityEvents : QObject {
  int hides = 0;
  int shows = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) ++hides;
    if (event->type() == QEvent::Show) ++shows;
    return false;
  }
};

// While locked a screen reader reaches only the lock: the books under it are out of the
// accessible tree, though the page stays shown with its state, and come back on unlock.
TEST_F(LockScreenTest, ScreenReadersReachOnlyTheLockWhileLocked) {
  runToCompletion(service->setPin("2580"));
  ScreenWindow window(AppLanguage::english);
  auto* page = new QWidget;
  auto* balance = new QLabel("Balance 1,000 AFN", page);
  auto* note = new QLineEdit(page);
  note->setText("half typed note");
  auto* column = new QVBoxLayout(page);
  column->addWidget(balance);
  column->addWidget(note);
  VisibilityEvents pageEvents;
  page->installEventFilter(&pageEvents);
  auto* gate = window.setContent(new AppLockGate(page, controller));
  runToCompletion(controller.build());  // a PIN is set: locked
  pump();
  ASSERT_TRUE(qobject_cast<LockScreen*>(gate->cover()));

  QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window.window());
  ASSERT_TRUE(top);
  auto reached = [&](const QString& text) {
    return accessibleTexts(top).filter(text).size() > 0;
  };
  EXPECT_TRUE(reached("Enter your PIN"));
  EXPECT_FALSE(reached("Balance"));
  EXPECT_FALSE(reached("half typed"));
  // Nor through the gate's other ways in: a point over the page, its index.
  QAccessibleInterface* gateInterface = QAccessible::queryAccessibleInterface(gate);
  ASSERT_TRUE(gateInterface);
  const QPoint middle = balance->mapToGlobal(balance->rect().center());
  QAccessibleInterface* atPoint = gateInterface->childAt(middle.x(), middle.y());
  EXPECT_TRUE(atPoint == nullptr || atPoint->object() != page);
  EXPECT_EQ(gateInterface->indexOfChild(QAccessible::queryAccessibleInterface(page)), -1);
  // The page itself is neither hidden nor told to hide: it keeps its state.
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(pageEvents.hides, 0);
  EXPECT_EQ(note->text(), "half typed note");

  typePin("2580");
  tap(find<QPushButton>("pin.ok"));
  ASSERT_TRUE(waitUntil([&] { return !gate->covered(); }));
  pump();
  EXPECT_TRUE(reached("Balance 1,000 AFN"));
  EXPECT_TRUE(reached("half typed note"));
  EXPECT_FALSE(reached("Enter your PIN"));
  EXPECT_GE(gateInterface->indexOfChild(QAccessible::queryAccessibleInterface(page)), 0);

  // Locked again: out again.
  awayForAMinute();
  ASSERT_TRUE(gate->covered());
  EXPECT_FALSE(reached("Balance"));
  EXPECT_EQ(pageEvents.hides, 0);
}

// Only a hidden or minimised application is away: a shopkeeper who reads a price in a browser
// for a minute (the program loses the focus, its window stays in sight) does not have to type the
// PIN again.
TEST_F(LockScreenTest, OnlyAHiddenOrMinimisedWindowCountsAsAway) {
  ScreenWindow window(AppLanguage::english);
  QLineEdit* page = nullptr;
  auto* gate = unlockedGate(window, page);
  QWidget* top = window.window();
  auto setState = [](Qt::ApplicationState state) {
    Q_EMIT qApp->applicationStateChanged(state);
    pump();
  };
  struct Case {
    const char* name;
    std::function<void()> leave;
    std::function<void()> back;
    std::chrono::seconds away;
    bool locks;
  } cases[] = {
      {"another program has the focus", [&] { setState(Qt::ApplicationInactive); },
       [&] { setState(Qt::ApplicationActive); }, 5min, false},
      {"minimised", [&] { top->showMinimized(); }, [&] { top->showNormal(); }, 60s, true},
      {"minimised for less than a minute", [&] { top->showMinimized(); },
       [&] { top->showNormal(); }, 59s, false},
      {"the window hidden", [&] { top->hide(); }, [&] { top->show(); }, 60s, true},
      {"the application hidden", [&] { setState(Qt::ApplicationHidden); },
       [&] { setState(Qt::ApplicationActive); }, 60s, true},
      {"inactive, then minimised",
       [&] {
         setState(Qt::ApplicationInactive);
         top->showMinimized();
       },
       [&] {
         top->showNormal();
         setState(Qt::ApplicationActive);
       },
       60s, true},
  };
  // Each lock tells once that the cover came (the runner closes the dialogs it draws then).
  QSignalSpy came(gate, &AppLockGate::coverCame);
  int locks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.leave();
    pump();
    clock.advance(c.away);
    c.back();
    pump();
    EXPECT_EQ(gate->covered(), c.locks);
    locks += c.locks ? 1 : 0;
    EXPECT_EQ(came.count(), locks);
    if (gate->covered()) {
      EXPECT_TRUE(runToCompletion(controller.unlockWithPin("2580")));
      pump();
    }
    ASSERT_FALSE(gate->covered());
  }
}

// No file chooser stays above the cover: each is Qt's own dialog, a window of the program that
// the lock puts out of sight and gives back as it was, for the choosers awaited (the backup's
// save and open dialogs) and the one run in a loop of its own (the share sheet's save dialog).
TEST_F(LockScreenTest, FileChoosersGoOutOfSightWhileLockedAndComeBack) {
  ScreenWindow window(AppLanguage::english);
  QLineEdit* page = nullptr;
  auto* gate = unlockedGate(window, page);
  const BackupPlatform backup = BackupPlatform::system(std::make_shared<ChannelRegistry>());
  // Locked and unlocked again while the chooser is open: true when it was out of sight under the
  // cover and is back afterwards.
  auto lockOver = [&](QFileDialog* dialog) {
    if (dialog == nullptr || !dialog->isVisible()) return false;
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    awayForAMinute();
    const bool hidden = gate->covered() && !dialog->isVisible();
    EXPECT_TRUE(runToCompletion(controller.unlockWithPin("2580")));
    pump();
    return hidden && dialog->isVisible();
  };
  {
    auto saving = backup.saveFile(window.window(), "Save", "tolumbra.quenvarbackup", "bytes");
    pump();
    auto* dialog = find<QFileDialog>("backup.saveDialog");
    EXPECT_TRUE(lockOver(dialog));
    if (dialog) dialog->reject();
    EXPECT_EQ(runToCompletion(std::move(saving)), std::nullopt);
  }
  {
    auto picking = backup.pickFile(window.window(), "Restore", FileKind::backup);
    pump();
    auto* dialog = find<QFileDialog>("backup.openDialog");
    EXPECT_TRUE(lockOver(dialog));
    if (dialog) dialog->reject();
    EXPECT_EQ(runToCompletion(std::move(picking)), std::nullopt);
  }
  bool backInside = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = find<QFileDialog>("shareSheet.saveDialog");
    backInside = lockOver(dialog);
    if (dialog) QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
  });
  EXPECT_EQ(chooseFileNow(window.window(), {.title = "Save as",
                                            .key = "shareSheet.saveDialog",
                                            .save = true,
                                            .kind = FileKind::png,
                                            .suggestedName = "receipt.png"}),
            QString());
  EXPECT_TRUE(backInside);
}

// A dialog run in its own loop (the file dialogs are) keeps running while locked: the lock does
// not end it as a cancel would.
TEST_F(LockScreenTest, LockDoesNotEndADialogsOwnLoop) {
  ScreenWindow window(AppLanguage::english);
  QLineEdit* page = nullptr;
  auto* gate = unlockedGate(window, page);
  QLineEdit* field = nullptr;
  QDialog* dialog = formDialog(window.window(), field);

  bool coveredInside = false;
  bool backInside = false;
  QTimer::singleShot(0, dialog, [&] {
    typeText(field, "kept");
    awayForAMinute();
    coveredInside = gate->covered() && !dialog->isVisible();
    runToCompletion(controller.unlockWithPin("2580"));
    pump();
    backInside = dialog->isVisible() && field->text() == "kept";
    // Accepted only from the dialog's loop: when the lock had ended it, exec has returned.
    QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
  });
  EXPECT_EQ(dialog->exec(), QDialog::Accepted);
  EXPECT_TRUE(coveredInside);
  EXPECT_TRUE(backInside);
}

}  // namespace
