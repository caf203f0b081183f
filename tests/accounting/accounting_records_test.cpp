/*
 * Checks the accounting value types on their own, with no server: journal totals, account depths
 * in a chart, the accounts a journal offers, and the reading of records from JSON. Two small
 * helpers build lines and accounts from literals, and several tests run a table of named cases
 * through one function, so a failure prints the case it came from. Amounts are compared as Decimal
 * values, mostly parsed from text, so no binary rounding enters a comparison. The tests share no
 * state and do not depend on their order.
 */
#include "accounting/accounting_records.h"
#include "accounting/account_tree.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_read.h"

using namespace quenvar;
using Json = nlohmann::ordered_json;

namespace {

// Amounts come as text so that a value such as 99.99 never passes through a double. Passing `{}`
// as the account gives a line with no account chosen.
JournalLineInput line(std::optional<std::string> account, const char* debit, const char* credit) {
  return JournalLineInput{std::move(account), Decimal::parse(debit), Decimal::parse(credit)};
}

// The id doubles as code and name because the tree tests look at links and flags, not at labels.
// It is copied three times, so it must not be moved into the first field.
AccountInfo account(std::string id, std::optional<std::string> parent = std::nullopt) {
  AccountInfo a;
  a.id = id;
  a.code = id;
  a.name = id;
  a.parentAccountId = std::move(parent);
  return a;
}

}  // namespace

// Two conditions make a journal balanced: equal totals, and totals above zero. Hence 0 against 0
// and -5 against -5 are both refused although the sides agree. The rule looks at sums and not at
// lines: 50 and 50 on one line balance, and 100 against 60 + 40 balances even though the 60 stands
// on a line without an account.
TEST(JournalTotals, BalancedOnlyWhenDebitEqualsCreditAboveZero) {
  struct Case {
    const char* what;
    std::vector<JournalLineInput> lines;
    const char* debit;
    const char* credit;
    bool balanced;
  };
  // The last case adds 0.1 and 0.2 and expects exactly 0.3, which a sum of doubles would miss.
  const std::vector<Case> cases = {
      {"two empty lines", {line({}, "0", "0"), line({}, "0", "0")}, "0", "0", false},
      {"no lines", {}, "0", "0", false},
      {"debit and credit on two lines",
       {line("a", "100", "0"), line("b", "0", "100")},
       "100",
       "100",
       true},
      {"a cent apart", {line("a", "100", "0"), line("b", "0", "99.99")}, "100", "99.99", false},
      {"both on one line", {line("a", "50", "50"), line({}, "0", "0")}, "50", "50", true},
      {"account-less lines count",
       {line("a", "100", "0"), line({}, "0", "60"), line("b", "0", "40")},
       "100",
       "100",
       true},
      {"negative totals that agree",
       {line("a", "-5", "0"), line("b", "0", "-5")},
       "-5",
       "-5",
       false},
      {"many decimals",
       {line("a", "0.1", "0"), line("b", "0.2", "0"), line("c", "0", "0.3")},
       "0.3",
       "0.3",
       true},
  };
  for (const Case& c : cases) {
    const JournalTotals totals = journalTotals(c.lines);
    EXPECT_EQ(totals.debit, Decimal::parse(c.debit)) << c.what;
    EXPECT_EQ(totals.credit, Decimal::parse(c.credit)) << c.what;
    EXPECT_EQ(totals.balanced, c.balanced) << c.what;
  }
}

// Depth counts the steps up to a root, and an account whose parent is not in the list counts as a
// root. Accounts on a cycle get 0, and those hanging below count from there: c1 is on the cycle,
// so tail1 is 1 and tail2 is 2.
TEST(AccountTree, DepthFollowsParentsAndStopsAtCycles) {
  struct Case {
    const char* what;
    std::vector<AccountInfo> accounts;
    // One depth per account, in the order of `accounts`: for c (under b), a, b (under a) that is
    // 2, 0, 1.
    std::vector<int> depths;
  };
  // In the repeated-id case the second "d" has no parent of its own but still gets 1, because the
  // id leads to the first "d", which sits under "r".
  const std::vector<Case> cases = {
      {"root, child, grandchild in any order",
       {account("c", "b"), account("a"), account("b", "a")},
       {2, 0, 1}},
      {"parent not in the list", {account("x", "gone"), account("y", "x")}, {0, 1}},
      {"own parent", {account("s", "s"), account("t", "s")}, {0, 1}},
      {"two-account cycle", {account("p", "q"), account("q", "p")}, {0, 0}},
      {"three-account cycle with a tail below it",
       {account("tail2", "tail1"), account("tail1", "c1"), account("c1", "c2"), account("c2", "c3"),
        account("c3", "c1")},
       {2, 1, 0, 0, 0}},
      {"a chain reaching a cycle from the far side",
       {account("c1", "c2"), account("c2", "c1"), account("leaf", "c2")},
       {0, 0, 1}},
      {"repeated id: the first stands for both",
       {account("d", "r"), account("r"), account("d")},
       {1, 0, 1}},
      {"empty chart", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accountDepths(c.accounts), c.depths) << c.what;
  }
  // The rows' start indent: 12 plus 20 a level; a grandchild sits at 52.
  EXPECT_EQ(chartIndent(0), 12);
  EXPECT_EQ(chartIndent(2), 52);
}

// A walk that called itself once per level would need 20,000 nested calls here and could exhaust
// the stack.
TEST(AccountTree, DeepChainIsWalkedWithoutRecursion) {
  std::vector<AccountInfo> chain{account("n0")};
  for (int i = 1; i < 20000; ++i) {
    chain.push_back(account("n" + std::to_string(i), "n" + std::to_string(i - 1)));
  }
  // The id must match the last one the loop makes, or n0 would just have a missing parent and
  // count as a root. With the link in place each account lies on the cycle, so both ends have
  // depth 0 instead of 0 and 19999.
  chain.front().parentAccountId = "n19999";  // and close it into one long cycle
  const std::vector<int> depths = accountDepths(chain);
  EXPECT_EQ(depths.front(), 0);
  EXPECT_EQ(depths.back(), 0);
}

// An account is offered when it is not a group, is active, and has either no currency or the base
// currency. Each of the three left out breaks one condition, and the chart's order is kept.
TEST(AccountTree, JournalOffersActivePostingAccountsInTheBaseCurrency) {
  std::vector<AccountInfo> chart;
  auto add = [&](std::string id, bool group, bool active, std::optional<std::string> currency) {
    AccountInfo a = account(id);
    a.isGroup = group;
    a.isActive = active;
    a.currencyCode = std::move(currency);
    chart.push_back(a);
  };
  add("group", true, true, std::nullopt);
  add("cash", false, true, std::nullopt);
  add("usd-bank", false, true, "USD");
  add("old", false, false, std::nullopt);
  add("afn-bank", false, true, "AFN");
  std::vector<std::string> offered;
  for (const AccountInfo& a : journalAccounts(chart, "AFN")) offered.push_back(a.id);
  EXPECT_EQ(offered, (std::vector<std::string>{"cash", "afn-bank"}));
}

TEST(AccountingRecords, ReadStrictlyWithZeroForMissingAmounts) {
  // A valid account without a "balance" key. It is also the base from which the faulty accounts
  // below are made, one change at a time.
  const Json accountJson = Json::parse(R"({"id":"a-1","code":"1100","name":"Cash","type":"Asset",
      "parentAccountId":null,"isGroup":false,"isSystem":true,"isActive":true,"currencyCode":"AFN"})");
  const AccountInfo a = AccountInfo::fromJson(accountJson);
  EXPECT_EQ(a.balance, Decimal(0));
  EXPECT_EQ(a.currencyCode, "AFN");
  EXPECT_FALSE(a.parentAccountId);

  // Amounts arrive as null, as text and as the number 0, and "totalDebit" is left out altogether;
  // null and missing both read as zero.
  const TrialBalance tb = TrialBalance::fromJson(Json::parse(R"({"currencyCode":"AFN",
      "lines":[{"code":"1100","name":"Cash","balanceDebit":null,"balanceCredit":"250.5"},
               {"code":"4000","name":"Sales","balanceDebit":0,"balanceCredit":0}],
      "isBalanced":false})"));
  ASSERT_EQ(tb.lines.size(), 2u);
  EXPECT_EQ(tb.lines[0].balanceDebit, Decimal(0));
  EXPECT_EQ(tb.lines[0].balanceCredit, Decimal::parse("250.5"));
  EXPECT_FALSE(tb.lines[0].showsDebit());
  EXPECT_FALSE(tb.lines[1].showsDebit());  // both zero: the credit side shows
  EXPECT_EQ(tb.totalDebit, Decimal(0));
  EXPECT_FALSE(tb.isBalanced);

  // The second line leaves out number, description, credit, balance and status and still reads.
  // Dates are accepted as a plain day and as a timestamp.
  const LedgerData gl = generalLedgerFromJson(Json::parse(R"({"openingBalance":"10",
      "lines":[{"date":"2025-01-05","transactionId":"t-1","number":null,"type":"Journal",
                "description":null,"debit":0,"credit":"250","balance":"-240","status":"Reversed"},
               {"date":"2025-01-06T09:00:00Z","transactionId":"t-2","type":"Sale","debit":"5"}]})"));
  EXPECT_EQ(gl.currencyCode, "");
  EXPECT_EQ(gl.openingBalance, Decimal(10));
  EXPECT_EQ(gl.closingBalance, Decimal(0));
  ASSERT_EQ(gl.lines.size(), 2u);
  EXPECT_TRUE(gl.lines[0].isReversed);
  EXPECT_FALSE(gl.lines[1].isReversed);  // status missing

  // Every required key, and the kinds: one fault fails the whole record.
  struct Bad {
    const char* what;
    // Held as a function so that the exception is thrown inside the loop's try block and not while
    // the table is built.
    std::function<void()> read;
  };
  // Takes the record by value, so erasing a key leaves the shared original whole for the next
  // case.
  auto without = [](Json j, const char* key) {
    j.erase(key);
    return j;
  };
  auto with = [](Json j, const char* key, Json value) {
    j[key] = std::move(value);
    return j;
  };
  const Json year = Json::parse(R"({"id":"y-1","name":"1404","startDate":"2025-03-21",
      "endDate":"2026-03-20","draftCount":2,"isClosed":false})");
  // The unchanged year has to read first; otherwise the faulty years below could fail for some
  // reason other than their one change.
  EXPECT_EQ(FiscalYearInfo2::fromJson(year).draftCount, 2);
  const std::vector<Bad> bad = {
      {"account without isGroup", [&] { AccountInfo::fromJson(without(accountJson, "isGroup")); }},
      {"account code as a number", [&] { AccountInfo::fromJson(with(accountJson, "code", 1100)); }},
      {"account type missing", [&] { AccountInfo::fromJson(without(accountJson, "type")); }},
      {"balance not a decimal",
       [&] { AccountInfo::fromJson(with(accountJson, "balance", "12,5")); }},
      {"year without draftCount", [&] { FiscalYearInfo2::fromJson(without(year, "draftCount")); }},
      {"year with a bad date", [&] { FiscalYearInfo2::fromJson(with(year, "endDate", "soon")); }},
      {"trial balance without isBalanced",
       [&] {
         TrialBalance::fromJson(Json{{"currencyCode", "AFN"}, {"lines", Json::array()}});
       }},
      {"trial balance lines as an object",
       [&] {
         TrialBalance::fromJson(
             Json{{"currencyCode", "AFN"}, {"lines", Json::object()}, {"isBalanced", true}});
       }},
      {"ledger line without transactionId",
       [&] {
         generalLedgerFromJson(
             Json{{"lines", Json::array({Json{{"date", "2025-01-05"}, {"type", "Journal"}}})}});
       }},
      {"ledger as a list", [&] { generalLedgerFromJson(Json::array()); }},
  };
  for (const Bad& b : bad) {
    // Either exception type counts as a refusal: the first is for a wrong JSON shape, the second
    // for text that does not parse, such as "12,5". Any other exception leaves the loop and fails
    // the test.
    try {
      b.read();
      ADD_FAILURE() << b.what << ": read without a complaint";
    } catch (const json::JsonReadError&) {
    } catch (const RecordFormatError&) {
    }
  }
}
