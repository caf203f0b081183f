// The shared vocabulary of the ledger interface: the two kinds of party, the four simple
// operations, the fixed words of sales and cash movements, and the ordered allocation map that
// payment forms fill and payment bodies send.
//
// The texts here are part of the server protocol and of the stored payloads of queued changes:
// they are written exactly as the server and the local tables spell them.
#pragma once

#include "core/book_kinds.h"
#include "platform/decimal.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar {

// The kinds of sale a transaction of type "Sale" carries. The operation form offers the first
// four; "Invoice" marks a sale recorded as an invoice.
namespace sale_kind {
inline constexpr std::string_view goods = "Goods";
inline constexpr std::string_view service = "Service";
inline constexpr std::string_view transfer = "Transfer";
inline constexpr std::string_view cash = "Cash";
inline constexpr std::string_view invoice = "Invoice";
}  // namespace sale_kind

// The kinds of a cash movement and the reasons of a balance correction.
namespace cash_movement_kind {
inline constexpr std::string_view deposit = "Deposit";
inline constexpr std::string_view withdrawal = "Withdrawal";
inline constexpr std::string_view transfer = "Transfer";
inline constexpr std::string_view correction = "Correction";
}  // namespace cash_movement_kind

namespace correction_reason {
inline constexpr std::string_view openingBalance = "OpeningBalance";
inline constexpr std::string_view countDifference = "CountDifference";
}  // namespace correction_reason

// The kinds of a catalogue item.
namespace item_kind {
inline constexpr std::string_view goods = "Goods";
inline constexpr std::string_view service = "Service";
}  // namespace item_kind

// A map from transaction id to an amount that keeps the order in which ids were first entered.
// Entering an id again replaces its amount and keeps its place.
class AllocationMap {
 public:
  using Entry = std::pair<std::string, Decimal>;
  using const_iterator = std::vector<Entry>::const_iterator;

  AllocationMap() = default;
  AllocationMap(std::initializer_list<Entry> entries);

  void set(std::string transactionId, Decimal amount);
  // The amount entered for the id, or null when there is none.
  const Decimal* find(std::string_view transactionId) const;

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

  bool operator==(const AllocationMap& other) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace quenvar
