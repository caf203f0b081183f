/*
 * Checks how one page of a list is read from a JSON object and how it tells whether another page
 * follows. The caller supplies the function that reads an item, so fromJson checks the page's own
 * fields and passes each item on. A bad field or a failing item gives an exception, not a partly
 * filled page.
 */
#include "platform/paged.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace quenvar {
namespace {

using json::Json;

std::string readName(const Json& item) { return json::requireString(item, "name"); }

Paged<std::string> read(const char* text) {
  return Paged<std::string>::fromJson(Json::parse(text), readName);
}

TEST(Paged, ReadsAPageObject) {
  Paged<std::string> page = read(
      R"({"items":[{"name":"a"},{"name":"b","extra":1}],"page":2,"pageSize":2,"totalCount":5})");
  EXPECT_EQ(page.items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(page.page, 2);
  EXPECT_EQ(page.pageSize, 2);
  EXPECT_EQ(page.totalCount, 5);
  EXPECT_TRUE(page.hasNextPage());

  Paged<std::string> empty = read(R"({"items":[],"page":1,"pageSize":50,"totalCount":0})");
  EXPECT_TRUE(empty.items.empty());
  EXPECT_FALSE(empty.hasNextPage());
}

TEST(Paged, FurtherPageRule) {
  struct Row {
    std::int64_t page, pageSize, totalCount;
    bool hasNext;
  };
  // A further page exists when page times pageSize is less than totalCount: 3 x 20 = 60 leaves one
  // of 61 rows, 4 x 20 = 80 leaves none. INT64_MAX / 2 times 4 does not fit in 64 bits, so the
  // plain product cannot be used. Zero and negative input needs its own check, since -1 x 10 is
  // also less than 10.
  const Row rows[] = {
      {1, 50, 50, false},
      {1, 50, 51, true},
      {2, 50, 51, false},
      {1, 50, 0, false},
      {3, 20, 61, true},
      {4, 20, 61, false},
      {1, 1, 1, false},
      // Large values do not overflow.
      {INT64_MAX / 2, 4, INT64_MAX, false},
      {1, INT64_MAX, INT64_MAX, false},
      {INT64_MAX - 1, 1, INT64_MAX, true},
      // Nonsense built by hand never asks for more pages.
      {1, 0, 10, false},
      {1, -5, 10, false},
      {-1, 10, 10, false},
  };
  for (const Row& r : rows) {
    Paged<int> page{{}, r.page, r.pageSize, r.totalCount};
    EXPECT_EQ(page.hasNextPage(), r.hasNext)
        << r.page << " x " << r.pageSize << " < " << r.totalCount;
  }
}

TEST(Paged, RefusesPagesOfTheWrongShape) {
  // Each body is well-formed JSON, so the refusal comes from reading the page and not from
  // parsing. 18446744073709551615 is 2^64 - 1 and does not fit the signed 64-bit count.
  const char* bodies[] = {
      R"({"items":[],"page":1,"pageSize":50})",        // no totalCount
      R"({"page":1,"pageSize":50,"totalCount":0})",    // no items
      R"({"items":[],"pageSize":50,"totalCount":0})",  // no page
      R"({"items":[],"page":1,"totalCount":0})",       // no pageSize
      R"({"items":null,"page":1,"pageSize":50,"totalCount":0})",
      R"({"items":{},"page":1,"pageSize":50,"totalCount":0})",
      R"({"items":[1],"page":1,"pageSize":50,"totalCount":1})",  // item not an object
      R"({"items":[["a"]],"page":1,"pageSize":50,"totalCount":1})",
      R"({"items":[],"page":"1","pageSize":50,"totalCount":0})",
      R"({"items":[],"page":1,"pageSize":50.5,"totalCount":0})",
      R"({"items":[],"page":1,"pageSize":50,"totalCount":null})",
      R"({"items":[],"page":0,"pageSize":50,"totalCount":0})",  // pages count from 1
      R"({"items":[],"page":1,"pageSize":0,"totalCount":5})",   // would page forever
      R"({"items":[],"page":1,"pageSize":50,"totalCount":-1})",
      R"({"items":[],"page":1,"pageSize":50,"totalCount":18446744073709551615})",
      R"([])",
  };
  for (const char* body : bodies) EXPECT_THROW(read(body), json::JsonReadError) << body;
  // A failing item reader fails the whole read.
  EXPECT_THROW(read(R"({"items":[{"name":"a"},{"id":1}],"page":1,"pageSize":50,"totalCount":2})"),
               json::JsonReadError);
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // cannot supply an int item.
  auto refuse = [](const Json&) -> int { throw std::runtime_error("item refused"); };
  EXPECT_THROW(Paged<int>::fromJson(
                   Json::parse(R"({"items":[{}],"page":1,"pageSize":1,"totalCount":1})"), refuse),
               std::runtime_error);
}

}  // namespace
}  // namespace quenvar
