/*
 * Asks a question in a modal dialog without blocking: the calling coroutine is suspended until the
 * dialog finishes or is destroyed. The public functions all end in ask, which builds the dialog,
 * awaits its result code and turns it into a ConfirmChoice. The yes-or-no forms pass no third
 * label and reduce the choice to a bool.
 */
#include "ui/forms/confirm_action.h"

#include "localization/texts/app_texts.h"
#include "localization/texts/localization_texts.h"
#include "ui/navigation/dialog_result.h"
#include "ui/text/app_language.h"
#include "ui/theme/quenvar_theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

QCoro::Task<bool> confirmAction(QWidget* context, QString message, QString confirmLabel) {
  return confirmAction(context, ConfirmRequest{.title = QString(),
                                               .message = std::move(message),
                                               .confirmLabel = std::move(confirmLabel),
                                               .confirmKey = QString()});
}

namespace {

// Must differ from QDialog's own codes, Rejected (0) and Accepted (1).
constexpr int kOtherResult = 2;

// The request and labels are taken by value so that the coroutine owns them while suspended. The
// context is used only before the wait, since it may be destroyed during it.
QCoro::Task<ConfirmChoice> ask(QWidget* context, ConfirmRequest request, QString otherLabel,
                               QString otherKey) {
  auto* dialog = new QDialog(context);
  dialog->setObjectName(QStringLiteral("confirmAction"));
  dialog->setWindowTitle(request.title.isEmpty() ? textFor(context, texts::app::confirmTitle)
                                                 : request.title);
  adoptWindowContext(dialog, context);

  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(20);
  if (!request.title.isEmpty()) {
    auto* title = new QLabel(request.title, dialog);
    title->setObjectName(QStringLiteral("confirmAction.title"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    layout->addWidget(title);
  }
  auto* text = new QLabel(request.message, dialog);
  // A label would otherwise guess the format, and a message containing something like <b> would
  // lose those characters to markup.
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
  // Push buttons in a dialog are auto-default unless told otherwise. With this off for every
  // button here, QDialog has no default button for Enter to press, so a stray Enter doesn't
  // confirm.
  cancel->setAutoDefault(false);
  auto* confirm = new QPushButton(request.confirmLabel, dialog);
  confirm->setObjectName(request.confirmKey.isEmpty() ? QStringLiteral("confirmAction.confirm")
                                                      : request.confirmKey);
  confirm->setAutoDefault(false);
  actions->addWidget(cancel);
  // Without a label there is no third button, and the result can't be kOtherResult.
  if (!otherLabel.isEmpty()) {
    auto* other = new QPushButton(otherLabel, dialog);
    other->setObjectName(otherKey);
    other->setProperty("variant", QStringLiteral("outlined"));
    other->setAutoDefault(false);
    actions->addWidget(other);
    QObject::connect(other, &QPushButton::clicked, dialog,
                     [dialog] { dialog->done(kOtherResult); });
  }
  actions->addWidget(confirm);
  layout->addLayout(actions);

  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

  dialog->setMinimumWidth(280);
  dialog->setMaximumWidth(560);
  // Returns at once, unlike exec. The awaiter is made before control goes back to the event loop,
  // so no click can finish the dialog ahead of it.
  dialog->open();
  DialogResultAwaiter finished = dialogResult(dialog);
  const std::optional<int> result = co_await finished;
  // The dialog pointer dangles in this case, so this return has to stay ahead of deleteLater.
  if (!result) co_return ConfirmChoice::cancelled;  // the dialog went away with its window
  // Finishing only hides the dialog; without this it would stay as a hidden child of the context.
  // Deletion is deferred because the coroutine may be resumed from within the dialog's own signal.
  dialog->deleteLater();
  if (*result == QDialog::Accepted) co_return ConfirmChoice::confirmed;
  // Cancel, Escape and closing the window all give Rejected, which ends up as cancelled.
  co_return *result == kOtherResult ? ConfirmChoice::other : ConfirmChoice::cancelled;
}

}  // namespace

QCoro::Task<bool> confirmAction(QWidget* context, ConfirmRequest request) {
  const ConfirmChoice choice = co_await ask(context, std::move(request), QString(), QString());
  co_return choice == ConfirmChoice::confirmed;
}

QCoro::Task<ConfirmChoice> confirmChoice(QWidget* context, ConfirmRequest request,
                                         QString otherLabel, QString otherKey) {
  // Not a coroutine itself: it moves its arguments on and returns ask's task as it is.
  return ask(context, std::move(request), std::move(otherLabel), std::move(otherKey));
}

}  // namespace quenvar
