/*
 * Builds one party's row from left to right in reading order: a round avatar, the name above its
 * subtitle, and whatever trailing widget the list passes in.
 */
#include "ledger/screens/party_row.h"

#include "ledger/screens/ledger_widgets.h"
#include "ui/card_list.h"
#include "ui/quenvar_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace quenvar {

QString partySubtitle(const Party& party) {
  QString text = qs(party.code);
  // An empty phone counts as no phone, so the code is never followed by a bare separator.
  if (party.phone && !party.phone->empty()) text += QStringLiteral(" · ") + qs(*party.phone);
  return isolateLtr(text);
}

PartyRow::PartyRow(const Party& party, const QString& key, QWidget* trailing, QWidget* parent)
    : TappableFrame(parent), subtitle_(new QLabel(this)) {
  setObjectName(key);
  setProperty("role", QStringLiteral("card"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);

  const QuenvarTheme theme = themeOf(this);
  auto* avatar = new QLabel(avatarLetter(qs(party.name)), this);
  // A fixed square of 40 with a corner radius of 20, half its side, gives a circle; change both
  // together.
  avatar->setFixedSize(40, 40);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px;")
                            .arg(cssColor(theme.scheme.primaryContainer),
                                 cssColor(theme.scheme.onPrimaryContainer)));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // A long name is cut with an ellipsis (whole in its tooltip), never widening the list.
  auto* name = new ElidedLabel(qs(party.name), this);
  // Names are typed by users, so a name such as "<b>A</b>" must appear as written and not as
  // markup.
  name->setTextFormat(Qt::PlainText);
  setStyleRole(name, "textStyle", QStringLiteral("titleSmall"));
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setText(partySubtitle(party));
  setStyleRole(subtitle_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(subtitle_, "tone", QStringLiteral("muted"));
  texts->addWidget(name);
  texts->addWidget(subtitle_);
  row->addWidget(avatar);
  row->addLayout(texts, 1);
  // Null means no trailing widget. Otherwise the layout gives the widget this row as its parent,
  // so it is deleted with the row.
  if (trailing != nullptr) row->addWidget(trailing);
}

QString PartyRow::subtitle() const { return subtitle_->text(); }

}  // namespace quenvar
