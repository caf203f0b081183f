// The roles screen ("/settings/roles") and the role editor ("/settings/roles/<id>", "new" for a
// new role) of the selected server business.
//
// RolesScreen shows a card per role in the server's order (key "role.<name>", the name
// untranslated): a lock icon for a built-in role and a badge for the business's own, the role's
// label, its member count ("No members", "1 member", "<n> members") and the summary of its
// permissions; a card opens the editor. "New role" ("roles.new") is offered only with
// "users.manage".
// RoleEditorScreen shows the role found in the role list with a checkbox per code of the
// permission catalogue ("perm.<code>"). A user with "users.manage" edits the name ("role.name"),
// the description and the permissions of a new role or one of the business's own and saves
// ("role.save") or deletes it (after "Delete this role?"); built-in roles, and every role for a
// user without that permission, are shown read-only. An id that is not in the list shows the
// generic error with Retry.
// Calls: rolesProvider, permissionCodesProvider; AdminRepository saveRole and deleteRole, then
// invalidates rolesProvider and goes to "/settings/roles".
// Refuses: a role with no permission ticked ("Select at least one permission"); a blank name.
// Codes a role holds that the catalogue lacks have no row and are sent back unchanged.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "administration/admin_models.h"
#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/navigation/dialog_frame.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;

namespace quenvar {

class BusyActionBinding;
class Router;

// "No members", "1 member" or "<n> members" in the widget's language.
QUENVAR_APP_EXPORT QString memberCountText(const QWidget* context, std::int64_t count);

class QUENVAR_APP_EXPORT RolesScreen final : public QWidget {
  Q_OBJECT
 public:
  RolesScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  QWidget* pageFor(const BusinessSummary& business);

  StateContainer& container_;
  Router& router_;
};

// The editor's form for one role (or a new one).
class QUENVAR_APP_EXPORT RoleForm final : public QWidget {
  Q_OBJECT
 public:
  RoleForm(StateContainer& container, Router& router, std::string businessId,
           std::optional<RoleInfo> role, std::vector<std::string> codes, bool canEdit,
           QWidget* parent = nullptr);

  // The codes ticked, in order: the role's own first, then those ticked since.
  const std::vector<std::string>& selected() const { return selected_; }

 private:
  QCoro::Task<void> save();
  QCoro::Task<void> remove();

  StateContainer& container_;
  Router& router_;
  std::string businessId_;
  std::optional<RoleInfo> role_;
  std::vector<std::string> selected_;
  FieldRow name_;
  FieldRow description_;
  BusyActionBinding* busy_ = nullptr;
};

class QUENVAR_APP_EXPORT RoleEditorScreen final : public QWidget {
  Q_OBJECT
 public:
  RoleEditorScreen(StateContainer& container, Router& router, std::string roleId,
                   QWidget* parent = nullptr);

 private:
  QWidget* pageFor(const BusinessSummary& business);

  StateContainer& container_;
  Router& router_;
  std::string roleId_;
};

}  // namespace quenvar
