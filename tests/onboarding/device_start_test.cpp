/*
 * Exercises two onboarding coroutines against small recording doubles, driven to their end by
 * runToCompletion. createLocalBusiness must pass its arguments to the ledger, wait for the id,
 * wait for the list to be read again and only then return; a refusal from the ledger surfaces as
 * ApiException. startDeviceMode uses a stored owner name or asks for one, saves the answer and
 * then navigates. The tests read the recorded calls afterwards.
 */
#include "onboarding/device_start.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async.h"

using namespace quenvar;
using namespace std::chrono_literals;

namespace {

// Stands in for the posting engine's business creation: its first check and its result.
class BusinessMaker : public DeviceLedger {
 public:
  QCoro::Task<std::string> createBusiness(std::string baseCurrencyCode, int fiscalYearStartMonth,
                                          std::optional<std::string> language,
                                          std::string name) override {
    QTimer timer;
    timer.start(10ms);
    co_await timer;  // answers later, as the database worker does
    // Comes before the name check, so a set failWith wins over any name.
    if (failWith) throw std::runtime_error(*failWith);
    if (name.find_first_not_of(" \t") == std::string::npos) {
      throw DeviceLedgerRefusal("validation_failed", "Enter the business name.", "name");
    }
    // One line per business, for example " Home Shop |afn|4|fa". Neither spaces nor letter case
    // are changed, so the test sees what createLocalBusiness handed over. The new size gives the
    // id, b-1 for the first.
    made.push_back(name + "|" + baseCurrencyCode + "|" + std::to_string(fiscalYearStartMonth) +
                   "|" + language.value_or("none"));
    co_return "b-" + std::to_string(made.size());
  }
  QCoro::Task<void> setRate(std::string, std::string, std::chrono::year_month_day,
                            Decimal) override {
    throw std::logic_error("not used here");
  }

  std::vector<std::string> made;
  std::optional<std::string> failWith;
};

// runs counts on entry and done is set 10 ms later, so together they tell a reload that was merely
// started from one that was awaited.
struct ListRefresh {
  int runs = 0;
  bool done = false;
  std::function<QCoro::Task<void>()> step() {
    return [this] { return run(this); };
  }
  // Static with a plain pointer: the pointer is copied into the coroutine frame, so the lambda
  // from step() may be gone while the timer is pending. The ListRefresh itself must outlive the
  // task.
  static QCoro::Task<void> run(ListRefresh* self) {
    ++self->runs;
    QTimer timer;
    timer.start(10ms);
    co_await timer;
    self->done = true;
  }
};

TEST(CreateLocalBusiness, GivesTheIdOnlyAfterTheListIsReadAgain) {
  auto ledger = std::make_shared<BusinessMaker>();
  ListRefresh refresh;
  std::string id = runToCompletion(
      createLocalBusiness(ledger, "afn", 4, " Home Shop ", std::string("fa"), refresh.step()));
  EXPECT_EQ(id, "b-1");
  EXPECT_EQ(ledger->made, (std::vector<std::string>{" Home Shop |afn|4|fa"}));
  EXPECT_EQ(refresh.runs, 1);
  EXPECT_TRUE(refresh.done);

  runToCompletion(createLocalBusiness(ledger, "USD", 1, "Import", std::nullopt, refresh.step()));
  EXPECT_EQ(ledger->made.back(), "Import|USD|1|none");
}

TEST(CreateLocalBusiness, RefusalBecomesAnApiExceptionAndNothingIsReloaded) {
  auto ledger = std::make_shared<BusinessMaker>();
  ListRefresh refresh;
  try {
    runToCompletion(createLocalBusiness(ledger, "AFN", 1, "   ", std::nullopt, refresh.step()));
    FAIL() << "no failure";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "validation_failed");
    EXPECT_EQ(e.message(), "Enter the business name.");
    // There is no status, and the "name" passed to the refusal does not turn up among the field
    // errors.
    EXPECT_EQ(e.status(), std::nullopt);
    EXPECT_TRUE(e.fieldErrors().empty());
  }
  EXPECT_EQ(refresh.runs, 0);

  // Other failures end the task as std::runtime_error, and the list is left alone then too.
  ledger->failWith = "disk I/O error";
  EXPECT_THROW(
      runToCompletion(createLocalBusiness(ledger, "AFN", 1, "Shop", std::nullopt, refresh.step())),
      std::runtime_error);
  EXPECT_EQ(refresh.runs, 0);
}

// typed is the answer to the name question, with nullopt for cancel. The steps capture this, so
// the record has to live until the task ends.
struct StartRecord {
  std::optional<std::string> owner;
  int asked = 0;
  std::vector<std::string> saved;
  std::vector<std::string> visited;
  std::optional<std::string> typed;

  DeviceStartSteps steps() {
    DeviceStartSteps steps;
    steps.currentOwnerName = [this] { return owner; };
    steps.askOwnerName = [this]() -> QCoro::Task<std::optional<std::string>> {
      return answer(this);
    };
    steps.saveOwnerName = [this](std::string name) { return save(this, std::move(name)); };
    steps.go = [this](std::string location) { visited.push_back(std::move(location)); };
    return steps;
  }
  static QCoro::Task<std::optional<std::string>> answer(StartRecord* self) {
    ++self->asked;
    co_return self->typed;
  }
  static QCoro::Task<void> save(StartRecord* self, std::string name) {
    // Saved before anything navigates.
    EXPECT_TRUE(self->visited.empty());
    self->saved.push_back(name);
    self->owner = name;
    co_return;
  }
};

TEST(StartDeviceMode, StoredOwnerOpensTheBusinessesWithoutAsking) {
  StartRecord record;
  record.owner = "Sara";
  runToCompletion(startDeviceMode(record.steps()));
  EXPECT_EQ(record.asked, 0);
  EXPECT_TRUE(record.saved.empty());
  EXPECT_EQ(record.visited, (std::vector<std::string>{"/businesses"}));
}

TEST(StartDeviceMode, CancelStoresNothingAndStays) {
  StartRecord record;
  runToCompletion(startDeviceMode(record.steps()));
  EXPECT_EQ(record.asked, 1);
  EXPECT_TRUE(record.saved.empty());
  EXPECT_TRUE(record.visited.empty());
}

TEST(StartDeviceMode, TypedNameIsStoredTrimmedThenTheBusinessesOpen) {
  StartRecord record;
  // save stores what it is given, so the trimming is startDeviceMode's. The blank between the two
  // words stays.
  record.typed = "  Sara Ahmadi \t";
  runToCompletion(startDeviceMode(record.steps()));
  EXPECT_EQ(record.saved, (std::vector<std::string>{"Sara Ahmadi"}));
  EXPECT_EQ(record.visited, (std::vector<std::string>{"/businesses"}));
}

}  // namespace
