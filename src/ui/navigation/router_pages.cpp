/*
 * Builds the router's message screens and a bare shell that shows one branch at a time. The
 * message page creates its widgets once, in the constructor, and leaves their texts to
 * retranslate(), which runs at the end of construction and has to run again for a new language to
 * show. The title and message are held by pointer for that, so they must outlive the page.
 */
#include "ui/navigation/router_pages.h"

#include "localization/texts/router_texts.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <string>

namespace quenvar {

RouterMessagePage::RouterMessagePage(const QString& objectName, Content content,
                                     std::function<void()> toStart, const AppLocalizations& l10n)
    : content_(std::move(content)) {
  setObjectName(objectName);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  if (content_.title) {
    title_ = new QLabel(this);
    title_->setObjectName("router.title");
    title_->setAlignment(Qt::AlignCenter);
    QFont font = title_->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title_->setFont(font);
    layout->addWidget(title_);
  }
  message_ = new QLabel(this);
  message_->setObjectName("router.message");
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);  // the location comes from outside
  layout->addWidget(message_);
  // Without an action there is no button and toStart_ stays null, which retranslate() tests for.
  if (toStart) {
    toStart_ = new QPushButton(this);
    toStart_->setObjectName("router.toStart");
    connect(toStart_, &QPushButton::clicked, this, std::move(toStart));
    layout->addWidget(toStart_, 0, Qt::AlignCenter);
  }
  layout->addStretch();
  retranslate(l10n);
}

void RouterMessagePage::retranslate(const AppLocalizations& l10n) {
  // title_ exists exactly when content_.title is set, so this test covers the dereference too. The
  // message has no such choice: it must be given.
  if (title_) title_->setText(QString::fromStdString(quenvar::tr(l10n, *content_.title)));
  // A location or screen name is left-to-right text: isolate it, so that inside a right-to-left
  // sentence its punctuation stays where it belongs.
  const std::string value = "\u2066" + content_.value.toStdString() + "\u2069";
  message_->setText(QString::fromStdString(
      quenvar::tr(l10n, *content_.message, {{std::string_view(content_.placeholder), value}})));
  if (toStart_)
    toStart_->setText(QString::fromStdString(quenvar::tr(l10n, texts::router::goToStart)));
}

PlainShell::PlainShell(QWidget* parent) : ShellHost(parent) {
  setObjectName("router.plainShell");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);
}

// On the first call a view's place in the list becomes its stack index, the number
// setCurrentBranch() takes. The stack becomes the views' parent.
void PlainShell::setBranchViews(const QList<QWidget*>& views) {
  for (QWidget* view : views) stack_->addWidget(view);
}

void PlainShell::setCurrentBranch(int index) { stack_->setCurrentIndex(index); }

}  // namespace quenvar
