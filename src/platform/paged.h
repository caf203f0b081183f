// Paged: one page of a longer list, the same for the server's paged answers and for lists that
// the device builds from its own rows, so that every screen pages the same way.
#pragma once

#include "platform/json_read.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace quenvar {

namespace detail {
struct PageHeader {
  std::int64_t page = 1;
  std::int64_t pageSize = 0;
  std::int64_t totalCount = 0;
};
// Checks the page object and calls `eachItem` with every element of its "items", in order.
PageHeader readPage(const json::Json& object,
                    const std::function<void(const json::Json&)>& eachItem);
}  // namespace detail

template <class T>
struct Paged {
  std::vector<T> items;         // this page's items, in list order
  std::int64_t page = 1;        // counted from 1
  std::int64_t pageSize = 0;    // the size the list was cut with
  std::int64_t totalCount = 0;  // items over all pages

  // A further page exists when page × pageSize is less than totalCount.
  bool hasNextPage() const {
    if (pageSize <= 0 || page < 0 || totalCount <= 0) return false;
    // page * pageSize < totalCount, without overflow.
    return page <= (totalCount - 1) / pageSize;
  }

  // A page object: "items" (array of objects, each built by `itemFromJson`), "page", "pageSize"
  // and "totalCount" (integers; page and pageSize at least 1, totalCount at least 0). A missing
  // key, a value of another type or out of range throws json::JsonReadError; a failure of
  // `itemFromJson` passes through.
  template <class ItemReader>
  static Paged fromJson(const json::Json& object, ItemReader&& itemFromJson) {
    Paged result;
    detail::PageHeader header = detail::readPage(
        object, [&](const json::Json& item) { result.items.push_back(itemFromJson(item)); });
    result.page = header.page;
    result.pageSize = header.pageSize;
    result.totalCount = header.totalCount;
    return result;
  }
};

}  // namespace quenvar
