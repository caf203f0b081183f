/*
 * Lists the members of the selected business and runs the two dialogs that add a member or change
 * one. MembersScreen::pageFor() builds a page bound to one business and follows its members
 * provider, so tiles are rebuilt from each new list. A tile or the add button opens a dialog,
 * whose submit() copies the input, then runs addMember() or updateMember() through its
 * BusyActionBinding. Those functions invalidate the members and roles providers after success,
 * which is how a change gets back to the page and to RoleDropdown. The dialogs share no state with
 * the page apart from the StateContainer, which must outlive any running request.
 */
#include "administration/screens/members_screen.h"

#include "accounts/account_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "localization/permission_labels.h"
#include "localization/texts/administration_texts.h"
#include "localization/texts/validators_texts.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace quenvar {

namespace {

namespace t = texts::administration;

const QColor kActiveAvatar(0x0B, 0x1F, 0x3A);
const QColor kInactiveAvatar(0x9E, 0x9E, 0x9E);

// Left-to-right text inside text of either direction.

QString firstCharacter(const QString& text) {
  // Trimming comes first so that a leading space does not become the avatar letter: "  sara" gives
  // "S", and a name of spaces alone gives "?".
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // Cutting at a grapheme boundary keeps a base letter together with its combining marks, and a
  // surrogate pair whole; taking one QChar could split either. toNextBoundary() gives -1 when it
  // finds no boundary, and then one code unit is taken.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = finder.toNextBoundary();
  return trimmed.left(end > 0 ? end : 1).toUpper();
}

// Only system roles go through the translated labels; the name of any other role is shown as
// stored.
QString roleText(const QWidget* context, const RoleInfo& role) {
  return QString::fromStdString(role.isSystem ? roleLabel(l10nOf(context), role.name) : role.name);
}

// The comparison is exact and case-sensitive, so "owner" does not count. It tests the signed-in
// user's role name, while the roles being offered or edited are tested by id against kOwnerRoleId.
bool signedInAsOwner(const BusinessSummary& business) { return business.roleName == "Owner"; }

// User name, email and password pass true, so they keep reading left to right when the interface
// runs right to left. The edit has no parent yet; the dialog hands it straight to addField().
QLineEdit* lineEdit(bool leftToRight) {
  auto* edit = new QLineEdit;
  if (leftToRight) edit->setLayoutDirection(Qt::LeftToRight);
  return edit;
}

// A free coroutine with by-value parameters: its frame owns the strings and shares the repository,
// so the request can finish after the dialog has been destroyed. The container is a plain pointer
// and has to stay alive until the end.
QCoro::Task<void> addMember(std::shared_ptr<AdminRepository> admin, StateContainer* container,
                            std::string businessId, bool newUser, std::string userName,
                            std::string fullName, std::string email, std::string password,
                            std::string roleId) {
  if (newUser) {
    auto adding = admin->addNewMember(businessId, userName, fullName, email, password, roleId);
    co_await std::move(adding);
  } else {
    auto adding = admin->addExistingMember(businessId, userName, roleId);
    co_await std::move(adding);
  }
  // Reached only when the awaited call did not throw, so a failed request leaves both providers as
  // they were.
  container->invalidate(membersProvider(businessId));
  container->invalidate(rolesProvider(businessId));
}

// Sends role and access together, even when the user changed just one of them; the caller must
// therefore pass the current value of the other.
QCoro::Task<void> updateMember(std::shared_ptr<AdminRepository> admin, StateContainer* container,
                               std::string businessId, std::string userId, std::string roleId,
                               bool active) {
  auto updating = admin->updateMember(businessId, userId, roleId, active);
  co_await std::move(updating);
  container->invalidate(membersProvider(businessId));
  container->invalidate(rolesProvider(businessId));
}

// The tile is returned without a parent, for the caller to place in its list. onEdit is connected
// for other members and dropped for the signed-in user.
QWidget* memberTile(const Member& member, QWidget* context, std::function<void()> onEdit) {
  auto* tile = new ListTile;
  tile->setObjectName(QString::fromStdString("member." + member.userName));
  tile->setLeading(letterAvatar(firstCharacter(QString::fromStdString(member.fullName)),
                                member.isActive ? kActiveAvatar : kInactiveAvatar));
  tile->title()->setText(QString::fromStdString(member.fullName));
  if (member.isCurrentUser) tile->addTitleChip(new StatusChip(t::you));
  if (!member.isActive) {
    tile->addTitleChip(new StatusChip(t::inactive, themeOf(context).scheme.error));
  }
  // The user name is a left-to-right run; the role reads in the interface's language.
  tile->setSubtitle(
      joinParts(context, {isolateLtr(QString::fromStdString(member.userName)),
                          QString::fromStdString(roleLabel(l10nOf(context), member.roleName))}));
  // This condition is what keeps users from editing their own membership: EditMemberDialog does
  // not look at isCurrentUser, so any new way of opening it needs the same test.
  if (!member.isCurrentUser) {
    tile->addTrailing(lineIconLabel(LineGlyph::edit, context));
    tile->setClickable(true);
    QObject::connect(tile, &ListTile::activated, tile, std::move(onEdit));
  }
  return tile;
}

}  // namespace

// Filters by id and keeps the order. Given the Owner role and two others, a user whose role name
// is "Owner" gets three roles back, anyone else the two others.
std::vector<RoleInfo> assignableRoles(const std::vector<RoleInfo>& roles,
                                      const BusinessSummary& business) {
  std::vector<RoleInfo> out;
  for (const RoleInfo& role : roles) {
    if (role.id == kOwnerRoleId && !signedInAsOwner(business)) continue;
    out.push_back(role);
  }
  return out;
}

// ---- RoleDropdown ------------------------------------------------------------------------------

RoleDropdown::RoleDropdown(StateContainer& container, BusinessSummary business,
                           std::optional<std::string> value, QWidget* parent)
    : QWidget(parent), business_(std::move(business)), value_(std::move(value)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("member.roleLoading"));
  // An equal minimum and maximum of 0 puts QProgressBar in its busy style, with no percentage.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  column->addWidget(progress_);
  combo_ = new QComboBox;
  field_ = addField(column, textFor(parent, t::role), combo_, QStringLiteral("member.role"),
                    QStringLiteral(" "), 4);
  // activated fires for a choice made by the user, not for changes made in code. With
  // currentIndexChanged, the clear() in showRoles() would run this handler with index -1 and
  // overwrite value_ with an empty id.
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    value_ = combo_->itemData(index).toString().toStdString();
    field_.setError(std::nullopt);
    showSummary();
  });
  // Subscribing has to stay last: fireImmediately calls showRoles() from inside the constructor,
  // and that uses progress_, field_ and combo_.
  subscription_ = container.listen(
      rolesProvider(business_.id),
      [this](const AsyncValue<std::vector<RoleInfo>>& roles) {
        // A state without a value, whether still loading or failed, becomes nullopt and is shown
        // as the progress bar.
        showRoles(roles.hasValue() ? std::optional(*roles.value()) : std::nullopt);
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Runs for each state of the roles provider. When the list goes away, value_ is kept, so the
// earlier choice is selected again once a list returns.
void RoleDropdown::showRoles(const std::optional<std::vector<RoleInfo>>& roles) {
  roles_ = roles;
  progress_->setVisible(!roles_);
  field_.box->setVisible(roles_.has_value());
  if (!roles_) return;
  combo_->clear();
  for (const RoleInfo& role : assignableRoles(*roles_, business_)) {
    // The id travels as item data because the visible text depends on the language; the handler
    // and findData() both work on the id.
    combo_->addItem(roleText(this, role), QString::fromStdString(role.id));
  }
  // Adding the first item to an empty combo box makes it current, which would look like a choice
  // nobody made. Setting the index explicitly prevents that: -1 leaves the box blank when value_
  // is empty or its id is not among the items.
  combo_->setCurrentIndex(value_ ? combo_->findData(QString::fromStdString(*value_)) : -1);
  showSummary();
}

// Looks the role up in the whole of roles_, not in the filtered items. With no list, no choice or
// an unknown id the summary stays empty and the note is hidden.
void RoleDropdown::showSummary() {
  QString summary;
  if (roles_ && value_) {
    auto role = std::find_if(roles_->begin(), roles_->end(),
                             [&](const RoleInfo& r) { return r.id == *value_; });
    if (role != roles_->end()) {
      summary = QString::fromStdString(roleSummary(l10nOf(this), role->permissions));
    }
  }
  field_.note->setText(summary);
  field_.note->setVisible(!summary.isEmpty());
}

// Tests value_ rather than the combo box, so a role passed to the constructor counts as chosen. It
// does not check that the list has loaded; callers ask available() for that.
bool RoleDropdown::validate() {
  return field_.setError(
      value_ ? std::nullopt
             : std::optional(textFor(this, texts::validators::required).toStdString()));
}

// ---- AddMemberDialog ---------------------------------------------------------------------------

AddMemberDialog::AddMemberDialog(StateContainer& container, BusinessSummary business,
                                 QWidget* context)
    : DialogFrame(textFor(context, t::addMember), 420, context),
      container_(container),
      business_(std::move(business)) {
  setObjectName(QStringLiteral("addMemberDialog"));
  const QColor iconColour = themeOf(context).scheme.onSurface;
  auto* modes = new QWidget;
  auto* modeRow = new QHBoxLayout(modes);
  modeRow->setContentsMargins(0, 0, 0, 0);
  modeRow->setSpacing(0);
  auto* group = new QButtonGroup(modes);
  group->setExclusive(true);
  const struct {
    const char* key;
    const Text& label;
    LineGlyph glyph;
    bool newUser;
  } choices[] = {{"member.mode.existing", t::existingUser, LineGlyph::personSearch, false},
                 {"member.mode.new", t::newUser, LineGlyph::personAdd, true}};
  for (const auto& choice : choices) {
    auto* button = new QPushButton(lineIcon(choice.glyph, iconColour, 18),
                                   textFor(context, choice.label), modes);
    button->setObjectName(QString::fromLatin1(choice.key));
    button->setCheckable(true);
    // Set before toggled is connected. The other way round, checking the first button would call
    // setNewUser() while the field rows it changes do not exist yet.
    button->setChecked(!choice.newUser);
    // With autoDefault on, Enter in a text field could press a mode button instead of submitting.
    button->setAutoDefault(false);
    button->setProperty("variant", QStringLiteral("outlined"));
    group->addButton(button);
    modeRow->addWidget(button, 1);
    // Copied for the lambda, since choices is a local array that is gone when the constructor
    // returns.
    const bool isNew = choice.newUser;
    connect(button, &QPushButton::toggled, this, [this, isNew](bool on) {
      // A switch in the exclusive group toggles two buttons, one off and one on; reacting to the
      // "on" signal alone makes it one setNewUser() call.
      if (on) setNewUser(isNew);
    });
  }
  column()->addWidget(modes);

  userName_ = addField(column(), textFor(context, t::userName), lineEdit(true),
                       QStringLiteral("member.username"));
  fullName_ = addField(column(), textFor(context, t::fullName), lineEdit(false),
                       QStringLiteral("member.fullName"));
  email_ = addField(column(), textFor(context, t::emailOptional), lineEdit(true),
                    QStringLiteral("member.email"));
  password_ =
      addField(column(), textFor(context, t::temporaryPassword), lineEdit(true),
               QStringLiteral("member.password"), textFor(context, t::temporaryPasswordNote));
  // No role is preset, so the user has to pick one before validate() passes.
  role_ = new RoleDropdown(container, business_, std::nullopt, this);
  column()->addWidget(role_);
  noRoles_ = new QLabel(textFor(context, t::rolesUnavailable), this);
  noRoles_->setTextFormat(Qt::PlainText);
  noRoles_->setWordWrap(true);
  noRoles_->setProperty("tone", QStringLiteral("error"));
  noRoles_->hide();
  column()->addWidget(noRoles_);
  column()->addStretch(1);

  QPushButton* cancel = addCancel(QStringLiteral("member.cancel"));
  QPushButton* submitButton =
      addSubmit(textFor(context, t::addMember), QStringLiteral("member.submit"));
  busy_ = new BusyActionBinding(this);
  busy_->bindButton(cancel);
  busy_->bindButton(submitButton);
  connect(submitButton, &QPushButton::clicked, this,
          [this] { startAction(this, settingsLog(), "submit in members screen", submit()); });
  setFirstFocus(userName_.input);
  // Needs the four field rows above, and brings their visibility in line with the "existing user"
  // button checked earlier.
  setNewUser(false);
}

// Errors are cleared because the two modes check the user name by different rules, so an old
// message may no longer apply. Typed text is kept, also in the fields being hidden.
void AddMemberDialog::setNewUser(bool newUser) {
  newUser_ = newUser;
  fullName_.box->setVisible(newUser);
  email_.box->setVisible(newUser);
  password_.box->setVisible(newUser);
  for (const FieldRow* field : {&userName_, &fullName_, &email_, &password_}) {
    field->setError(std::nullopt);
  }
}

QCoro::Task<void> AddMemberDialog::submit() {
  if (busy_->busy()) co_return;
  const Validators validators(languageOf(this));
  const std::string userName = fieldText(userName_).toStdString();
  const std::string fullName = fieldText(fullName_).toStdString();
  const std::string email = fieldText(email_).toStdString();
  const std::string password = fieldText(password_).toStdString();
  // An existing user's name merely has to be filled in, while a new one must meet the full user
  // name rules.
  bool valid =
      userName_.setError(newUser_ ? validators.userName(userName) : validators.required(userName));
  if (newUser_) {
    // setError() stands left of && so that it runs even when valid is already false. With the
    // operands swapped, an empty user name would stop the later fields from showing their own
    // errors.
    valid = fullName_.setError(validators.required(fullName)) && valid;
    valid = email_.setError(validators.optionalEmail(email)) && valid;
    valid = password_.setError(validators.newPassword(password)) && valid;
  }
  // No role can be chosen while the role list is unavailable: nothing is sent then.
  noRoles_->setVisible(!role_->available());
  // While the list is unavailable, validate() is skipped and the noRoles_ message explains the
  // refusal instead of a "required" error under a hidden drop-down.
  valid = role_->available() && role_->validate() && valid;
  if (!valid) co_return;

  std::shared_ptr<AdminRepository> admin = container_.read(adminRepositoryProvider);
  const std::string businessId = business_.id;
  // Dereferencing relies on validate() having passed above, which means value() holds an id.
  const std::string roleId = *role_->value();
  const bool newUser = newUser_;
  StateContainer* container = &container_;
  // The dialog and the screen behind it can each be destroyed during the await; a QPointer then
  // turns null. The success text is also fetched beforehand, because textFor() needs a living
  // dialog.
  QPointer<AddMemberDialog> self(this);
  QPointer<QWidget> screen(context());
  const QString saved = textFor(this, t::changesSaved);
  // The lambda is not a coroutine itself: it returns the task of addMember(), whose frame has its
  // own copies of the arguments. Turning it into a coroutine would tie the captured values to the
  // lifetime of the lambda object.
  auto running = busy_->run([=]() -> QCoro::Task<void> {
    return addMember(admin, container, businessId, newUser, userName, fullName, email, password,
                     roleId);
  });
  const bool ok = co_await std::move(running);
  // After a failure the dialog stays open with its input, so the user can correct it and submit
  // again.
  if (!ok || !self) co_return;
  self->accept();
  if (screen) showMessage(screen, saved);
}

// ---- EditMemberDialog --------------------------------------------------------------------------

EditMemberDialog::EditMemberDialog(StateContainer& container, BusinessSummary business,
                                   Member member, QWidget* context)
    : DialogFrame(textFor(context, t::editMember), 420, context),
      container_(container),
      business_(std::move(business)),
      member_(std::move(member)) {
  setObjectName(QStringLiteral("editMemberDialog"));
  auto* name = new QLabel(QString::fromStdString(member_.fullName), this);
  name->setTextFormat(Qt::PlainText);
  name->setProperty("textStyle", QStringLiteral("titleMedium"));
  column()->addWidget(name);
  auto* userName = new QLabel(isolateLtr(QString::fromStdString(member_.userName)), this);
  userName->setTextFormat(Qt::PlainText);
  userName->setProperty("tone", QStringLiteral("muted"));
  column()->addWidget(userName);

  // Changing an owner's membership is refused here by building a dialog with just the message and
  // Cancel. role_, active_ and busy_ stay null on this path, so nothing that leads to submit() may
  // be connected before the return.
  if (member_.roleId == kOwnerRoleId && !signedInAsOwner(business_)) {
    auto* refusal = new QLabel(textFor(context, t::onlyOwner), this);
    refusal->setObjectName(QStringLiteral("member.ownerOnly"));
    refusal->setTextFormat(Qt::PlainText);
    refusal->setWordWrap(true);
    refusal->setProperty("tone", QStringLiteral("error"));
    column()->addWidget(refusal);
    column()->addStretch(1);
    addCancel(QStringLiteral("member.cancel"))->setFocus();
    return;
  }
  // Starts from the member's current role. An Owner can be preselected too, since this point is
  // reached for an owner's membership only if the signed-in user is an owner, and then the list
  // offers that role.
  role_ = new RoleDropdown(container, business_, member_.roleId, this);
  column()->addWidget(role_);
  active_ = new QCheckBox(textFor(context, t::canAccessBusiness), this);
  active_->setObjectName(QStringLiteral("member.active"));
  active_->setChecked(member_.isActive);
  column()->addWidget(active_, 0, Qt::AlignLeading);
  column()->addStretch(1);
  QPushButton* cancel = addCancel(QStringLiteral("member.cancel"));
  QPushButton* save = addSubmit(textFor(context, t::save), QStringLiteral("member.save"));
  busy_ = new BusyActionBinding(this);
  busy_->bindButton(cancel);
  busy_->bindButton(save);
  connect(save, &QPushButton::clicked, this,
          [this] { startAction(this, settingsLog(), "submit in members screen", submit()); });
  setFirstFocus(role_->combo());
}

// Follows the same pattern as AddMemberDialog::submit(): copy everything first, await, then touch
// the dialog or screen only through QPointers.
QCoro::Task<void> EditMemberDialog::submit() {
  if (busy_->busy()) co_return;
  std::shared_ptr<AdminRepository> admin = container_.read(adminRepositoryProvider);
  const std::string businessId = business_.id;
  const std::string userId = member_.userId;
  const std::string roleId = role_->value().value_or(member_.roleId);
  const bool active = active_->isChecked();
  StateContainer* container = &container_;
  QPointer<EditMemberDialog> self(this);
  QPointer<QWidget> screen(context());
  const QString saved = textFor(this, t::changesSaved);
  auto running = busy_->run([=]() -> QCoro::Task<void> {
    return updateMember(admin, container, businessId, userId, roleId, active);
  });
  const bool ok = co_await std::move(running);
  if (!ok || !self) co_return;
  self->accept();
  if (screen) showMessage(screen, saved);
}

// ---- MembersScreen -----------------------------------------------------------------------------

MembersScreen::MembersScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("MembersScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SelectedBusinessView(
      container, [this](const BusinessSummary& business) { return pageFor(business); }, this));
}

// Everything the page needs comes from the argument and is captured by value, so each page stays
// tied to the business it was built for.
QWidget* MembersScreen::pageFor(const BusinessSummary& business) {
  StateContainer* container = &container_;
  const std::string businessId = business.id;
  auto* list = new CardList;
  auto* view = new AsyncView<std::vector<Member>>(
      list,
      [this, list, container, business](const std::vector<Member>& members) {
        // The callback receives the complete list each time, so without clearing, a reload after a
        // saved change would show every member twice.
        list->clear();
        for (const Member& member : members) {
          // member is captured by value because the reference belongs to the list being shown,
          // while the tile may be clicked much later.
          list->add(memberTile(member, this, [this, container, business, member] {
            (new EditMemberDialog(*container, business, member, this))->open();
          }));
        }
      },
      [container, businessId] { container->invalidate(membersProvider(businessId)); });
  view->follow(container_, membersProvider(businessId));

  auto* add = new QPushButton(lineIcon(LineGlyph::personAdd, themeOf(this).scheme.onPrimary, 20),
                              textFor(this, t::addMember));
  add->setObjectName(QStringLiteral("members.add"));
  connect(add, &QPushButton::clicked, this, [this, container, business] {
    (new AddMemberDialog(*container, business, this))->open();
  });
  return new PageFrame(
      t::membersTitle, view,
      PageFrame::Options{.floatingActionButton = add, .actions = {}, .router = &router_});
}

}  // namespace quenvar
