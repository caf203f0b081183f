/*
 * Checks the UUID functions by what they return: the version digit and layout, distinctness on one
 * thread and across several, published name-based values, creation order and strict parsing.
 * Format checks go through one lower-case pattern whose only capture is the version digit, and
 * distinctness is checked by comparing a set's size with the number of ids made.
 */
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace uuid = quenvar::uuid;

namespace {

const std::regex kLowerUuid("^[0-9a-f]{8}-[0-9a-f]{4}-([0-9a-f])[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

int versionOf(const std::string& id) {
  std::smatch m;
  EXPECT_TRUE(std::regex_match(id, m, kLowerUuid)) << id;
  // Base 16 because the pattern lets the version position hold a to f as well as 0 to 9.
  return std::stoi(m[1].str(), nullptr, 16);
}

TEST(Uuid, VersionsAndFormat) {
  EXPECT_EQ(versionOf(uuid::v4()), 4);
  EXPECT_EQ(versionOf(uuid::v7()), 7);
  EXPECT_EQ(versionOf(uuid::v5(uuid::kNamespaceUrl, "x")), 5);
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(uuid::v4());
  EXPECT_EQ(ids.size(), 1000u);
}

// Random ids made on several threads at once (a worker's and the screens') never meet: each
// thread's bytes are its own.
TEST(Uuid, IdsMadeOnSeveralThreadsAtOnceAreAllDistinct) {
  constexpr int kThreads = 4;
  constexpr int kEach = 3000;
  std::vector<std::vector<std::string>> made(kThreads);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&made, t] {
        // No lock is needed: the outer vector keeps its size, and each thread appends only to its
        // own list.
        for (int i = 0; i < kEach; ++i) made[t].push_back(i % 2 == 0 ? uuid::v4() : uuid::v7());
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  std::set<std::string> ids;
  for (const auto& list : made) {
    for (const std::string& id : list) {
      EXPECT_NE(versionOf(id), 0);
      ids.insert(id);
    }
  }
  EXPECT_EQ(ids.size(), std::size_t{kThreads * kEach});
}

TEST(Uuid, NameBasedIdsMatchPublishedValues) {
  EXPECT_EQ(uuid::v5(uuid::kNamespaceDns, "python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  EXPECT_EQ(uuid::v5(uuid::kNamespaceUrl, "https://www.example.com/"),
            "3d3ed9d2-aa3d-5fa6-90e8-ed662e90f559");
  // The URL namespace again, in capitals: the case of its hex digits must not change the result.
  EXPECT_EQ(uuid::v5("6BA7B811-9DAD-11D1-80B4-00C04FD430C8", "https://www.example.com/"),
            "3d3ed9d2-aa3d-5fa6-90e8-ed662e90f559");
  EXPECT_THROW(uuid::v5("not-a-uuid", "x"), std::invalid_argument);
}

TEST(Uuid, TimeOrderedIdsSortInCreationOrder) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back(uuid::v7());
  // is_sorted also accepts equal neighbours, so the set's size below rules out repeats.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  // The first 48 bits carry the Unix milliseconds.
  std::string at = uuid::v7At(0x0123456789ABLL);
  // 48 bits are 12 hex digits, which with one hyphen make 13 characters.
  EXPECT_EQ(at.substr(0, 13), "01234567-89ab");
}

TEST(Uuid, ParseAcceptsOnlyTheCanonicalShape) {
  EXPECT_TRUE(uuid::isValid("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
  for (const char* bad : {"", "6ba7b8119dad11d180b400c04fd430c8", "6ba7b811-9dad-11d1-80b4-00c04fd430c",
                          "6ba7b811-9dad-11d1-80b4-00c04fd430cg", "{6ba7b811-9dad-11d1-80b4-00c04fd430c8}"}) {
    EXPECT_FALSE(uuid::isValid(bad)) << bad;
  }
}

}  // namespace
