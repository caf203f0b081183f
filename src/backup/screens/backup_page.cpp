/*
 * Builds the widgets that the backup and import screens are put together from: a framed page with
 * a scrolling column, a card that behaves as one button, plain cards and styled labels. Callers
 * add their own content through body() and bodyLayout(), titleLabel() and textLabel(), or the
 * layout that backupCard hands back. Looks are chosen by dynamic properties such as role,
 * textStyle and tone, and by icons bound to a theme color.
 */
#include "backup/screens/backup_page.h"

#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

BackupPage::BackupPage(Router& router, const Text& title, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea();
  scroll->setFrameShape(QFrame::NoFrame);
  // The body takes the width of the viewport, so the word-wrapped labels in it break their lines
  // instead of forcing a sideways scroll.
  scroll->setWidgetResizable(true);
  body_ = new QWidget(scroll);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(16, 16, 16, 24);
  bodyLayout_->setSpacing(16);
  scroll->setWidget(body_);
  PageFrameOptions options;
  options.router = &router;
  layout->addWidget(new PageFrame(title, scroll, options, this));
}

CardRow::CardRow(LineGlyph icon, bool chevron, QWidget* parent) : QFrame(parent) {
  setProperty("role", QStringLiteral("card"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(16);
  auto* iconLabel = new QLabel(this);
  iconLabel->setFixedSize(24, 24);
  bindLineIcon(
      iconLabel, icon, [](const QuenvarTheme& theme) { return theme.scheme.primary; }, 24);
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
    arrow->setFixedSize(20, 20);
    bindLineIcon(
        arrow, LineGlyph::chevronForward,
        [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 20);
    layout->addWidget(arrow, 0, Qt::AlignVCenter);
  }
}

void CardRow::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the row and released outside it does not count as a click.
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
    // Leaving here skips the base class, which would ignore the key and let it travel on to the
    // parent widget.
    return;
  }
  QFrame::keyPressEvent(event);
}

// Overwrites *layout with the card's new layout, so the pointer must not be null; the card owns
// that layout.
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
