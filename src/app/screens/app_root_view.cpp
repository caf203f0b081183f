/*
 * Swaps one child widget inside a margin-free layout: a progress view while the root state
 * restores, or a QuenvarApp over the root's current container. The root's two signals drive the
 * swap, and the constructor picks the starting view from the root's state. Both children sit in
 * QPointers, so deleting one clears its pointer and a repeated call finds null.
 */
#include "app/screens/app_root_view.h"

#include "app/app_root.h"
#include "app/screens/quenvar_app.h"
#include "ui/theme/quenvar_brand.h"

#include <QVBoxLayout>

namespace quenvar {

AppRootView::AppRootView(AppRootState& root, QWidget* parent) : QWidget(parent), root_(root) {
  setObjectName(QStringLiteral("app.root"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  connect(&root_, &AppRootState::restoreStarted, this, &AppRootView::showRestoring);
  connect(&root_, &AppRootState::generationStarted, this, [this](int) { showApp(); });
  if (root_.restoring() || root_.container() == nullptr) {
    showRestoring();
  } else {
    showApp();
  }
}

AppRootView::~AppRootView() {
  // The app goes before the root's container does.
  delete app_.data();
}

void AppRootView::showRestoring() {
  // At once, not later: nothing of the old container may run once the slot returns.
  delete app_.data();
  if (restoring_) return;
  auto* view = new QWidget(this);
  view->setObjectName(QStringLiteral("app.restoring"));
  view->setLayoutDirection(Qt::LeftToRight);
  view->setAutoFillBackground(true);
  view->setStyleSheet(QStringLiteral("QWidget#app\\.restoring { background-color: white; }"));
  view->setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(view);
  auto* progress = new CircularProgress(view);
  progress->setObjectName(QStringLiteral("app.restoring.progress"));
  layout->addWidget(progress, 0, Qt::AlignCenter);
  this->layout()->addWidget(view);
  view->show();
  restoring_ = view;
}

void AppRootView::showApp() {
  if (restoring_) delete restoring_.data();
  // Deleting null does nothing, so this also serves a new generation that arrives while an app is
  // still shown.
  delete app_.data();
  StateContainer* container = root_.container();
  // Without a container the view stays empty until the root signals again.
  if (container == nullptr) return;
  auto* app = new QuenvarApp(*container, this);
  layout()->addWidget(app);
  app->show();
  app_ = app;
}

}  // namespace quenvar
