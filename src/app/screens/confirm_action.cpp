/*
 * Asks the user to confirm or cancel in a dialog and gives the answer back as an awaitable bool.
 * The short form fills a request and passes it to the full one, a coroutine that builds the
 * dialog, opens it and suspends until it finishes, so the event loop keeps running meanwhile.
 * Accepting yields true; cancelling, dismissing the dialog or losing its window yields false.
 */
#include "app/screens/confirm_action.h"

#include "app/screens/app_language.h"
#include "app/screens/dialog_result.h"
#include "app/screens/quenvar_theme.h"
#include "localization/texts/localization_texts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

QCoro::Task<bool> confirmAction(QWidget* context, QString message, QString confirmLabel) {
  // The empty title leaves the title label out, and the empty key gives the confirm button its
  // default object name.
  return confirmAction(context, ConfirmRequest{.title = QString(),
                                               .message = std::move(message),
                                               .confirmLabel = std::move(confirmLabel),
                                               .confirmKey = QString()});
}

// Taken by value, the request lives in the coroutine's frame and stays valid across the
// suspension.
QCoro::Task<bool> confirmAction(QWidget* context, ConfirmRequest request) {
  auto* dialog = new QDialog(context);
  dialog->setObjectName(QStringLiteral("confirmAction"));
  dialog->setWindowTitle(QString());
  adoptWindowContext(dialog, context);

  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(20);
  if (!request.title.isEmpty()) {
    auto* title = new QLabel(request.title, dialog);
    title->setObjectName(QStringLiteral("confirmAction.title"));
    // Plain text here and in the message shows a name such as "<b>" as typed instead of reading it
    // as markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    layout->addWidget(title);
  }
  auto* text = new QLabel(request.message, dialog);
  text->setTextFormat(Qt::PlainText);
  text->setObjectName(QStringLiteral("confirmAction.message"));
  text->setWordWrap(true);
  text->setProperty("textStyle", QStringLiteral("bodyLarge"));
  text->setProperty("tone", QStringLiteral("muted"));
  layout->addWidget(text);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  auto* cancel = new QPushButton(textFor(context, texts::common::cancel), dialog);
  cancel->setObjectName(QStringLiteral("confirmAction.cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  // With auto default off on both buttons, the dialog has no default button for Enter to trigger.
  cancel->setAutoDefault(false);
  auto* confirm = new QPushButton(request.confirmLabel, dialog);
  confirm->setObjectName(request.confirmKey.isEmpty() ? QStringLiteral("confirmAction.confirm")
                                                      : request.confirmKey);
  confirm->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  layout->addLayout(actions);

  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

  dialog->setMinimumWidth(280);
  dialog->setMaximumWidth(560);
  dialog->open();
  DialogResultAwaiter finished = dialogResult(dialog);
  const std::optional<int> result = co_await finished;
  if (!result) co_return false;  // the dialog went away with its window
  // Finishing only hides the dialog, so it is deleted here, later, because its own signal may
  // still be running.
  dialog->deleteLater();
  co_return *result == QDialog::Accepted;
}

}  // namespace quenvar
