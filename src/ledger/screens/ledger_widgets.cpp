/*
 * Draws one transaction as a list tile and the notice shown while an entry is corrected, and maps
 * money tones to theme colours. Both widgets build their children once in the constructor and put
 * the variable content in through refresh(), which runs again on a language or palette change. The
 * tile also refreshes when it is shown and when the display preferences change. It takes its texts
 * and colours from transactionRow(), so it holds no display rules of its own.
 */
#include "ledger/screens/ledger_widgets.h"

#include "ledger/screens/transactions/transaction_rows.h"
#include "localization/texts/ledger_texts.h"
#include "ui/lists/card_list.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/elided_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quenvar {

namespace {

// A round wash of a colour behind a centred icon, painted: a style sheet on every tile would
// cost a style computation per tile of a long list.
class RoundBadge final : public QLabel {
 public:
  using QLabel::QLabel;
  // Repaints only when the colour differs, so a tile that refreshes without a change of tone costs
  // no extra paint here.
  void setWash(const QColor& wash) {
    if (wash_ == wash) return;
    wash_ = wash;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The inner block ends this painter before QLabel::paintEvent starts its own on the same
      // widget; Qt allows one active painter per paint device. The order also puts the icon on top
      // of the wash.
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(wash_);
      painter.drawEllipse(QRectF(rect()));
    }
    QLabel::paintEvent(event);
  }

 private:
  QColor wash_;
};

}  // namespace

// The theme is looked up from `context` at the time of the call, so a stored result goes stale
// when the theme changes and has to be asked for again.
QColor moneyColor(const QWidget* context, MoneyTone tone) {
  const QuenvarTheme theme = themeOf(context);
  switch (tone) {
    case MoneyTone::income:
      return theme.colors.income;
    case MoneyTone::expense:
      return theme.colors.expense;
    case MoneyTone::warning:
      return theme.colors.warning;
    case MoneyTone::neutral:
      break;
  }
  // Reached by the neutral tone: the muted text colour, or the normal one when the theme leaves
  // the muted one unset.
  return theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant
                                                 : theme.scheme.onSurface;
}

// No colour when balanceTone() gives the balance no tone; the caller then keeps the colour its
// text already has.
std::optional<QColor> balanceColor(const QWidget* context, const Decimal& balance) {
  const auto tone = balanceTone(balance);
  if (!tone) return std::nullopt;
  return moneyColor(context, *tone);
}

QColor transactionColor(const QWidget* context, std::string_view type) {
  return moneyColor(context, transactionTone(type));
}

// ---- TransactionTile ---------------------------------------------------------------------------

TransactionTile::TransactionTile(TransactionSummary transaction, QWidget* parent)
    : TappableFrame(parent),
      transaction_(std::move(transaction)),
      badge_(new RoundBadge(this)),
      title_(new QLabel(this)),
      reversed_(new QLabel(this)),
      subtitle_(new ElidedLabel(QString(), this)),
      amount_(new MoneyText(transaction_.amount, transaction_.currencyCode, {}, this)) {
  // The key is derived from the transaction's id, so two tiles of the same transaction under one
  // parent would share a name. It reads transaction_, because the constructor's argument has been
  // moved from by now; amount_ above depends on transaction_ being declared first for the same
  // reason.
  setObjectName(QStringLiteral("trx.") + qs(transaction_.id));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  badge_->setFixedSize(40, 40);
  badge_->setAlignment(Qt::AlignCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  title_->setTextFormat(Qt::PlainText);
  title_->setMinimumWidth(40);
  // Ignored lets the layout give the title whatever width is left, down to the 40 pixels above, so
  // a long description cannot push the amount out of the row. The subtitle gets the same policy.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(title_, 1);
  titleRow->addWidget(reversed_);
  texts->addLayout(titleRow);
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setStyleRole(subtitle_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(subtitle_, "tone", QStringLiteral("muted"));
  texts->addWidget(subtitle_);
  row->addWidget(badge_);
  row->addLayout(texts, 1);
  row->addWidget(amount_);
  refresh();
}

// The text as shown, which may be cut with an ellipsis; the full title is in the label's tooltip.
QString TransactionTile::title() const { return title_->text(); }
QString TransactionTile::subtitle() const { return subtitle_->text(); }

void TransactionTile::refresh() {
  // The same texts and colours as the transaction's painted row in a long list.
  const PaintedRow row = transactionRow(this, transaction_);
  QColor wash = row.accent;
  wash.setAlphaF(0.12);
  // The glyph is dereferenced unchecked: transactionRow() has to supply one for a transaction.
  badge_->setPixmap(lineIcon(*row.glyph, row.accent, 20).pixmap(20, 20));
  // The cast relies on the constructor having made badge_ a RoundBadge. The header can only name
  // it a QLabel, since the class is local to this file.
  static_cast<RoundBadge*>(badge_)->setWash(wash);
  // Cut by hand to the current width, with 40 pixels as the floor to match the label's minimum.
  // Before the first layout the width means little, which is why showEvent() refreshes again.
  title_->setText(
      elidedText(title_->fontMetrics(), row.title, std::max(40, title_->width())));
  title_->setToolTip(row.title);
  reversed_->setVisible(!row.chip.isEmpty());
  if (!row.chip.isEmpty()) {
    reversed_->setText(row.chip);
    reversed_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(row.chipColor)));
  }
  subtitle_->setText(row.subtitle);
  amount_->setColor(row.amountColor);
}

void TransactionTile::changeEvent(QEvent* event) {
  if (isLanguageChange(event) || event->type() == QEvent::PaletteChange) refresh();
  TappableFrame::changeEvent(event);
}

// Subscribes on showing rather than in the constructor, with subscribed_ keeping repeated shows
// from adding further subscriptions.
void TransactionTile::showEvent(QShowEvent* event) {
  DisplayPrefs::subscribeOnce(this, subscribed_, [this] { refresh(); });
  TappableFrame::showEvent(event);
  refresh();  // the title is cut to the width it has now
}

// ---- CorrectionBanner --------------------------------------------------------------------------

CorrectionBanner::CorrectionBanner(TransactionSummary corrected, QWidget* parent)
    : QFrame(parent),
      corrected_(std::move(corrected)),
      icon_(new QLabel(this)),
      title_(new QLabel(this)),
      note_(new QLabel(this)) {
  // The style sheet in refresh() selects the frame by this name, so the two must change together;
  // the selector also keeps the background off the child labels.
  setObjectName(QStringLiteral("correctionBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  setStyleRole(title_, "textStyle", QStringLiteral("titleSmall"));
  note_->setWordWrap(true);
  setStyleRole(note_, "textStyle", QStringLiteral("bodySmall"));
  texts->addWidget(title_);
  texts->addWidget(note_);
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  refresh();
}

QString CorrectionBanner::title() const { return title_->text(); }

void CorrectionBanner::refresh() {
  const QuenvarTheme theme = themeOf(this);
  // The scheme has no tertiary container: the tertiary colour washed over the surface.
  QColor container = theme.scheme.tertiary;
  container.setAlphaF(0.16);
  const QString sheet =
      QStringLiteral("QFrame#correctionBanner { background: %1; border-radius: 12px; }")
          .arg(cssColor(container));
  // A new style sheet sends a palette change of its own: set it only when it differs.
  if (styleSheet() != sheet) setStyleSheet(sheet);
  icon_->setPixmap(lineIcon(LineGlyph::editNote, theme.scheme.onSurface, 24).pixmap(24, 24));
  // An entry without a number leaves the placeholder empty. A number is isolated so that its
  // characters keep their order inside a right-to-left sentence.
  const QString number = corrected_.number ? isolateLtr(qs(*corrected_.number)) : QString();
  title_->setText(textFor(this, texts::ledger::editingEntry, {{"number", number.toStdString()}}));
  note_->setText(textFor(this, texts::ledger::editingEntryNote));
}

void CorrectionBanner::changeEvent(QEvent* event) {
  if (isLanguageChange(event) || event->type() == QEvent::PaletteChange) refresh();
  QFrame::changeEvent(event);
}

}  // namespace quenvar
