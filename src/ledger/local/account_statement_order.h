// The order of a cash or bank account's statement, kept with the connection (the ledger reader's
// pages of the statement are read from it).
#pragma once

#include "platform/sql.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quenvar {

// The order of a cash or bank account's statement, newest transaction first: per transaction its
// rowid and the running balance after it. Kept with the connection (Sql::attachment) for the few
// accounts read last, under a stamp of the book's state: a page far down a busy account is then
// read by its keys alone, without ordering the account's lines again. The stamp changes with
// every change of the lines or the transactions: a row added (the highest rowid), updated or
// deleted by this connection (Sql::rowsRewritten; every change of the connection without the
// row hook), or a commit of another connection (PRAGMA data_version). When rows were only added
// by this connection (a posting), the order takes in the account's new lines, each put in its
// place by a binary search over the transactions' dates; any other change makes it anew.
struct StatementKey {
  std::int64_t seq;
  std::int64_t balance;  // after the transaction
};
using StatementKeys = std::vector<StatementKey>;

// The order of the account's statement in the book as it is now: the kept keys while nothing
// changed. Keys read inside an open transaction are not kept.
std::shared_ptr<const StatementKeys> accountStatementOrder(Sql& sql, const std::string& businessId,
                                                           const std::string& accountId);

}  // namespace quenvar
