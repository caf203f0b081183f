/*
 * Asks the user to confirm the deletion of a ledger entry and, once confirmed, has the ledger
 * reverse it. One coroutine builds the dialog, waits for its result, settles the reason text,
 * awaits the reversal and then refreshes the ledger data. The calling widget can be destroyed
 * during either wait, so it is checked again after each one.
 */
#include "ledger/screens/entry_actions.h"

#include "administration/screens/admin_form.h"
#include "app/screens/app_language.h"
#include "app/screens/dialog_result.h"
#include "app/screens/quenvar_theme.h"
#include "app/screens/show_message.h"
#include "core/describe_error.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_families.h"
#include "ledger/ledger_providers.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/ledger_books_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::transactions;

// business and transaction are taken by value, so the coroutine keeps its own copies across the
// waits; container is held by address and must outlive the task.
QCoro::Task<bool> deleteTransaction(QWidget* context, StateContainer& container,
                                    BusinessSummary business, TransactionSummary transaction) {
  QPointer<QWidget> screen(context);
  StateContainer* books = &container;
  const QString number = qs(transaction.number.value_or(std::string()));
  auto* dialog = new AdminDialog(textFor(context, t::deleteEntryTitle, {{"number", number.toStdString()}}),
                                 420, context);
  dialog->setObjectName(QStringLiteral("deleteEntry"));
  auto* note = new QLabel(textFor(context, t::deleteEntryNote));
  note->setWordWrap(true);
  setStyleRole(note, "textStyle", QStringLiteral("bodyMedium"));
  dialog->column()->addWidget(note);
  auto* reasonEdit = new QLineEdit;
  addField(dialog->column(), textFor(context, t::reasonOptional), reasonEdit,
           QStringLiteral("deleteEntry.reason"));
  dialog->addCancel(QStringLiteral("deleteEntry.cancel"));
  QPushButton* confirm =
      dialog->addSubmit(textFor(context, t::remove), QStringLiteral("deleteEntry.confirm"));
  confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                             .arg(cssColor(themeOf(context).scheme.error),
                                  cssColor(themeOf(context).scheme.onError)));
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  dialog->setFirstFocus(reasonEdit);
  QString typed;
  // The text is copied out when the dialog is accepted, so nothing reads reasonEdit after the
  // wait.
  QObject::connect(dialog, &QDialog::accepted, dialog,
                   [&typed, reasonEdit] { typed = reasonEdit->text().trimmed(); });
  dialog->open();
  const std::optional<int> result = co_await dialogResult(dialog);
  if (!result || *result != QDialog::Accepted || !screen) co_return false;

  // A reason left empty or typed as spaces only is replaced by the fallback text with the entry
  // number filled in.
  const std::string reason =
      typed.isEmpty() ? textFor(screen, t::deletedEntryReason, {{"number", number.toStdString()}})
                            .toStdString()
                      : typed.toStdString();
  // The shared_ptr keeps the ledger object alive while the reversal is awaited.
  std::shared_ptr<LedgerApi> ledger = books->read(ledgerRepositoryProvider);
  try {
    auto reversing = ledger->reverse(business.id, transaction.id, reason);
    co_await std::move(reversing);
  } catch (const std::exception& error) {
    if (screen) showMessage(screen, qs(describeError(l10nOf(screen), error)), true);
    co_return false;
  }
  // Runs before the screen check because the books have changed even if the screen is gone.
  invalidateLedger(*books, business.id);
  if (screen) showMessage(screen, textFor(screen, t::entryDeleted));
  co_return true;
}

}  // namespace quenvar
