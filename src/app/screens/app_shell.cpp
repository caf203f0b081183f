/*
 * Builds the frame around the application's pages: a rail or a bottom bar for the destinations, a
 * top bar with back, business menu, search and connectivity chip, and a stack of branch pages.
 * Clicks go to the router or to the business source's callbacks, while listeners refresh the chip
 * and the menu, and setCurrentBranch changes the page shown. The widgets are built first, then
 * retranslate fills in texts, fonts and icons, and applyLayout chooses between the bars by width.
 * The flags for width, selection and device book are shared state and have to be set before the
 * methods that draw from them run.
 */
#include "app/screens/app_shell.h"

#include "app/route_table.h"

#include "core/describe_error.h"
#include "core/log_categories.h"
#include "localization/permission_labels.h"
#include "localization/texts/administration_widgets_texts.h"
#include "localization/texts/app_frame_texts.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"
#include "ui/forms/show_message.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/elided_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_brand.h"
#include "ui/theme/quenvar_style.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <array>

namespace quenvar {
namespace {

// Holds pointers to the texts because the wording is looked up per language in retranslate. The
// order is the branch order: entry i belongs to the same destination as tabGlyph(i) and
// shellBranches().at(i).
const std::array<const Text*, 6> kTabLabels{
    &texts::app_frame::tabDashboard, &texts::app_frame::tabCustomers,
    &texts::app_frame::tabSuppliers, &texts::app_frame::tabTransactions,
    &texts::app_frame::tabReports,   &texts::app_frame::tabSettings};

constexpr int kIconSize = 24;
constexpr int kNarrowRailWidth = 80;
// The theme's padding on each side of a tool button.
constexpr int kToolButtonPadding = 6;

// The connectivity chip's cloud: ticked in the secondary colour online, struck out in the warning
// colour offline; for a device-mode business a laptop in the secondary colour (its book is on this
// device whether or not there is a network).
QIcon connectivityIcon(const QuenvarTheme& theme, bool online, bool deviceBook) {
  // The device book is tested first, so the online flag has no effect on the icon of such a
  // business.
  if (deviceBook) return lineIcon(LineGlyph::computer, theme.scheme.secondary, 18);
  return lineIcon(online ? LineGlyph::cloudDone : LineGlyph::cloudOff,
                  online ? theme.scheme.secondary : theme.colors.warning, 18);
}

LineGlyph tabGlyph(int index) {
  using G = LineGlyph;
  static constexpr std::array<G, 6> glyphs{G::dashboard, G::group,    G::shipping,
                                           G::receipt,   G::barChart, G::settings};
  // at() throws for an index outside 0 to 5 instead of reading past the table.
  return glyphs.at(static_cast<std::size_t>(index));
}

// Both bars take their buttons from here, so a destination has two buttons with the same object
// name. The shellArea property, "rail" or "bottom", tells them apart.
QToolButton* tabButton(int index, const char* where, QWidget* parent) {
  auto* button = new QuenvarToolButton(parent);
  button->setObjectName(QStringLiteral("shell.tab.") +
                        QString::fromStdString(shellBranches().at(index).name));
  button->setProperty("shellArea", where);
  // Checkable without an exclusive group: a click flips just the clicked button, and
  // selectDestination and setCurrentBranch then set the checks from the branch index.
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setIconSize(QSize(kIconSize, kIconSize));
  // Tab reaches the button, but a click does not move the focus to it.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// The business selector's button: the storefront icon (the button's icon), a gap of 8, the name
// cut with an ellipsis when the room is too small, and an expand-more icon. Its text is the whole
// name; it may shrink down to a few letters.
class SelectorButton final : public QuenvarToolButton {
 public:
  using QuenvarToolButton::QuenvarToolButton;

  // A little more than the text's advance: eliding measures it slightly wider.
  QSize sizeHint() const override { return sizeFor(fontMetrics().horizontalAdvance(text()) + 4); }
  // The layout may shrink the button down to this width; below the full width paintEvent elides
  // the name.
  QSize minimumSizeHint() const override {
    return sizeFor(fontMetrics().horizontalAdvance(QStringLiteral("MMM\u2026")));
  }

 protected:
  // The base class does not paint here: the background, both icons and the name are placed as for
  // left to right, and visual() mirrors the rectangles for right to left. The sums must agree with
  // sizeFor, or a name would be cut even at the button's preferred width.
  void paintEvent(QPaintEvent*) override {
    const QuenvarTheme theme = themeOf(this);
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // the leading side of the name below
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
      QColor overlay = theme.scheme.onSurface;
      overlay.setAlphaF(isDown() ? 0.12 : 0.08);
      p.setPen(Qt::NoPen);
      p.setBrush(overlay);
      p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const int edge = iconSize().width();
    const QRect inner = rect().adjusted(kPadding, 0, -kPadding, 0);
    const QRect iconRect(inner.left(), (height() - edge) / 2, edge, edge);
    // QRect::right() is left + width - 1, hence the + 1 here and after iconRect. In a button 200
    // wide with icons of 24, inner runs from 8 to 191 and this icon from 168 to 191.
    const QRect moreRect(inner.right() - edge + 1, (height() - edge) / 2, edge, edge);
    // In the same example the text starts at 32 + kGap and has 132 - kGap left, which is 200 less
    // the 68 + kGap that sizeFor adds to the text width.
    const QRect textRect(iconRect.right() + 1 + kGap, 0,
                         moreRect.left() - kSmallGap - (iconRect.right() + 1 + kGap), height());
    auto visual = [this](const QRect& r) {
      return QStyle::visualRect(layoutDirection(), rect(), r);
    };
    icon().paint(&p, visual(iconRect));
    lineIcon(LineGlyph::expandMore, theme.scheme.onSurfaceVariant, edge)
        .paint(&p, visual(moreRect));
    p.setPen(theme.scheme.onSurface);
    p.setFont(font());
    const QString shown = elidedText(fontMetrics(), text(), textRect.width());
    p.drawText(visual(textRect), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, shown);
  }

 private:
  static constexpr int kPadding = 8;
  static constexpr int kGap = kIconLabelGap;
  static constexpr int kSmallGap = 4;

  // The height is at least 40 and grows with the font: a font height of 30 gives 42.
  QSize sizeFor(int textWidth) const {
    const int edge = iconSize().width();
    return {kPadding + edge + kGap + textWidth + kSmallGap + edge + kPadding,
            std::max(40, fontMetrics().height() + 12)};
  }
};

// One entry of the business menu, 48 high: for a business a radio mark (in the secondary colour,
// checked for the selected one), its name and below it a detail line; otherwise a single text.
// A click, Enter or Space closes the menu and then triggers the entry's action (from the event
// loop: the action may rebuild the menu and with it this entry).
class BusinessMenuEntry final : public QWidget {
 public:
  static constexpr int kHeight = 48;

  BusinessMenuEntry(QAction* action, const QString& title, const QString& detail,
                    std::optional<bool> checked, QWidget* parent)
      : QWidget(parent), action_(action), checked_(checked) {
    // With this attribute Qt repaints the entry when the pointer enters or leaves it, which the
    // underMouse() test in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setProperty("checked", checked.value_or(false));
    const QuenvarTheme theme = themeOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 24, 0);
    row->setSpacing(12);
    // checked_ has three states: empty leaves the mark out, false draws a ring, true draws the
    // ring and a dot. mark_ is set just when checked_ holds a value, so paintEvent may dereference
    // checked_ once it has seen that mark_ is not null.
    if (checked_) {
      // The column of the radio mark, which paintEvent draws.
      mark_ = new QWidget(this);
      mark_->setFixedSize(kMark, kMark);
      mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->addWidget(mark_);
    }
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* name = new QLabel(title, this);
    name->setObjectName(QStringLiteral("shell.business.name"));
    name->setFont(theme.textStyle(detail.isEmpty() ? TextRole::labelLarge : TextRole::bodyLarge));
    column->addWidget(name);
    if (!detail.isEmpty()) {
      auto* line = new QLabel(detail, this);
      line->setObjectName(QStringLiteral("shell.business.detail"));
      line->setFont(theme.textStyle(TextRole::bodySmall));
      setStyleRole(line, "tone", QStringLiteral("muted"));
      column->addWidget(line);
    }
    row->addLayout(column, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QuenvarTheme theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
      QColor hover = theme.scheme.onSurface;
      hover.setAlphaF(0.08);
      p.fillRect(rect(), hover);
    }
    if (mark_ == nullptr) return;
    // The pen is 2 wide and centred on the outline, so the 20-pixel square is cut by 1 on each
    // side: the ring is 18 across and its stroke ends at the edge of the square. The dot is cut by
    // 4 more on each side and is 10 across.
    const QRectF mark = QRectF(mark_->geometry()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(theme.scheme.secondary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(mark);
    if (*checked_) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme.scheme.secondary);
      p.drawEllipse(mark.adjusted(4, 4, -4, -4));
    }
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // Letting go of the button outside the entry does not activate it, so a press can be taken
    // back by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      activate();
      return;
    }
    QWidget::mouseReleaseEvent(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
      activate();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  static constexpr int kMark = 20;

  void activate() {
    if (auto* menu = qobject_cast<QMenu*>(parentWidget())) menu->hide();
    // The queued call belongs to the action, so Qt drops it when the action is deleted before the
    // event loop gets to it.
    if (action_) QMetaObject::invokeMethod(action_, &QAction::trigger, Qt::QueuedConnection);
  }

  QPointer<QAction> action_;
  std::optional<bool> checked_;
  QWidget* mark_ = nullptr;
};

// Adds an entry to the business menu; its key is the entry's widget's.
QAction* addMenuEntry(QMenu* menu, const QString& key, const QString& title, const QString& detail,
                      std::optional<bool> checked) {
  // Both the action and the entry are children of the menu. The entry needs that parent for its
  // theme and for activate(), which finds the menu to close through parentWidget(). The action has
  // to be the menu's own child for clear() in refreshBusinesses to delete it, and its default
  // widget goes with it.
  auto* action = new QWidgetAction(menu);
  action->setObjectName(key);
  auto* entry = new BusinessMenuEntry(action, title, detail, checked, menu);
  entry->setObjectName(key);
  action->setDefaultWidget(entry);
  menu->addAction(action);
  return action;
}

// Awaits the storing of a selection; a failure is shown in the shell's window.
QCoro::Task<void> storeSelection(QPointer<AppShell> shell, QCoro::Task<void> storing) {
  // The shell can be deleted while the storing is suspended; the guarded pointer is then null and
  // the failure is not shown. The exception is caught here and does not leave the coroutine.
  try {
    co_await std::move(storing);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (shell) {
      showMessage(shell, QString::fromStdString(describeError(l10nOf(shell), error)), true);
    }
  }
}

}  // namespace

// The order counts. The layouts need the finished bars, divider and stack. retranslate runs before
// a layout has been chosen, so it leaves the rail's width and the early drawing of icons to
// applyLayout, which comes after it because it measures the translated labels.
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
  // The callbacks of the business source are optional: an unset one is skipped here and at the
  // places that call it.
  if (businesses_.listen) {
    for (Subscription& s : businesses_.listen([this] { refreshBusinesses(); })) {
      subscriptions_.push_back(std::move(s));
    }
  }
  if (businesses_.listenToList) {
    for (Subscription& s : businesses_.listenToList([this] { scheduleSelectionCheck(); })) {
      subscriptions_.push_back(std::move(s));
    }
  }
  // setCurrentBranch refreshes the back button too, but a move between pages of one branch changes
  // just the location, and this connection covers it.
  connect(&router_, &Router::locationChanged, this, [this] { refreshBack(); });
  retranslate();
  applyLayout(width());
  // The list may have settled before the shell was made: check what it holds now as well.
  scheduleSelectionCheck();
}

AppShell::~AppShell() = default;

// Creates the rail without label texts or tab icons: retranslate and refreshIcons supply those,
// and applyLayout the width, the margins and the place of the labels.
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

  back_ = new QuenvarToolButton(topBar_);
  back_->setObjectName(QStringLiteral("shell.back"));
  back_->setAutoRaise(true);
  back_->setIconSize(QSize(kIconSize, kIconSize));
  // Hidden until refreshBack finds that the router can go back.
  back_->setVisible(false);
  connect(back_, &QToolButton::clicked, this, [this] { router_.back(); });
  // A shortcut: a list or a scrolling page with the focus takes plain arrow keys for itself.
  auto* altLeft = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
  // Works while the focus is on the shell or on a widget inside it, which includes the pages in
  // the stack.
  altLeft->setContext(Qt::WidgetWithChildrenShortcut);
  connect(altLeft, &QShortcut::activated, this, [this] {
    // The back button is hidden when there is nowhere to go back to, but the shortcut stays active
    // and has to ask the router itself.
    if (router_.canGoBack()) router_.back();
  });

  selector_ = new SelectorButton(topBar_);
  selector_->setObjectName(QStringLiteral("shell.businessSelector"));
  selector_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // A press opens the menu at once. The menu object stays the same for the life of the selector;
  // refreshBusinesses replaces just its entries.
  selector_->setPopupMode(QToolButton::InstantPopup);
  selector_->setAutoRaise(true);
  selector_->setIconSize(QSize(kIconSize, kIconSize));
  selectorMenu_ = new QMenu(selector_);
  selectorMenu_->setObjectName(QStringLiteral("shell.businessMenu"));
  selector_->setMenu(selectorMenu_);
  // Maximum makes sizeHint the upper limit and lets the width shrink to minimumSizeHint. In a
  // narrow window the name is therefore elided before the search button and the chip lose their
  // room.
  selector_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

  search_ = new QuenvarToolButton(topBar_);
  search_->setObjectName(QStringLiteral("shell.search"));
  search_->setAutoRaise(true);
  search_->setIconSize(QSize(kIconSize, kIconSize));
  connect(search_, &QToolButton::clicked, this,
          [this] { router_.go(QStringLiteral("/dashboard/search")); });

  chip_ = new QuenvarToolButton(topBar_);
  chip_->setObjectName(QStringLiteral("shell.connectivity"));
  chip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The same 18 that connectivityIcon draws at.
  chip_->setIconSize(QSize(18, 18));
  // The chip shows a state and has no click handler, so Tab passes over it.
  chip_->setFocusPolicy(Qt::NoFocus);
  setStyleRole(chip_, "role", QStringLiteral("chip"));

  layout->addWidget(back_);
  layout->addSpacing(4);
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
  setStyleRole(bottomBar_, "role", QStringLiteral("bottomBar"));
  auto* layout = new QHBoxLayout(bottomBar_);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(0);
  for (int i = 0; i < 6; ++i) {
    QToolButton* button = tabButton(i, "bottom", bottomBar_);
    // Expanding in both directions makes the buttons share the bar's width and fill its height.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(button, &QToolButton::clicked, this, [this, i] { selectDestination(i); });
    bottomButtons_.push_back(button);
    layout->addWidget(button);
  }
}

// The views must come in branch order, because setCurrentBranch uses the branch index as the stack
// index. A branch chosen before the views existed was kept in current_ and is shown here.
void AppShell::setBranchViews(const QList<QWidget*>& views) {
  for (QWidget* view : views) stack_->addWidget(view);
  stack_->setCurrentIndex(current_);
}

// current_ is written first because refreshTabIcons compares against it. An index outside the
// stack leaves the page as it was, and one outside 0 to 5 leaves no tab checked.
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
  // Only the icons of the destination left and of the one selected change. A button given an
  // icon is repainted and its bar laid out again, even when the icon is the same: redrawing
  // every icon of the shell would repaint the whole rail and top bar on each switch.
  if (selectedIcons_ != index) {
    const QuenvarTheme theme = themeOf(this);
    // Going from 0 to 2, current_ is already 2, so tab 0 is redrawn outlined and then tab 2
    // filled, while the other four are left alone. The range tests cover a remembered or new index
    // that names no tab.
    if (selectedIcons_ >= 0 && selectedIcons_ < 6) refreshTabIcons(selectedIcons_, theme);
    selectedIcons_ = index;
    if (index >= 0 && index < 6) refreshTabIcons(index, theme);
  }
  refreshBack();
}

void AppShell::refreshBack() {
  if (back_ != nullptr) back_->setVisible(router_.canGoBack());
}

void AppShell::selectDestination(int index) {
  // The second argument is true just for a click on the destination that is already current; it is
  // worked out before the router moves.
  router_.goBranch(index, index == router_.currentBranch());
  // A click toggles a checkable button: the selected destination's buttons stay checked (a click
  // on it again), and the others unchecked (a switch the router did not make).
  for (int i = 0; i < 6; ++i) {
    railButtons_[i]->setChecked(i == current_);
    bottomButtons_[i]->setChecked(i == current_);
  }
}

void AppShell::setOnline(bool online) {
  // Stored before the label is set, since labelChip reads online_, and kept for later redraws by
  // refreshIcons and refreshBusinesses.
  online_ = online;
  if (chip_ == nullptr) return;
  chip_->setIcon(connectivityIcon(themeOf(this), online, deviceBook_));
  labelChip();
}

void AppShell::labelChip() {
  // The device book wins over the network state, as in connectivityIcon. An offline device-mode
  // business therefore reads deviceBook, and its "online" property below is still "true".
  chip_->setText(textFor(this, deviceBook_ ? texts::app_frame::deviceBook
                               : online_   ? texts::app_frame::online
                                           : texts::app_frame::offline));
  chip_->setToolTip(deviceBook_ ? textFor(this, texts::app_frame::deviceBookHint) : QString());
  // The style sheet colours the label and the border by this property.
  const QString state = online_ || deviceBook_ ? QStringLiteral("true") : QStringLiteral("false");
  // On the first call the property is unset and reads as an empty string, so the role is applied.
  // Later calls with the same state skip the restyling.
  if (chip_->property("online").toString() != state) setStyleRole(chip_, "online", state);
}

// Rebuilds the selector and its menu from what the business source answers now. It runs on the
// source's signal, on a change of language and when the wide layout switches, because the wording
// and the selector's font depend on the last two. An unset callback counts as nothing selected or
// an empty list.
void AppShell::refreshBusinesses() {
  const std::optional<BusinessSummary> selected =
      businesses_.selected ? businesses_.selected() : std::nullopt;
  const std::vector<BusinessSummary> visible =
      businesses_.visible ? businesses_.visible() : std::vector<BusinessSummary>{};
  const QuenvarTheme theme = themeOf(this);
  const QString none = textFor(this, texts::app_frame::selectBusiness);
  selector_->setProperty("businessId", selected ? QString::fromStdString(selected->id) : QString());
  selector_->setToolTip(textFor(this, texts::app_frame::switchBusiness));
  QFont selectorFont = theme.textStyle(wide_ ? TextRole::titleLarge : TextRole::titleMedium);
  selectorFont.setWeight(QFont::DemiBold);
  selector_->setFont(selectorFont);
  selector_->setText(selected ? QString::fromStdString(selected->name) : none);
  // A new name or font changes sizeHint, so the top bar's layout is told to measure again.
  selector_->updateGeometry();
  const bool deviceBook = selected && selected->isLocal;
  // The chip is touched just when the kind of business changes; going from one device-mode
  // business to another leaves it alone.
  if (deviceBook != deviceBook_ && chip_ != nullptr) {
    deviceBook_ = deviceBook;
    chip_->setIcon(connectivityIcon(theme, online_, deviceBook_));
    labelChip();
  }

  selectorMenu_->clear();
  const AppLocalizations& l10n = l10nOf(this);
  for (const BusinessSummary& business : visible) {
    const QString detail = QString::fromStdString(business.baseCurrencyCode) + partSeparator(this) +
                           QString::fromStdString(roleLabel(l10n, business.roleName));
    // The last argument is a plain bool, so a business gets a radio mark whether selected or not,
    // while the entry after the separator passes an empty optional and has none. If the selected
    // business is not among the visible ones, the selector still shows its name but no mark is
    // filled.
    QAction* action = addMenuEntry(
        selectorMenu_, QStringLiteral("shell.business.") + QString::fromStdString(business.id),
        QString::fromStdString(business.name), detail, selected && selected->id == business.id);
    // Copied because the list is local to this call and the click comes later.
    const std::string id = business.id;
    connect(action, &QAction::triggered, this, [this, id] { select(id); });
  }
  selectorMenu_->addSeparator();
  QAction* noneAction = addMenuEntry(selectorMenu_, QStringLiteral("shell.business.none"), none,
                                     QString(), std::nullopt);
  connect(noneAction, &QAction::triggered, this,
          [this] { router_.go(QStringLiteral("/businesses")); });
}

void AppShell::scheduleSelectionCheck() {
  // Several list changes before the event loop turns lead to a single check. The timer is bound to
  // the shell, so a deleted shell is not called. The flag is cleared before the check runs, which
  // lets a change made by the check queue another one.
  if (selectionCheckQueued_) return;
  selectionCheckQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    selectionCheckQueued_ = false;
    checkSelection();
  });
}

// Clears a selection that the list no longer holds. With "b" selected and the ids "a" and "c",
// select(std::nullopt) is called, and an empty list has the same effect. A missing list is
// different: it says nothing about the selection, which is then kept.
void AppShell::checkSelection() {
  if (!businesses_.listedIds || !businesses_.selectedId || !businesses_.select) return;
  const std::optional<std::vector<std::string>> ids = businesses_.listedIds();
  const std::optional<std::string> selected = businesses_.selectedId();
  if (!ids || !selected) return;
  if (std::find(ids->begin(), ids->end(), *selected) != ids->end()) return;
  select(std::nullopt);
}

// An empty id clears the selection. The storing runs detached and may outlast the shell, which is
// why storeSelection takes the shell as a guarded pointer.
void AppShell::select(std::optional<std::string> id) {
  if (!businesses_.select) return;
  startDetached(appLog(), "storeSelection in app shell",
                storeSelection(this, businesses_.select(std::move(id))));
}

// Sets the icon in both bars, the hidden one too, so applyLayout can swap the bars without setting
// icons again.
void AppShell::refreshTabIcons(int index, const QuenvarTheme& theme) {
  const bool selected = index == current_;
  const GlyphFill fill = selected ? GlyphFill::solid : GlyphFill::outline;
  railButtons_[index]->setIcon(lineIcon(tabGlyph(index),
                                        selected ? theme.railSelected : theme.railForeground,
                                        kIconSize, false, fill));
  bottomButtons_[index]->setIcon(lineIcon(
      tabGlyph(index), selected ? theme.scheme.onSecondaryContainer : theme.scheme.onSurfaceVariant,
      kIconSize, false, fill));
}

void AppShell::refreshIcons() {
  const QuenvarTheme theme = themeOf(this);
  for (int i = 0; i < 6; ++i) refreshTabIcons(i, theme);
  // The loop above drew the tabs for current_, so the next setCurrentBranch has to compare against
  // that index.
  selectedIcons_ = current_;
  search_->setIcon(lineIcon(LineGlyph::search, theme.scheme.onSurfaceVariant));
  // The last argument follows the layout direction, which is why changeEvent comes back here when
  // the direction changes.
  back_->setIcon(lineIcon(LineGlyph::arrowBack, theme.scheme.onSurface, kIconSize,
                          layoutDirection() == Qt::RightToLeft));
  selector_->setIcon(lineIcon(LineGlyph::storefront, theme.scheme.primary));
  chip_->setIcon(connectivityIcon(theme, online_, deviceBook_));
  drawTabIconsAhead();
}

// A switch of destination paints two icons that were not shown before: the new destination's
// filled and the old one's outlined. The extended rail's buttons (the label beside the icon) draw
// theirs into a picture of device pixels (the style's gap beside the label), the others at the
// window's pixel ratio.
AppShell::TabIcons AppShell::tabIconsPainted() const {
  // The pictures come in pairs, the selected look at 2i and the other at 2i + 1, and
  // drawTabIconsAhead steps through them that way. Colours and fills must stay the same as in
  // refreshTabIcons for the bar now shown, or the pictures drawn ahead would not be the ones
  // painted.
  const QuenvarTheme theme = themeOf(this);
  const qreal ratio = devicePixelRatioF();
  const bool intoPicture = wide_ && extended_;
  // At a pixel ratio of 1.5 the extended rail needs pictures of 36 at ratio 1, while the narrow
  // rail and the bottom bar need 24 at ratio 1.5.
  const int size = intoPicture ? qRound(kIconSize * ratio) : kIconSize;
  const QColor selected = wide_ ? theme.railSelected : theme.scheme.onSecondaryContainer;
  const QColor other = wide_ ? theme.railForeground : theme.scheme.onSurfaceVariant;
  TabIcons icons{.pictures = {}, .ratio = intoPicture ? 1.0 : ratio};
  for (int i = 0; i < 6; ++i) {
    icons.pictures.push_back(
        {.glyph = tabGlyph(i), .color = selected, .size = size, .fill = GlyphFill::solid});
    icons.pictures.push_back(
        {.glyph = tabGlyph(i), .color = other, .size = size, .fill = GlyphFill::outline});
  }
  return icons;
}

void AppShell::drawTabIconsAhead() {
  // Before the first applyLayout it is not settled which bar is shown or at what size; applyLayout
  // calls this again once it is.
  if (!laidOut_) return;
  const TabIcons icons = tabIconsPainted();
  for (qsizetype i = 0; i + 1 < icons.pictures.size(); i += 2) {
    const LineIconPicture& selected = icons.pictures[i];
    const LineIconPicture& other = icons.pictures[i + 1];
    // The name carries what the two pictures depend on: glyph, both colours, size and ratio. A new
    // theme or another bar thus gives a new name; the extended rail at a pixel ratio of 1.5 gives
    // one ending in "/36/1". The work holds copies, since the list of pictures is local to this
    // call.
    FontWarmer::application().addWork(QStringLiteral("shellTabIcons/%1/%2/%3/%4/%5")
                                          .arg(static_cast<int>(selected.glyph))
                                          .arg(selected.color.rgba(), 0, 16)
                                          .arg(other.color.rgba(), 0, 16)
                                          .arg(selected.size)
                                          .arg(icons.ratio),
                                      [selected, other, ratio = icons.ratio] {
                                        drawLineIconAhead(selected, ratio);
                                        drawLineIconAhead(other, ratio);
                                      });
  }
}

void AppShell::retranslate() {
  // A change event can reach the shell while its constructor is still building it. Nothing is lost
  // by returning, as the constructor calls this again when the widgets exist.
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
  back_->setToolTip(textFor(this, texts::pageWidgets::back));
  back_->setAccessibleName(back_->toolTip());
  // Comes after the labels are set, because the narrow rail's width is measured from them.
  styleRail();
  labelChip();  // its icon is refreshIcons' below
  refreshBusinesses();
  refreshIcons();
}

void AppShell::applyLayout(int width) {
  const bool wide = width >= kWideWidth;
  const bool extended = width >= kExtendedWidth;
  // A resize that crosses neither threshold ends here, so dragging the window edge does not
  // restyle the rail at each step. laidOut_ lets the first call through whatever the two flags
  // hold.
  if (laidOut_ && wide == wide_ && extended == extended_) return;
  // Worked out before wide_ is overwritten below.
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
    // A starting width, which styleRail below widens when a label needs more.
    rail_->setFixedWidth(kNarrowRailWidth);
  }
  // The narrow rail leaves its labels the whole width under the icons.
  const int side = extended ? 12 : 4;
  rail_->layout()->setContentsMargins(side, 16, side, 16);
  for (QToolButton* button : railButtons_) {
    button->setToolButtonStyle(extended ? Qt::ToolButtonTextBesideIcon
                                        : Qt::ToolButtonTextUnderIcon);
    button->setSizePolicy(extended ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                          QSizePolicy::Fixed);
    button->setMinimumHeight(extended ? 48 : 56);
  }
  // Reads extended_, the margins and the label texts, so it has to follow the lines that set the
  // first two.
  styleRail();
  // The selector's font is larger in the wide layout; a change between the narrow and the extended
  // rail alone does not affect it.
  if (wideChanged) refreshBusinesses();
  drawTabIconsAhead();
}

void AppShell::styleRail() {
  const QuenvarTheme theme = themeOf(this);
  const QFont label = theme.textStyle(extended_ ? TextRole::labelLarge : TextRole::labelMedium);
  for (QToolButton* button : railButtons_) {
    // Setting a font makes the button lay itself out again, so an equal one is skipped.
    if (button->font() != label) button->setFont(label);
  }
  // The extended rail keeps the fixed width from applyLayout, and before the first layout the
  // margins are not yet those of the narrow rail.
  if (!laidOut_ || extended_) return;
  // The narrow rail is 80 wide unless a label needs more: a long one ("Transactions", or a Dari
  // or Pashto word in a wider face) widens it instead of being cut.
  const QFontMetrics metrics(label);
  int widest = 0;
  for (QToolButton* button : railButtons_) {
    widest = std::max(widest, metrics.horizontalAdvance(button->text()));
  }
  const int margins = rail_->layout()->contentsMargins().left() +
                      rail_->layout()->contentsMargins().right();
  // With side margins of 4 the sum is the widest label + 12 + 8 + 2. A label of 50 gives 72 and
  // the rail stays at 80; one of 70 gives 92. Labels wider than 58 therefore widen the rail.
  rail_->setFixedWidth(std::max(kNarrowRailWidth, widest + 2 * kToolButtonPadding + margins + 2));
}

void AppShell::resizeEvent(QResizeEvent* event) {
  // The bars are chosen from the new width before the base class handles the event.
  applyLayout(event->size().width());
  ShellHost::resizeEvent(event);
}

void AppShell::keyPressEvent(QKeyEvent* event) {
  // Escape reaches the shell only when nothing inside the page used it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
      router_.canGoBack()) {
    // Reached for a plain Escape when the router can go back; with a modifier, or with nowhere to
    // go, the key is passed on to the base class.
    router_.back();
    event->accept();
    return;
  }
  ShellHost::keyPressEvent(event);
}

void AppShell::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) {
    // The pointers are tested because such an event can arrive before the constructor has made the
    // buttons that refreshIcons draws on.
    if (bottomBar_ != nullptr && stack_ != nullptr) refreshIcons();
  } else if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
    // Redraws the icons as well and makes the same test for missing widgets itself.
    retranslate();
  } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    // A new theme, or a step of its animation: the drawn icons take its colours.
    if (bottomBar_ != nullptr && stack_ != nullptr) refreshIcons();
  }
  ShellHost::changeEvent(event);
}

}  // namespace quenvar
