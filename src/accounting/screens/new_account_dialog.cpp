/*
 * Builds a dialog for adding an account under a parent group and sends the new account to the
 * books repository. The constructor fills the drop-down from the accounts read at that moment and
 * ties Save to submit(). submit() checks the fields, copies what it needs out of the dialog and
 * runs createAccount through busy_, which also refuses a second save. After a success the accounts
 * of the business are invalidated first, and then, if the dialog still exists, the message shows
 * and the dialog closes.
 */
#include "accounting/screens/new_account_dialog.h"

#include "accounting/accounting_providers.h"
#include "accounting/screens/accounting_widgets.h"
#include "core/log_categories.h"
#include "localization/texts/accounting_texts.h"
#include "localization/texts/administration_texts.h"
#include "localization/texts/validators_texts.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/text/app_language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::accounting;

namespace {

QCoro::Task<void> createAccount(std::shared_ptr<AccountingRepository> books, std::string businessId,
                                std::string code, bool isGroup, std::string name,
                                std::string parentId) {
  // The parameters are taken by value, so this coroutine's frame owns them and `books` keeps the
  // repository alive until the call has ended.
  auto creating = books->createAccount(std::move(businessId), std::move(code), isGroup,
                                       std::move(name), std::move(parentId));
  co_await std::move(creating);
}

}  // namespace

NewAccountDialog::NewAccountDialog(StateContainer& container, std::string businessId,
                                   QWidget* context)
    : DialogFrame(textFor(context, t::newAccount), 400, context),
      container_(container),
      businessId_(std::move(businessId)) {
  setObjectName(QStringLiteral("newAccountDialog"));

  auto* parent = new QComboBox;
  parent->setPlaceholderText(textFor(context, t::parentGroup));
  const AsyncValue<std::vector<AccountInfo>> chart = container_.read(accountsProvider(businessId_));
  if (chart.hasValue()) {
    for (const AccountInfo& account : *chart.value()) {
      // An account that is not a group is left out, so it cannot be chosen as a parent. The id
      // travels as item data, which submit() reads back.
      if (!account.isGroup) continue;
      parent->addItem(codeTitle(context, account.code, account.name),
                      QString::fromStdString(account.id));
    }
  }
  // Index -1 means nothing is chosen. submit() tests for it, so the parent has to be picked and
  // never falls to the first group by default.
  parent->setCurrentIndex(-1);
  parent_ = addField(column(), textFor(context, t::parentGroup), parent,
                     QStringLiteral("newAccount.parent"));
  name_ = addField(column(), textFor(context, t::name), new QLineEdit,
                   QStringLiteral("newAccount.name"));
  auto* code = new QLineEdit;
  code->setLayoutDirection(Qt::LeftToRight);
  code_ = addField(column(), textFor(context, t::codeOptional), code,
                   QStringLiteral("newAccount.code"));
  group_ = new QCheckBox(textFor(context, t::groupAccount));
  group_->setObjectName(QStringLiteral("newAccount.group"));
  column()->addWidget(group_);
  column()->addStretch(1);

  QPushButton* cancel = addCancel(QStringLiteral("newAccount.cancel"));
  QPushButton* save =
      addSubmit(textFor(context, texts::administration::save), QStringLiteral("newAccount.save"));
  busy_ = new BusyActionBinding(this);
  busy_->bindButton(cancel);
  busy_->bindButton(save);
  connect(save, &QPushButton::clicked, this,
          [this] { startAction(this, booksLog(), "the new account's save", submit()); });
  setFirstFocus(parent);
}

QCoro::Task<void> NewAccountDialog::submit() {
  if (busy_->busy()) co_return;
  auto* parent = static_cast<QComboBox*>(parent_.input);
  const QString required = textFor(this, texts::validators::required);
  const bool hasParent = parent->currentIndex() >= 0;
  const bool hasName = !fieldText(name_).trimmed().isEmpty();
  // Both errors are set on each attempt, which also clears the one of a field filled in since.
  // With a parent chosen and a blank name, the parent's error goes, and the name gets the error
  // and the focus; with both missing, the focus goes to the parent.
  parent_.setError(hasParent ? std::nullopt : std::optional(required.toStdString()));
  name_.setError(hasName ? std::nullopt : std::optional(required.toStdString()));
  if (!hasParent || !hasName) {
    (hasParent ? name_.input : parent_.input)->setFocus();
    co_return;
  }

  // The values used during and after the wait are copied into locals, because the dialog may be
  // destroyed while the request runs.
  std::shared_ptr<AccountingRepository> books = container_.read(accountingRepositoryProvider);
  const std::string businessId = businessId_;
  const std::string code = fieldText(code_).toStdString();
  const bool isGroup = group_->isChecked();
  const std::string name = fieldText(name_).toStdString();
  const std::string parentId = parent->currentData().toString().toStdString();
  StateContainer* container = &container_;
  QPointer<NewAccountDialog> self(this);
  auto running = busy_->run(
      [=]() -> QCoro::Task<void> {
        // The lambda is no coroutine itself: it copies its captures into createAccount's
        // parameters, so the task does not depend on the lambda staying alive.
        return createAccount(books, businessId, code, isGroup, name, parentId);
      });
  const bool ok = co_await std::move(running);
  if (!ok) co_return;
  // This comes before the check of `self` and goes through the copied pointer, so the chart is
  // refreshed even when the dialog is already gone.
  container->invalidate(accountsProvider(businessId));
  if (!self) co_return;
  // The dialog closes: the message goes to the page it was opened over.
  if (QWidget* page = self->context()) {
    showMessage(page, textFor(page, texts::administration::changesSaved));
  }
  self->accept();
}

}  // namespace quenvar
