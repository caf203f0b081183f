/*
 * Keeps the application's session state in step with the authentication repository. A build ties
 * the controller to one repository; the operations then read the container's repository once,
 * await its work and publish the outcome only if that same repository is still in place. Signing
 * out and deleting the account end in one shared step that clears the selected business before the
 * state becomes empty. Since the controller may be dropped during an await, the operations hold a
 * shared pointer to it throughout.
 */
#include "accounts/session_controller.h"

#include "accounts/account_providers.h"
#include "authentication/auth_repository.h"
#include "services/shared_providers.h"

#include <exception>
#include <utility>

namespace quenvar {

using SessionState = AsyncValue<std::optional<Session>>;

// The controller must already be owned by a shared pointer, otherwise shared_from_this throws
// std::bad_weak_ptr. The cast is needed because the base gives a pointer of its own type.
std::shared_ptr<SessionController> SessionController::self() {
  return std::static_pointer_cast<SessionController>(shared_from_this());
}

// Compares identity, so a new repository counts as different even for the same address. The
// mounted test comes first so that ref() is not used on a controller no longer in the container.
bool SessionController::isCurrent(const std::shared_ptr<AuthRepository>& repository) const {
  if (!mounted()) return false;
  return ref().read(authRepositoryProvider) == repository;
}

// The raw pointer is only compared, never dereferenced, so it may outlive its object; a dead
// repository_ locks to null and does not match.
void SessionController::signedOutByServer(const AuthRepository* repository) {
  // A repository of an earlier server address no longer speaks for this state.
  if (repository_.lock().get() != repository) return;
  setState(SessionState::data(std::nullopt));
}

QCoro::Task<std::optional<Session>> SessionController::build() {
  Ref ref = this->ref();
  std::shared_ptr<AuthRepository> repository = ref.watch(authRepositoryProvider);
  // Watched before the early return below, so a controller built without a server is built again
  // once an address is set.
  const std::optional<std::string> serverUrl = ref.watch(serverUrlProvider);
  // Set before the callback is installed, because the callback is checked against it.
  repository_ = repository;
  std::weak_ptr<SessionController> weak = self();
  const AuthRepository* issuer = repository.get();
  // Captures neither owner: a shared pointer to the repository would let its own callback keep it
  // alive, and one to the controller would tie the controller's life to the repository.
  repository->setSessionExpiredCallback([weak, issuer] {
    if (auto controller = weak.lock()) controller->signedOutByServer(issuer);
  });
  if (!serverUrl) co_return std::nullopt;
  auto restoring = repository->restore();
  co_return co_await std::move(restoring);
}

// Static, with the controller passed by value, so the coroutine frame itself owns it across the
// await.
QCoro::Task<void> SessionController::clearSelectionThenSignOut(
    std::shared_ptr<SessionController> keep, std::shared_ptr<AuthRepository> repository) {
  if (!keep->mounted()) co_return;
  // The repository has forgotten the session already: the state follows even when the settings
  // cannot be saved (that failure still reaches the caller).
  std::exception_ptr saveFailure;
  try {
    auto settings = keep->ref().read(settingsProvider.notifier());
    auto clearing = settings->selectBusiness(std::nullopt);
    co_await std::move(clearing);
  } catch (...) {
    saveFailure = std::current_exception();
  }
  // Checked again, since the repository may have been replaced while the settings were being
  // saved.
  if (keep->isCurrent(repository)) keep->setState(SessionState::data(std::nullopt));
  if (saveFailure) std::rethrow_exception(saveFailure);
}

QCoro::Task<void> SessionController::signIn(std::string userName, std::string password) {
  // Keeps this object alive until the coroutine ends; the lines after the await use its members.
  auto keep = self();
  std::shared_ptr<AuthRepository> repository = ref().read(authRepositoryProvider);
  auto signingIn = repository->login(std::move(userName), std::move(password));
  Session session = co_await std::move(signingIn);
  if (isCurrent(repository)) setState(SessionState::data(std::move(session)));
}

QCoro::Task<void> SessionController::signOut() {
  auto keep = self();
  std::shared_ptr<AuthRepository> repository = ref().read(authRepositoryProvider);
  // The repository forgets the session before anything can fail (only deleting the stored copy
  // can): the state follows whatever happens, and a failure still reaches the caller.
  std::exception_ptr failure;
  try {
    auto signingOut = repository->logout();
    co_await std::move(signingOut);
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs even after a failed logout. If clearing fails too, its exception leaves at the await and
  // the one held in failure is not raised.
  auto clearing = clearSelectionThenSignOut(keep, repository);
  co_await std::move(clearing);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> SessionController::changePassword(std::string currentPassword,
                                                    std::string newPassword) {
  auto keep = self();
  std::shared_ptr<AuthRepository> repository = ref().read(authRepositoryProvider);
  auto changing = repository->changePassword(std::move(currentPassword), std::move(newPassword));
  Session session = co_await std::move(changing);
  if (isCurrent(repository)) setState(SessionState::data(std::move(session)));
}

QCoro::Task<std::vector<std::string>> SessionController::deleteAccount(std::string password,
                                                                       bool deleteOwnedBusinesses) {
  auto keep = self();
  std::shared_ptr<AuthRepository> repository = ref().read(authRepositoryProvider);
  auto deleting = repository->deleteAccount(std::move(password), deleteOwnedBusinesses);
  // A refused deletion throws here, before the selection or the state is touched.
  std::vector<std::string> deleted = co_await std::move(deleting);
  auto clearing = clearSelectionThenSignOut(keep, repository);
  co_await std::move(clearing);
  co_return deleted;
}

}  // namespace quenvar
