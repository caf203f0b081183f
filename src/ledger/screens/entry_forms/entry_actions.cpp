/*
 * Runs the deletion of an entry as one coroutine: a dialog collects an optional reason, the ledger
 * reverses the transaction, and the ledger data is refreshed. Cancel, the confirm button and Enter
 * in the reason field all end in the dialog's result, which decides whether anything is sent. The
 * caller's widget may go away during either wait, so messages depend on a guarded pointer while
 * the refresh uses only the container.
 */
#include "ledger/screens/entry_forms/entry_actions.h"

#include "books/corrections.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "ledger/ledger_api.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/ledger_forms_texts.h"
#include "localization/texts/localization_texts.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/dialog_result.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace quenvar {

namespace c = texts::corrections;

QCoro::Task<bool> deleteTransaction(QWidget* context, StateContainer& container,
                                    BusinessSummary business, TransactionSummary transaction) {
  QPointer<QWidget> self(context);
  const AppLocalizations& l10n = l10nOf(context);
  const QString number = qs(transaction.number.value_or(""));

  auto* dialog = new QDialog(context);
  dialog->setObjectName(QStringLiteral("deleteEntry"));
  adoptWindowContext(dialog, context);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(16);
  // Isolating the number keeps its characters in left-to-right order inside a right-to-left title.
  // Only the title gets this form; the default reason is built from the plain transaction.number.
  const std::string shownNumber = isolateLtr(number).toStdString();
  auto* title = new QLabel(textFor(context, c::deleteTitle, {{"number", shownNumber}}));
  dialog->setWindowTitle(title->text());
  // QLabel would otherwise guess the format, and a number that looks like markup would be rendered
  // instead of shown as it is.
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  setStyleRole(title, "textStyle", QStringLiteral("titleLarge"));
  auto* text = new QLabel(textFor(context, c::deleteExplanation));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  setStyleRole(text, "tone", QStringLiteral("muted"));
  auto* reasonEdit = new QLineEdit;
  reasonEdit->setObjectName(QStringLiteral("deleteEntry.reason"));
  auto* reason = new LedgerField(c::reason, reasonEdit);
  layout->addWidget(title);
  layout->addWidget(text);
  layout->addWidget(reason);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new QPushButton(textFor(context, texts::common::cancel));
  setStyleRole(cancel, "variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  auto* confirm = new QPushButton(textFor(context, c::deleteButton));
  confirm->setObjectName(QStringLiteral("deleteEntry.confirm"));
  // With auto-default off on both buttons, Enter in the reason field does not click one of them
  // through QDialog; returnPressed alone accepts the dialog.
  confirm->setAutoDefault(false);
  const QuenvarTheme theme = themeOf(context);
  confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                             .arg(theme.scheme.error.name(), theme.scheme.onError.name()));
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  layout->addLayout(actions);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(reasonEdit, &QLineEdit::returnPressed, dialog, &QDialog::accept);
  dialog->setMinimumWidth(360);
  dialog->setMaximumWidth(560);
  dialog->open();
  reasonEdit->setFocus();

  DialogResultAwaiter finished = dialogResult(dialog);
  const std::optional<int> result = co_await finished;
  // Without a result, neither the dialog nor reasonEdit, which belongs to it, is touched again.
  if (!result) co_return false;
  const std::string typed = reasonEdit->text().trimmed().toStdString();
  // The dialog is a child of context, so without this a closed dialog would stay in memory until
  // that widget is destroyed. The typed text has been copied out by now.
  dialog->deleteLater();
  if (*result != QDialog::Accepted || !self) co_return false;

  // Typing "  wrong date " sends "wrong date", while "   " trims to empty and takes the default
  // reason.
  const std::string why = typed.empty() ? deletionReason(l10n, transaction.number) : typed;
  std::shared_ptr<LedgerApi> ledger = container.read(ledgerRepositoryProvider);
  std::exception_ptr failure;
  try {
    QCoro::Task<TransactionDetails> reversing = ledger->reverse(business.id, transaction.id, why);
    co_await std::move(reversing);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // A failed reversal returns here, before the refresh, so the ledger data is not invalidated for
  // it.
  if (failure) {
    if (self) showMessage(self, qs(describeError(l10n, failure)), true);
    co_return false;
  }
  invalidateLedger(container, business.id);
  if (self) showMessage(self, textFor(self, c::entryDeleted));
  co_return true;
}

}  // namespace quenvar
