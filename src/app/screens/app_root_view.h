// AppRootView: the root of the screen tree over an AppRootState.
//
// Outside a restore it shows QuenvarApp over the root's current container; on restoreStarted it
// deletes that app at once (every screen and listener of the old container goes) and shows a bare
// progress view - a white surface with a circular progress indicator in the middle, left to right,
// without theme, router or texts; on generationStarted it builds a new QuenvarApp over the new
// container, whose router starts again at "/".
//
// Keys: "app.root", "app.restoring" (the progress view), "app" (the current app).
#pragma once

#include "app/screens/quenvar_app.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

namespace quenvar {

class AppRootState;

class QUENVAR_APP_EXPORT AppRootView final : public QWidget {
  Q_OBJECT
 public:
  // The root state must outlive the view.
  explicit AppRootView(AppRootState& root, QWidget* parent = nullptr);
  ~AppRootView() override;

  // The app shown, or null during a restore.
  QuenvarApp* app() const { return app_; }
  // The progress view shown during a restore, or null.
  QWidget* restoringView() const { return restoring_; }

 private:
  void showRestoring();
  void showApp();

  AppRootState& root_;
  QPointer<QuenvarApp> app_;
  QPointer<QWidget> restoring_;
};

}  // namespace quenvar
