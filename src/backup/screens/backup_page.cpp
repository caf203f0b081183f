#include "backup/screens/backup_page.h"

#include "platform/screens/router.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

BackupPage::BackupPage(Router& router, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QFrame(this);
  bar->setProperty("role", QStringLiteral("topBar"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(8, 8, 16, 8);
  auto* back = new QPushButton(bar);
  back->setObjectName(QStringLiteral("page.back"));
  back->setProperty("variant", QStringLiteral("text"));
  back->setIcon(style()->standardIcon(layoutDirection() == Qt::RightToLeft
                                          ? QStyle::SP_ArrowRight
                                          : QStyle::SP_ArrowLeft));
  back->setMinimumWidth(48);
  back->setVisible(router.canPop());
  QPointer<Router> r(&router);
  connect(back, &QPushButton::clicked, this, [r] {
    if (r && r->canPop()) r->pop();
  });
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("page.title"));
  title_->setProperty("textStyle", QStringLiteral("titleLarge"));
  title_->setProperty("weight", QStringLiteral("600"));
  barLayout->addWidget(back);
  barLayout->addWidget(title_, 1);
  layout->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget(scroll);
  auto* holderLayout = new QHBoxLayout(holder);
  holderLayout->setContentsMargins(16, 16, 16, 24);
  body_ = new QWidget(holder);
  body_->setMaximumWidth(kMaxBodyWidth);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(16);
  holderLayout->addStretch(0);
  holderLayout->addWidget(body_, 1, Qt::AlignTop);
  holderLayout->addStretch(0);
  scroll->setWidget(holder);
  layout->addWidget(scroll, 1);
}

CardRow::CardRow(QStyle::StandardPixmap icon, bool chevron, QWidget* parent) : QFrame(parent) {
  setProperty("role", QStringLiteral("card"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(16);
  auto* iconLabel = new QLabel(this);
  iconLabel->setPixmap(style()->standardIcon(icon).pixmap(24, 24));
  layout->addWidget(iconLabel, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  title_ = backupLabel(this, "titleMedium");
  title_->setProperty("weight", QStringLiteral("600"));
  text_ = backupLabel(this, "bodyMedium", "muted");
  texts->addWidget(title_);
  texts->addWidget(text_);
  layout->addLayout(texts, 1);
  if (chevron) {
    auto* arrow = new QLabel(this);
    arrow->setPixmap(style()
                         ->standardIcon(layoutDirection() == Qt::RightToLeft
                                            ? QStyle::SP_ArrowLeft
                                            : QStyle::SP_ArrowRight)
                         .pixmap(16, 16));
    layout->addWidget(arrow, 0, Qt::AlignVCenter);
  }
}

void CardRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      isEnabled()) {
    Q_EMIT clicked();
  }
  QFrame::mouseReleaseEvent(event);
}

void CardRow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Space) {
    Q_EMIT clicked();
    return;
  }
  QFrame::keyPressEvent(event);
}

QFrame* backupCard(QWidget* parent, QVBoxLayout** layout) {
  auto* card = new QFrame(parent);
  card->setProperty("role", QStringLiteral("card"));
  *layout = new QVBoxLayout(card);
  (*layout)->setContentsMargins(16, 16, 16, 16);
  (*layout)->setSpacing(10);
  return card;
}

QLabel* backupLabel(QWidget* parent, const char* textStyle, const char* tone) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  label->setProperty("textStyle", QString::fromLatin1(textStyle));
  if (tone) label->setProperty("tone", QString::fromLatin1(tone));
  return label;
}

}  // namespace quenvar
