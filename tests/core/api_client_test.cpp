#include "core/api_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/decimal_format.h"
#include "core/server_url.h"
#include "platform/async.h"
#include "platform/json_read.h"
#include "support/api_failure.h"
#include "support/quick_client.h"
#include "support/test_server.h"
#include "support/test_token_source.h"

using namespace quenvar;
using namespace quenvar::testing;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

template <typename A, typename B>
QCoro::Task<std::pair<A, B>> both(QCoro::Task<A> first, QCoro::Task<B> second) {
  A a = co_await std::move(first);
  B b = co_await std::move(second);
  co_return std::pair<A, B>{std::move(a), std::move(b)};
}

// ---- server addresses ---------------------------------------------------------------------------

TEST(ServerUrl, NormalizesAcceptableAddresses) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  https://Books.Example.com///  ", "https://books.example.com"},
      {"http://localhost:8080/", "http://localhost:8080"},
      {"HTTP://server:80/base/", "http://server/base"},
      {"https://server:443", "https://server"},
      {"https://server:8443/quenvar", "https://server:8443/quenvar"},
      {"http://[::1]:5000/", "http://[::1]:5000"},
      {"http://192.168.1.20", "http://192.168.1.20"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(normalizeServerUrl(text), expected) << text;
  }
}

TEST(ServerUrl, RefusesOtherSchemesQueriesFragmentsAndUsers) {
  for (const char* text : {"", "   ", "server.example.com", "ftp://server", "file:///etc/passwd",
                           "javascript:alert(1)", "https://", "http:///path", "https://server?x=1",
                           "https://server/?", "https://server#top", "https://user:secret@server",
                           "http://@server", "https://exa mple.com", "https://server:99999"}) {
    EXPECT_EQ(normalizeServerUrl(text), std::nullopt) << text;
  }
}

TEST(ServerUrl, LoopbackNamesThisComputerOnly) {
  EXPECT_TRUE(isLoopbackServer("http://localhost:5000"));
  EXPECT_TRUE(isLoopbackServer("http://LOCALHOST"));
  EXPECT_TRUE(isLoopbackServer("http://127.0.0.1:8080/api"));
  EXPECT_TRUE(isLoopbackServer("http://[::1]:5000"));
  EXPECT_FALSE(isLoopbackServer("http://127.0.0.2"));
  EXPECT_FALSE(isLoopbackServer("https://localhost.example.com"));
  EXPECT_FALSE(isLoopbackServer("http://192.168.1.20"));
  EXPECT_FALSE(isLoopbackServer("not an address"));
}

TEST(ServerUrl, BuiltInServerIsNormalisedOrNone) {
  const AppConfig config = AppConfig::fromEnvironment();
  if (config.serverUrl) {
    EXPECT_EQ(normalizeServerUrl(*config.serverUrl), config.serverUrl);
  }
}

TEST(ApiClientSetup, OnlyHttpAndHttpsServersAreAccepted) {
  EXPECT_THROW(ApiClient("ftp://server"), std::invalid_argument);
  EXPECT_THROW(ApiClient("file:///tmp/x"), std::invalid_argument);
  EXPECT_THROW(ApiClient("server.example.com"), std::invalid_argument);
  const ApiClient client("https://Server.Example.com/");
  EXPECT_EQ(client.serverUrl(), "https://server.example.com");
  EXPECT_EQ(client.baseUrl(), "https://server.example.com/api/v1");
  EXPECT_TRUE(client.isConfigured());
}

// ---- JSON calls ---------------------------------------------------------------------------------

TEST(ApiClient, SendsAndReadsJsonInKeyOrderBelowTheApiPath) {
  TestServer server;
  server.reply("POST", "/api/v1/parties", Reply::json(Json{{"zeta", 1}, {"alpha", 2}}, 201));
  ApiClient client(server.url(), quickClientOptions());

  Json body{{"name", "Karim"}, {"balance", "12.50"}, {"active", true}};
  Json answer = runToCompletion(client.post("/parties", body));

  EXPECT_EQ(answer.dump(), R"({"zeta":1,"alpha":2})");
  const auto seen = server.requests("POST", "/api/v1/parties");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, R"({"name":"Karim","balance":"12.50","active":true})");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("Accept"), "application/json");
}

TEST(ApiClient, GetPutDeleteAndBytes) {
  TestServer server;
  server.reply("GET", "/api/v1/items", Reply::json(Json::array({1, 2})));
  server.reply("PUT", "/api/v1/items/7", Reply::json(Json{{"id", 7}}));
  server.reply("DELETE", "/api/v1/items/7", Reply::empty(204));
  const std::string png("\x89PNG\r\n\x1a\n\0\0\x01", 11);
  server.reply("GET", "/api/v1/logo", Reply::text(200, png, "image/png"));
  ApiClient client(server.url(), quickClientOptions());

  EXPECT_EQ(runToCompletion(client.get("/items", {{"page", "2"}, {"pageSize", "50"}})),
            Json::array({1, 2}));
  EXPECT_EQ(runToCompletion(client.put("/items/7", Json{{"name", "Tea"}}))["id"], 7);
  runToCompletion(client.deleteResource("/items/7"));
  const QByteArray bytes = runToCompletion(client.getBytes("/logo"));
  EXPECT_EQ(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), png);

  const auto get = server.requests("GET", "/api/v1/items");
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(get[0].target, "/api/v1/items?page=2&pageSize=50");
  const auto del = server.requests("DELETE", "/api/v1/items/7");
  ASSERT_EQ(del.size(), 1u);
  EXPECT_TRUE(del[0].body.empty());
}

QCoro::Task<Json> callOnATemporaryClient(std::string url) {
  auto calling = ApiClient(url).get("/items");
  Json answer = co_await std::move(calling);
  co_return answer;
}

TEST(ApiClient, CallOutlivesEveryHandleOfItsClient) {
  TestServer server;
  server.reply("GET", "/api/v1/items", Reply::json(Json::array({1})).delayedBy(50ms));
  EXPECT_EQ(runToCompletion(callOnATemporaryClient(server.url())), Json::array({1}));
}

TEST(ApiClient, PostWithoutBodySendsNoBodyAndEmptyAnswerIsNull) {
  TestServer server;
  server.reply("POST", "/api/v1/sync/run", Reply::empty(204));
  ApiClient client(server.url(), quickClientOptions());
  EXPECT_TRUE(runToCompletion(client.post("/sync/run")).is_null());
  const auto seen = server.requests("POST", "/api/v1/sync/run");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].body.empty());
}

TEST(ApiClient, SuccessfulAnswerThatIsNotJsonIsNotAnApiException) {
  TestServer server;
  server.reply("GET", "/api/v1/page", Reply::text(200, "<html>captive portal</html>", "text/html"));
  ApiClient client(server.url(), quickClientOptions());
  EXPECT_THROW(runToCompletion(client.get("/page")), json::JsonReadError);
}

TEST(ApiClient, ErrorAnswersBecomeApiExceptions) {
  struct Case {
    Reply reply;
    std::string code;
    int status;
    std::optional<std::string> message;
    FieldErrors fieldErrors;
  };
  const std::vector<Case> cases = {
      {Reply::json(Json{{"code", "period_closed"}, {"title", "Closed"}}, 409),
       "period_closed",
       409,
       "Closed",
       {}},
      {Reply::json(Json{{"title", "Invalid"}, {"errors", {{"Name", {"Required"}}, {"x", 5}}}}, 400),
       "validation_failed", 400, "Invalid", FieldErrors{{"Name", {"Required"}}}},
      {Reply::json(Json{{"errors", {{"Name", {"Required"}}}}}, 500), "http_500", 500, std::nullopt,
       FieldErrors{{"Name", {"Required"}}}},
      {Reply::text(502, "Bad gateway"), "http_502", 502, std::nullopt, {}},
      {Reply::json(Json::array({1}), 422), "http_422", 422, std::nullopt, {}},
      {Reply::empty(404), "http_404", 404, std::nullopt, {}},
      {Reply::error(403, "permission_denied"), "permission_denied", 403, std::nullopt, {}},
  };
  TestServer server;
  ApiClient client(server.url(), quickClientOptions());
  for (const auto& c : cases) {
    server.reply("GET", "/api/v1/thing", c.reply);
    const ApiException e = apiFailure(client.get("/thing"));
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.status(), c.status) << c.code;
    EXPECT_EQ(e.message(), c.message) << c.code;
    EXPECT_EQ(e.fieldErrors(), c.fieldErrors) << c.code;
    EXPECT_FALSE(e.isNetwork());
  }
}

// ---- paths, queries and uploads -----------------------------------------------------------------

TEST(ApiClient, IdsAreEncodedAsOnePathSegment) {
  TestServer server;
  server.on("GET", "/api/v1/businesses/:id/parties/:party", [](const RecordedRequest& r) {
    return Reply::json(Json{{"id", r.params.at("id")}, {"party", r.params.at("party")}});
  });
  ApiClient client(server.url(), quickClientOptions());

  const std::string id = "a/b c?d#e%f&g=h+i";
  const std::string party = "حساب.1";
  Json answer = runToCompletion(client.get(ApiClient::path({"businesses", id, "parties", party})));

  EXPECT_EQ(answer["id"], id);
  EXPECT_EQ(answer["party"], party);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target,
            "/api/v1/businesses/a%2Fb%20c%3Fd%23e%25f%26g%3Dh%2Bi/parties/"
            "%D8%AD%D8%B3%D8%A7%D8%A8.1");
}

TEST(ApiClient, DotEmptyAndRawUnsafePathsAreRefused) {
  EXPECT_THROW(ApiClient::segment(""), std::invalid_argument);
  EXPECT_THROW(ApiClient::segment("."), std::invalid_argument);
  EXPECT_THROW(ApiClient::segment(".."), std::invalid_argument);
  EXPECT_EQ(ApiClient::segment("..."), "...");
  EXPECT_EQ(ApiClient::path({"a", "b-c_d~e"}), "/a/b-c_d~e");

  TestServer server;
  server.reply("GET", "*", Reply::json(Json::object()));
  ApiClient client(server.url(), quickClientOptions());
  for (const char* path : {"items", "/", "/a/../b", "/a/./b", "/a/%2e%2E/b", "/a//b", "/a/",
                           "/a?b=1", "/a#b", "/a b", "/a/\r\nX: y", "/a%zz", "/حساب"}) {
    EXPECT_THROW(runToCompletion(client.get(path)), std::invalid_argument) << path;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(ApiClient, QueryNamesAndValuesAreEncoded) {
  TestServer server;
  server.reply("GET", "/api/v1/search", Reply::json(Json::object()));
  ApiClient client(server.url(), quickClientOptions());
  const std::string value = "a&b=c+d é/?#%";
  runToCompletion(client.get("/search", {{"q", value}, {"x&y", "1"}, {"empty", ""}}));

  ASSERT_EQ(server.requests().size(), 1u);
  const RecordedRequest seen = server.requests()[0];
  ASSERT_EQ(seen.query.size(), 3u);
  EXPECT_EQ(seen.query[0], (std::pair<std::string, std::string>{"q", value}));
  EXPECT_EQ(seen.query[1], (std::pair<std::string, std::string>{"x&y", "1"}));
  EXPECT_EQ(seen.query[2], (std::pair<std::string, std::string>{"empty", ""}));
}

TEST(ApiClient, UploadIsOneFilePartWithEscapedFileName) {
  TestServer server;
  server.reply("PUT", "/api/v1/businesses/b1/logo", Reply::empty(204));
  server.reply("POST", "/api/v1/receipts", Reply::json(Json{{"ignored", true}}));
  ApiClient client(server.url(), quickClientOptions());

  const std::string content("\x89PNG\r\n--\r\n\0data", 15);
  const QByteArray bytes(content.data(), static_cast<qsizetype>(content.size()));
  runToCompletion(client.putFile(ApiClient::path({"businesses", "b1", "logo"}), bytes, "image/png",
                                 "evil\"\r\nContent-Type: text/html\r\n\r\nx.png"));
  runToCompletion(client.postFile("/receipts", bytes, "application/pdf", "receipt 1.pdf"));

  const auto put = server.requests("PUT", "/api/v1/businesses/b1/logo");
  ASSERT_EQ(put.size(), 1u);
  ASSERT_EQ(put[0].parts.size(), 1u);
  EXPECT_EQ(put[0].parts[0].name, "file");
  EXPECT_EQ(put[0].parts[0].fileName, "evil%22%0D%0AContent-Type: text/html%0D%0A%0D%0Ax.png");
  EXPECT_EQ(put[0].parts[0].contentType, "image/png");
  EXPECT_EQ(put[0].parts[0].content, content);
  EXPECT_EQ(put[0].header("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);

  const auto post = server.requests("POST", "/api/v1/receipts");
  ASSERT_EQ(post.size(), 1u);
  ASSERT_EQ(post[0].parts.size(), 1u);
  EXPECT_EQ(post[0].parts[0].fileName, "receipt 1.pdf");
  EXPECT_EQ(post[0].parts[0].contentType, "application/pdf");
}

TEST(ApiClient, MultipartFormHeadersCannotBeBrokenOpen) {
  EXPECT_EQ(api_detail::escapeMultipartFileName("a\"b\\c\rd\ne\tf.png"),
            "a%22b%5Cc%0Dd%0Ae%09f.png");
  EXPECT_EQ(api_detail::escapeMultipartFileName("رسید ۱.png"), "رسید ۱.png");

  const auto form = api_detail::buildMultipartForm("x", "image/jpeg", "a\"\r\nb.jpg");
  const std::string body(form.body.constData(), static_cast<std::size_t>(form.body.size()));
  const std::string boundary = form.contentType.substr(form.contentType.find('=') + 1);
  EXPECT_EQ(body, "--" + boundary +
                      "\r\nContent-Disposition: form-data; name=\"file\"; "
                      "filename=\"a%22%0D%0Ab.jpg\"\r\nContent-Type: image/jpeg\r\n\r\nx\r\n--" +
                      boundary + "--\r\n");

  for (const char* type :
       {"imagepng", "image/", "/png", "image/png\r\nX-Evil: 1", "image/png; a=b", "image png/x"}) {
    EXPECT_THROW(api_detail::buildMultipartForm("x", type, "a.png"), std::invalid_argument) << type;
  }
  ApiClient client = ApiClient::unconfigured();
  EXPECT_THROW(runToCompletion(client.putFile("/logo", "x", "png", "a.png")),
               std::invalid_argument);
}

// ---- failures of the transport ------------------------------------------------------------------

TEST(ApiClientTransport, SlowAnswerTimesOutAsNetwork) {
  TestServer server;
  server.reply("GET", "/api/v1/slow", Reply::json(Json::object()).delayedBy(10s));
  ApiClient::Options options;
  options.receiveTimeout = 300ms;
  ApiClient client(server.url(), options);
  const ApiException e = apiFailure(client.get("/slow"));
  EXPECT_EQ(e.code(), "network");
  EXPECT_EQ(e.status(), std::nullopt);
}

TEST(ApiClientTransport, RefusedConnectionIsNetwork) {
  std::string url;
  {
    TestServer closed;
    url = closed.url();
  }
  ApiClient client(url, quickClientOptions());
  const ApiException e = apiFailure(client.get("/anything"));
  EXPECT_EQ(e.code(), "network");
  EXPECT_TRUE(e.isNetwork());
}

TEST(ApiClientTransport, DroppedConnectionIsNetwork) {
  TestServer server;
  server.reply("GET", "/api/v1/drop", Reply::dropped());
  server.reply("POST", "/api/v1/drop", Reply::dropped());
  ApiClient client(server.url(), quickClientOptions());
  EXPECT_EQ(apiFailure(client.get("/drop")).code(), "network");
  EXPECT_EQ(apiFailure(client.post("/drop", Json{{"a", 1}})).code(), "network");
}

// A listening socket whose accept queue is full: connection attempts get no answer.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 0) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 3; ++i) {
      const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
      ::fcntl(filler, F_SETFL, O_NONBLOCK);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
      fillers_.push_back(filler);
    }
    // The first filler's connection is taken into the queue (it becomes writable); that fills it.
    pollfd first{.fd = fillers_.front(), .events = POLLOUT, .revents = 0};
    ::poll(&first, 1, 10'000);
  }
  ~SilentListener() {
    for (int filler : fillers_) ::close(filler);
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST(ApiClientTransport, ConnectTimeOutIsNetwork) {
  SilentListener listener;
  ASSERT_NE(listener.port(), 0);
  ApiClient::Options options;
  options.connectTimeout = 300ms;
  options.receiveTimeout = 60s;
  ApiClient client("http://127.0.0.1:" + std::to_string(listener.port()), options);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(apiFailure(client.get("/anything")).code(), "network");
  EXPECT_LT(clock.elapsed(), 30'000);
}

TEST(ApiClientTransport, UnconfiguredClientFailsEveryCallWithNoServer) {
  ApiClient client = ApiClient::unconfigured();
  EXPECT_FALSE(client.isConfigured());
  EXPECT_NE(client.baseUrl().find(".invalid/api/v1"), std::string::npos);
  auto tokens = std::make_shared<TestTokenSource>(client, "access-1", "refresh-1");
  client.setTokenSource(tokens);

  std::vector<ApiException> failures;
  failures.push_back(apiFailure(client.get("/businesses")));
  failures.push_back(apiFailure(client.post("/auth/login", Json::object(), false)));
  failures.push_back(apiFailure(client.put("/items/1", Json::object())));
  failures.push_back(apiFailure(client.deleteResource("/items/1")));
  failures.push_back(apiFailure(client.getBytes("/logo")));
  failures.push_back(apiFailure(client.putFile("/logo", "x", "image/png", "a.png")));
  failures.push_back(apiFailure(client.postFile("/logo", "x", "image/png", "a.png")));
  for (const auto& e : failures) {
    EXPECT_EQ(e.code(), "no_server");
    EXPECT_EQ(e.status(), std::nullopt);
    EXPECT_TRUE(e.isNetwork());
  }
  EXPECT_EQ(tokens->refreshCalls, 0);
}

// ---- redirects ----------------------------------------------------------------------------------

TEST(ApiClientRedirects, HttpRedirectOnTheSameServerIsFollowed) {
  TestServer server;
  server.reply("GET", "/api/v1/old", Reply::redirect("/api/v1/new", 301));
  server.reply("GET", "/api/v1/new", Reply::json(Json{{"moved", true}}));
  ApiClient client(server.url(), quickClientOptions());
  EXPECT_EQ(runToCompletion(client.get("/old"))["moved"], true);
}

TEST(ApiClientRedirects, RedirectsOutsideHttpAreRefused) {
  TestServer server;
  server.reply("GET", "/api/v1/target", Reply::json(Json{{"reached", true}}));
  ApiClient client(server.url(), quickClientOptions());
  const std::string port = std::to_string(server.port());
  for (const std::string& location :
       {"ftp://127.0.0.1:" + port + "/api/v1/target", std::string("file:///etc/hostname"),
        std::string("data:application/json,{}"), "gopher://127.0.0.1:" + port + "/"}) {
    server.reply("GET", "/api/v1/jump", Reply::redirect(location));
    const ApiException e = apiFailure(client.get("/jump"));
    EXPECT_EQ(e.code(), "http_302") << location;
    EXPECT_EQ(e.status(), 302) << location;
  }
  EXPECT_EQ(server.count("GET", "/api/v1/target"), 0u);
}

TEST(ApiClientRedirects, TokenIsNotCarriedToAnotherHost) {
  TestServer server;
  server.reply("GET", "/api/v1/target", Reply::json(Json{{"reached", true}}));
  server.reply(
      "GET", "/api/v1/jump",
      Reply::redirect("http://localhost:" + std::to_string(server.port()) + "/api/v1/target"));
  ApiClient client(server.url(), quickClientOptions());
  auto tokens = std::make_shared<TestTokenSource>(client, "access-1", "refresh-1");
  client.setTokenSource(tokens);
  EXPECT_EQ(apiFailure(client.get("/jump")).code(), "http_302");
  EXPECT_EQ(server.count("GET", "/api/v1/target"), 0u);
}

TEST(ApiClientRedirects, CredentialsNeverLeaveTheirOriginByARedirect) {
  // A second server on the same host, another port: another origin.
  TestServer other;
  other.on("*", "*", [](const RecordedRequest&) {
    return Reply::json(TestServer::authAnswer("other-access", "other-refresh"));
  });
  TestServer server;
  server.on("*", "/api/v1/moved/*", [&other](const RecordedRequest& r) {
    return Reply::redirect(other.url() + r.path, 307);
  });
  server.on("GET", "/api/v1/here/*",
            [](const RecordedRequest&) { return Reply::redirect("/api/v1/landed", 307); });
  server.reply("GET", "/api/v1/landed", Reply::json(Json{{"landed", true}}));
  ApiClient client(server.url(), quickClientOptions());
  auto tokens = std::make_shared<TestTokenSource>(client, "access-1", "refresh-1");
  client.setTokenSource(tokens);

  struct Case {
    const char* what;
    QCoro::Task<Json> call;
  };
  const Json password{{"userName", "tester"}, {"password", "Secret-Pass-1"}};
  std::vector<Case> cases;
  cases.push_back({"sign-in", client.post("/moved/auth/login", password, false)});
  cases.push_back({"registration", client.post("/moved/auth/register", password, false)});
  cases.push_back({"token refresh",
                   client.post("/moved/auth/refresh", Json{{"refreshToken", "refresh-1"}}, false)});
  cases.push_back({"password change",
                   client.post("/moved/auth/change-password", Json{{"currentPassword", "x"}})});
  cases.push_back(
      {"account deletion", client.post("/moved/auth/delete-account", Json{{"password", "x"}})});
  cases.push_back({"authenticated call", client.get("/moved/businesses")});
  for (Case& c : cases) {
    const ApiException e = apiFailure(std::move(c.call));
    EXPECT_EQ(e.code(), "http_307") << c.what;
    EXPECT_EQ(e.status(), 307) << c.what;
  }
  EXPECT_TRUE(other.requests().empty());

  // On its own origin a redirect is still followed, token and all.
  EXPECT_EQ(runToCompletion(client.get("/here/x"))["landed"], true);
  EXPECT_EQ(server.requests("GET", "/api/v1/landed").at(0).header("Authorization"),
            "Bearer access-1");
}

TEST(ApiClientRedirects, RefreshRedirectedElsewhereNeverTakesTheOtherServersTokens) {
  TestServer other;
  other.enableBearerTokens("other-access", "refresh-1");
  TestServer server;
  server.enableBearerTokens("access-1", "refresh-1");
  server.reply("GET", "/api/v1/a", Reply::json(Json{{"a", 1}}));
  server.reply("POST", "/api/v1/auth/refresh",
               Reply::redirect(other.url() + "/api/v1/auth/refresh", 307));
  server.expireAccessToken();
  ApiClient client(server.url(), quickClientOptions());
  auto tokens = std::make_shared<TestTokenSource>(client, "access-1", "refresh-1");
  client.setTokenSource(tokens);

  EXPECT_EQ(apiFailure(client.get("/a")).status(), 401);
  EXPECT_TRUE(other.requests().empty());
  if (tokens->session) {
    EXPECT_NE(tokens->session->access, other.tokens().access);
  }
}

// ---- what an answer may hold --------------------------------------------------------------------

TEST(ApiClientAnswers, AnswersBeyondTheLimitFailClearly) {
  TestServer server;
  const std::string huge(33u * 1024 * 1024, 'a');
  server.reply("GET", "/api/v1/huge", Reply::text(200, "\"" + huge + "\"", "application/json"));
  server.reply("GET", "/api/v1/huge-error", Reply::text(500, huge));
  server.reply("GET", "/api/v1/file", Reply::text(200, huge, "application/pdf"));
  // The size limits a real client has; a loaded machine can pause longer than 30 s while the
  // loopback server makes and sends 33 MB under the sanitizers.
  ApiClient::Options real;
  real.receiveTimeout = std::chrono::minutes(3);
  ApiClient client(server.url(), real);

  for (const char* path : {"/huge", "/huge-error"}) {
    const ApiException e = apiFailure(client.get(path));
    EXPECT_EQ(e.code(), "response_too_large") << path;
    EXPECT_FALSE(e.isNetwork()) << path;
  }
  // Downloaded files may be larger than JSON answers, up to their own limit.
  EXPECT_EQ(runToCompletion(client.getBytes("/file")).size(), static_cast<qsizetype>(huge.size()));
  ApiClient::Options small;
  small.maxDownloadBytes = 1024 * 1024;
  EXPECT_EQ(apiFailure(ApiClient(server.url(), small).getBytes("/file")).code(),
            "response_too_large");
}

TEST(ApiClientAnswers, NumbersKeepTheirDigitsOrFailAsTheReadersError) {
  TestServer server;
  ApiClient client(server.url(), quickClientOptions());
  // Raw text: the test's own JSON library would round these numbers before they were sent.
  auto answer = [&](const std::string& body) {
    server.reply("GET", "/api/v1/n", Reply::text(200, body, "application/json"));
    return runToCompletion(client.get("/n"));
  };

  const Json money = answer(
      R"({"amount": 12345678901234567.89, "rate": 123456789012345678901234.5, "small": 1e-30,)"
      R"( "plain": 70.125, "count": 7})");
  EXPECT_EQ(DecimalFormat::fromApi(money["amount"]).toString(), "12345678901234567.89");
  EXPECT_EQ(DecimalFormat::fromApi(money["rate"]).toString(), "123456789012345678901234.5");
  EXPECT_EQ(DecimalFormat::fromApi(money["small"]).toString(), "0." + std::string(29, '0') + "1");
  EXPECT_EQ(DecimalFormat::fromApi(money["plain"]).toString(), "70.125");
  EXPECT_EQ(money["plain"], 70.125);  // numbers a double holds stay ordinary numbers
  EXPECT_EQ(json::requireInt(money, "count"), 7);

  EXPECT_THROW(answer(R"({"n": 1e400})"), json::JsonReadError);
  EXPECT_THROW(answer(R"({"n": -1E+400})"), json::JsonReadError);
  for (const char* big : {R"({"n": 18446744073709551615})", R"({"n": 9223372036854775808})",
                          R"({"n": 123456789012345678901234})", R"({"n": -9223372036854775809})"}) {
    const Json value = answer(big);
    try {
      json::requireInt(value, "n");
      ADD_FAILURE() << big << " was read as " << json::requireInt(value, "n");
    } catch (const json::JsonReadError& e) {
      EXPECT_NE(std::string(e.what()).find("integer out of range"), std::string::npos) << e.what();
    }
    EXPECT_THROW(json::requireString(value, "n"), json::JsonReadError) << big;
  }
  EXPECT_EQ(json::requireInt(answer(R"({"n": 9223372036854775807})"), "n"), INT64_MAX);
}

TEST(ApiClientAnswers, DeepNestingFailsAsTheReadersErrorOrThePlainStatus) {
  // About 10 KB, far below the answer limit, and 5,000 levels deep before the next member.
  std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + ",\"b\":1}";
  std::string deepErrors =
      R"({"code":"x","errors":{"Name":[)" + std::string(5000, '[') + std::string(5000, ']') + "]}}";
  TestServer server;
  server.reply("POST", "/api/v1/auth/login", Reply::text(200, deep, "application/json"));
  server.reply("GET", "/api/v1/thing", Reply::text(400, deepErrors, "application/json"));
  ApiClient client(server.url(), quickClientOptions());
  try {
    runToCompletion(client.post("/auth/login", Json{{"email", "a@b.c"}}, false));
    ADD_FAILURE() << "the deep answer was read";
  } catch (const json::JsonReadError& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper"), std::string::npos) << e.what();
  }
  const ApiException e = apiFailure(client.get("/thing"));
  EXPECT_EQ(e.code(), "http_400");
  EXPECT_EQ(e.status(), 400);
  EXPECT_TRUE(e.fieldErrors().empty());
}

// ---- bearer tokens and refresh ------------------------------------------------------------------

class ApiClientTokens : public ::testing::Test {
 protected:
  ApiClientTokens() : client(server.url(), quickClientOptions()) {
    server.enableBearerTokens("access-1", "refresh-1");
    server.reply("GET", "/api/v1/a", Reply::json(Json{{"a", 1}}));
    server.reply("GET", "/api/v1/b", Reply::json(Json{{"b", 2}}));
    tokens = std::make_shared<TestTokenSource>(client, "access-1", "refresh-1");
    client.setTokenSource(tokens);
  }

  std::vector<std::optional<std::string>> authorizationsOf(const std::string& path) const {
    std::vector<std::optional<std::string>> values;
    for (const auto& r : server.requests("GET", path)) values.push_back(r.header("Authorization"));
    return values;
  }

  TestServer server;
  ApiClient client;
  std::shared_ptr<TestTokenSource> tokens;
};

TEST_F(ApiClientTokens, SignedInRequestsCarryTheBearerTokenSignedOutOnesNone) {
  EXPECT_EQ(runToCompletion(client.get("/a"))["a"], 1);
  tokens->session.reset();
  EXPECT_EQ(apiFailure(client.get("/a")).status(), 401);
  EXPECT_EQ(authorizationsOf("/api/v1/a"),
            (std::vector<std::optional<std::string>>{"Bearer access-1", std::nullopt}));
  EXPECT_EQ(server.refreshCount(), 0);
}

TEST_F(ApiClientTokens, TwoRequestsRefusedAtOnceShareOneRefresh) {
  server.expireAccessToken();
  server.setRefreshDelay(300ms);
  auto [a, b] = runToCompletion(both(client.get("/a"), client.get("/b")));

  EXPECT_EQ(a["a"], 1);
  EXPECT_EQ(b["b"], 2);
  EXPECT_EQ(server.refreshCount(), 1);
  EXPECT_EQ(tokens->refreshCalls, 1);
  EXPECT_EQ(authorizationsOf("/api/v1/a"),
            (std::vector<std::optional<std::string>>{"Bearer access-1", "Bearer access-2"}));
  EXPECT_EQ(authorizationsOf("/api/v1/b"),
            (std::vector<std::optional<std::string>>{"Bearer access-1", "Bearer access-2"}));
  const auto refresh = server.requests("POST", "/api/v1/auth/refresh");
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_FALSE(refresh[0].header("Authorization"));
  EXPECT_EQ(refresh[0].json(), (Json{{"refreshToken", "refresh-1"}, {"deviceId", "device-1"}}));
}

TEST_F(ApiClientTokens, RefusalsOneAfterAnotherEachRefreshWithTheNewestToken) {
  server.expireAccessToken();
  EXPECT_EQ(runToCompletion(client.get("/a"))["a"], 1);
  server.expireAccessToken();
  EXPECT_EQ(runToCompletion(client.get("/b"))["b"], 2);

  EXPECT_EQ(server.refreshCount(), 2);
  EXPECT_EQ(authorizationsOf("/api/v1/b"),
            (std::vector<std::optional<std::string>>{"Bearer access-2", "Bearer access-3"}));
  const auto refresh = server.requests("POST", "/api/v1/auth/refresh");
  ASSERT_EQ(refresh.size(), 2u);
  EXPECT_EQ(refresh[1].json()["refreshToken"], "refresh-2");
}

TEST_F(ApiClientTokens, LateRefusalIsResentWithTheNewerTokenWithoutAnotherRefresh) {
  // "slow" answers its 401 long after "fast" has been refreshed and resent.
  server.on("GET", "/api/v1/slow", [](const RecordedRequest& r) {
    if (r.header("Authorization") == "Bearer access-1") {
      return Reply::error(401, "unauthorized").delayedBy(600ms);
    }
    return Reply::json(Json{{"slow", true}});
  });
  server.on("GET", "/api/v1/fast", [](const RecordedRequest& r) {
    if (r.header("Authorization") == "Bearer access-1") return Reply::error(401, "unauthorized");
    return Reply::json(Json{{"fast", true}});
  });
  server.enableBearerTokens("access-1", "refresh-1");  // the refresh endpoint, newest handler
  auto [slow, fast] = runToCompletion(both(client.get("/slow"), client.get("/fast")));
  EXPECT_EQ(slow["slow"], true);
  EXPECT_EQ(fast["fast"], true);
  EXPECT_EQ(server.refreshCount(), 1);
}

TEST_F(ApiClientTokens, SecondRefusalIsReturnedAsItIs) {
  server.on("GET", "/api/v1/locked", [](const RecordedRequest&) {
    return Reply::error(401, "device_not_authorized", "Device blocked");
  });
  server.enableBearerTokens("access-1", "refresh-1");
  const ApiException e = apiFailure(client.get("/locked"));
  EXPECT_EQ(e.code(), "device_not_authorized");
  EXPECT_EQ(e.status(), 401);
  EXPECT_EQ(e.message(), "Device blocked");
  EXPECT_EQ(server.count("GET", "/api/v1/locked"), 2u);
  EXPECT_EQ(server.refreshCount(), 1);
}

TEST_F(ApiClientTokens, RefreshLostOnTheNetworkKeepsTheSession) {
  server.expireAccessToken();
  server.failRefresh(Reply::dropped());
  const ApiException e = apiFailure(client.get("/a"));
  EXPECT_EQ(e.status(), 401);
  EXPECT_EQ(e.code(), "unauthorized");
  ASSERT_TRUE(tokens->session);
  EXPECT_EQ(tokens->session->refresh, "refresh-1");
  EXPECT_EQ(tokens->expiredCalls, 1);
  EXPECT_EQ(tokens->signOuts, 0);
  EXPECT_EQ(server.count("GET", "/api/v1/a"), 1u);
}

TEST_F(ApiClientTokens, RefusedRefreshEndsTheSession) {
  server.expireAccessToken();
  server.failRefresh(Reply::error(401, "refresh_token_expired"));
  const ApiException e = apiFailure(client.get("/a"));
  EXPECT_EQ(e.status(), 401);
  EXPECT_FALSE(tokens->session);
  EXPECT_EQ(tokens->signOuts, 1);
}

TEST_F(ApiClientTokens, PlainCallsCarryNoTokenAndNeverRefresh) {
  server.reply("POST", "/api/v1/auth/login", Reply::error(401, "invalid_credentials"));
  const ApiException e =
      apiFailure(client.post("/auth/login", Json{{"userName", "u"}}, /*authenticated=*/false));
  EXPECT_EQ(e.code(), "invalid_credentials");
  const auto seen = server.requests("POST", "/api/v1/auth/login");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].header("Authorization"));
  EXPECT_EQ(server.refreshCount(), 0);
  EXPECT_EQ(tokens->expiredCalls, 0);
}

class TraceInterceptor : public ApiInterceptor {
 public:
  QCoro::Task<ApiRequest> onRequest(ApiRequest request) override {
    sawToken = request.header("Authorization").has_value();
    request.setHeader("X-Trace", "t-1");
    co_return request;
  }
  QCoro::Task<ApiResult> onError(ApiRequest, TransportFailure failure) override {
    if (failure.kind == TransportFailure::Kind::badResponse && failure.status == 503) {
      ApiResponse stand;
      stand.status = 200;
      stand.body = R"({"fromCache":true})";
      co_return stand;
    }
    co_return failure;
  }
  bool sawToken = false;
};

TEST_F(ApiClientTokens, AddedInterceptorsRunAfterTheBearerStep) {
  auto trace = std::make_shared<TraceInterceptor>();
  client.addInterceptor(trace);
  server.reply("GET", "/api/v1/busy", Reply::error(503, "busy"));

  EXPECT_EQ(runToCompletion(client.get("/a"))["a"], 1);
  EXPECT_TRUE(trace->sawToken);
  EXPECT_EQ(runToCompletion(client.get("/busy"))["fromCache"], true);
  runToCompletion(client.post("/auth/refresh", Json{{"refreshToken", "refresh-1"}}, false));

  EXPECT_EQ(server.requests("GET", "/api/v1/a")[0].header("X-Trace"), "t-1");
  EXPECT_FALSE(server.requests("POST", "/api/v1/auth/refresh")[0].header("X-Trace"));
}

}  // namespace
