// startDetached: what escapes a task that nobody awaits reaches the log under the caller's
// category, naming the work; a task that ends well, whatever its value, writes nothing.
#include "platform/detached_task.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {
namespace {

Q_LOGGING_CATEGORY(workLog, "quenvar.work")

struct Logged {
  QtMsgType type;
  std::string category;
  std::string text;
};
std::vector<Logged>* gLogged = nullptr;

void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (gLogged)
    gLogged->push_back({type, context.category ? context.category : "", text.toStdString()});
}

// Resumed by the test; then ends as `how` says, and whatever it logs is logged before the test
// sees `ended`.
enum class End { value, standardError, otherError };
QCoro::Task<int> work(QFuture<void> go, End how, bool* ended) {
  co_await go;
  *ended = true;
  if (how == End::standardError) throw std::runtime_error("the file was gone");
  if (how == End::otherError) throw 42;
  co_return 7;
}

TEST(DetachedTask, WhatEscapesIsLoggedUnderTheCategoryWithTheWorksName) {
  struct Case {
    End how;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {End::standardError, {"the nightly copy failed: the file was gone"}},
      {End::otherError, {"the nightly copy failed with an exception that carries no message"}},
      {End::value, {}},
  };
  for (const Case& c : cases) {
    std::vector<Logged> logged;
    gLogged = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(keep);
    QPromise<void> promise;
    promise.start();
    bool ended = false;
    startDetached(workLog(), "the nightly copy", work(promise.future(), c.how, &ended));
    EXPECT_TRUE(logged.empty()) << "nothing before the task ends";
    promise.finish();
    EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30000));
    qInstallMessageHandler(previous);
    gLogged = nullptr;
    std::vector<std::string> texts;
    for (const Logged& l : logged) {
      EXPECT_EQ(l.type, QtWarningMsg);
      EXPECT_EQ(l.category, "quenvar.work");
      texts.push_back(l.text);
    }
    EXPECT_EQ(texts, c.expected);
  }
}

}  // namespace
}  // namespace quenvar
