// TestServer: a real HTTP server on 127.0.0.1 for tests of the server's side of the contract.
//
// Each TestServer binds a free port on the loopback interface and serves on threads of its own
// (cpp-httplib), so the code under test talks to it through real sockets while the test's thread
// runs the Qt event loop. It answers from handlers registered by method and path pattern, records
// every request it receives, and can delay an answer, answer 401, drop a connection and play the
// bearer-token part of the server (with a refresh endpoint).
//
//   TestServer server;
//   ApiClient client(server.url());                       // "http://127.0.0.1:<port>"
//   server.on("GET", "/api/v1/businesses/:id", [](const RecordedRequest& r) {
//     return Reply::json({{"id", r.params.at("id")}, {"name", "Shop"}});
//   });
//   server.script("POST", "/api/v1/sync/push",            // one answer per request, in turn;
//                 {Reply::error(503, "busy"),             // the last one repeats
//                  Reply::json({{"accepted", 1}}).delayedBy(200ms)});
//   ... run the code under test ...
//   EXPECT_EQ(server.count("GET", "/api/v1/businesses/b1"), 1u);
//   EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer access-1");
//
// Patterns: "/"-separated segments; a literal matches itself, ":name" matches any one segment
// (captured percent-decoded in RecordedRequest::params), a last segment "*" matches the rest (one
// or more segments). Method "*" matches every method. The newest registration that matches wins,
// so a test can override a default it set up earlier. A request that matches nothing gets 404
// {"code": "no_handler"}.
//
// Replies: Reply::json / text / empty / error / redirect / dropped, each with .delayedBy(ms) and
// .withHeader(name, value). A delay holds the answer back (a time-out test); stopping the server
// wakes every delayed answer. A dropped reply sends its status line and headers and closes the
// connection before the body, as a server that goes away mid-answer.
//
// Bearer tokens: after enableBearerTokens(access, refresh) every request below "/api/v1/" except
// "/api/v1/auth/..." must carry "Authorization: Bearer <current access token>", else it gets 401
// {"code": "unauthorized"}. expireAccessToken() makes the current access token invalid.
// POST /api/v1/auth/refresh with {"refreshToken": <current refresh token>, ...} issues the next
// pair
// ("access-2"/"refresh-2", ...) as an auth answer (see authAnswer); any other refresh token gets
// 401 {"code": "invalid_refresh_token"}. The refresh endpoint is an ordinary handler: register
// another one on it to make it fail or drop (failRefresh), and setRefreshDelay to slow it down.
//
// A request that the code under test sends without being awaited (a background sync, say) can be
// waited for with Qt's helper, which keeps the event loop running meanwhile:
//   QTest::qWaitFor([&] { return server.count("POST", "/api/v1/sync/push") == 1; }, 2000);
//
// Threading: handlers run on the server's threads, one per connection, possibly at the same time;
// all methods of TestServer may be called from any thread. A handler must not call the code under
// test. The destructor stops the server and waits for its threads.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace quenvar::testing {

struct RecordedPart {
  std::string name;
  std::string fileName;
  std::string contentType;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string target;  // the request target exactly as sent: encoded path, "?" and query
  std::string path;    // the path part of the target, still percent-encoded
  std::vector<std::pair<std::string, std::string>> query;    // decoded, in order
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;                                          // empty for multipart forms
  std::vector<RecordedPart> parts;                           // the parts of a multipart form
  std::map<std::string, std::string> params;                 // ":name" captures, decoded

  // Header names compare without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  std::optional<std::string> queryValue(std::string_view name) const;
  // The body parsed as JSON (throws when it is not JSON).
  nlohmann::ordered_json json() const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};
  bool drop = false;

  static Reply json(const nlohmann::ordered_json& body, int status = 200);
  static Reply text(int status, std::string body, std::string contentType = "text/plain");
  static Reply empty(int status = 204);
  // The server's error body: {"code": code, "title": title}, title left out when empty.
  static Reply error(int status, std::string code, std::string title = {});
  static Reply redirect(std::string location, int status = 302);
  static Reply dropped(int status = 200);

  Reply delayedBy(std::chrono::milliseconds wait) &&;
  Reply withHeader(std::string name, std::string value) &&;
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class TestServer {
 public:
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  // Stops answering and waits for the requests being answered to end: after it no handler runs,
  // so the fakes whose handlers it calls may go (a fixture's fakes are destroyed before the server
  // it declared first). The destructor does it too.
  void stop();
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  // The server address as the application stores it: "http://127.0.0.1:<port>".
  std::string url() const;
  // url() + "/api/v1".
  std::string apiUrl() const;

  void on(std::string method, std::string pattern, Handler handler);
  // Answers the matching requests with `replies` in turn; the last one repeats.
  void script(std::string method, std::string pattern, std::vector<Reply> replies);
  void reply(std::string method, std::string pattern, Reply reply);

  // Requests in the order they arrived (recorded before their handler runs).
  std::vector<RecordedRequest> requests() const;
  // Those with this method and this (encoded) path.
  std::vector<RecordedRequest> requests(std::string_view method, std::string_view path) const;
  std::size_t count(std::string_view method, std::string_view path) const;
  void clearRequests();

  struct Tokens {
    std::string access;
    std::string refresh;
  };
  void enableBearerTokens(std::string access, std::string refresh);
  Tokens tokens() const;
  void expireAccessToken();
  void setRefreshDelay(std::chrono::milliseconds delay);
  // Answers every refresh with `reply` from now on.
  void failRefresh(Reply reply);
  int refreshCount() const;

  // An auth answer as the sign-in and refresh endpoints give it.
  static nlohmann::ordered_json authAnswer(const std::string& access, const std::string& refresh);

 private:
  struct Route {
    std::string method;
    std::vector<std::string> pattern;
    Handler handler;
  };

  void dispatch(const httplib::Request& request, httplib::Response& response);
  Reply answer(RecordedRequest& recorded);
  Reply refreshTokens(const RecordedRequest& request);
  void waitFor(std::chrono::milliseconds delay);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<Route> routes_;
  std::vector<RecordedRequest> requests_;
  bool tokensEnabled_ = false;
  bool accessValid_ = false;
  int tokenGeneration_ = 1;
  Tokens tokens_;
  std::chrono::milliseconds refreshDelay_{0};
  int refreshCount_ = 0;
};

}  // namespace quenvar::testing
