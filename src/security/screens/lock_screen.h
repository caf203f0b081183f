// The app lock on screen.
//
// AppLockGate   holds the application's page and, while the lock covers it (no lock state yet,
//               a state that could not be read, or locked), lays a cover over the whole window:
//               the LockScreen when the state is there, otherwise a plain surface (while loading)
//               or, when the state cannot be read (a keyring that exists but does not answer),
//               a sentence that the lock cannot be read ("lock.unreadable") and "Retry"
//               ("lock.retry"), which reads the state again (the gate fails closed). The page
//               under it stays in place, disabled, and keeps its state; accessibility
//               services (screen readers) do not reach it while covered. The gate reports the
//               application's lifecycle to the controller: "away" while the application is
//               hidden or suspended or the gate's window is minimised or hidden, "back" when none
//               of these holds any more (the controller relocks after 60 s away). Losing the
//               focus to another program is not away: the window stays in sight. While it
//               covers, the application's other windows (open dialogs, message boxes, menus)
//               are out of sight and keys reach only the cover; they come back as they were
//               when it goes (LockedWindows).
// LockScreen    ("lock.screen") brand, "Enter your PIN", the dots, a message line ("lock.error"),
//               the pad, "Use fingerprint or face" ("lock.biometric") when allowed, and the note
//               that a forgotten PIN cannot be recovered. Digits and Backspace/Enter also work
//               from the keyboard. A refused PIN shows "Wrong PIN."; a lock-out shows the waiting
//               text until it ends (a QTimer, 200 ms after the end).
// PinDots       at least four circles, the first `count` filled in the primary colour.
// PinPad        1-2-3 / 4-5-6 / 7-8-9 / back-0-ok, always left to right, labelled in the display
//               digits and always delivering the ASCII digit; keys "pin.0".."pin.9", "pin.back",
//               "pin.ok" (filled, disabled while confirming is not allowed).
// PinDialog     ("pinDialog") the title (or "Enter the PIN again" while a first entry waits for
//               its confirmation), the dots, a line with "4 to 8 digits" or the message, the pad,
//               and "Cancel" ("pinDialog.cancel"); with the confirm flag the PIN is typed twice
//               and two different entries show "The two entries are not the same.".
//               askPin opens it and gives the PIN, or none when it is cancelled.
// Refuses: more than 8 digits, confirming with fewer than 4, two checks at once.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ui/app_export.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;

namespace quenvar {

class AppLockController;
class LockedWindows;

class QUENVAR_APP_EXPORT PinDots final : public QWidget {
  Q_OBJECT
 public:
  explicit PinDots(QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int count_ = 0;
};

class QUENVAR_APP_EXPORT PinPad final : public QWidget {
  Q_OBJECT
 public:
  PinPad(std::function<void(char)> onDigit, std::function<void()> onBack,
         std::function<void()> onConfirm, QWidget* parent = nullptr);
  void setConfirmAllowed(bool allowed);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  QPushButton* digits_[10] = {};
  QPushButton* back_ = nullptr;
  QPushButton* ok_ = nullptr;
};

class QUENVAR_APP_EXPORT LockScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit LockScreen(AppLockController& controller, QWidget* parent = nullptr);

  const QString& typed() const { return pin_; }
  // Runs the lock-out check (also run after a refused PIN and when the wait ends).
  void checkLockout();
  void startBiometric();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend QCoro::Task<void> confirmPin(QPointer<LockScreen> screen, std::string pin);
  friend QCoro::Task<void> runLockoutCheck(QPointer<LockScreen> screen);
  void addDigit(char digit);
  void removeDigit();
  void confirm();
  void setMessage(const QString& message, bool waiting);
  void showWait();
  void reserveMessageRoom();
  void refresh();
  void retranslate();

  AppLockController* controller_;
  QString pin_;
  bool busy_ = false;
  bool waiting_ = false;
  bool shownOnce_ = false;
  PinDots* dots_;
  QLabel* title_;
  QLabel* message_;
  QLabel* note_;
  PinPad* pad_;
  QPushButton* biometric_;
  QTimer* waitTimer_;
  QTimer* countdown_;  // each second of a lock-out: the sentence's time
  std::optional<std::chrono::system_clock::time_point> lockedUntil_;
};

class QUENVAR_APP_EXPORT PinDialog final : public QDialog {
  Q_OBJECT
 public:
  PinDialog(QString title, bool confirm, QWidget* parent = nullptr);
  const QString& pin() const { return pin_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void addDigit(char digit);
  void removeDigit();
  void submit();
  void refresh();

  QString title_;
  bool confirm_;
  QString pin_;
  std::optional<QString> first_;
  QString message_;
  QLabel* titleLabel_;
  PinDots* dots_;
  QLabel* line_;
  PinPad* pad_;
};

// Shows the PIN dialog over `parent`; the PIN typed, or none when cancelled or closed.
QUENVAR_APP_EXPORT QCoro::Task<std::optional<QString>> askPin(QWidget* parent, QString title,
                                                              bool confirm = false);

class QUENVAR_APP_EXPORT AppLockGate final : public QWidget {
  Q_OBJECT
 public:
  // Takes `child` into itself; `controller` must outlive the gate.
  AppLockGate(QWidget* child, AppLockController& controller, QWidget* parent = nullptr);
  bool covered() const { return cover_ != nullptr; }
  // The lock's state has been read (or could not be): the cover is no longer the loading one.
  bool settled() const;
  QWidget* cover() const { return cover_; }
  // The application's page under the gate.
  QWidget* page() const { return child_; }

 Q_SIGNALS:
  // The cover came over the application (once each time it comes, not while it stays): dialogs
  // that other programs draw for this one (the Windows runner's print, save and share dialogs)
  // are to be closed now.
  void coverCame();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshCover();
  void refreshAway();

  QWidget* child_;
  QPointer<QWidget> watchedWindow_;
  Qt::ApplicationState applicationState_ = Qt::ApplicationActive;
  bool away_ = false;
  AppLockController* controller_;
  LockedWindows* windows_;
  enum class Cover { none, loading, unreadable, lockScreen };
  QWidget* cover_ = nullptr;
  Cover coverKind_ = Cover::none;
  bool coverCame_ = false;
  bool pageHidden_ = false;  // accessibility services were told the page left their tree
};

}  // namespace quenvar
