/*
 * Builds the list of a business's roles and the form that edits one role, then writes changes back
 * through the repository. Both screens hand a page builder to a SelectedBusinessView, and each
 * page follows rolesProvider through an AsyncView; the editor follows the permission catalogue as
 * well before it makes the form. The form keeps its own working copy of the ticked codes, which
 * its checkboxes change and its save sends. A successful save or delete invalidates rolesProvider
 * before the router goes back to the list, so the list is not left showing the old roles.
 */
#include "administration/screens/roles_screen.h"

#include "accounts/account_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "localization/permission_labels.h"
#include "localization/texts/administration_texts.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/quenvar_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace quenvar {

namespace {

namespace t = texts::administration;

const QString kRolesLocation = QStringLiteral("/settings/roles");

// Plain text is forced because a QLabel otherwise guesses the format: a role named
// "<b>Cashier</b>" would lose its tags and turn bold instead of being shown as typed.
QLabel* plainLabel(const QString& text, const char* style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setProperty("textStyle", QString::fromLatin1(style));
  return label;
}

// The context widget supplies language and icons, since the tile is made without a parent and
// belongs nowhere yet. Only a built-in role's name goes through roleLabel; a name given by the
// business is shown as stored.
QWidget* roleTile(const RoleInfo& role, QWidget* context, std::function<void()> open) {
  auto* tile = new ListTile;
  tile->setObjectName(QString::fromStdString("role." + role.name));
  tile->setLeading(lineIconLabel(role.isSystem ? LineGlyph::lock : LineGlyph::badge, context));
  tile->title()->setText(
      QString::fromStdString(role.isSystem ? roleLabel(l10nOf(context), role.name) : role.name));
  tile->setSubtitle(memberCountText(context, role.memberCount) + QLatin1Char('\n') +
                        QString::fromStdString(roleSummary(l10nOf(context), role.permissions)),
                    3);
  tile->addTrailing(lineIconLabel(LineGlyph::chevronForward, context));
  tile->setClickable(true);
  QObject::connect(tile, &ListTile::activated, tile, std::move(open));
  return tile;
}

// The arguments are taken by value because a coroutine keeps its parameters in its frame:
// references could end while the repository call is suspended. If that call throws, the
// invalidation is skipped and the exception passes on to whoever awaits this task.
QCoro::Task<void> saveRole(std::shared_ptr<AdminRepository> admin, StateContainer* container,
                           std::string businessId, std::optional<std::string> roleId,
                           std::string name, std::string description,
                           std::vector<std::string> permissions) {
  auto saving = admin->saveRole(businessId, roleId, name, description, permissions);
  co_await std::move(saving);
  container->invalidate(rolesProvider(businessId));
}

QCoro::Task<void> deleteRole(std::shared_ptr<AdminRepository> admin, StateContainer* container,
                             std::string businessId, std::string roleId) {
  auto deleting = admin->deleteRole(businessId, roleId);
  co_await std::move(deleting);
  // Reached only when the deletion did not throw; the role list is then fetched anew for this
  // business alone, as the provider is keyed by its id.
  container->invalidate(rolesProvider(businessId));
}

}  // namespace

// Zero and one have texts of their own, so the number is formatted only for other counts: 12
// becomes "12", passes through displayDigits for the widget's display settings and fills the
// "count" placeholder of manyMembers.
QString memberCountText(const QWidget* context, std::int64_t count) {
  if (count == 0) return textFor(context, t::noMembers);
  if (count == 1) return textFor(context, t::oneMember);
  const std::string number = displayDigits(context, QString::number(count)).toStdString();
  return textFor(context, t::manyMembers, {{"count", number}});
}

// ---- RolesScreen -------------------------------------------------------------------------------

RolesScreen::RolesScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("RolesScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SelectedBusinessView(
      container, [this](const BusinessSummary& business) { return pageFor(business); }, this));
}

QWidget* RolesScreen::pageFor(const BusinessSummary& business) {
  StateContainer* container = &container_;
  // The click handlers below run long after this method has returned, so they hold a QPointer,
  // which turns null when the router is destroyed, and test it before navigating.
  QPointer<Router> router(&router_);
  const std::string businessId = business.id;
  auto* list = new CardList;
  auto* view = new AsyncView<std::vector<RoleInfo>>(
      list,
      [this, list, router](const std::vector<RoleInfo>& roles) {
        // The card list is made once and refilled here, so a later role list replaces the cards
        // instead of adding a second set below them.
        list->clear();
        for (const RoleInfo& role : roles) {
          // The location is built now and captured by value, because the role reference is gone by
          // the time a card is clicked. An id "42" gives "/settings/roles/42", which leads to the
          // editor; routeSegment prepares the id for use in a path.
          const QString location = kRolesLocation + QLatin1Char('/') + routeSegment(role.id);
          list->add(roleTile(role, this, [router, location] {
            if (router) router->go(location);
          }));
        }
      },
      [container, businessId] { container->invalidate(rolesProvider(businessId)); });
  view->follow(container_, rolesProvider(businessId));

  // Stays null without "users.manage", and the page frame is then given no button.
  QWidget* fab = nullptr;
  if (BusinessPermissions::can(business, "users.manage")) {
    auto* add = new QPushButton(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary, 20),
                                textFor(this, t::newRole));
    add->setObjectName(QStringLiteral("roles.new"));
    connect(add, &QPushButton::clicked, this, [router] {
      if (router) router->go(kRolesLocation + QStringLiteral("/new"));
    });
    fab = add;
  }
  return new PageFrame(
      t::rolesTitle, view,
      PageFrame::Options{.floatingActionButton = fab, .actions = {}, .router = &router_});
}

// ---- RoleForm ----------------------------------------------------------------------------------

RoleForm::RoleForm(StateContainer& container, Router& router, std::string businessId,
                   std::optional<RoleInfo> role, std::vector<std::string> codes, bool canEdit,
                   QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      businessId_(std::move(businessId)),
      role_(std::move(role)) {
  setObjectName(QStringLiteral("roleForm"));
  // Starts from everything the role holds, not just the codes that get a checkbox below. For a new
  // role it stays empty, so no box starts ticked.
  if (role_) selected_ = role_->permissions;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(12);
  scroll->setWidget(content);

  // Head.
  if (role_ && role_->isSystem) {
    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    head->addWidget(lineIconLabel(LineGlyph::lock, content, 28));
    auto* name = plainLabel(QString::fromStdString(roleLabel(l10nOf(parent), role_->name)),
                            "titleLarge", content);
    name->setObjectName(QStringLiteral("role.title"));
    head->addWidget(name, 1);
    column->addLayout(head);
    column->addWidget(plainLabel(textFor(parent, t::builtInRole), "bodyMedium", content));
  } else {
    // Only this branch fills name_ and description_. For a built-in role their input pointers stay
    // null, which is how save() knows that there is no field to read.
    auto* name = new QLineEdit(role_ ? QString::fromStdString(role_->name) : QString());
    name->setEnabled(canEdit);
    name_ = addField(column, textFor(parent, t::roleName), name, QStringLiteral("role.name"));
    auto* description = new QLineEdit(
        role_ && role_->description ? QString::fromStdString(*role_->description) : QString());
    description->setEnabled(canEdit);
    description_ = addField(column, textFor(parent, t::description), description,
                            QStringLiteral("role.description"));
  }

  // Permissions.
  column->addWidget(plainLabel(textFor(parent, t::permissionsHeading), "titleMedium", content));
  auto* card = new QFrame(content);
  card->setProperty("role", QStringLiteral("card"));
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(16, 8, 16, 8);
  rows->setSpacing(6);
  for (const std::string& code : codes) {
    auto* box = new QCheckBox(QString::fromStdString(permissionLabel(l10nOf(parent), code)), card);
    box->setObjectName(QString::fromStdString("perm." + code));
    // Set before toggled is connected, so showing the initial state does not run the handler that
    // edits selected_.
    box->setChecked(std::find(selected_.begin(), selected_.end(), code) != selected_.end());
    box->setEnabled(canEdit);
    // Keeps selected_ in step with the box, and the find prevents adding a code twice. With a role
    // holding {a, x} and a catalogue of {a, b}, ticking b gives {a, x, b} and then unticking a
    // gives {x, b}; x has no box and is never touched.
    connect(box, &QCheckBox::toggled, this, [this, code](bool on) {
      auto at = std::find(selected_.begin(), selected_.end(), code);
      if (on && at == selected_.end()) selected_.push_back(code);
      if (!on && at != selected_.end()) selected_.erase(at);
    });
    rows->addWidget(box, 0, Qt::AlignLeading);
    // The code is read left to right; the line starts where the label does.
    const QString codeText = QChar(0x2066) + QString::fromStdString(code) + QChar(0x2069);
    // The isolate characters keep the code's dots and words in left-to-right order, but isolated
    // text does not count when the direction of the whole line is worked out. In a right-to-left
    // language the leading U+200F mark supplies that direction, so the line begins at the right.
    auto* codeLabel =
        plainLabel(quenvar::isRightToLeft(languageOf(parent)) ? QChar(0x200F) + codeText : codeText,
                   "bodySmall", card);
    codeLabel->setProperty("tone", QStringLiteral("muted"));
    // The indent is the same on both sides, so it lies under the label whichever way the layout
    // runs.
    codeLabel->setContentsMargins(28, 0, 28, 4);
    rows->addWidget(codeLabel);
  }
  column->addWidget(card);

  // A read-only form gets no buttons and busy_ stays null, which save() and remove() both check
  // first.
  if (canEdit) {
    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    auto* save = new QPushButton(textFor(parent, t::save), content);
    save->setObjectName(QStringLiteral("role.save"));
    actions->addWidget(save, 1);
    // One binding serves both Save and Delete, so they share a single busy state and neither
    // action starts while the other is running.
    busy_ = new BusyActionBinding(this);
    busy_->bindButton(save);
    // The explicit this-> is required: inside this constructor a bare save names the local button,
    // not the method. The same holds for remove below.
    connect(save, &QPushButton::clicked, this,
            [this] { startAction(this, settingsLog(), "save in roles screen", this->save()); });
    // A new role has nothing to delete yet, so the button exists only when the form was given a
    // role.
    if (role_) {
      const QColor error = themeOf(parent).scheme.error;
      auto* remove = new QPushButton(lineIcon(LineGlyph::deleteBin, error, 18),
                                     textFor(parent, t::deleteAction), content);
      remove->setObjectName(QStringLiteral("role.delete"));
      remove->setProperty("variant", QStringLiteral("outlined"));
      remove->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(error)));
      actions->addWidget(remove);
      busy_->bindButton(remove);
      connect(remove, &QPushButton::clicked, this, [this] {
        startAction(this, settingsLog(), "remove in roles screen", this->remove());
      });
    }
    column->addLayout(actions);
  }
  column->addStretch(1);
}

QCoro::Task<void> RoleForm::save() {
  if (busy_ == nullptr || busy_->busy()) co_return;
  // Reading role_->name relies on the constructor: the name input is missing only for a built-in
  // role, and then role_ has a value.
  const std::string name = name_.input != nullptr ? fieldText(name_).toStdString() : role_->name;
  // The validator's result is put on the field, and a refused name ends the save here with the
  // cursor in that field, before anything is sent.
  if (name_.input != nullptr && !name_.setError(Validators(languageOf(this)).required(name))) {
    name_.input->setFocus();
    co_return;
  }
  if (selected_.empty()) {
    showMessage(this, textFor(this, t::selectPermission), true);
    co_return;
  }
  // From here everything the request needs is copied into locals, so the running save uses the
  // values as they were at the click, even if a box is toggled meanwhile.
  std::shared_ptr<AdminRepository> admin = container_.read(adminRepositoryProvider);
  StateContainer* container = &container_;
  const std::string businessId = businessId_;
  // No id tells the repository call that this is a new role; an existing role passes its own id.
  const std::optional<std::string> roleId =
      role_ ? std::optional<std::string>(role_->id) : std::nullopt;
  const std::string description =
      description_.input != nullptr ? fieldText(description_).toStdString() : std::string();
  const std::vector<std::string> permissions = selected_;
  QPointer<Router> router(&router_);
  auto running = busy_->run(
      [=]() -> QCoro::Task<void> {
        // This lambda is not a coroutine itself: it calls saveRole, whose frame takes its own
        // copies of the arguments, and returns that task. The task therefore does not depend on
        // the lambda's captures staying alive.
        return saveRole(admin, container, businessId, roleId, name, description, permissions);
      },
      textFor(this, t::changesSaved));
  const bool ok = co_await std::move(running);
  // After the wait only locals are used, not members of the form. A failed save stays on the page,
  // so the entered values can be corrected and sent again.
  if (ok && router) router->go(kRolesLocation);
}

QCoro::Task<void> RoleForm::remove() {
  if (busy_ == nullptr || busy_->busy() || !role_) co_return;
  // The question can stay open for a long time and the form may be destroyed meanwhile. self must
  // be tested after the wait and before container_, role_ or busy_ is read again.
  QPointer<RoleForm> self(this);
  auto asking =
      confirmAction(this, textFor(this, t::deleteRoleQuestion), textFor(this, t::deleteAction));
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  std::shared_ptr<AdminRepository> admin = container_.read(adminRepositoryProvider);
  StateContainer* container = &container_;
  const std::string businessId = businessId_;
  const std::string roleId = role_->id;
  QPointer<Router> router(&router_);
  auto running = busy_->run(
      [=]() -> QCoro::Task<void> { return deleteRole(admin, container, businessId, roleId); });
  const bool ok = co_await std::move(running);
  if (ok && router) router->go(kRolesLocation);
}

// ---- RoleEditorScreen --------------------------------------------------------------------------

RoleEditorScreen::RoleEditorScreen(StateContainer& container, Router& router, std::string roleId,
                                   QWidget* parent)
    : QWidget(parent), container_(container), router_(router), roleId_(std::move(roleId)) {
  setObjectName(QStringLiteral("RoleEditorScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SelectedBusinessView(
      container, [this](const BusinessSummary& business) { return pageFor(business); }, this));
}

// Nests two asynchronous views: the role list is awaited first, and its callback creates a second
// view for the permission catalogue, whose callback creates the form. The form is thus never built
// with a missing role or catalogue. A new role waits for the role list too, though it looks
// nothing up in it.
QWidget* RoleEditorScreen::pageFor(const BusinessSummary& business) {
  StateContainer* container = &container_;
  Router* router = &router_;
  const std::string businessId = business.id;
  const std::string roleId = roleId_;
  const bool isNew = roleId == "new";
  const bool mayManage = BusinessPermissions::can(business, "users.manage");
  // Used twice: as the retry of the outer view and on the error shown when the id is not in the
  // list, since a fresh list may contain the role.
  auto retryRoles = [container, businessId] { container->invalidate(rolesProvider(businessId)); };
  QWidget* screen = this;  // the language of the texts, until the form is placed

  auto* view = new AsyncView<std::vector<RoleInfo>>(
      [=](const std::vector<RoleInfo>& roles) -> QWidget* {
        std::optional<RoleInfo> role;
        if (!isNew) {
          auto found = std::find_if(roles.begin(), roles.end(),
                                    [&](const RoleInfo& r) { return r.id == roleId; });
          if (found == roles.end()) {
            // Nothing is thrown here; the exception is only wrapped so that a missing role can be
            // shown by the same error widget that takes a failure and a retry.
            return new ErrorRetry(
                std::make_exception_ptr(std::runtime_error("The role is not in the list")),
                retryRoles);
          }
          // Copied out of the list because the inner callback runs later, when the roles reference
          // can no longer be relied on.
          role = *found;
        }
        auto* codes = new AsyncView<std::vector<std::string>>(
            [=](const std::vector<std::string>& catalogue) -> QWidget* {
              // For a new role the optional is empty, so the permission alone decides. With
              // "users.manage", a new role or one of the business's own gives true and a built-in
              // role gives false; without it the result is false in every case.
              const bool canEdit = mayManage && !(role && role->isSystem);
              return new RoleForm(*container, *router, businessId, role, catalogue, canEdit,
                                  screen);
            },
            [container] { container->invalidate(permissionCodesProvider); });
        codes->follow(*container, permissionCodesProvider);
        return codes;
      },
      retryRoles);
  view->follow(container_, rolesProvider(businessId));
  return new PageFrame(
      isNew ? t::newRole : t::editRole, view,
      PageFrame::Options{.floatingActionButton = nullptr, .actions = {}, .router = &router_});
}

}  // namespace quenvar
