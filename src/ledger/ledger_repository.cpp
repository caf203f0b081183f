/*
 * Sends ledger operations to the server through ApiClient and reads the JSON answers into ledger
 * records. A method makes its path with businessPath and its body or query with the body helpers,
 * holds the started request in a local task, and awaits it. The two statement-page methods sit on
 * top of partyLedger and cashLedger: they cut pages from whole statements held in KeptStatements,
 * which copies of the repository share. A write leaves the held statements as they are; reading
 * the newest page again is what replaces one.
 */
#include "ledger/ledger_repository.h"

#include "platform/json_read.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace quenvar {

using Json = nlohmann::ordered_json;

// Every operation builds its path, body and query and starts its request before its first
// suspension; after that it touches only its own locals, so it never reaches back into a
// repository that may be gone. Anything that throws while the request is built (an empty id, a
// date that cannot be written) fails the returned task, like a failure of the request itself.

// The last statements read whole, newest first, under their keys.
class LedgerRepository::KeptStatements {
 public:
  // Reading a fifth different statement drops the one read longest ago, and its later pages then
  // cost a new whole read. Parties and cash accounts of all businesses count together, because the
  // key is a full path.
  static constexpr std::size_t kKept = 4;

  // Compares keys one by one, which is enough for a list this short. It leaves the order alone, so
  // using a statement does not save it from being dropped; only reading it again does. The pointer
  // aims into the vector and may dangle after the next keep, so a caller must finish with it
  // before suspending.
  const LedgerData* find(const std::string& key) const {
    for (const auto& [k, statement] : statements_) {
      if (k == key) return &statement;
    }
    return nullptr;
  }
  // Keeps the statement read whole and gives the page `query` asks of it.
  StatementPage keep(const std::string& key, LedgerData statement,
                     const StatementPageQuery& query) {
    // Cut before the move below, which takes the contents out of `statement`.
    StatementPage page = pageOfStatement(statement, query);
    // Removing an older copy first keeps each key once and lets a statement read again go to the
    // front. With A, B, C, D held, keeping C again gives C, A, B, D and drops nothing.
    std::erase_if(statements_, [&key](const auto& entry) { return entry.first == key; });
    statements_.emplace(statements_.begin(), key, std::move(statement));
    // A call adds at most one entry, so a single pop is enough: with A, B, C, D held, keeping E
    // gives E, A, B, C.
    if (statements_.size() > kKept) statements_.pop_back();
    return page;
  }

 private:
  // Between calls no key appears twice and there are at most kKept entries. Nothing locks the
  // list, so repositories that share it have to be used from one thread.
  std::vector<std::pair<std::string, LedgerData>> statements_;
};

// Makes the one list that later copies of this repository share through the pointer, including the
// copy that a page call makes for itself.
LedgerRepository::LedgerRepository(ApiClient apiClient)
    : apiClient_(std::move(apiClient)), kept_(std::make_shared<KeptStatements>()) {}

namespace {

// True with no `before` and an offset that is missing or 0. Offset 50 means a later page, and so
// does any query with `before`, even at offset 0. The answer decides between a forced read and a
// look at the kept copy.
bool isNewest(const StatementPageQuery& query) {
  return !query.before && query.offset.value_or(0) == 0;
}

}  // namespace

// A newest page goes to the server even when a copy is held, which is how a refresh gets current
// data. A later page needs no request when the copy exists; otherwise the whole statement is read,
// just as for a newest page.
QCoro::Task<StatementPage> LedgerRepository::partyLedgerPage(std::string businessId,
                                                             PartyKind kind, std::string partyId,
                                                             StatementPageQuery query) {
  // Copies first: nothing below touches the repository.
  const std::shared_ptr<KeptStatements> kept = kept_;
  // This copy lives in the coroutine's own frame, so partyLedger is called on an object that lasts
  // until this call ends.
  LedgerRepository server = *this;
  // The kind is part of the key, so a customer and a supplier with the same id stay apart:
  // "/businesses/b1/customers/7" and "/businesses/b1/suppliers/7".
  const std::string key = businessPath(businessId, {partyKindPath(kind), partyId});
  // `statement` points into the shared list. The page is cut from it with no suspension in
  // between, so no other call can replace the entry meanwhile.
  if (const LedgerData* statement = isNewest(query) ? nullptr : kept->find(key)) {
    co_return pageOfStatement(*statement, query);
  }
  QCoro::Task<LedgerData> reading = server.partyLedger(businessId, kind, partyId);
  // keep runs only once the answer has arrived, so a failed read leaves the list unchanged. `kept`
  // holds the list alive even if the repository is gone by then. Of two overlapping reads of one
  // statement, the copy of the one that finishes last stays.
  co_return kept->keep(key, co_await std::move(reading), query);
}

// Follows the same steps as partyLedgerPage, with cashLedger as the source of the whole statement.
QCoro::Task<StatementPage> LedgerRepository::cashLedgerPage(std::string businessId,
                                                            std::string cashAccountId,
                                                            StatementPageQuery query) {
  const std::shared_ptr<KeptStatements> kept = kept_;
  LedgerRepository server = *this;
  // The "cash-accounts" segment keeps these keys apart from the party keys in the shared list. The
  // string serves only as a name here; cashLedger builds the path that is requested.
  const std::string key = businessPath(businessId, {"cash-accounts", cashAccountId});
  if (const LedgerData* statement = isNewest(query) ? nullptr : kept->find(key)) {
    co_return pageOfStatement(*statement, query);
  }
  QCoro::Task<LedgerData> reading = server.cashLedger(businessId, cashAccountId);
  co_return kept->keep(key, co_await std::move(reading), query);
}

// Encodes the business id and each segment separately and adds the slashes itself, so a slash
// inside an id cannot split the path: "b1" with {"customers", "a/b"} gives
// "/businesses/b1/customers/a%2Fb". The result owns its text, so the views need to last only for
// the call. The page methods also use the result as a key, so the same ids must keep giving the
// same text.
std::string LedgerRepository::businessPath(std::string_view businessId,
                                           std::initializer_list<std::string_view> segments) {
  std::string path = ApiClient::path({"businesses", businessId});
  for (std::string_view segment : segments) {
    path += '/';
    path += ApiClient::segment(segment);
  }
  return path;
}

// ---- Parties ------------------------------------------------------------------------------------

QCoro::Task<Paged<Party>> LedgerRepository::parties(std::string businessId, PartyKind kind,
                                                    int pageSize, PartyListFilter filter) {
  auto asking = apiClient_.get(
      businessPath(businessId, {partyKindPath(kind)}),
      partiesQuery(pageSize, filter.search, filter.outstandingOnly, filter.archived));
  const Json answer = co_await std::move(asking);
  Paged<Party> page = Paged<Party>::fromJson(answer, Party::fromJson);
  if (filter.archived) {
    // The server includes archived parties among the others; the list asked only for those.
    std::erase_if(page.items, [](const Party& party) { return !party.isArchived; });
    // The total from the answer no longer fits once rows are removed, so the number left replaces
    // it: 20 rows of which 3 are archived give a total of 3. Without the archived filter the
    // server's total stands.
    page.totalCount = static_cast<std::int64_t>(page.items.size());
  }
  co_return page;
}

QCoro::Task<Party> LedgerRepository::party(std::string businessId, PartyKind kind,
                                           std::string partyId) {
  auto asking = apiClient_.get(businessPath(businessId, {partyKindPath(kind), partyId}));
  const Json answer = co_await std::move(asking);
  co_return Party::fromJson(answer);
}

// Goes to the server on each call and neither looks in the kept statements nor adds to them;
// partyLedgerPage does both around it.
QCoro::Task<LedgerData> LedgerRepository::partyLedger(std::string businessId, PartyKind kind,
                                                      std::string partyId) {
  auto asking = apiClient_.get(businessPath(businessId, {partyKindPath(kind), partyId, "ledger"}));
  const Json answer = co_await std::move(asking);
  co_return LedgerData::fromJson(answer);
}

QCoro::Task<std::vector<OpenItem>> LedgerRepository::openItems(std::string businessId,
                                                               PartyKind kind,
                                                               std::string partyId) {
  auto asking =
      apiClient_.get(businessPath(businessId, {partyKindPath(kind), partyId, "open-items"}));
  const Json answer = co_await std::move(asking);
  // The answer is a bare array, not a page object, so the list reader is used and there is no
  // total.
  co_return recordsFromJson<OpenItem>(answer);
}

// Copies the fields one to one. input.id is not carried over, since saveParty puts it in the path,
// and input.clientRequestId is not read either: the identifier sent is the one in the second
// argument.
PartyBodyArgs partyBodyArgs(const PartyInput& input, std::optional<std::string> clientRequestId) {
  return PartyBodyArgs{
      .code = input.code,
      .name = input.name,
      .phone = input.phone,
      .email = input.email,
      .address = input.address,
      .notes = input.notes,
      .creditLimit = input.creditLimit,
      .currencyCode = input.currencyCode,
      .openingBalance = input.openingBalance,
      .rowVersion = input.rowVersion,
      .clientRequestId = std::move(clientRequestId),
  };
}

QCoro::Task<Party> LedgerRepository::saveParty(std::string businessId, PartyKind kind,
                                               PartyInput input) {
  Json body = partyBody(partyBodyArgs(input, input.clientRequestId));
  // With an id this is a PUT on that party, without one a POST on the collection. Only the chosen
  // branch is evaluated, so the body is moved once although both branches name it.
  auto saving =
      input.id ? apiClient_.put(businessPath(businessId, {partyKindPath(kind), *input.id}),
                                std::move(body))
               : apiClient_.post(businessPath(businessId, {partyKindPath(kind)}), std::move(body));
  const Json answer = co_await std::move(saving);
  co_return Party::fromJson(answer);
}

QCoro::Task<void> LedgerRepository::archiveParty(std::string businessId, PartyKind kind,
                                                 std::string partyId) {
  auto deleting =
      apiClient_.deleteResource(businessPath(businessId, {partyKindPath(kind), partyId}));
  // There is no record to return; awaiting is what lets a failure reach the caller.
  co_await std::move(deleting);
}

QCoro::Task<void> LedgerRepository::restoreParty(std::string businessId, PartyKind kind,
                                                 std::string partyId) {
  auto restoring =
      apiClient_.post(businessPath(businessId, {partyKindPath(kind), partyId, "restore"}));
  // The try covers the await alone, and only the read error is caught. A path that cannot be built
  // throws before it, and the ApiException of a refused request passes through to the caller.
  try {
    co_await std::move(restoring);
  } catch (const json::JsonReadError&) {
    // The answer of a restore is not read: a success status is all it says, whatever its body.
  }
}

QCoro::Task<Party> LedgerRepository::linkParty(std::string businessId, std::string customerId,
                                               std::optional<std::string> supplierId) {
  // A link is addressed from the customer's side: the kind is fixed, and the supplier id travels
  // in the body, where its absence is passed on too.
  auto linking = apiClient_.put(
      businessPath(businessId, {partyKindPath(PartyKind::customer), customerId, "link"}),
      linkBody(supplierId));
  const Json answer = co_await std::move(linking);
  co_return Party::fromJson(answer);
}

// ---- Transactions -------------------------------------------------------------------------------

QCoro::Task<Paged<TransactionSummary>> LedgerRepository::transactions(std::string businessId,
                                                                      TransactionsQueryArgs query) {
  // The filters and page numbers go to the server as given, and the answer is returned as read,
  // unlike in parties, which filters rows afterwards.
  auto asking =
      apiClient_.get(businessPath(businessId, {"transactions"}), transactionsQuery(query));
  const Json answer = co_await std::move(asking);
  co_return Paged<TransactionSummary>::fromJson(answer, TransactionSummary::fromJson);
}

QCoro::Task<TransactionDetails> LedgerRepository::transaction(std::string businessId,
                                                              std::string transactionId) {
  auto asking = apiClient_.get(businessPath(businessId, {"transactions", transactionId}));
  const Json answer = co_await std::move(asking);
  co_return TransactionDetails::fromJson(answer);
}

QCoro::Task<TransactionDetails> LedgerRepository::recordOperation(std::string businessId,
                                                                  OperationKind kind,
                                                                  OperationBodyArgs operation) {
  // operationPath turns the kind into the last path segment, so the simple operations share this
  // one method and one body builder.
  auto posting = apiClient_.post(businessPath(businessId, {"transactions", operationPath(kind)}),
                                 operationBody(operation));
  const Json answer = co_await std::move(posting);
  co_return TransactionDetails::fromJson(answer);
}

QCoro::Task<TransactionDetails> LedgerRepository::recordPayment(std::string businessId,
                                                                PartyKind kind,
                                                                PaymentBodyArgs payment) {
  // Uses paymentPathSegment and not partyKindPath: a customer's payment goes to
  // "transactions/customer-payments", while "customers" names the party collection.
  auto posting = apiClient_.post(
      businessPath(businessId, {"transactions", paymentPathSegment(kind)}), paymentBody(payment));
  const Json answer = co_await std::move(posting);
  co_return TransactionDetails::fromJson(answer);
}

QCoro::Task<TransactionDetails> LedgerRepository::recordInvoice(std::string businessId,
                                                                InvoiceInput invoice) {
  auto posting =
      apiClient_.post(businessPath(businessId, {"transactions", "invoices"}), invoiceBody(invoice));
  const Json answer = co_await std::move(posting);
  co_return TransactionDetails::fromJson(answer);
}

QCoro::Task<TransactionDetails> LedgerRepository::recordOffset(std::string businessId,
                                                               OffsetBodyArgs offset) {
  auto posting =
      apiClient_.post(businessPath(businessId, {"transactions", "offsets"}), offsetBody(offset));
  const Json answer = co_await std::move(posting);
  co_return TransactionDetails::fromJson(answer);
}

QCoro::Task<TransactionDetails> LedgerRepository::recordCashMovement(std::string businessId,
                                                                     CashMovement movement) {
  auto posting = apiClient_.post(businessPath(businessId, {"transactions", "cash-movements"}),
                                 cashMovementBody(movement));
  const Json answer = co_await std::move(posting);
  co_return TransactionDetails::fromJson(answer);
}

QCoro::Task<TransactionDetails> LedgerRepository::reverse(std::string businessId,
                                                          std::string transactionId,
                                                          std::optional<std::string> reason) {
  // No date: the server reverses on its own date.
  auto posting = apiClient_.post(
      businessPath(businessId, {"transactions", transactionId, "reverse"}), reverseBody(reason));
  const Json answer = co_await std::move(posting);
  co_return TransactionDetails::fromJson(answer);
}

QCoro::Task<void> LedgerRepository::attach(std::string businessId, std::string transactionId,
                                           QByteArray bytes, std::string fileName) {
  // Worked out before the call because fileName is moved into it, and C++ does not fix the order
  // in which the arguments of a call are evaluated.
  std::string contentType(attachmentContentType(fileName));
  auto uploading =
      apiClient_.postFile(businessPath(businessId, {"transactions", transactionId, "attachments"}),
                          std::move(bytes), std::move(contentType), std::move(fileName));
  co_await std::move(uploading);
}

// ---- Cash accounts, categories and items --------------------------------------------------------

QCoro::Task<std::vector<CashAccountInfo>> LedgerRepository::cashAccounts(std::string businessId) {
  // Cash accounts, categories and items each arrive as one whole array, so these lists take no
  // page arguments and give no total.
  auto asking = apiClient_.get(businessPath(businessId, {"cash-accounts"}));
  const Json answer = co_await std::move(asking);
  co_return recordsFromJson<CashAccountInfo>(answer);
}

QCoro::Task<CashAccountInfo> LedgerRepository::createCashAccount(std::string businessId,
                                                                 NewCashAccountBodyArgs account) {
  auto creating =
      apiClient_.post(businessPath(businessId, {"cash-accounts"}), newCashAccountBody(account));
  const Json answer = co_await std::move(creating);
  co_return CashAccountInfo::fromJson(answer);
}

QCoro::Task<CashAccountInfo> LedgerRepository::updateCashAccount(std::string businessId,
                                                                 CashAccountUpdate update) {
  // `account` supplies the id for the path and also goes to the body builder beside the new
  // values, so a caller has to fill both.
  auto updating =
      apiClient_.put(businessPath(businessId, {"cash-accounts", update.account.id}),
                     cashAccountUpdateBody(update.account, update.bankName, update.isActive,
                                           update.name, update.reference));
  const Json answer = co_await std::move(updating);
  co_return CashAccountInfo::fromJson(answer);
}

// Like partyLedger, reads from the server each time and leaves the kept statements to its page
// method.
QCoro::Task<LedgerData> LedgerRepository::cashLedger(std::string businessId,
                                                     std::string cashAccountId) {
  auto asking =
      apiClient_.get(businessPath(businessId, {"cash-accounts", cashAccountId, "ledger"}));
  const Json answer = co_await std::move(asking);
  co_return LedgerData::fromJson(answer);
}

QCoro::Task<std::vector<CategoryInfo>> LedgerRepository::categories(std::string businessId) {
  auto asking = apiClient_.get(businessPath(businessId, {"categories"}));
  const Json answer = co_await std::move(asking);
  co_return recordsFromJson<CategoryInfo>(answer);
}

QCoro::Task<CategoryInfo> LedgerRepository::saveCategory(std::string businessId,
                                                         CategoryInput category) {
  // One body serves both creating and editing. The id is not part of it; it appears only in the
  // path of the PUT below.
  Json body =
      categoryBody(category.isIncome, category.name, category.isActive, category.rowVersion);
  auto saving =
      category.id
          ? apiClient_.put(businessPath(businessId, {"categories", *category.id}), std::move(body))
          : apiClient_.post(businessPath(businessId, {"categories"}), std::move(body));
  const Json answer = co_await std::move(saving);
  co_return CategoryInfo::fromJson(answer);
}

QCoro::Task<std::vector<ItemInfo>> LedgerRepository::items(std::string businessId) {
  auto asking = apiClient_.get(businessPath(businessId, {"items"}));
  const Json answer = co_await std::move(asking);
  co_return recordsFromJson<ItemInfo>(answer);
}

// `existing` decides between editing and creating, and supplies just the id and the row version;
// the new values come from `input`. When it is set, `clientRequestId` goes unused.
QCoro::Task<ItemInfo> LedgerRepository::saveItem(std::string businessId, ItemInput input,
                                                 std::string clientRequestId,
                                                 std::optional<ItemInfo> existing) {
  // A new item carries its creation's identifier; an edit the version it started from.
  auto saving = existing ? apiClient_.put(businessPath(businessId, {"items", existing->id}),
                                          itemBody(input, std::nullopt, existing->rowVersion))
                         : apiClient_.post(businessPath(businessId, {"items"}),
                                           itemBody(input, clientRequestId, std::nullopt));
  const Json answer = co_await std::move(saving);
  co_return ItemInfo::fromJson(answer);
}

QCoro::Task<std::vector<ItemSales>> LedgerRepository::itemSales(std::string businessId,
                                                                std::chrono::year_month_day from,
                                                                std::chrono::year_month_day to) {
  // Both dates go into the query as given, without a check here that `from` comes before `to`.
  auto asking =
      apiClient_.get(businessPath(businessId, {"items", "sales"}), itemSalesQuery(from, to));
  const Json answer = co_await std::move(asking);
  co_return recordsFromJson<ItemSales>(answer);
}

}  // namespace quenvar
