/*
 * Presents the introduction pages and the owner-name page as a pager that is turned by buttons,
 * arrow keys or dragging. The pager rests on one fractional position: setPosition places the pages
 * for it, and the animation and the drag both feed it. The index, which drives the dots and the
 * Skip and Next buttons, changes only when the pager settles on a whole page. Texts are registered
 * while the pages are built and filled in together, so a language change can run the same step
 * again. The owner page ends in saving the name or in opening the server route.
 */
#include "onboarding/screens/welcome_screen.h"

#include "accounts/account_providers.h"
#include "authentication/screens/language_menu.h"
#include "core/log_categories.h"
#include "localization/texts/onboarding_texts.h"
#include "localization/texts/validators_texts.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"
#include "ui/lists/transparent_scroll_area.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_brand.h"
#include "ui/theme/quenvar_theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quenvar {
namespace {

// Widest an introduction column or the owner card may grow. fitOwnerPage measures the card with
// the same limit, so the two have to stay in step.
constexpr int kColumnWidth = 420;
constexpr int kOwnerPagePadding = 24;  // around the owner page's card
// A drag farther than this part of a page turns the page on release.
constexpr double kTurnFraction = 0.2;
// A press that moves less than this is a click, not a drag.
constexpr int kDragSlop = 8;

// Holds the addresses of text entries and not finished strings, so the page can be shown again in
// another language.
struct IntroPage {
  LineGlyph glyph;
  const Text* title;
  const Text* text;
};

// buildIntroPage indexes this by page number without a check, so it needs an entry for each page
// other than kOwnerPage.
const IntroPage kIntroPages[] = {
    {LineGlyph::openBook, &texts::onboarding::bookTitle, &texts::onboarding::bookText},
    {LineGlyph::bolt, &texts::onboarding::quickTitle, &texts::onboarding::quickText},
    {LineGlyph::verifiedShield, &texts::onboarding::safeTitle, &texts::onboarding::safeText},
};

// The page's icon at 56 in the primary colour on a primary-container circle of radius 56.
class IconCircle final : public QWidget {
 public:
  IconCircle(LineGlyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) {
    setFixedSize(112, 112);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QuenvarTheme theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.primaryContainer);
    painter.drawEllipse(QRectF(0, 0, 112, 112));
    // (112 - 56) / 2 = 28 puts the glyph in the middle of the circle.
    painter.translate(28, 28);
    paintLineGlyph(painter, glyph_, theme.scheme.primary, 56);
  }

 private:
  LineGlyph glyph_;
};

// One rounded bar per page, the current one wide and in the primary colour. The current index is
// also the widget's "current" property.
class PageDots final : public QWidget {
 public:
  static constexpr int kHeight = 8, kWide = 20, kNarrow = 8, kGap = 6;

  PageDots(int count, QWidget* parent) : QWidget(parent), count_(count) {
    // The size does not depend on which bar is current, so moving on never shifts the row. With 4
    // bars it is 20 + 3 * 8 + 4 * 6 = 68, of which the bars and the gaps between them fill 62,
    // leaving one gap at the end.
    setFixedSize(kWide + (count - 1) * kNarrow + count * kGap, kHeight);
    setCurrent(0);
  }

  void setCurrent(int index) {
    current_ = index;
    setProperty("current", index);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QuenvarTheme theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    for (int i = 0; i < count_; ++i) {
      const int width = i == current_ ? kWide : kNarrow;
      // x runs from the start side and is mirrored for right to left: in a width of 68 the first
      // bar, when it is the current one, gets 68 - 0 - 20 = 48 and touches the right edge.
      const int left = rtl ? this->width() - x - width : x;
      painter.setBrush(i == current_ ? theme.scheme.primary : theme.scheme.outlineVariant);
      painter.drawRoundedRect(QRectF(left, 0, width, kHeight), 4, 4);
      x += width + kGap;
    }
  }

 private:
  int count_;
  int current_ = 0;
};

// A push button that draws its icon and text side by side in the middle, the icon at the start
// side in both reading directions (the style sheet's own drawing spreads them apart in right to
// left).
class IconTextButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    drawButtonFrame(painter, option);

    constexpr int kGap = 8;
    const QSize iconBox = icon().isNull() ? QSize() : iconSize();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Icon, gap and text are centred as one block. In a button 200 wide, with an icon of 20 and a
    // text of 92, the block is 120 and starts at 40. Left to right, the icon is at 40 and the text
    // at 68; right to left, the text is at 40 and the icon at 140.
    const int total = iconBox.width() + (iconBox.isEmpty() ? 0 : kGap) + textWidth;
    int x = (width() - total) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect iconRect, textRect;
    if (rtl) {
      textRect = QRect(x, 0, textWidth, height());
      x += textWidth + kGap;
      iconRect = QRect(QPoint(x, (height() - iconBox.height()) / 2), iconBox);
    } else {
      iconRect = QRect(QPoint(x, (height() - iconBox.height()) / 2), iconBox);
      x += iconBox.width() + (iconBox.isEmpty() ? 0 : kGap);
      textRect = QRect(x, 0, textWidth, height());
    }
    if (!iconBox.isEmpty()) {
      icon().paint(&painter, iconRect, Qt::AlignCenter,
                   isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
  }
};

QLabel* styledLabel(const char* textStyle, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setProperty("textStyle", QString::fromLatin1(textStyle));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A frameless, transparent scroll area around `content`, which it centres.
QScrollArea* scrollingPage(QWidget* content, int padding, QWidget* parent) {
  QScrollArea* scroll = transparentScrollArea(parent);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(padding, padding, padding, padding);
  column->addStretch(1);
  // As wide as the page allows, up to the content's maximum width, in the middle.
  auto* row = new QHBoxLayout();
  // Expanding lets the content take the width offered, and its stretch of 100 against 1 on each
  // side gives it nearly all of it. Once the maximum width is reached, the rest goes to the two
  // sides evenly.
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  row->addStretch(1);
  row->addWidget(content, 100);
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  // The scroll area takes ownership of body, which has no parent until here.
  scroll->setWidget(body);
  return scroll;
}

}  // namespace

WelcomeScreen::WelcomeScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(&router) {
  setObjectName(QStringLiteral("welcome"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildTopBar());

  viewport_ = new QWidget(this);
  viewport_->setObjectName(QStringLiteral("welcome.pager"));
  // The filter gives this screen the viewport's resizes and mouse events. The viewport has no
  // layout of its own, so layoutPages has to place the pages after each resize.
  viewport_->installEventFilter(this);
  for (int page = 0; page < kPageCount; ++page) {
    QWidget* built = page == kOwnerPage ? buildOwnerPage() : buildIntroPage(page);
    // The builders return pages without a parent; from here on the viewport owns them. They are
    // stored in page order, which layoutPages relies on to work out their places.
    built->setParent(viewport_);
    built->setObjectName(QStringLiteral("welcome.page.%1").arg(page));
    // Fonts and sizes of the style sheet now, not when the page first slides into view.
    built->ensurePolished();
    pages_.push_back(built);
  }
  layout->addWidget(viewport_, 1);
  layout->addWidget(buildBottomRow());

  animation_ = new QVariantAnimation(this);
  // The duration is the same for any distance, so Skip from the first page takes as long as a turn
  // to the next one.
  animation_->setDuration(kAnimationMs);
  // The ease-out curve: cubic Bézier (0, 0) (0.58, 1) (1, 1).
  QEasingCurve easeOut(QEasingCurve::BezierSpline);
  easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  animation_->setEasingCurve(easeOut);
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setPosition(value.toDouble()); });
  // finished comes only when a run reaches its end, not when stop() cuts it short, so a replaced
  // or dragged-away slide does not settle on its old target.
  connect(animation_, &QVariantAnimation::finished, this, [this] { settle(target_); });

  // The arrow keys turn the pages in the reading direction (a text field keeps its own arrows).
  auto* forward = new QShortcut(QKeySequence(Qt::Key_Right), this);
  auto* backward = new QShortcut(QKeySequence(Qt::Key_Left), this);
  forward->setContext(Qt::WidgetWithChildrenShortcut);
  backward->setContext(Qt::WidgetWithChildrenShortcut);
  connect(forward, &QShortcut::activated, this,
          [this] { step(layoutDirection() == Qt::RightToLeft ? -1 : 1); });
  connect(backward, &QShortcut::activated, this,
          [this] { step(layoutDirection() == Qt::RightToLeft ? 1 : -1); });

  // These steps need the widgets made above: the registered texts, the server button, the field's
  // badge, the dots and the Skip and Next buttons. The layout comes last, since fitting the owner
  // card measures labels that must already have their texts.
  retranslate();
  refreshIcons();
  setIndex(0);
  layoutPages();
}

// The animation is a child object and would be deleted only by the base class, after this class's
// members are gone. Stopping it here keeps its callbacks from reaching them.
WelcomeScreen::~WelcomeScreen() { animation_->stop(); }

QWidget* WelcomeScreen::buildTopBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("welcome.topBar"));
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 0, 0);
  row->setSpacing(4);
  row->addStretch(1);
  skip_ = new QPushButton(bar);
  skip_->setObjectName(QStringLiteral("welcome.skip"));
  skip_->setProperty("variant", QStringLiteral("text"));
  skip_->setAutoDefault(false);
  translate(skip_, texts::onboarding::skip);
  connect(skip_, &QPushButton::clicked, this, [this] { goTo(kOwnerPage); });
  row->addWidget(skip_);
  row->addWidget(new LanguageMenu(container_, bar));
  row->addSpacing(8);
  return bar;
}

QWidget* WelcomeScreen::buildIntroPage(int page) {
  const IntroPage& intro = kIntroPages[page];
  auto* column = new QWidget;
  column->setMaximumWidth(kColumnWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->setSpacing(0);
  layout->addWidget(new IconCircle(intro.glyph, column), 0, Qt::AlignHCenter);
  layout->addSpacing(28);
  QLabel* title = styledLabel("headlineSmall", column);
  title->setObjectName(QStringLiteral("welcome.title.%1").arg(page));
  translate(title, *intro.title);
  layout->addWidget(title);
  layout->addSpacing(12);
  QLabel* text = styledLabel("bodyLarge", column);
  text->setObjectName(QStringLiteral("welcome.text.%1").arg(page));
  translate(text, *intro.text);
  layout->addWidget(text);
  // No padding here, because the column already carries margins of 32.
  return scrollingPage(column, 0, nullptr);
}

QWidget* WelcomeScreen::buildOwnerPage() {
  auto* card = new QFrame;
  card->setProperty("role", QStringLiteral("card"));
  card->setObjectName(QStringLiteral("welcome.card"));
  card->setMaximumWidth(kColumnWidth);
  // The card's inner margins of 28 are counted again in fitOwnerPage, which works out the
  // subtitle's width from them; change both together.
  card->setMinimumWidth(280);
  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(28, 28, 28, 28);
  form->setSpacing(0);

  // The brand block, its subtitle kept apart so that it wraps with the card's width.
  ownerCard_ = card;
  brand_ = new QuenvarBrand(std::nullopt, card);
  form->addWidget(brand_, 0, Qt::AlignHCenter);
  form->addSpacing(4);
  QLabel* subtitle = styledLabel("bodyMedium", card);
  brandSubtitle_ = subtitle;
  subtitle->setObjectName(QStringLiteral("brand.subtitle"));
  subtitle->setProperty("tone", QStringLiteral("muted"));
  translate(subtitle, texts::onboarding::brandSubtitle);
  form->addWidget(subtitle);
  form->addSpacing(24);

  QLabel* title = styledLabel("titleLarge", card);
  title->setObjectName(QStringLiteral("welcome.ownerTitle"));
  translate(title, texts::onboarding::welcomeTitle);
  form->addWidget(title);
  form->addSpacing(8);
  QLabel* text = styledLabel("bodyMedium", card);
  text->setProperty("tone", QStringLiteral("muted"));
  translate(text, texts::onboarding::welcomeText);
  form->addWidget(text);
  form->addSpacing(28);

  owner_ = makeOwnerNameField(QStringLiteral("welcome.ownerName"), card);
  translate(owner_.label, texts::onboarding::ownerName);
  form->addWidget(owner_.label);
  form->addSpacing(6);
  form->addWidget(owner_.edit);
  // Replaces the margins the helper set. The form has no spacing of its own, so the gap of 4 above
  // the error belongs to the label and vanishes with it while it is hidden.
  owner_.error->setContentsMargins(12, 4, 12, 0);
  translate(owner_.error, texts::validators::required);
  form->addWidget(owner_.error);
  connect(owner_.edit, &QLineEdit::returnPressed, this, &WelcomeScreen::start);
  form->addSpacing(24);

  start_ = new QPushButton(card);
  start_->setObjectName(QStringLiteral("welcome.start"));
  start_->setAutoDefault(false);
  translate(start_, texts::onboarding::start);
  connect(start_, &QPushButton::clicked, this, &WelcomeScreen::start);
  form->addWidget(start_);

  auto* dividerBox = new QWidget(card);
  dividerBox->setFixedHeight(32);
  auto* dividerLayout = new QVBoxLayout(dividerBox);
  dividerLayout->setContentsMargins(0, 0, 0, 0);
  auto* divider = new QFrame(dividerBox);
  divider->setProperty("role", QStringLiteral("divider"));
  dividerLayout->addWidget(divider, 0, Qt::AlignVCenter);
  form->addWidget(dividerBox);

  server_ = new IconTextButton(card);
  server_->setObjectName(QStringLiteral("welcome.server"));
  server_->setProperty("variant", QStringLiteral("outlined"));
  server_->setAutoDefault(false);
  server_->setIconSize(QSize(20, 20));
  translate(server_, texts::onboarding::connectServer);
  connect(server_, &QPushButton::clicked, this, [this] {
    if (router_) router_->push(QStringLiteral("/server"));
  });
  form->addWidget(server_);
  form->addSpacing(6);
  QLabel* hint = styledLabel("bodySmall", card);
  hint->setObjectName(QStringLiteral("welcome.serverHint"));
  hint->setProperty("tone", QStringLiteral("muted"));
  translate(hint, texts::onboarding::serverHint);
  form->addWidget(hint);

  return scrollingPage(card, kOwnerPagePadding, nullptr);
}

QWidget* WelcomeScreen::buildBottomRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(24, 8, 24, 20);
  layout->setSpacing(0);
  auto* dots = new PageDots(kPageCount, row);
  dots->setObjectName(QStringLiteral("welcome.dots"));
  dots_ = dots;
  layout->addWidget(dots_, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  next_ = new QPushButton(row);
  next_->setObjectName(QStringLiteral("welcome.next"));
  next_->setAutoDefault(false);
  translate(next_, texts::onboarding::next);
  // index_ changes only when a slide ends, so a second click during the slide aims at the same
  // page again.
  connect(next_, &QPushButton::clicked, this, [this] { goTo(index_ + 1); });
  layout->addWidget(next_);
  // The row keeps the button's height on the owner page, so the dots stay where they were.
  row->setMinimumHeight(8 + 48 + 20);
  return row;
}

// Only registers the pair; the text appears at the next retranslate. The address of the entry is
// kept, so the entry must live as long as this screen.
void WelcomeScreen::translate(QWidget* widget, const Text& text) {
  if (widget != nullptr) texts_.emplace_back(widget, &text);
}

// Labels and buttons share no setText in a common base, so the kind is found by cast; a registered
// widget of another kind would be passed over.
void WelcomeScreen::retranslate() {
  for (const auto& [widget, text] : texts_) {
    const QString shown = textFor(this, *text);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(shown);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(shown);
    }
  }
}

// The theme's colour is handed over when an icon is made, so a change of theme needs new icons.
void WelcomeScreen::refreshIcons() {
  const QuenvarTheme theme = themeOf(this);
  server_->setIcon(lineIcon(LineGlyph::server, theme.scheme.primary));
  owner_.badge->setIcon(lineIcon(LineGlyph::badge, theme.scheme.onSurfaceVariant));
}

// Besides new texts, a change can bring another reading direction, which mirrors the pages'
// places, or other text heights, which decide whether the brand block fits; hence the call to
// layoutPages.
void WelcomeScreen::changeEvent(QEvent* event) {
  redrawAfterRestyle(this, event, iconsPending_, [this] { refreshIcons(); });
  retranslateOrRelayout(
      event, [this] { retranslate(); }, [this] { layoutPages(); });
  QWidget::changeEvent(event);
}

bool WelcomeScreen::animating() const { return animation_->state() == QAbstractAnimation::Running; }

// Slides from wherever the pager stands, even between pages: from 1.3 to page 2 it runs over the
// remaining 0.7. A page number outside the range is clamped, so stepping back from page 0 stays
// there.
void WelcomeScreen::goTo(int page) {
  page = std::clamp(page, 0, kPageCount - 1);
  target_ = page;
  animation_->stop();
  // An exact comparison is enough, since settle sets the position from a whole number. Nothing is
  // left to slide, but the index is still brought into line.
  if (position_ == page) {
    settle(page);
    return;
  }
  animation_->setStartValue(position_);
  animation_->setEndValue(static_cast<double>(page));
  animation_->start();
}

// Jumps without a slide. Stopping the animation first keeps a running one from moving the pager
// away again.
void WelcomeScreen::showPage(int page) {
  page = std::clamp(page, 0, kPageCount - 1);
  target_ = page;
  animation_->stop();
  settle(page);
}

// During a slide the step counts from its target, so quick key presses add up: sliding from 0 to
// 1, another step forward aims at 2, although index_ is still 0.
void WelcomeScreen::step(int delta) { goTo((animating() ? target_ : index_) + delta); }

// Clamping stops a drag at the first and last page. The index is left alone, so dots and buttons
// do not change while the pager is between pages.
void WelcomeScreen::setPosition(double position) {
  position_ = std::clamp(position, 0.0, static_cast<double>(kPageCount - 1));
  layoutPages();
}

// The one place where position and index are brought together. setIndex emits pageChanged without
// comparing, so settling on the page already current, as after a short drag, emits it again.
void WelcomeScreen::settle(int page) {
  setPosition(page);
  setIndex(page);
}

void WelcomeScreen::layoutPages() {
  if (viewport_ == nullptr) return;
  const int width = viewport_->width();
  const int height = viewport_->height();
  // Page 0 at the start side: the following pages lie to the right in left-to-right languages
  // and to the left in right-to-left ones.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // At position 1.25 in a viewport 400 wide, page 1 has offset -0.25 and lies at -100, and page 2
  // has offset 0.75 and lies at 300. Page 0, at -1.25, is hidden. Right to left, the same pages
  // lie at 100 and -300.
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
    const double offset = i - position_;
    int x = static_cast<int>(std::lround(offset * width));
    if (rtl) x = -x;
    pages_[i]->setGeometry(x, 0, width, height);
    // Only the pages in view are shown: the others take no focus and no clicks.
    pages_[i]->setVisible(std::abs(offset) < 0.999);
  }
  fitOwnerPage();
}

void WelcomeScreen::fitOwnerPage() {
  if (ownerCard_ == nullptr || brand_ == nullptr) return;
  // In a low window the brand block gives way, so that the name field, "Start" and the way to a
  // server stay in sight without scrolling.
  const int room = viewport_->height() - 2 * kOwnerPagePadding;
  // The width the card will really have: the viewport less its padding, at most kColumnWidth. It
  // matters because the wrapped labels grow taller as the card gets narrower.
  const int cardWidth = std::min(kColumnWidth, viewport_->width() - 2 * kOwnerPagePadding);
  QLayout* form = ownerCard_->layout();
  // Brings the layout up to date first, so the height asked for next reflects the current texts
  // and which widgets are hidden.
  form->activate();
  int need = form->hasHeightForWidth() ? form->totalHeightForWidth(cardWidth)
                                       : form->totalSizeHint().height();
  // A layout leaves hidden widgets out, so their height is added back and the same full height is
  // compared in both states. Say the room is 500 and the full card 540, with 120 for the brand
  // block: once hidden, the card alone needs 420 and would seem to fit, and the block would come
  // and go at each layout. With 420 + 120 = 540 it stays hidden.
  if (brand_->isHidden()) {
    const int textWidth = cardWidth - 2 * 28;
    need += brand_->sizeHint().height() + brandSubtitle_->heightForWidth(textWidth);
  }
  const bool fits = need <= room;
  brand_->setVisible(fits);
  brandSubtitle_->setVisible(fits);
}

void WelcomeScreen::setIndex(int index) {
  index_ = index;
  const bool intro = index != kOwnerPage;
  skip_->setVisible(intro);
  next_->setVisible(intro);
  // The cast holds because buildBottomRow stores a PageDots in dots_. The signal goes out last,
  // when buttons and dots already show the new page.
  static_cast<PageDots*>(dots_)->setCurrent(index);
  Q_EMIT pageChanged(index);
}

// Turns a left-button press, move and release on the viewport into a drag. Returning true consumes
// the event, so QWidget's own handler does not ignore it and pass it on to the parent; a resize is
// handled here but still goes on.
bool WelcomeScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Resize:
      layoutPages();
      break;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      pressed_ = true;
      dragging_ = false;
      pressAt_ = mouse->position().toPoint();
      // During a slide the drag is counted from the page being slid to, not from the point
      // reached.
      pressPosition_ = animating() ? target_ : position_;
      return true;
    }
    case QEvent::MouseMove: {
      if (!pressed_) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const int dx = mouse->position().toPoint().x() - pressAt_.x();
      // Small movements are consumed without effect: 7 pixels do nothing, 8 start the drag.
      if (!dragging_ && std::abs(dx) < kDragSlop) return true;
      if (!dragging_) {
        dragging_ = true;
        // Stopped only once a real drag begins, so a plain click during a slide lets it run to its
        // end.
        animation_->stop();
      }
      // As a part of the page width: 100 pixels to the left at a width of 400 is -0.25, which left
      // to right moves the position on by 0.25. A viewport without width gives 0 and avoids a
      // division by zero.
      const double pages = viewport_->width() > 0 ? double(dx) / viewport_->width() : 0;
      // Dragging to the left shows the next page in left-to-right languages.
      setPosition(pressPosition_ + (layoutDirection() == Qt::RightToLeft ? pages : -pages));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!pressed_) break;
      pressed_ = false;
      if (!dragging_) return true;
      dragging_ = false;
      // The outcome is judged against the page the drag began on. From page 1, a release at 1.25
      // goes on to 2, and one at 1.15 slides back to 1. One drag turns one page at most, however
      // far it went.
      const int from = static_cast<int>(std::lround(pressPosition_));
      const double moved = position_ - from;
      int page = from;
      if (moved > kTurnFraction) page = from + 1;
      if (moved < -kTurnFraction) page = from - 1;
      goTo(page);
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

bool WelcomeScreen::validate() {
  return checkOwnerName(owner_);
}

// Reached from the button and from Enter in the field. A blank name shows the error and returns
// the focus to the field, and nothing is saved.
void WelcomeScreen::start() {
  if (!validate()) {
    owner_.edit->setFocus();
    return;
  }
  // Trimmed here because the check looks at a trimmed copy and leaves the field's text as typed.
  const std::string name = owner_.edit->text().trimmed().toStdString();
  // The controller publishes the new settings before it saves them; the router's redirect then
  // leaves this page. A failed save is the controller's to report, not this screen's.
  startDetached(onboardingLog(), "saveOwnerName in welcome screen",
                saveOwnerName(container_, name));
}

}  // namespace quenvar
