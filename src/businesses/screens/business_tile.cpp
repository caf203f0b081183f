/*
 * Provides the card used for a business in a list, the text helpers that fill it and a scroll area
 * that centres such a list. The card's contents are set in its constructor, and only the subtitle
 * is bound to the language. Mouse and key handlers turn input into the single signal activated(),
 * leaving its meaning to the owner; when the tile is not activatable they pass events to the base
 * class.
 */
#include "businesses/screens/business_tile.h"

#include "localization/permission_labels.h"
#include "localization/texts/businesses_texts.h"
#include "onboarding/screens/owner_name_field.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/transparent_scroll_area.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace quenvar {

namespace {
constexpr int kAvatar = 40;
}  // namespace

// Cuts at a grapheme boundary and not after one QChar, so a letter with a combining accent or a
// character stored as a surrogate pair stays whole. For "  kabul" the trimmed text starts with "k"
// and the result is "K"; a name of blanks alone gives "?".
QString avatarLetter(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = finder.toNextBoundary();
  return trimmed.left(end > 0 ? end : 1).toUpper();
}

// Joins code, separator and detail in that order in each language. U+2066 opens a left-to-right
// isolate and U+2069 closes it, so only the code is isolated; the separator and the detail follow
// the direction of the surrounding text.
QString businessSubtitle(AppLanguage language, const BusinessSummary& business) {
  const QString code = QString::fromStdString(business.baseCurrencyCode);
  const QString detail =
      business.isLocal
          ? textFor(language, texts::businesses::thisDeviceOnly)
          : QString::fromStdString(roleLabel(lookupAppLocalizations(language), business.roleName));
  // The code is isolated so that it keeps its place in right-to-left text.
  return QChar(0x2066) + code + QChar(0x2069) + QString::fromUtf8(partSeparator(language)) + detail;
}

// The stretches 1, 100 and 1 give the content nearly the full width until maxWidth stops it, and
// the side stretches share what is left. With a maximum of 720, a row 1000 wide leaves about 140
// on each side, while a row 510 wide gives the content about 500. The last vertical stretch takes
// the spare height and so keeps a short list at the top.
QScrollArea* topAlignedList(QWidget* content, int maxWidth, int bottomPadding, QWidget* parent) {
  QScrollArea* scroll = transparentScrollArea(parent);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, bottomPadding);
  auto* row = new QHBoxLayout();
  content->setMaximumWidth(maxWidth);
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  row->addStretch(1);
  row->addWidget(content, 100);
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  scroll->setWidget(body);
  return scroll;
}

BusinessTile::BusinessTile(const BusinessSummary& business, const QString& key, QWidget* trailing,
                           bool activatable, QWidget* parent)
    : QFrame(parent), activatable_(activatable) {
  setObjectName(key);
  setProperty("role", QStringLiteral("card"));
  setFocusPolicy(activatable ? Qt::StrongFocus : Qt::NoFocus);
  if (activatable) setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 8, 10);
  row->setSpacing(16);

  auto* avatar = new QLabel(avatarLetter(QString::fromStdString(business.name)), this);
  avatar->setObjectName(key + QStringLiteral(".avatar"));
  avatar->setFixedSize(kAvatar, kAvatar);
  avatar->setAlignment(Qt::AlignCenter);
  // A radius of half the fixed size, 20 for 40, makes the square label a circle, so the two must
  // change together.
  avatar->setStyleSheet(QStringLiteral("QLabel { background-color: #0B1F3A; color: white; "
                                       "border-radius: %1px; font-weight: 600; }")
                            .arg(kAvatar / 2));
  row->addWidget(avatar, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  auto* name = new QLabel(this);
  name->setObjectName(key + QStringLiteral(".name"));
  // Shows characters such as "<b>" in a name as they were typed; QLabel's default format could
  // take them for markup.
  name->setTextFormat(Qt::PlainText);
  name->setText(QString::fromStdString(business.name));
  name->setProperty("textStyle", QStringLiteral("titleMedium"));
  name->setProperty("weight", QStringLiteral("600"));
  name->setWordWrap(true);
  column->addWidget(name);
  auto* subtitle = new QLabel(this);
  subtitle->setObjectName(key + QStringLiteral(".subtitle"));
  subtitle->setProperty("textStyle", QStringLiteral("bodyMedium"));
  subtitle->setProperty("tone", QStringLiteral("muted"));
  // Captures a copy of the business, because the binding can ask for the text again long after the
  // constructor's argument is gone.
  bindText(subtitle, [business](AppLanguage language) {
    return businessSubtitle(language, business);
  });
  column->addWidget(subtitle);
  row->addLayout(column, 1);
  // Adding the widget to the layout also makes it a child of the tile, which then owns it. Null
  // means that the tile has nothing at its end.
  if (trailing != nullptr) row->addWidget(trailing, 0, Qt::AlignVCenter);
}

// Accepts the left press without acting on it, since QWidget's default would ignore it and let it
// travel to the parent. Activation waits for the release.
void BusinessTile::mousePressEvent(QMouseEvent* event) {
  if (activatable_ && event->button() == Qt::LeftButton) {
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

void BusinessTile::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the tile does not count, so the user can back out of a click by dragging
  // away before letting go.
  if (activatable_ && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
    Q_EMIT activated();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

void BusinessTile::keyPressEvent(QKeyEvent* event) {
  if (activatable_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                       event->key() == Qt::Key_Space)) {
    Q_EMIT activated();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace quenvar
