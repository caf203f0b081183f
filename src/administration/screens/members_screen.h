// The members screen ("/settings/members"): the people who work in the selected server business,
// in the server's order, with the dialogs that add a member and change another member's role and
// access.
//
// Shows: a card per member (key "member.<userName>"): a letter avatar (navy, grey when inactive),
// the full name with the chips "You" and "Inactive", the user name and role label left to right;
// every card but the signed-in user's own opens the edit dialog. "Add member" ("members.add")
// opens the add dialog.
// Calls: membersProvider / rolesProvider of the business; AdminRepository addExistingMember,
// addNewMember and updateMember, then invalidates both providers.
// Refuses: the Owner role is offered, and an owner's membership may be changed, only when the
// signed-in user's role in the business is exactly "Owner" ("Only an owner can do this");
// nobody edits their own membership here; nothing is sent while the role list is unavailable.
//
// Keys: "members.add"; add dialog "member.mode.existing", "member.mode.new", "member.username",
// "member.fullName", "member.email", "member.password", "member.role", "member.submit"; edit dialog
// "member.active", "member.save", "member.ownerOnly".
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
class QComboBox;
class QLabel;
class QProgressBar;

namespace quenvar {

class BusyActionBinding;
class Router;

// The roles of `roles` that may be given in `business`, in order: without the Owner role unless
// the signed-in user's role there is exactly "Owner".
QUENVAR_APP_EXPORT std::vector<RoleInfo> assignableRoles(const std::vector<RoleInfo>& roles,
                                                         const BusinessSummary& business);

// The role picker of both dialogs: a thin progress bar while no role list is available, else the
// "Role" drop-down ("member.role") with the summary of the chosen role's permissions under it.
class QUENVAR_APP_EXPORT RoleDropdown final : public QWidget {
  Q_OBJECT
 public:
  RoleDropdown(StateContainer& container, BusinessSummary business,
               std::optional<std::string> value, QWidget* parent = nullptr);

  std::optional<std::string> value() const { return value_; }
  bool available() const { return roles_.has_value(); }
  // Shows "This field is required" while no role is chosen; true when one is.
  bool validate();
  QComboBox* combo() const { return combo_; }

 private:
  void showRoles(const std::optional<std::vector<RoleInfo>>& roles);
  void showSummary();

  BusinessSummary business_;
  std::optional<std::string> value_;
  std::optional<std::vector<RoleInfo>> roles_;
  QProgressBar* progress_;
  FieldRow field_;
  QComboBox* combo_;
  Subscription subscription_;
};

class QUENVAR_APP_EXPORT AddMemberDialog final : public DialogFrame {
  Q_OBJECT
 public:
  AddMemberDialog(StateContainer& container, BusinessSummary business, QWidget* context);
  bool newUser() const { return newUser_; }

 private:
  void setNewUser(bool newUser);
  QCoro::Task<void> submit();

  StateContainer& container_;
  BusinessSummary business_;
  bool newUser_ = false;
  FieldRow userName_, fullName_, email_, password_;
  RoleDropdown* role_;
  QLabel* noRoles_;
  BusyActionBinding* busy_;
};

class QUENVAR_APP_EXPORT EditMemberDialog final : public DialogFrame {
  Q_OBJECT
 public:
  EditMemberDialog(StateContainer& container, BusinessSummary business, Member member,
                   QWidget* context);

 private:
  QCoro::Task<void> submit();

  StateContainer& container_;
  BusinessSummary business_;
  Member member_;
  RoleDropdown* role_ = nullptr;
  QCheckBox* active_ = nullptr;
  BusyActionBinding* busy_ = nullptr;
};

class QUENVAR_APP_EXPORT MembersScreen final : public QWidget {
  Q_OBJECT
 public:
  MembersScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  QWidget* pageFor(const BusinessSummary& business);

  StateContainer& container_;
  Router& router_;
};

}  // namespace quenvar
