#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/channels.h"
#include "platform/json_read.h"

using namespace quenvar;
using quenvar::json::Json;
using quenvar::json::JsonReadError;

namespace {

TEST(JsonRead, StrictReadersNameTheKeyAndTheWrongType) {
  Json obj = json::parseObject(R"({"name":"A","n":3,"flag":true,"none":null,"list":[1],"s":"7"})");
  EXPECT_EQ(json::requireString(obj, "name"), "A");
  EXPECT_EQ(json::requireInt(obj, "n"), 3);
  EXPECT_TRUE(json::requireBool(obj, "flag"));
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

TEST(Channels, CallsReachTheirPluginAndErrorsKeepTheirCode) {
  ChannelRegistry registry;
  registry.registerChannel("echo", [](const std::string& method, const Json& args) {
    if (method == "fail") throw ChannelException("denied", "no");
    if (method == "crash") throw std::runtime_error("boom");
    return Json{{"method", method}, {"args", args}};
  });
  Json result = registry.invoke("echo", "hello", Json{{"b", 2}, {"a", 1}});
  EXPECT_EQ(result["method"], "hello");
  EXPECT_EQ(result["args"].dump(), R"({"b":2,"a":1})");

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
  registry.registerChannel("echo", [](const std::string&, const Json&) { return Json(1); });
  EXPECT_EQ(registry.channelNames(), (std::vector<std::string>{"echo", "second"}));
  EXPECT_EQ(registry.invoke("echo", "x", Json()), Json(1));
}

}  // namespace
