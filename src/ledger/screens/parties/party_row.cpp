/*
 * Turns a party into a list row in two forms: data for a painted row, and a widget for short
 * lists. Both take the subtitle from partySubtitle and the avatar's letter and colours from the
 * same helpers, so a change there shows in both. The painted form picks its end from PartyRowEnd,
 * while the widget takes a ready-made trailing widget.
 */
#include "ledger/screens/parties/party_row.h"

#include "ledger/ledger_display.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/ledger_texts.h"
#include "ui/lists/card_list.h"
#include "ui/lists/list_rows.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace quenvar {

// The isolate goes round the joined text, so that code, dot and phone keep their order in a
// right-to-left line. A phone that is missing or empty adds no dot: "C12" alone, else "C12 ·
// 5550100".
QString partySubtitle(const Party& party) {
  QString text = qs(party.code);
  if (party.phone && !party.phone->empty()) text += QStringLiteral(" · ") + qs(*party.phone);
  return isolateLtr(text);
}

PaintedRow partyPaintedRow(const QWidget* context, const Party& party, PartyKind kind,
                           PartyRowEnd end) {
  const QuenvarTheme theme = themeOf(context);
  PaintedRow row;
  const QString name = qs(party.name);
  row.key = QStringLiteral("party.") + name;
  row.letter = avatarLetter(name);
  row.accent = theme.scheme.primaryContainer;
  row.letterColor = theme.scheme.onPrimaryContainer;
  row.title = name;
  row.subtitle = partySubtitle(party);
  switch (end) {
    case PartyRowEnd::balance:
      row.amount = isolateLtr(formatMoney(context, party.balance, party.currencyCode));
      // When balanceColor has no colour for this balance, the row gets an invalid QColor.
      row.amountColor = balanceColor(context, party.balance).value_or(QColor());
      row.detail = qs(balanceLabel(l10nOf(context), kind, party.balance));
      row.detailColor = theme.scheme.onSurface;
      break;
    case PartyRowEnd::restore:
      row.action = textFor(context, texts::parties::restore);
      row.actionGlyph = LineGlyph::unarchive;
      break;
    case PartyRowEnd::none:
      break;
  }
  return row;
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
  // The radius of 20 in the style below is half of this size, which makes the square a circle;
  // change them together.
  avatar->setFixedSize(40, 40);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px;")
                            .arg(cssColor(theme.scheme.primaryContainer),
                                 cssColor(theme.scheme.onPrimaryContainer)));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // A long name is cut with an ellipsis (whole in its tooltip), never widening the list.
  auto* name = new ElidedLabel(qs(party.name), this);
  // Plain text keeps a name such as "<b>A</b>" from being read as markup.
  name->setTextFormat(Qt::PlainText);
  setStyleRole(name, "textStyle", QStringLiteral("titleSmall"));
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setText(partySubtitle(party));
  setStyleRole(subtitle_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(subtitle_, "tone", QStringLiteral("muted"));
  texts->addWidget(name);
  texts->addWidget(subtitle_);
  row->addWidget(avatar);
  // The stretch of 1 gives the texts the spare width and pushes the trailing widget to the end.
  row->addLayout(texts, 1);
  // Adding it to the layout makes this row its parent, so it is deleted with the row.
  if (trailing != nullptr) row->addWidget(trailing);
}

QString PartyRow::subtitle() const { return subtitle_->text(); }

}  // namespace quenvar
