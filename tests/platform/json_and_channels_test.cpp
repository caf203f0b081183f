/*
 * Checks strict reading of JSON and the registry that passes named calls to plugin handlers.
 * Reading goes from text to a value and then to typed fields, and bad syntax, excessive nesting, a
 * missing key or a wrong type all end in JsonReadError. The registry hands JSON arguments to the
 * handler of a channel and reports failures as a ChannelException whose code tells the causes
 * apart.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/channels.h"
#include "platform/json_read.h"

#include <iterator>
#include <string>

using namespace quenvar;
using quenvar::json::Json;
using quenvar::json::JsonReadError;

namespace {

TEST(JsonRead, StrictReadersNameTheKeyAndTheWrongType) {
  Json obj = json::parseObject(R"({"name":"A","n":3,"flag":true,"none":null,"list":[1],"s":"7"})");
  EXPECT_EQ(json::requireString(obj, "name"), "A");
  EXPECT_EQ(json::requireInt(obj, "n"), 3);
  EXPECT_TRUE(json::requireBool(obj, "flag"));
  // An optional reader gives no value for null as for an absent key. A required reader refuses
  // null as a wrong type, and an optional one still refuses a value of another type.
  EXPECT_EQ(json::optionalString(obj, "none"), std::nullopt);
  EXPECT_EQ(json::optionalString(obj, "absent"), std::nullopt);
  EXPECT_EQ(json::requireArray(obj, "list").size(), 1u);

  struct Bad {
    std::function<void()> read;
    const char* message;
  };
  for (const auto& bad : std::vector<Bad>{
           {[&] { json::requireString(obj, "absent"); }, "missing key \"absent\""},
           {[&] { json::requireInt(obj, "s"); }, "\"s\": expected integer, got string"},
           {[&] { json::optionalBool(obj, "n"); }, "\"n\": expected boolean, got number"},
           {[&] { json::requireString(obj, "none"); }, "\"none\": expected string, got null"},
           {[&] { json::parseObject("[1]"); }, "expected object, got array"},
       }) {
    try {
      bad.read();
      ADD_FAILURE() << "no error for " << bad.message;
    } catch (const JsonReadError& e) {
      EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(json::parse("{nope"), JsonReadError);
}

// The reader's depth limit: the document itself is level 1.
constexpr std::size_t kMaxDepth = 256;

// `depth` arrays (or objects) one inside the other around `core`.
std::string nested(std::size_t depth, bool objects, const std::string& core = "1") {
  std::string text;
  // One object level adds six characters, five to open it and one to close it; an array level adds
  // two.
  text.reserve(depth * 6 + core.size());
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "{\"k\":" : "[";
  text += core;
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
  return text;
}

std::size_t depthOf(const Json& value) {
  std::size_t depth = 0;
  // Goes down through the first element of each container until it meets a scalar. The containers
  // on that path must not be empty, since begin() of an empty one has nothing to point at.
  for (const Json* at = &value; at->is_structured(); at = &*at->begin()) ++depth;
  return depth;
}

TEST(JsonRead, NestingDeeperThanTheLimitIsRefusedWithTheReadersError) {
  // A short answer of deep nesting, followed by a member: the reader must neither recurse on it
  // nor copy it when the next member joins.
  for (const std::size_t depth : {std::size_t{5000}, std::size_t{70000}}) {
    for (const bool objects : {false, true}) {
      // The outer object adds a level of its own, and the member "b" after the deep value makes
      // the reader go on past it.
      const std::string text = "{\"a\":" + nested(depth, objects) + ",\"b\":1}";
      try {
        json::parse(text);
        ADD_FAILURE() << depth << " levels were read";
      } catch (const JsonReadError& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than 256 levels"), std::string::npos)
            << e.what();
      }
    }
  }
  // The limit itself: the document is level 1.
  for (const bool objects : {false, true}) {
    const Json deepest = json::parse(nested(kMaxDepth, objects));
    EXPECT_EQ(depthOf(deepest), kMaxDepth);
    EXPECT_EQ(json::parse(deepest.dump()), deepest);  // copied, dumped, compared
    EXPECT_THROW(json::parse(nested(kMaxDepth + 1, objects)), JsonReadError);
  }
  // Scalars and empty containers at the limit are still values of that level.
  EXPECT_NO_THROW(json::parse(nested(kMaxDepth - 1, false, "[]")));
  // 255 arrays around an empty one put it at level 256, which is allowed. 256 arrays around an
  // empty object put that at level 257, so an empty container counts as a level of its own.
  EXPECT_THROW(json::parse(nested(kMaxDepth, false, "{}")), JsonReadError);
}

TEST(JsonRead, ObjectsKeepTheirOrderAndALaterDuplicateKeyWins) {
  const Json value = json::parse(
      R"({"z":1,"a":{"y":[1,{"q":2}],"x":null},"m":"t","a":{"again":true},"z":3,"n":[[],{}]})");
  // A repeated key keeps the place of its first appearance and takes the last value: "z" stays
  // first with 3. The earlier object under "a" is replaced whole, not merged, so neither "y" nor
  // "x" survives.
  EXPECT_EQ(value.dump(), R"({"z":3,"a":{"again":true},"m":"t","n":[[],{}]})");
  // Many members, each found by key afterwards.
  std::string text = "{";
  for (int i = 0; i < 500; ++i) {
    // Even numbers get nested objects and odd ones nested arrays, so member 234 is 20 objects
    // deep.
    text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + nested(20, i % 2 == 0);
  }
  text += "}";
  const Json wide = json::parse(text);
  ASSERT_EQ(wide.size(), 500u);
  EXPECT_EQ(wide.begin().key(), "0");
  EXPECT_EQ(std::prev(wide.end()).key(), "499");
  EXPECT_EQ(depthOf(json::requireField(wide, "234")), 20u);
}

TEST(Channels, CallsReachTheirPluginAndErrorsKeepTheirCode) {
  ChannelRegistry registry;
  registry.registerChannel("echo", [](const std::string& method, const Json& args) {
    if (method == "fail") throw ChannelException("denied", "no");
    if (method == "crash") throw std::runtime_error("boom");
    return Json{{"method", method}, {"args", args}};
  });
  Json result = registry.invoke("echo", "hello", Json{{"b", 2}, {"a", 1}});
  EXPECT_EQ(result["method"], "hello");
  // The handler gets the arguments in the order they were given, "b" before "a".
  EXPECT_EQ(result["args"].dump(), R"({"b":2,"a":1})");

  // Returns "none" when the call succeeds. An exception of another type is not caught here and
  // fails the test, so a handler's runtime_error must arrive already turned into a
  // ChannelException.
  auto codeOf = [&](const std::string& channel, const std::string& method) {
    try {
      registry.invoke(channel, method, Json::object());
    } catch (const ChannelException& e) {
      return e.code();
    }
    return std::string("none");
  };
  EXPECT_EQ(codeOf("echo", "fail"), "denied");
  EXPECT_EQ(codeOf("echo", "crash"), "plugin_error");
  EXPECT_EQ(codeOf("missing", "x"), "missing_plugin");

  registry.registerChannel("second", [](const std::string&, const Json&) { return Json(); });
  // Registering a name again replaces its handler: the name is listed once, and the call below
  // gets 1 instead of the echoed method.
  registry.registerChannel("echo", [](const std::string&, const Json&) { return Json(1); });
  EXPECT_EQ(registry.channelNames(), (std::vector<std::string>{"echo", "second"}));
  EXPECT_EQ(registry.invoke("echo", "x", Json()), Json(1));
}

}  // namespace
