// Keeps the application's other windows out of sight while the lock covers its main window.
//
// A lock cover lies over one window only. Without this, a dialog, a message box or a menu that
// was open when the lock came on would stay above the cover, show the books and, being modal,
// keep every key away from the PIN entry.
//
// cover()    hides every visible top-level window except the kept one (the window of the cover)
//            and activates the kept window, so that keys reach the cover. Dialogs and other
//            windows are only hidden: they are not finished (a dialog's result, the loop of a
//            modal dialog and a half-typed form all stay); each one's focused widget is noted.
//            Popups and tool tips (menus, drop-down lists) are closed for good, as a click
//            elsewhere would close them. A window that shows while covered is hidden at once
//            (from the event loop, right after it shows).
// uncover()  shows the hidden windows again in the order they were hidden (the window that was
//            active after the others open with it, those that showed while covered after all),
//            parents before the dialogs opened over them; activates the last one (or the kept
//            window, when it was the active one) and gives the focus back to the widget that
//            had it.
// Refuses: the kept window itself, windows that were not visible, and windows destroyed while
// hidden (they are forgotten).
#pragma once

#include "ui/app_export.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace quenvar {

class QUENVAR_APP_EXPORT LockedWindows final : public QObject {
  Q_OBJECT
 public:
  // `kept` is a widget of the window that stays; it must outlive this object.
  explicit LockedWindows(QWidget* kept, QObject* parent = nullptr);
  ~LockedWindows() override;

  void cover();
  void uncover();
  bool covering() const { return covering_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Hidden {
    QPointer<QWidget> window;
    QPointer<QWidget> focus;
  };

  QWidget* keptWindow() const { return kept_->window(); }
  void hideWindow(QWidget* window);

  QWidget* kept_;
  bool covering_ = false;
  std::vector<Hidden> hidden_;
  bool activeWasKept_ = true;   // the kept window (or none) was active when the cover came
  QPointer<QWidget> keptFocus_;  // the kept window's focused widget then
};

}  // namespace quenvar
