// SessionController: the signed-in user of the whole application, the notifier behind
// sessionProvider (accounts/account_providers.h). Its state is an AsyncValue of a Session or none:
// loading while the first restore runs, data (a session, or none for signed out), or the error of
// a restore whose stored text has the wrong shape (the router counts that as signed out).
//
// build() watches authRepositoryProvider and serverUrlProvider: it installs the session-expired
// callback on the repository (a refused renewal sets the state to none, keeping the selected
// business), gives none at once when this device has no server (the stored session is not read),
// and otherwise restores the stored session of this server. A new server address makes a new
// client and repository, so the session is restored again for that server.
//
// The operations are the one entry through which screens sign in and out; none of them puts the
// state into loading (screens show their own progress), and a failure reaches the caller with the
// state unchanged:
//   co_await container.read(sessionProvider.notifier())->signIn(userName, password);
//   signIn          AuthRepository::login, then data(session)
//   signOut         AuthRepository::logout (never fails for server or network reasons), then the
//                   selected business is cleared, then data(none) - also when the secure store
//                   could not delete the stored session (that failure is raised afterwards)
//   changePassword  AuthRepository::changePassword, then data(new session)
//   deleteAccount   AuthRepository::deleteAccount, then the selection is cleared and data(none);
//                   gives the names of the deleted businesses
// A result that arrives after the server address changed (the repository was replaced meanwhile)
// does not overwrite the new server's state.
#pragma once

#include "authentication/auth_models.h"
#include "platform/state_container.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

class AuthRepository;

class SessionController : public AsyncNotifier<std::optional<Session>> {
 public:
  QCoro::Task<std::optional<Session>> build() override;

  QCoro::Task<void> signIn(std::string userName, std::string password);
  QCoro::Task<void> signOut();
  QCoro::Task<void> changePassword(std::string currentPassword, std::string newPassword);
  QCoro::Task<std::vector<std::string>> deleteAccount(std::string password,
                                                      bool deleteOwnedBusinesses);

 private:
  std::shared_ptr<SessionController> self();
  // The repository of the latest build, if it is still the container's.
  bool isCurrent(const std::shared_ptr<AuthRepository>& repository) const;
  void signedOutByServer(const AuthRepository* repository);
  static QCoro::Task<void> clearSelectionThenSignOut(std::shared_ptr<SessionController> keep,
                                                     std::shared_ptr<AuthRepository> repository);

  std::weak_ptr<AuthRepository> repository_;
};

}  // namespace quenvar
