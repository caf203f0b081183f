// AppShell: the frame around the six tabs of the route table.
//
// It adapts to its own width, decided again on every resize:
//   840 and more (wide)   a navigation rail at the start side (extended, 232 wide, with the
//                         display name beside the logo from 1100), and beside it a column: the top
//                         bar (64 high: the back button, the full business selector, flexible
//                         space, the search button, a gap of 8, the connectivity chip), a divider,
//                         the branch's page;
//   below 840 (narrow)    a top app bar (the back button, the compact business selector, the
//                         search button, the connectivity chip, a gap of 8), the branch's page,
//                         and a bottom navigation bar that shows the label of the selected
//                         destination only.
// Selecting the current destination brings its branch back to its first page; another one shows
// that branch with its stack as it was left.
//
// Back: every page that is not a destination's first page (Router::canGoBack) shows the back
// button at the start of the top bar, its arrow pointing to the start of the reading direction
// (right in Dari and Pashto); the button, Alt+Left and Escape (when nothing inside the page took
// the key) run Router::back. The pages inside the shell show no back arrow of their own.
//
// Keys: "shell.rail", "shell.rail.name" (the display name of the extended rail), "shell.topBar",
// "shell.bottomBar", "shell.back", "shell.tab.<branch>" for each destination
// ("shell.tab.dashboard", ...; the rail's and the bottom bar's, only one set shown at a time),
// "shell.search", "shell.businessSelector" (its menu entries "shell.business.<id>" and
// "shell.business.none"), "shell.connectivity".
//
// Data: the connectivity chip follows connectivityProvider (online until the first answer), except
// for a selected device-mode business, whose chip reads "On this device" (a laptop; its book needs
// no connection, so "Online" or "Offline" would say nothing true about it); the
// business selector reads the selected and the visible businesses through ShellBusinessSource
// (quenvar_app.h gives the one over the shared providers). The menu lists every visible business
// (a radio mark, checked for the selected one; the name; the base currency code, " · " and the
// role's label), a divider and "Select a business", which goes to "/businesses". Choosing a
// business stores it as the selected one; a failure to store it shows the described error.
//
// Keeping the selection valid: when the shell starts and on every new state of the business list
// (the list before while it reloads or after it failed), a selected id that no business of the
// list has (hidden businesses count as listed) is cleared; the redirect then leads to
// "/businesses". Without a known list nothing is cleared. The check runs from the event loop,
// never inside a navigation or a provider's notification.
#pragma once

#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/navigation/router.h"
#include "ui/theme/line_icons.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace quenvar {

class QuenvarLogo;
struct QuenvarTheme;

// Where the shell's business selector gets its data.
struct ShellBusinessSource {
  // The selected business, or none.
  std::function<std::optional<BusinessSummary>()> selected;
  // The businesses the menu lists, in order.
  std::function<std::vector<BusinessSummary>()> visible;
  // Subscribes `changed` to changes of either; the subscriptions end with the shell.
  std::function<std::vector<Subscription>(std::function<void()> changed)> listen;
  // The ids of every business of the list, hidden ones included (while the list reloads or after
  // it failed, the list before), or none while no list is known.
  std::function<std::optional<std::vector<std::string>>()> listedIds;
  // The selected business id as stored, whether or not the list holds it.
  std::function<std::optional<std::string>()> selectedId;
  // Subscribes `changed` to every new state of the business list.
  std::function<std::vector<Subscription>(std::function<void()> changed)> listenToList;
  // Makes `id` (none: no business) the selected business; the task ends once it is stored.
  std::function<QCoro::Task<void>(std::optional<std::string> id)> select;
};

class QUENVAR_APP_EXPORT AppShell final : public ShellHost {
  Q_OBJECT
 public:
  static constexpr int kWideWidth = 840;
  static constexpr int kExtendedWidth = 1100;
  static constexpr int kExtendedRailWidth = 232;

  // `container` may be null (no connectivity, no businesses).
  AppShell(Router& router, StateContainer* container, ShellBusinessSource businesses = {},
           QWidget* parent = nullptr);
  ~AppShell() override;

  void setBranchViews(const QList<QWidget*>& views) override;
  void setCurrentBranch(int index) override;

  bool wide() const { return wide_; }
  bool railExtended() const { return extended_; }
  bool online() const { return online_; }
  // The tab icons of the bar shown that a switch of destination paints: each destination's
  // filled (selected) and outlined glyph, in that order, and the pixel ratio they are painted at.
  // They are drawn ahead on the application's warm-up turns (app_fonts.h), so that a switch finds
  // them in the pixmap cache.
  struct TabIcons {
    QList<LineIconPicture> pictures;
    qreal ratio = 1;
  };
  TabIcons tabIconsPainted() const;
  // The selected business is a device-mode one: the chip says the book is on this device.
  bool deviceBook() const { return deviceBook_; }
  // The menu of the business selector.
  QMenu* businessMenu() const { return selectorMenu_; }
  // Shows the texts in the current language again.
  void retranslate();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildRail();
  void buildTopBar();
  void buildBottomBar();
  void applyLayout(int width);
  void selectDestination(int index);
  void setOnline(bool online);
  void labelChip();
  void refreshBusinesses();
  void refreshBack();
  // Every icon of the shell, in the current theme and direction.
  void refreshIcons();
  // The rail's and the bottom bar's icons of destination `index`.
  void refreshTabIcons(int index, const QuenvarTheme& theme);
  // Gives tabIconsPainted() to the application's warm-up, a destination's two a step.
  void drawTabIconsAhead();
  void styleRail();
  void scheduleSelectionCheck();
  void checkSelection();
  void select(std::optional<std::string> id);

  Router& router_;
  StateContainer* container_;
  ShellBusinessSource businesses_;
  std::vector<Subscription> subscriptions_;

  QFrame* rail_ = nullptr;
  QuenvarLogo* railLogo_ = nullptr;
  QLabel* railName_ = nullptr;
  std::vector<QToolButton*> railButtons_;
  QFrame* topBar_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* selector_ = nullptr;
  QMenu* selectorMenu_ = nullptr;
  QToolButton* search_ = nullptr;
  QToolButton* chip_ = nullptr;
  QFrame* divider_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QFrame* bottomBar_ = nullptr;
  std::vector<QToolButton*> bottomButtons_;

  int current_ = 0;
  // The destination whose icons are drawn selected (filled).
  int selectedIcons_ = -1;
  bool wide_ = false;
  bool extended_ = false;
  bool online_ = true;
  bool deviceBook_ = false;
  bool laidOut_ = false;
  bool selectionCheckQueued_ = false;
};

}  // namespace quenvar
