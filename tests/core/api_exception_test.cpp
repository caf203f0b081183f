/*
 * Checks how a failed server call is turned into an ApiException: which code, status, message and
 * field errors it ends up with, and when it counts as a network failure. The tests build a
 * TransportFailure by hand and pass it to fromTransportError, so no server is involved. The
 * outcome depends on three things in this order: a cause already stored in the failure is returned
 * as it is, a kind without an answer gives the network code, and a badResponse is read from its
 * status and body.
 */
#include "core/api_exception.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quenvar {
namespace {

using Kind = TransportFailure::Kind;

TEST(ApiException, TextFormWritesAbsentValuesAsNull) {
  EXPECT_EQ(ApiException("period_closed", 409, "Fiscal year closed").toString(),
            "ApiException(period_closed, status: 409, message: Fiscal year closed)");
  EXPECT_EQ(ApiException("code_taken").toString(),
            "ApiException(code_taken, status: null, message: null)");
  EXPECT_EQ(ApiException("http_500", 500).toString(),
            "ApiException(http_500, status: 500, message: null)");
  // what() must give the same text as toString(). Status and message are independent, so a message
  // can stand beside a null status.
  EXPECT_STREQ(ApiException("x", std::nullopt, "m").what(),
               "ApiException(x, status: null, message: m)");
}

TEST(ApiException, OnlyTheTwoUnreachableCodesAreNetwork) {
  // Taking these addresses compiles because both functions return references; returning by value
  // would break this loop.
  for (const ApiException* e : {&ApiException::network(), &ApiException::noServer()}) {
    EXPECT_TRUE(e->isNetwork()) << e->code();
    EXPECT_FALSE(e->status().has_value());
    EXPECT_FALSE(e->message().has_value());
    EXPECT_TRUE(e->fieldErrors().empty());
  }
  EXPECT_EQ(ApiException::network().code(), "network");
  EXPECT_EQ(ApiException::noServer().code(), "no_server");
  // The code must match exactly: "Network" differs in case and "network_error" merely begins with
  // the right word. An http_503 is still an answer from a server.
  for (const char* code : {"http_503", "validation_failed", "Network", "network_error", ""}) {
    EXPECT_FALSE(ApiException(code).isNetwork()) << code;
  }
}

TEST(ApiException, FailuresWithoutAnAnswerAreNetwork) {
  // Whatever status and body the failure carries, a time-out or connection error is "network".
  for (Kind kind : {Kind::connectTimeout, Kind::sendTimeout, Kind::receiveTimeout,
                    Kind::connectionError, Kind::noResponse}) {
    // The body holds a readable code on purpose: if it were looked at, the result would be
    // period_closed with status 500.
    TransportFailure failure{kind, 500, R"({"code":"period_closed"})", std::nullopt};
    ApiException e = ApiException::fromTransportError(failure);
    EXPECT_EQ(e.code(), "network") << int(kind);
    EXPECT_FALSE(e.status().has_value());
    EXPECT_TRUE(e.isNetwork());
  }
}

TEST(ApiException, ACauseIsPassedOnUnchanged) {
  // Neither kind gives no_server by itself: without the cause, connectionError would end as
  // network and badResponse as other.
  ApiException cause("no_server");
  for (Kind kind : {Kind::connectionError, Kind::badResponse}) {
    TransportFailure failure{kind, 400, R"({"code":"other"})", cause};
    // This goes through the free function, the other calls through the static member; both must
    // hand back the cause.
    ApiException e = fromTransportError(failure);
    EXPECT_EQ(e.code(), "no_server");
    EXPECT_FALSE(e.status().has_value());
  }
  ApiException detailed("period_closed", 409, "Closed", {{"date", {"closed"}}});
  ApiException e = ApiException::fromTransportError({Kind::noResponse, 0, "", detailed});
  EXPECT_EQ(e.toString(), detailed.toString());
  // toString() leaves out the field errors, so they need their own comparison.
  EXPECT_EQ(e.fieldErrors(), detailed.fieldErrors());
}

// One row of the table: status and body go into the failure, the rest is what must come out. The
// status is also the expected one.
struct BodyCase {
  const char* label;
  int status;
  const char* body;
  const char* code;
  std::optional<std::string> message;
  FieldErrors fieldErrors;
};

// A text in "code" wins. Without one, a JSON object gives validation_failed for 400 and http_ plus
// the status otherwise, so {} with 404 gives http_404. If the body is no object, or code or title
// has a wrong type, the whole body is dropped and even 400 becomes http_400.
TEST(ApiException, ErrorAnswersAreReadFromTheirBody) {
  // Field errors keep just the members that are arrays. Elements that are not texts become their
  // JSON text, so 5 turns into "5", and an empty array stays as a field with no messages.
  const BodyCase cases[] = {
      {"object with code, title and errors",
       409,
       R"({"code":"period_closed","title":"Closed","errors":{"Date":["a","b"]}})",
       "period_closed",
       "Closed",
       {{"Date", {"a", "b"}}}},
      {"400 without code is validation_failed",
       400,
       R"({"title":"One or more validation errors occurred.","errors":{"CurrentPassword":["Wrong"]}})",
       "validation_failed",
       "One or more validation errors occurred.",
       {{"CurrentPassword", {"Wrong"}}}},
      {"500 without code keeps the field errors",
       500,
       R"({"title":"One or more validation errors occurred.","errors":{"CurrentPassword":["Wrong"]}})",
       "http_500",
       "One or more validation errors occurred.",
       {{"CurrentPassword", {"Wrong"}}}},
      {"empty object", 404, "{}", "http_404", std::nullopt, {}},
      {"null code and title count as absent",
       400,
       R"({"code":null,"title":null})",
       "validation_failed",
       std::nullopt,
       {}},
      {"errors with members that are no arrays",
       422,
       R"({"code":"validation_failed","errors":{"Name":"required","Amount":["must be > 0",5,null,{"a":1},true],"Flag":true,"Nested":{"x":["y"]},"Empty":[]}})",
       "validation_failed",
       std::nullopt,
       {{"Amount", {"must be > 0", "5", "null", R"({"a":1})", "true"}}, {"Empty", {}}}},
      {"errors that is not an object",
       409,
       R"({"code":"code_taken","errors":["taken"]})",
       "code_taken",
       std::nullopt,
       {}},
      {"text body", 400, "Bad Request", "http_400", std::nullopt, {}},
      {"empty body", 502, "", "http_502", std::nullopt, {}},
      {"array body", 400, R"([{"code":"period_closed"}])", "http_400", std::nullopt, {}},
      {"string body", 403, R"("permission_denied")", "http_403", std::nullopt, {}},
      {"truncated JSON", 500, R"({"code":"period_closed")", "http_500", std::nullopt, {}},
      {"code that is not a text",
       400,
       R"({"code":42,"title":"t","errors":{"a":["b"]}})",
       "http_400",
       std::nullopt,
       {}},
      {"title that is not a text",
       409,
       R"({"code":"code_taken","title":["t"]})",
       "http_409",
       std::nullopt,
       {}},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.label);
    ApiException e =
        ApiException::fromTransportError({Kind::badResponse, c.status, c.body, std::nullopt});
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.status(), c.status);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.fieldErrors(), c.fieldErrors);
    // Even a 502 without a usable body is an answer, so it must not be reported as a lost
    // connection.
    EXPECT_FALSE(e.isNetwork());
  }
}

}  // namespace
}  // namespace quenvar
