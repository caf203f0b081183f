#include "app/screens/app_shell.h"

#include "app/screens/app_language.h"
#include "app/screens/quenvar_brand.h"
#include "app/screens/quenvar_theme.h"
#include "app/shared_providers.h"
#include "localization/permission_labels.h"
#include "localization/texts/app_frame_texts.h"

#include <QActionGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace quenvar {
namespace {

const std::array<const Text*, 6> kTabLabels{
    &texts::app_frame::tabDashboard, &texts::app_frame::tabCustomers,
    &texts::app_frame::tabSuppliers, &texts::app_frame::tabTransactions,
    &texts::app_frame::tabReports,   &texts::app_frame::tabSettings};

constexpr int kIconSize = 24;

enum class Glyph {
  dashboard,
  people,
  shipping,
  receipt,
  barChart,
  settings,
  search,
  cloudDone,
  cloudOff,
  storefront,
  expandMore
};

// The shell's icons, drawn in one colour: outlined (a stroke) or filled.
QIcon drawIcon(Glyph glyph, const QColor& color, bool filled, int size = kIconSize) {
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
  switch (glyph) {
    case Glyph::dashboard:
      p.drawRoundedRect(QRectF(3, 3, 8, 10), 1.5, 1.5);
      p.drawRoundedRect(QRectF(13, 3, 8, 6), 1.5, 1.5);
      p.drawRoundedRect(QRectF(3, 15, 8, 6), 1.5, 1.5);
      p.drawRoundedRect(QRectF(13, 11, 8, 10), 1.5, 1.5);
      break;
    case Glyph::people:
      p.drawEllipse(QRectF(5, 4, 6, 6));
      p.drawEllipse(QRectF(14, 5, 5, 5));
      p.drawChord(QRectF(2, 12, 12, 14), 0, 180 * 16);
      p.drawChord(QRectF(13, 13, 9, 12), 0, 180 * 16);
      break;
    case Glyph::shipping:
      p.drawRect(QRectF(2, 6, 12, 10));
      p.drawPolygon(QPolygonF(
          {QPointF(14, 9), QPointF(19, 9), QPointF(22, 13), QPointF(22, 16), QPointF(14, 16)}));
      p.setBrush(color);
      p.drawEllipse(QRectF(4.5, 15.5, 4, 4));
      p.drawEllipse(QRectF(15.5, 15.5, 4, 4));
      break;
    case Glyph::receipt: {
      QPainterPath path;
      path.moveTo(5, 2);
      path.lineTo(19, 2);
      path.lineTo(19, 22);
      path.lineTo(16.5, 20);
      path.lineTo(14, 22);
      path.lineTo(12, 20);
      path.lineTo(10, 22);
      path.lineTo(7.5, 20);
      path.lineTo(5, 22);
      path.closeSubpath();
      p.drawPath(path);
      p.setPen(QPen(filled ? QColor(Qt::white) : color, 1.6));
      p.drawLine(QPointF(8, 7), QPointF(16, 7));
      p.drawLine(QPointF(8, 11), QPointF(16, 11));
      p.drawLine(QPointF(8, 15), QPointF(13, 15));
      break;
    }
    case Glyph::barChart:
      p.drawRect(QRectF(4, 12, 4, 9));
      p.drawRect(QRectF(10, 4, 4, 17));
      p.drawRect(QRectF(16, 9, 4, 12));
      break;
    case Glyph::settings: {
      p.save();
      p.translate(12, 12);
      for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1.5, -10.5, 3, 4));
        p.rotate(45);
      }
      p.restore();
      p.drawEllipse(QRectF(5, 5, 14, 14));
      p.setBrush(filled ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
      p.drawEllipse(QRectF(9.5, 9.5, 5, 5));
      break;
    }
    case Glyph::search:
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(4, 4, 11, 11));
      p.drawLine(QPointF(13.5, 13.5), QPointF(20, 20));
      break;
    case Glyph::cloudDone:
    case Glyph::cloudOff: {
      QPainterPath cloud;
      cloud.addEllipse(QRectF(3, 10, 8, 8));
      cloud.addEllipse(QRectF(7, 5, 10, 10));
      cloud.addEllipse(QRectF(13, 9, 9, 9));
      cloud.addRect(QRectF(7, 13, 11, 5));
      p.setBrush(Qt::NoBrush);
      p.drawPath(cloud.simplified());
      if (glyph == Glyph::cloudDone) {
        p.drawPolyline(QPolygonF({QPointF(9, 12.5), QPointF(11.5, 15), QPointF(16, 10.5)}));
      } else {
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
      }
      break;
    }
    case Glyph::storefront:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(4, 11, 16, 10));
      p.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(5, 3), QPointF(19, 3), QPointF(21, 10)}));
      p.drawRect(QRectF(10, 15, 4, 6));
      break;
    case Glyph::expandMore:
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
      break;
  }
  p.end();
  return QIcon(pixmap);
}

Glyph tabGlyph(int index) {
  static constexpr std::array<Glyph, 6> glyphs{Glyph::dashboard, Glyph::people,   Glyph::shipping,
                                               Glyph::receipt,   Glyph::barChart, Glyph::settings};
  return glyphs.at(static_cast<std::size_t>(index));
}

QToolButton* tabButton(int index, const char* where, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("shell.tab.") +
                        QString::fromStdString(shellBranches().at(index).name));
  button->setProperty("shellArea", where);
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setIconSize(QSize(kIconSize, kIconSize));
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

}  // namespace

AppShell::AppShell(Router& router, StateContainer* container, ShellBusinessSource businesses,
                   QWidget* parent)
    : ShellHost(parent),
      router_(router),
      container_(container),
      businesses_(std::move(businesses)) {
  setObjectName(QStringLiteral("shell"));
  buildRail();
  buildTopBar();
  buildBottomBar();
  divider_ = new QFrame(this);
  divider_->setObjectName(QStringLiteral("shell.divider"));
  divider_->setFixedHeight(1);
  setStyleRole(divider_, "role", QStringLiteral("divider"));
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("shell.pages"));

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(topBar_);
  column->addWidget(divider_);
  column->addWidget(stack_, 1);
  column->addWidget(bottomBar_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(rail_);
  row->addLayout(column, 1);

  if (container_ != nullptr) {
    const AsyncValue<bool> first = container_->read(connectivityProvider);
    setOnline(!first.hasValue() || *first.value());
    subscriptions_.push_back(
        container_->listen(connectivityProvider, [this](const AsyncValue<bool>& value) {
          // Before the first answer (and after a failure without one) the chip reads online.
          if (value.hasValue()) setOnline(*value.value());
        }));
  }
  if (businesses_.listen) {
    for (Subscription& s : businesses_.listen([this] { refreshBusinesses(); })) {
      subscriptions_.push_back(std::move(s));
    }
  }
  retranslate();
  applyLayout(width());
}

AppShell::~AppShell() = default;

void AppShell::buildRail() {
  rail_ = new QFrame(this);
  rail_->setObjectName(QStringLiteral("shell.rail"));
  setStyleRole(rail_, "role", QStringLiteral("navigationRail"));
  auto* layout = new QVBoxLayout(rail_);
  layout->setContentsMargins(12, 16, 12, 16);
  layout->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  railLogo_ = new QuenvarLogo(36, rail_);
  railName_ = new QLabel(rail_);
  railName_->setObjectName(QStringLiteral("shell.rail.name"));
  QFont nameFont = font();
  nameFont.setPixelSize(18);
  nameFont.setWeight(QFont::Bold);
  railName_->setFont(nameFont);
  railName_->setStyleSheet(QStringLiteral("color: white;"));
  header->addWidget(railLogo_);
  header->addWidget(railName_, 1);
  layout->addLayout(header);
  layout->addSpacing(12);
  for (int i = 0; i < 6; ++i) {
    QToolButton* button = tabButton(i, "rail", rail_);
    connect(button, &QToolButton::clicked, this, [this, i] { selectDestination(i); });
    railButtons_.push_back(button);
    layout->addWidget(button);
  }
  layout->addStretch(1);
}

void AppShell::buildTopBar() {
  topBar_ = new QFrame(this);
  topBar_->setObjectName(QStringLiteral("shell.topBar"));
  setStyleRole(topBar_, "role", QStringLiteral("topBar"));
  auto* layout = new QHBoxLayout(topBar_);
  layout->setContentsMargins(16, 0, 8, 0);
  layout->setSpacing(0);

  selector_ = new QToolButton(topBar_);
  selector_->setObjectName(QStringLiteral("shell.businessSelector"));
  selector_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  selector_->setPopupMode(QToolButton::InstantPopup);
  selector_->setAutoRaise(true);
  selector_->setIconSize(QSize(kIconSize, kIconSize));
  selectorMenu_ = new QMenu(selector_);
  selectorMenu_->setObjectName(QStringLiteral("shell.businessMenu"));
  selector_->setMenu(selectorMenu_);
  selector_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

  search_ = new QToolButton(topBar_);
  search_->setObjectName(QStringLiteral("shell.search"));
  search_->setAutoRaise(true);
  search_->setIconSize(QSize(kIconSize, kIconSize));
  connect(search_, &QToolButton::clicked, this,
          [this] { router_.go(QStringLiteral("/dashboard/search")); });

  chip_ = new QToolButton(topBar_);
  chip_->setObjectName(QStringLiteral("shell.connectivity"));
  chip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  chip_->setIconSize(QSize(18, 18));
  chip_->setFocusPolicy(Qt::NoFocus);

  layout->addWidget(selector_, 1);
  layout->addStretch(0);
  layout->addWidget(search_);
  layout->addSpacing(8);
  layout->addWidget(chip_);
  layout->addSpacing(8);
}

void AppShell::buildBottomBar() {
  bottomBar_ = new QFrame(this);
  bottomBar_->setObjectName(QStringLiteral("shell.bottomBar"));
  bottomBar_->setFixedHeight(80);
  auto* layout = new QHBoxLayout(bottomBar_);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(0);
  for (int i = 0; i < 6; ++i) {
    QToolButton* button = tabButton(i, "bottom", bottomBar_);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(button, &QToolButton::clicked, this, [this, i] { selectDestination(i); });
    bottomButtons_.push_back(button);
    layout->addWidget(button);
  }
}

void AppShell::setBranchViews(const QList<QWidget*>& views) {
  for (QWidget* view : views) stack_->addWidget(view);
  stack_->setCurrentIndex(current_);
}

void AppShell::setCurrentBranch(int index) {
  current_ = index;
  if (index >= 0 && index < stack_->count()) stack_->setCurrentIndex(index);
  for (int i = 0; i < 6; ++i) {
    railButtons_[i]->setChecked(i == index);
    bottomButtons_[i]->setChecked(i == index);
    // The bottom bar shows the label of the selected destination only.
    bottomButtons_[i]->setToolButtonStyle(i == index ? Qt::ToolButtonTextUnderIcon
                                                     : Qt::ToolButtonIconOnly);
  }
  refreshIcons();
}

void AppShell::selectDestination(int index) {
  router_.goBranch(index, index == router_.currentBranch());
}

void AppShell::setOnline(bool online) {
  online_ = online;
  if (chip_ == nullptr) return;
  const QuenvarTheme theme = themeOf(this);
  const QColor color = online ? theme.scheme.secondary : theme.colors.warning;
  QColor border = color;
  border.setAlphaF(0.5);
  chip_->setIcon(drawIcon(online ? Glyph::cloudDone : Glyph::cloudOff, color, false, 18));
  chip_->setText(textFor(this, online ? texts::app_frame::online : texts::app_frame::offline));
  chip_->setProperty("online", online);
  chip_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 1px solid %2; "
                                      "border-radius: 8px; padding: 2px 8px; }")
                           .arg(cssColor(color), cssColor(border)));
}

void AppShell::refreshBusinesses() {
  const std::optional<BusinessSummary> selected =
      businesses_.selected ? businesses_.selected() : std::nullopt;
  const std::vector<BusinessSummary> visible =
      businesses_.visible ? businesses_.visible() : std::vector<BusinessSummary>{};
  const QuenvarTheme theme = themeOf(this);
  const QString none = textFor(this, texts::app_frame::selectBusiness);
  selector_->setText(selected ? QString::fromStdString(selected->name) : none);
  selector_->setToolTip(textFor(this, texts::app_frame::switchBusiness));
  selector_->setIcon(drawIcon(Glyph::storefront, theme.scheme.primary, false));
  QFont selectorFont = theme.textStyle(wide_ ? TextRole::titleLarge : TextRole::titleMedium);
  selectorFont.setWeight(QFont::DemiBold);
  selector_->setFont(selectorFont);

  selectorMenu_->clear();
  auto* group = new QActionGroup(selectorMenu_);
  group->setExclusive(true);
  const AppLocalizations& l10n = l10nOf(this);
  for (const BusinessSummary& business : visible) {
    const QString detail = QString::fromStdString(business.baseCurrencyCode) +
                           QStringLiteral(" · ") +
                           QString::fromStdString(roleLabel(l10n, business.roleName));
    QAction* action = selectorMenu_->addAction(QString::fromStdString(business.name) +
                                               QLatin1Char('\n') + detail);
    action->setObjectName(QStringLiteral("shell.business.") + QString::fromStdString(business.id));
    action->setCheckable(true);
    action->setChecked(selected && selected->id == business.id);
    group->addAction(action);
    const std::string id = business.id;
    connect(action, &QAction::triggered, this, [this, id] {
      if (businesses_.select) businesses_.select(id);
    });
  }
  selectorMenu_->addSeparator();
  QAction* noneAction = selectorMenu_->addAction(none);
  noneAction->setObjectName(QStringLiteral("shell.business.none"));
  connect(noneAction, &QAction::triggered, this,
          [this] { router_.go(QStringLiteral("/businesses")); });
}

void AppShell::refreshIcons() {
  const QuenvarTheme theme = themeOf(this);
  for (int i = 0; i < 6; ++i) {
    const bool selected = i == current_;
    railButtons_[i]->setIcon(
        drawIcon(tabGlyph(i), selected ? theme.railSelected : theme.railForeground, selected));
    bottomButtons_[i]->setIcon(drawIcon(
        tabGlyph(i), selected ? theme.scheme.onSecondaryContainer : theme.scheme.onSurfaceVariant,
        selected));
  }
  search_->setIcon(drawIcon(Glyph::search, theme.scheme.onSurfaceVariant, false));
}

void AppShell::retranslate() {
  if (bottomBar_ == nullptr || stack_ == nullptr) return;
  for (int i = 0; i < 6; ++i) {
    const QString label = textFor(this, *kTabLabels[static_cast<std::size_t>(i)]);
    railButtons_[i]->setText(label);
    railButtons_[i]->setToolTip(label);
    bottomButtons_[i]->setText(label);
    bottomButtons_[i]->setToolTip(label);
  }
  railName_->setText(appDisplayName(languageOf(this)));
  search_->setToolTip(textFor(this, texts::app_frame::search));
  bottomBar_->setStyleSheet(QStringLiteral("QFrame#shell\\.bottomBar { background-color: %1; }")
                                .arg(cssColor(themeOf(this).scheme.surfaceContainer)));
  setOnline(online_);
  refreshBusinesses();
  refreshIcons();
}

void AppShell::applyLayout(int width) {
  const bool wide = width >= kWideWidth;
  const bool extended = width >= kExtendedWidth;
  if (laidOut_ && wide == wide_ && extended == extended_) return;
  const bool wideChanged = !laidOut_ || wide != wide_;
  laidOut_ = true;
  wide_ = wide;
  extended_ = extended;
  rail_->setVisible(wide);
  divider_->setVisible(wide);
  bottomBar_->setVisible(!wide);
  topBar_->setFixedHeight(wide ? 64 : 56);
  railName_->setVisible(extended);
  if (extended) {
    rail_->setFixedWidth(kExtendedRailWidth);
  } else {
    rail_->setFixedWidth(80);
  }
  for (QToolButton* button : railButtons_) {
    button->setToolButtonStyle(extended ? Qt::ToolButtonTextBesideIcon
                                        : Qt::ToolButtonTextUnderIcon);
    button->setSizePolicy(extended ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                          QSizePolicy::Fixed);
    button->setMinimumHeight(extended ? 48 : 56);
  }
  if (wideChanged) refreshBusinesses();
}

void AppShell::resizeEvent(QResizeEvent* event) {
  applyLayout(event->size().width());
  ShellHost::resizeEvent(event);
}

void AppShell::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
    retranslate();
  }
  ShellHost::changeEvent(event);
}

}  // namespace quenvar
