/*
 * Builds the address of the form that can correct a posted entry, and cancels that entry once its
 * replacement is saved. The address carries the old id in its query; finishCorrection later
 * reverses the entry with that id, then invalidates the cached ledger reads. An empty result means
 * success there, but "cannot be corrected" from correctionRoute.
 */
#include "books/corrections.h"

#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "ledger/ledger_api.h"
#include "localization/texts/ledger_forms_texts.h"

#include <QUrl>

#include <exception>
#include <memory>

namespace quenvar {

namespace {

// An id as one percent-encoded piece of a route: a "/" or "?" in it cannot change the route.
std::string encoded(const std::string& id) {
  // The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing: "a/b" becomes
  // "a%2Fb".
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id))).toStdString();
}

}  // namespace

std::optional<std::string> correctionRoute(const TransactionDetails& details) {
  // Tested before the type, so an invoice gets no route even when it is a "Sale" with a customer.
  if (details.invoice) return std::nullopt;
  const TransactionSummary& summary = details.summary;
  const std::string query = "?correct=" + encoded(summary.id);
  const std::string& type = summary.type;
  // A sale without a customer matches no later type and falls through to the empty result. Sale
  // "7" of customer "3" gives "/customers/3/sale?correct=7".
  if (type == "Sale" && summary.customerId) {
    return "/customers/" + encoded(*summary.customerId) + "/sale" + query;
  }
  if (type == "CustomerPayment" && summary.customerId) {
    return "/customers/" + encoded(*summary.customerId) + "/payment" + query;
  }
  if (type == "Purchase" && summary.supplierId) {
    return "/suppliers/" + encoded(*summary.supplierId) + "/purchase" + query;
  }
  if (type == "SupplierPayment" && summary.supplierId) {
    return "/suppliers/" + encoded(*summary.supplierId) + "/payment" + query;
  }
  if (type == "Income") return "/transactions/new/income" + query;
  if (type == "Expense") return "/transactions/new/expense" + query;
  return std::nullopt;
}

std::string correctionReason(const AppLocalizations& l10n, const OptionalText& number) {
  return tr(l10n, texts::corrections::correctedReason, {{"number", number.value_or("")}});
}

std::string deletionReason(const AppLocalizations& l10n, const OptionalText& number) {
  return tr(l10n, texts::corrections::deletedReason, {{"number", number.value_or("")}});
}

// The business id and the old entry are taken by value, so they live in the coroutine across its
// suspension; the container and the texts are references and must outlive the task.
QCoro::Task<std::optional<std::string>> finishCorrection(StateContainer& container,
                                                         const AppLocalizations& l10n,
                                                         std::string businessId,
                                                         TransactionSummary old) {
  std::shared_ptr<LedgerApi> ledger = container.read(ledgerRepositoryProvider);
  const std::string reason = correctionReason(l10n, old.number);
  std::exception_ptr failure;
  try {
    QCoro::Task<TransactionDetails> reversing = ledger->reverse(businessId, old.id, reason);
    co_await std::move(reversing);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (failure) {
    co_return tr(l10n, texts::corrections::notCancelled,
                 {{"number", old.number.value_or("")}, {"error", describeError(l10n, failure)}});
  }
  invalidateLedger(container, businessId);
  co_return std::nullopt;
}

}  // namespace quenvar
