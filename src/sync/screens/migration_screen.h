// MigrationScreen ("/settings/migration"): moves the selected device-mode business to the
// configured server with a live progress line, shows the server's verdict, and after a verified
// move says so and offers "Done".
//
// Shows, inside a centred column of at most 720 px that scrolls:
//   - no selected business: a progress indicator only;
//   - a server business that no move on this screen completed: "This business already uses the
//     central database." ("migration.alreadyCloud");
//   - otherwise one card. Signed out: the sign-in prompt and "Connect to a server"
//     ("migration.server", pushes "/server") without a server, else "Sign in" ("migration.signIn",
//     "/login") and "No account yet? Register" ("migration.register", "/register"). Signed in: the
//     heading with the business's name, the explanation, the confirmation box ("migration.confirm",
//     locked while running, gone after a completed move), while running the status line
//     ("migration.status") and the bar ("migration.progress", without a value while the total is
//     0), after a failed verification the mismatch text and the first five difference lines
//     ("migration.difference.<n>", always left to right), the completion text
//     ("migration.completed"), a failure's sentence ("migration.error"), and last "Done"
//     ("migration.done", "/dashboard") or the start / continue button ("migration.start", enabled
//     only when confirmed and not running).
//
// The move itself belongs to MigrationRuns (books/migration_uploader.h): the screen starts it or,
// when the business already has one going (the screen was left and opened again), joins it and
// follows its progress; it never starts a second. Leaving the screen does not stop the move; the
// reload of the lists and the first sync after a verified move happen without the screen.
#pragma once

#include <QCoroTask>

#include "books/migration_uploader.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace quenvar {

class Router;

class QUENVAR_APP_EXPORT MigrationScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 720;
  static constexpr int kShownDifferences = 5;

  MigrationScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  void rebuild();
  void start();
  void follow(std::shared_ptr<MigrationRun> run);
  void takeFrom(const MigrationRun& run);

  StateContainer& container_;
  Router& router_;
  QVBoxLayout* column_ = nullptr;
  std::vector<Subscription> subscriptions_;

  bool confirmed_ = false;
  bool running_ = false;
  bool completedHere_ = false;
  std::optional<MigrationProgress> progress_;
  std::optional<MigrationOutcome> outcome_;
  std::optional<std::exception_ptr> error_;  // the failure of the last run
  std::shared_ptr<MigrationRun> run_;
  QPointer<QPushButton> startButton_;
};

}  // namespace quenvar
