// showMessage: a sentence in a snack bar at the bottom of the window.
//
// The snack bar floats over the window's content, 16 units from its left and right edges and 88
// units above its bottom edge, and closes by itself after 4 seconds. A new message first hides
// the one showing. With `error` its background is the theme's error colour.
//
// Keys: the bar "snackBar" (a QFrame, property error = true for an error), its text
// "snackBar.message" (a QLabel), and its timer "snackBar.timer" (a single-shot QTimer, so tests
// can fire it without waiting).
#pragma once

#include "ui/app_export.h"

#include <QFrame>
#include <QString>

#include <chrono>

class QLabel;
class QTimer;

namespace quenvar {

class QUENVAR_APP_EXPORT SnackBar final : public QFrame {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDuration{4000};
  static constexpr int kSideMargin = 16;
  static constexpr int kBottomMargin = 88;

  SnackBar(QWidget* window, const QString& message, bool error);

  QString message() const;
  bool isError() const { return error_; }
  // Hides the bar at once and deletes it later.
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QLabel* label_;
  QTimer* timer_;
  bool error_;
};

// Shows `message` in the window of `context`; gives the snack bar (owned by the window).
QUENVAR_APP_EXPORT SnackBar* showMessage(QWidget* context, const QString& message,
                                         bool error = false);
// The snack bar showing in the window of `context`, or null.
QUENVAR_APP_EXPORT SnackBar* currentSnackBar(const QWidget* context);

}  // namespace quenvar
