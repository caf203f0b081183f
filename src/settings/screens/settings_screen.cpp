/*
 * Shows the device preferences and the links to the other settings pages as one column of cards,
 * made afresh from the providers each time. A control never alters the page itself: it hands a
 * change to the settings controller, the provider then notifies, and the listener queues a rebuild
 * that reads the new values. rebuild() creates the column and its layout first, and the add
 * methods then append their cards to that layout, so they work only when called from there. Object
 * names are the thread between one build and the next, since the focus is found again by them.
 */
#include "settings/screens/settings_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "accounts/account_providers.h"
#include "core/business_summary.h"
#include "core/log_categories.h"
#include "localization/texts/settings_texts.h"
#include "platform/detached_task.h"
#include "security/screens/app_lock_section.h"
#include "services/shared_providers.h"
#include "settings/screens/settings_rows.h"
#include "ui/forms/confirm_action.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

namespace quenvar {

namespace {

namespace settingsTexts = texts::settings;

constexpr int kColumnWidth = 720;
constexpr int kMargin = 20;

// The languages in the order of the list, with the names that label them in every language.
struct LanguageChoice {
  AppLanguage language;
  // Plain ASCII, the last part of the radio button's object name; the label beside it is UTF-8 and
  // has to be decoded as such.
  const char* name;
  const char* label;
};
// A position in this table is also the radio button's id and the drop-down's index. The loops to 3
// and the checks against 2 below count on exactly three entries, so they change together with the
// table.
constexpr LanguageChoice kLanguages[] = {
    {AppLanguage::dari, "dari", "دری"},
    {AppLanguage::pashto, "pashto", "پښتو"},
    {AppLanguage::english, "english", "English"},
};

// Gives the table position for the drop-down; a language that is not in the table falls back to 0,
// the first entry.
int languageIndex(AppLanguage language) {
  for (int i = 0; i < 3; ++i) {
    if (kLanguages[i].language == language) return i;
  }
  return 0;
}

// The two layers of optional say different things: the outer one is empty while the provider holds
// no value, the inner one is empty when the value is that nobody is signed in.
std::optional<std::optional<Session>> sessionNow(StateContainer& container) {
  const AsyncValue<std::optional<Session>> session = container.read(sessionProvider);
  if (!session.hasValue()) return std::nullopt;
  return *session.value();
}

}  // namespace

SettingsScreen::SettingsScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("settings"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("settings.list"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  layout->addWidget(scroll_);

  // The listeners ignore the value they are given: the rebuild runs later and reads every provider
  // again, so it shows the state of that moment.
  auto changed = [this] { scheduleRebuild(); };
  subscriptions_.push_back(
      container_.listen(settingsProvider, [changed](const AppSettings&) { changed(); }));
  subscriptions_.push_back(container_.listen(
      sessionProvider, [changed](const AsyncValue<std::optional<Session>>&) { changed(); }));
  subscriptions_.push_back(container_.listen(
      selectedBusinessProvider, [changed](const std::optional<BusinessSummary>&) { changed(); }));
  subscriptions_.push_back(container_.listen(
      serverUrlProvider, [changed](const std::optional<std::string>&) { changed(); }));
  subscriptions_.push_back(
      container_.listen(appVersionProvider, [changed](const std::string&) { changed(); }));
  // The first build is done at once, not queued, so the page already has its cards when the
  // constructor returns.
  rebuild();
}

// The subscriptions go first, while the members their callbacks use still exist.
SettingsScreen::~SettingsScreen() { subscriptions_.clear(); }

void SettingsScreen::scheduleRebuild() {
  // From the event loop: the change may come from a control of the cards being replaced.
  if (rebuildQueued_) return;
  // Several changes in one turn of the event loop share one rebuild: if the settings and the
  // session both change, the first queues the timer and the second returns at the check above.
  rebuildQueued_ = true;
  // With the screen as its context, the timer's call is dropped if the screen is destroyed before
  // it runs.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the build, so that a change arriving during it queues another one instead of
    // being lost.
    rebuildQueued_ = false;
    rebuild();
  });
}

// Takes a function from settings to settings, not a finished value, so a control names only its
// own field and the others are carried over. The save runs detached; nothing here waits for it,
// and the page follows when the settings provider notifies.
void SettingsScreen::change(SettingsController::Change change) {
  startDetached(settingsLog(), "the settings' save in settings screen",
                container_.read(settingsProvider.notifier())->update(std::move(change)));
}

void SettingsScreen::go(const QString& location) { router_.go(location); }
void SettingsScreen::push(const QString& location) { router_.push(location); }

// Builds a complete new page on the side and swaps it in at the end. The scroll position and the
// focused control's name are read first, because hiding the old column takes the focus away from
// it.
void SettingsScreen::rebuild() {
  const int scrolled = scroll_->verticalScrollBar()->value();
  QWidget* focusedBefore = focusWidget();
  const QString focusKey = focusedBefore ? focusedBefore->objectName() : QString();
  // Null on the first build. Later it is the old column, hidden now but deleted from the event
  // loop, so a control in it that is still emitting a signal is not destroyed under its own call.
  if (column_) {
    column_->hide();
    column_->deleteLater();
  }
  // Without a parent until the scroll area takes ownership of it in setWidget below.
  auto* page = new QWidget;
  auto* centring = new QHBoxLayout(page);
  centring->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column_ = new QWidget(page);
  column_->setMaximumWidth(kColumnWidth);
  // The column has the only stretch factor, so it grows first, up to its maximum; what is left
  // goes to the two sides equally. In a view 1000 wide, the margins leave 960: 720 for the column
  // and 120 on each side. In a view 500 wide the column gets all 460.
  centring->addStretch();
  centring->addWidget(column_, 1);
  centring->addStretch();
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setContentsMargins(0, 0, 0, 0);
  columnLayout_->setSpacing(12);

  // The order of these calls is the order of the cards on the page.
  addPreferences();
  columnLayout_->addWidget(new AppLockSection(container_, column_));
  addBusinessCards();
  addAccountCard();
  addAboutCards();
  // Takes up the spare height, so that a short list keeps its cards together at the top.
  columnLayout_->addStretch();

  // The old page goes with the scroll area's next widget.
  QWidget* old = scroll_->takeWidget();
  // setWidget deletes at once a page the scroll area still holds; taking the old one out
  // beforehand leaves its deletion to the event loop. On the first build there is none and the
  // pointer is null.
  scroll_->setWidget(page);
  if (old) old->deleteLater();
  // The scroll bar limits the value to its range, so a position beyond the end of a shorter page
  // stops at the end.
  scroll_->verticalScrollBar()->setValue(scrolled);
  if (!focusKey.isEmpty()) {
    // The new page has different widgets under the same names: focus on "settings.reportLanguage"
    // moves to the new drop-down. If the control is no longer there, as with the digits switch
    // after a change to English, no focus is set.
    if (auto* again = page->findChild<QWidget*>(focusKey)) again->setFocus();
  }
}

// Sets the state of each control before connecting its signal, so that building the cards never
// saves a setting.
void SettingsScreen::addPreferences() {
  const AppSettings settings = container_.read(settingsProvider);

  // App language: the names read the same in every language.
  auto* language = new SettingsCard(textFor(this, settingsTexts::appLanguage), column_);
  auto* group = new QButtonGroup(language);
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(kLanguages[i].label), language);
    radio->setObjectName(QStringLiteral("settings.language.") +
                         QString::fromLatin1(kLanguages[i].name));
    radio->setChecked(settings.language() == kLanguages[i].language);
    radio->setMinimumHeight(36);
    // The id is the table position, which the click handler turns back into a language.
    group->addButton(radio, i);
    // Qt mirrors AlignLeft in a right-to-left layout, so the button stands at the reading start in
    // every language.
    language->add(radio, Qt::AlignLeft);
  }
  // idClicked comes from the user's clicks and not from setChecked.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    // Qt gives negative ids to buttons that were added without one; the check keeps the table
    // access in range.
    if (id < 0 || id > 2) return;
    const AppLanguage chosen = kLanguages[id].language;
    change([chosen](const AppSettings& s) { return s.withLanguage(chosen); });
  });
  columnLayout_->addWidget(language);

  auto* report = new SettingsCard(textFor(this, settingsTexts::reportLanguage), column_);
  auto* combo = new QComboBox(report);
  combo->setObjectName(QStringLiteral("settings.reportLanguage"));
  for (const LanguageChoice& choice : kLanguages) combo->addItem(QString::fromUtf8(choice.label));
  combo->setCurrentIndex(languageIndex(settings.reportLanguage()));
  // activated is sent only for a choice made by the user, unlike currentIndexChanged, which
  // setCurrentIndex would also set off.
  connect(combo, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index > 2) return;
    const AppLanguage chosen = kLanguages[index].language;
    change([chosen](const AppSettings& s) { return s.withReportLanguage(chosen); });
  });
  report->add(combo);
  auto* hint = new QLabel(textFor(this, settingsTexts::reportLanguageHint), report);
  hint->setWordWrap(true);
  setStyleRole(hint, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(hint, "tone", QStringLiteral("muted"));
  report->add(hint);
  columnLayout_->addWidget(report);

  auto* theme = new SettingsCard(textFor(this, settingsTexts::theme), column_);
  // The position of a segment is the numeric value of its ThemeMode, cast in both directions. The
  // names, labels and glyphs must therefore keep the enum's order: choosing the third segment,
  // "dark", stores static_cast<ThemeMode>(2).
  auto* modes = new SegmentedButtons(
      QStringLiteral("settings.theme"),
      {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")},
      {textFor(this, settingsTexts::themeSystem), textFor(this, settingsTexts::themeLight),
       textFor(this, settingsTexts::themeDark)},
      static_cast<int>(settings.themeMode()), theme);
  // A distinct picture for each choice: the device's setting, a sun, a moon.
  modes->setGlyphs({LineGlyph::theme, LineGlyph::lightMode, LineGlyph::darkMode}, 18);
  connect(modes, &SegmentedButtons::chosenChanged, this, [this](int index) {
    const auto mode = static_cast<ThemeMode>(index);
    change([mode](const AppSettings& s) { return s.withThemeMode(mode); });
  });
  theme->add(modes);
  columnLayout_->addWidget(theme);

  auto* dates = new SettingsCard(textFor(this, settingsTexts::datesAndNumbers), column_);
  auto* calendarRow =
      new SettingsRow(LineGlyph::calendar, textFor(this, settingsTexts::calendar), dates);
  // Mapped by hand, not cast: shamsi is segment 0 and whatever else is stored shows as segment 1.
  auto* calendar = new SegmentedButtons(
      QStringLiteral("settings.calendar"), {QStringLiteral("shamsi"), QStringLiteral("gregorian")},
      {textFor(this, settingsTexts::shamsi), textFor(this, settingsTexts::gregorian)},
      settings.calendar() == AppCalendar::shamsi ? 0 : 1, calendarRow);
  connect(calendar, &SegmentedButtons::chosenChanged, this, [this](int index) {
    const AppCalendar chosen = index == 0 ? AppCalendar::shamsi : AppCalendar::gregorian;
    change([chosen](const AppSettings& s) { return s.withCalendar(chosen); });
  });
  calendarRow->addTrailing(calendar);
  dates->add(calendarRow);
  // In English only the switch is left out; the stored choice is untouched and shows again when
  // the language changes back.
  if (settings.language() != AppLanguage::english) {
    auto* digits =
        new SettingsRow(LineGlyph::digits, textFor(this, settingsTexts::latinDigits), dates);
    digits->setSubtitle(textFor(this, settingsTexts::latinDigitsHint));
    QCheckBox* on =
        digits->addSwitch(QStringLiteral("settings.latinDigits"), settings.latinDigits());
    // toggled also reports a change made by a click elsewhere on the row, which reaches the box
    // without a click of its own.
    connect(on, &QCheckBox::toggled, this, [this](bool latin) {
      change([latin](const AppSettings& s) { return s.withLatinDigits(latin); });
    });
    dates->add(digits);
  }
  auto* sizeRow =
      new SettingsRow(LineGlyph::textSize, textFor(this, settingsTexts::textSize), dates);
  // As with the theme, a segment's position is cast to and from the TextSize value, so the order
  // here must be the enum's.
  auto* sizes = new SegmentedButtons(
      QStringLiteral("settings.textSize"),
      {QStringLiteral("normal"), QStringLiteral("large"), QStringLiteral("larger")},
      {textFor(this, settingsTexts::sizeNormal), textFor(this, settingsTexts::sizeLarge),
       textFor(this, settingsTexts::sizeLarger)},
      static_cast<int>(settings.textSize()), sizeRow);
  connect(sizes, &SegmentedButtons::chosenChanged, this, [this](int index) {
    const auto size = static_cast<TextSize>(index);
    change([size](const AppSettings& s) { return s.withTextSize(size); });
  });
  sizeRow->addTrailing(sizes);
  dates->add(sizeRow);
  columnLayout_->addWidget(dates);
}

namespace {

// A row that leads to `location`.
SettingsRow* linkRow(SettingsCard* card, const char* key, LineGlyph glyph, const QString& title,
                     std::function<void()> open) {
  auto* row = new SettingsRow(glyph, title, card);
  row->setObjectName(QString::fromLatin1(key));
  row->setClickable(true);
  // The row is both sender and context, so the callback goes with the row when a rebuild replaces
  // it. The callbacks capture the screen, of which the row is a descendant.
  QObject::connect(row, &SettingsRow::activated, row, std::move(open));
  card->add(row);
  return row;
}

}  // namespace

// The backup card comes before the check for a business, so it is there even when none is
// selected.
void SettingsScreen::addBusinessCards() {
  auto* backup = new SettingsCard(textFor(this, settingsTexts::backup), column_);
  linkRow(backup, "settings.backup", LineGlyph::upload, textFor(this, settingsTexts::backupRow),
          [this] { go(QStringLiteral("/settings/backup")); });
  columnLayout_->addWidget(backup);

  const std::optional<BusinessSummary> business = container_.read(selectedBusinessProvider);
  if (!business) return;
  // Captures the local business by reference, so it serves only within this call and must not be
  // kept by a row's callback.
  auto can = [&](std::string_view code) { return BusinessPermissions::can(*business, code); };
  const bool server = !business->isLocal;

  struct Link {
    const char* key;
    LineGlyph glyph;
    // A reference, not a copy: the text must outlive the table, as the namespace-level texts named
    // below do.
    const Text& title;
    bool shown;
    const char* location;
  };
  // The rows appear in this order, and the conditions are settled here, once for each build. When
  // can() grants nothing, a device-mode business still shows invoices and migration, while a
  // server business shows the profile, currencies and invoices; the card is thus never empty.
  const Link admin[] = {
      {"settings.business", LineGlyph::storefront, settingsTexts::businessProfile, server,
       "/settings/business"},
      {"settings.members", LineGlyph::group, settingsTexts::members, can("users.manage"),
       "/settings/members"},
      {"settings.roles", LineGlyph::shield, settingsTexts::roles, can("users.manage"),
       "/settings/roles"},
      {"settings.currencies", LineGlyph::swap, settingsTexts::currencies,
       can("currencies.manage") || server, "/settings/currencies"},
      {"settings.cash", LineGlyph::wallet, settingsTexts::cashAccounts, can("transactions.read"),
       "/settings/cash-accounts"},
      {"settings.categories", LineGlyph::category, settingsTexts::categories,
       can("transactions.read"), "/settings/categories"},
      {"settings.items", LineGlyph::inventory, settingsTexts::items, can("transactions.read"),
       "/settings/items"},
      {"settings.invoices", LineGlyph::print, settingsTexts::invoices, true, "/settings/invoices"},
      {"settings.activity", LineGlyph::history, settingsTexts::activity, can("audit.view"),
       "/settings/activity"},
      {"settings.migration", LineGlyph::upload, settingsTexts::migration, !server,
       "/settings/migration"},
  };
  // The links are taken as a generic reference because the two tables are arrays of different
  // lengths, hence of different types.
  auto addLinks = [this](SettingsCard* card, const auto& links) {
    for (const Link& link : links) {
      if (!link.shown) continue;
      // Copied for the callback, which runs when the table is long gone.
      const QString location = QString::fromLatin1(link.location);
      // Pushed over this page: Back returns to it with the focus on the row.
      linkRow(card, link.key, link.glyph, textFor(this, link.title),
              [this, location] { push(location); });
    }
  };
  auto* administration = new SettingsCard(textFor(this, settingsTexts::administration), column_);
  administration->setObjectName(QStringLiteral("settings.administrationCard"));
  addLinks(administration, admin);
  columnLayout_->addWidget(administration);

  if (!server || !can("reports.view")) return;
  // Only the journal has a condition of its own here, so this card too always has rows.
  const Link accounting[] = {
      {"settings.accounts", LineGlyph::accountTree, settingsTexts::chartOfAccounts, true,
       "/settings/accounts"},
      {"settings.trialBalance", LineGlyph::balance, settingsTexts::trialBalance, true,
       "/settings/trial-balance"},
      {"settings.journal", LineGlyph::editNote, settingsTexts::journal, can("transactions.write"),
       "/settings/journal"},
      {"settings.fiscalYears", LineGlyph::calendar, settingsTexts::fiscalYears, true,
       "/settings/fiscal-years"},
  };
  auto* card = new SettingsCard(textFor(this, settingsTexts::accounting), column_);
  card->setObjectName(QStringLiteral("settings.accountingCard"));
  addLinks(card, accounting);
  columnLayout_->addWidget(card);
}

void SettingsScreen::addAccountCard() {
  const AppSettings settings = container_.read(settingsProvider);
  const std::optional<std::string> serverUrl = container_.read(serverUrlProvider);
  auto* card = new SettingsCard(textFor(this, settingsTexts::account), column_);
  card->setObjectName(QStringLiteral("settings.accountCard"));
  linkRow(card, "settings.hiddenBusinesses", LineGlyph::eyeOff,
          textFor(this, settingsTexts::hiddenBusinesses),
          [this] { push(QStringLiteral("/businesses/hidden")); });
  if (settings.deviceOwnerName()) {
    auto* owner = new SettingsRow(LineGlyph::badge,
                                  QString::fromStdString(*settings.deviceOwnerName()), card);
    owner->setObjectName(QStringLiteral("settings.ownerProfile"));
    owner->setSubtitle(textFor(this, settingsTexts::ownerSubtitle));
    card->add(owner);
  }
  const std::optional<std::optional<Session>> session = sessionNow(container_);
  // Both layers must hold a value. While the session is still unknown the card shows the sign-in
  // row, and the session's listener rebuilds it once the answer arrives.
  const bool signedIn = session && session->has_value();
  if (!signedIn) {
    // Fixed for the life of the row, which is enough: a change of the server address rebuilds the
    // page and with it this callback.
    const bool hasServer = serverUrl.has_value();
    linkRow(card, "settings.signIn", LineGlyph::login,
            textFor(this, hasServer ? settingsTexts::signInServer : settingsTexts::connectServer),
            [this, hasServer] {
              if (hasServer) {
                go(QStringLiteral("/login"));
              } else {
                push(QStringLiteral("/server"));
              }
            });
  } else {
    // Refers into the local session above, so it is valid only until this method returns; the row
    // gets its own converted strings.
    const UserProfile& user = (*session)->user;
    auto* person = new SettingsRow(LineGlyph::person, QString::fromStdString(user.fullName), card);
    person->setObjectName(QStringLiteral("settings.user"));
    person->setSubtitle(QString::fromStdString(user.userName));
    person->setTextLeftToRight();
    card->add(person);
    linkRow(card, "settings.password", LineGlyph::password,
            textFor(this, settingsTexts::changePassword),
            [this] { go(QStringLiteral("/settings/password")); });
    linkRow(card, "settings.devices", LineGlyph::devices, textFor(this, settingsTexts::devices),
            [this] { go(QStringLiteral("/settings/devices")); });
    linkRow(card, "settings.deleteAccount", LineGlyph::personRemove,
            textFor(this, settingsTexts::deleteAccount),
            [this] { push(QStringLiteral("/settings/delete-account")); })
        ->setDanger();
    // Made without linkRow, which always adds a chevron: this row asks a question and does not
    // lead to a page.
    auto* signOut = new SettingsRow(LineGlyph::logout, textFor(this, settingsTexts::signOut), card);
    signOut->setObjectName(QStringLiteral("settings.signOut"));
    signOut->setClickable(true, false);
    signOut->setDanger();
    // The signal's handler cannot wait for a coroutine, so the question and the sign-out run
    // detached. The task belongs to the screen, not to this row, which a rebuild may replace while
    // the question is open.
    connect(signOut, &SettingsRow::activated, this, [this] {
      startDetached(settingsLog(), "askSignOut in settings screen", askSignOut());
    });
    card->add(signOut);
  }
  columnLayout_->addWidget(card);
}

void SettingsScreen::addAboutCards() {
  auto* learning = new SettingsCard(textFor(this, settingsTexts::learning), column_);
  linkRow(learning, "settings.learning", LineGlyph::school, textFor(this, settingsTexts::learning),
          [this] { go(QStringLiteral("/settings/learning")); });
  columnLayout_->addWidget(learning);

  auto* about = new SettingsCard(textFor(this, settingsTexts::about), column_);
  // The version is the program's number: in the reader's digits, one left-to-right run.
  const std::string version =
      isolateLtr(displayDigits(this, QString::fromStdString(container_.read(appVersionProvider))))
          .toStdString();
  auto* versionRow = new SettingsRow(
      LineGlyph::info, textFor(this, settingsTexts::version, {{"version", version}}), about);
  versionRow->setObjectName(QStringLiteral("settings.version"));
  about->add(versionRow);
  const std::optional<std::string> serverUrl = container_.read(serverUrlProvider);
  SettingsRow* server =
      linkRow(about, "settings.server", LineGlyph::server, textFor(this, settingsTexts::server),
              [this] { push(QStringLiteral("/server")); });
  if (serverUrl) {
    // U+2066 and U+2069 isolate the address as a left-to-right run; otherwise its dots, slashes
    // and port could be reordered inside a right-to-left row.
    server->setSubtitle(QChar(0x2066) + QString::fromStdString(*serverUrl) + QChar(0x2069));
  } else {
    server->setSubtitle(textFor(this, settingsTexts::offlineOnly));
  }
  columnLayout_->addWidget(about);
}

// Runs across two suspensions, and the screen may be destroyed during either, so what is needed
// later is put into locals before the first.
QCoro::Task<void> SettingsScreen::askSignOut() {
  QPointer<SettingsScreen> self(this);
  // Taken now because container_ is reached through this, which may be gone after the wait. The
  // container itself must outlive the task.
  StateContainer* container = &container_;
  ConfirmRequest request;
  request.message = textFor(this, settingsTexts::signOutQuestion);
  request.confirmLabel = textFor(this, settingsTexts::signOut);
  request.confirmKey = QStringLiteral("settings.signOut.confirm");
  const bool yes = co_await confirmAction(this, std::move(request));
  // A refusal ends here, and so does a yes that comes back after the screen has been destroyed.
  if (!yes || !self) co_return;
  auto session = container->read(sessionProvider.notifier());
  // Nothing after this touches the screen: signing out can lead the router away from the page
  // while the call is still running.
  co_await session->signOut();
}

}  // namespace quenvar
