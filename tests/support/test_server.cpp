/*
 * Receives HTTP requests on a loopback port and answers them from registered handlers. A request
 * goes through dispatch, which turns it into a RecordedRequest, gets a Reply from answer, waits
 * out the reply's delay and fills the response. answer checks the bearer token first and then
 * picks a route. Routes, requests, tokens and the stop flag are shared between the test's thread
 * and the server's threads under mutex_. That mutex is not recursive, so it is released before a
 * handler runs or another locking method is called.
 */
#include "support/test_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quenvar::testing {

using Json = nlohmann::ordered_json;

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// Gives -1 for a character that is not a hex digit, which percentDecode takes as "not an escape".
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes byte by byte: "a%2Fb" becomes "a/b". A "%" without two hex digits after it stays as it
// is, so "100%" and "%zz" come out unchanged. `plusIsSpace` is set for query text only; in a path
// "+" is a literal character.
std::string percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (plusIsSpace && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Keeps empty parts: "a//b" gives "a", "", "b", and an empty text gives one empty part, so the
// result is never empty.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// The segments of a path after its leading "/".
std::vector<std::string> segmentsOf(std::string_view path) {
  // Patterns and request paths both pass through here, so a pattern works with or without its
  // leading "/". A trailing "/" adds an empty last segment and does count.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return split(path, '/');
}

// Captures collect in a local map and reach `params` only on a match, so a route that fails
// halfway leaves nothing behind for the next one tried. Literals compare with the still encoded
// segment; since the path was split before decoding, ":id" against "a%2Fb" captures "a/b" as one
// segment.
bool matches(const std::vector<std::string>& pattern, const std::vector<std::string>& segments,
             std::map<std::string, std::string>& params) {
  std::map<std::string, std::string> captured;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == "*" && i + 1 == pattern.size()) {
      if (segments.size() <= i) return false;
      params = std::move(captured);
      return true;
    }
    if (i >= segments.size()) return false;
    if (!pattern[i].empty() && pattern[i].front() == ':') {
      captured[pattern[i].substr(1)] = percentDecode(segments[i], false);
    } else if (pattern[i] != segments[i]) {
      return false;
    }
  }
  // The loop only finds a path that is too short; this refuses one with segments left over.
  if (pattern.size() != segments.size()) return false;
  params = std::move(captured);
  return true;
}

}  // namespace

// ---- RecordedRequest ----------------------------------------------------------------------------

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

// Names compare exactly, unlike header names, and the first of several equal names wins. A name
// sent without "=" gives an empty string, not nullopt.
std::optional<std::string> RecordedRequest::queryValue(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

Json RecordedRequest::json() const { return Json::parse(body); }

// ---- Reply --------------------------------------------------------------------------------------

Reply Reply::json(const Json& body, int status) {
  Reply reply;
  reply.status = status;
  reply.body = body.dump();
  return reply;
}

Reply Reply::text(int status, std::string body, std::string contentType) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.contentType = std::move(contentType);
  return reply;
}

// The content type is cleared so that dispatch sets no content at all.
Reply Reply::empty(int status) {
  Reply reply;
  reply.status = status;
  reply.contentType.clear();
  return reply;
}

Reply Reply::error(int status, std::string code, std::string title) {
  Json body{{"code", std::move(code)}};
  if (!title.empty()) body["title"] = std::move(title);
  return json(body, status);
}

Reply Reply::redirect(std::string location, int status) {
  Reply reply = empty(status);
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

Reply Reply::dropped(int status) {
  Reply reply;
  reply.status = status;
  reply.drop = true;
  return reply;
}

// Callable on a temporary only, so that calls chain without copying the body; a named Reply needs
// std::move. A second delayedBy replaces the first, while withHeader adds to the list.
Reply Reply::delayedBy(std::chrono::milliseconds wait) && {
  delay = wait;
  return std::move(*this);
}

Reply Reply::withHeader(std::string name, std::string value) && {
  headers.emplace_back(std::move(name), std::move(value));
  return std::move(*this);
}

// ---- TestServer ---------------------------------------------------------------------------------

TestServer::TestServer() : server_(std::make_unique<httplib::Server>()) {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    dispatch(request, response);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Patch(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
  // Short keep-alive waits, so that stopping does not hang on idle client connections.
  server_->set_keep_alive_timeout(1);
  server_->set_read_timeout(std::chrono::seconds(5));

  // Bound here rather than on the thread, so that port_ and url() are valid, and a failure can be
  // thrown, before the constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("TestServer: cannot bind a port on 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Up to 500 sleeps of 2 ms, about a second. cpp-httplib's stop() acts on a running server, so a
  // stop right after construction needs the listener to be up.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TestServer::~TestServer() { stop(); }

void TestServer::stop() {
  {
    // Set under the mutex, so that a waitFor between its check of stopping_ and its sleep cannot
    // miss the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Delayed answers are woken before the join; otherwise it would last as long as the longest
  // delay.
  stopped_.notify_all();
  server_->stop();
  // joinable() is false after a first stop, which lets the destructor call it again.
  if (thread_.joinable()) thread_.join();
}

std::string TestServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string TestServer::apiUrl() const { return url() + "/api/v1"; }

void TestServer::on(std::string method, std::string pattern, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_.push_back(Route{std::move(method), segmentsOf(pattern), std::move(handler)});
}

void TestServer::script(std::string method, std::string pattern, std::vector<Reply> replies) {
  if (replies.empty()) throw std::invalid_argument("TestServer::script needs a reply");
  // Has a mutex of its own because handlers run at the same time on several connections, without
  // mutex_ held.
  struct Script {
    std::mutex mutex;
    std::vector<Reply> replies;
    std::size_t next = 0;
  };
  auto state = std::make_shared<Script>();
  state->replies = std::move(replies);
  on(std::move(method), std::move(pattern), [state](const RecordedRequest&) {
    std::lock_guard lock(state->mutex);
    // Stays on the last reply once the list is used up: with two replies, requests one to four get
    // indexes 0, 1, 1, 1.
    const std::size_t index = std::min(state->next, state->replies.size() - 1);
    ++state->next;
    return state->replies[index];
  });
}

void TestServer::reply(std::string method, std::string pattern, Reply reply) {
  script(std::move(method), std::move(pattern), {std::move(reply)});
}

std::vector<RecordedRequest> TestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> TestServer::requests(std::string_view method,
                                                  std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> found;
  for (const auto& request : requests_) {
    if (request.method == method && request.path == path) found.push_back(request);
  }
  return found;
}

std::size_t TestServer::count(std::string_view method, std::string_view path) const {
  return requests(method, path).size();
}

// Forgets the recorded requests only; the refresh count, the tokens and the position in each
// script stay.
void TestServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void TestServer::enableBearerTokens(std::string access, std::string refresh) {
  {
    std::lock_guard lock(mutex_);
    tokensEnabled_ = true;
    accessValid_ = true;
    tokens_ = Tokens{std::move(access), std::move(refresh)};
  }
  // Registered after the lock is released, since on() takes mutex_ itself. As the newest route it
  // also takes over from an earlier failRefresh.
  on("POST", "/api/v1/auth/refresh",
     [this](const RecordedRequest& request) { return refreshTokens(request); });
}

TestServer::Tokens TestServer::tokens() const {
  std::lock_guard lock(mutex_);
  return tokens_;
}

void TestServer::expireAccessToken() {
  std::lock_guard lock(mutex_);
  // The token text stays in tokens_; the flag alone makes answer refuse it, until a successful
  // refresh sets it again.
  accessValid_ = false;
}

void TestServer::setRefreshDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  refreshDelay_ = delay;
}

// Replaces refreshTokens by being the newer route, so it has to count the refresh itself. The
// tokens stay as they are and setRefreshDelay has no effect here; a delay comes from `reply`.
void TestServer::failRefresh(Reply reply) {
  on("POST", "/api/v1/auth/refresh", [this, reply](const RecordedRequest&) {
    {
      std::lock_guard lock(mutex_);
      ++refreshCount_;
    }
    return reply;
  });
}

int TestServer::refreshCount() const {
  std::lock_guard lock(mutex_);
  return refreshCount_;
}

// The expiry times lie far ahead, so the access token becomes invalid through expireAccessToken or
// a refresh rather than by the clock.
Json TestServer::authAnswer(const std::string& access, const std::string& refresh) {
  return Json{{"user",
               {{"id", "user-1"},
                {"userName", "tester"},
                {"fullName", "Test User"},
                {"email", nullptr},
                {"preferredLanguage", "en"},
                {"mustChangePassword", false}}},
              {"accessToken", access},
              {"accessTokenExpiresAt", "2099-01-01T00:00:00.000Z"},
              {"refreshToken", refresh},
              {"refreshTokenExpiresAt", "2099-02-01T00:00:00.000Z"}};
}

Reply TestServer::refreshTokens(const RecordedRequest& request) {
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(mutex_);
    // Counted before the delay, so a test can see that a refresh is under way.
    ++refreshCount_;
    delay = refreshDelay_;
  }
  waitFor(delay);
  std::string offered;
  try {
    // A body that is not a JSON object, or a token that is not a string, throws and gets 400; a
    // missing token becomes empty and gets 401 below.
    offered = request.json().value("refreshToken", std::string());
  } catch (const std::exception&) {
    return Reply::error(400, "validation_failed");
  }
  // Compared after the delay and under one lock with the change of tokens: of two refreshes
  // offering the same token, the first to get here wins and the other gets 401.
  std::lock_guard lock(mutex_);
  if (offered.empty() || offered != tokens_.refresh) {
    return Reply::error(401, "invalid_refresh_token");
  }
  // The generation starts at 1, so the first refresh issues "access-2" and "refresh-2" whatever
  // the first pair was called.
  ++tokenGeneration_;
  tokens_.access = "access-" + std::to_string(tokenGeneration_);
  tokens_.refresh = "refresh-" + std::to_string(tokenGeneration_);
  accessValid_ = true;
  return Reply::json(authAnswer(tokens_.access, tokens_.refresh));
}

void TestServer::waitFor(std::chrono::milliseconds delay) {
  if (delay.count() <= 0) return;
  std::unique_lock lock(mutex_);
  // Waiting releases mutex_, so other requests go on meanwhile. The predicate makes it return at
  // once when the server is already stopping.
  stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

Reply TestServer::answer(RecordedRequest& recorded) {
  const std::vector<std::string> segments = segmentsOf(recorded.path);
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // rfind(prefix, 0) == 0 means "starts with". The check comes before the routes, so an
    // unauthorized request gets 401 even where no handler exists, and is recorded without params.
    if (tokensEnabled_ && recorded.path.rfind("/api/v1/", 0) == 0 &&
        recorded.path.rfind("/api/v1/auth/", 0) != 0) {
      const std::optional<std::string> given = recorded.header("Authorization");
      // A missing header is an empty optional, which is unequal to any string and so is refused
      // too.
      if (!accessValid_ || given != "Bearer " + tokens_.access) {
        requests_.push_back(recorded);
        return Reply::error(401, "unauthorized", "Unauthorized");
      }
    }
    // Walked from the back, which is what makes the newest registration win.
    for (auto route = routes_.rbegin(); route != routes_.rend(); ++route) {
      if (route->method != "*" && route->method != recorded.method) continue;
      if (matches(route->pattern, segments, recorded.params)) {
        // Copied, so that it can run after the lock is released; a handler such as refreshTokens
        // locks mutex_ itself.
        handler = route->handler;
        break;
      }
    }
    requests_.push_back(recorded);
  }
  if (!handler) {
    return Reply::error(404, "no_handler",
                        "No handler for " + recorded.method + " " + recorded.path);
  }
  return handler(recorded);
}

void TestServer::dispatch(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.target = request.target;
  const std::size_t question = request.target.find('?');
  recorded.path = request.target.substr(0, question);
  if (question != std::string::npos) {
    // Split before decoding, so an encoded "&" or "=" stays inside its value: "a=1%262&b" gives a
    // = "1&2" and b = "".
    for (const std::string& pair : split(request.target.substr(question + 1), '&')) {
      if (pair.empty()) continue;
      const std::size_t equals = pair.find('=');
      recorded.query.emplace_back(percentDecode(pair.substr(0, equals), true),
                                  equals == std::string::npos
                                      ? std::string()
                                      : percentDecode(pair.substr(equals + 1), true));
    }
  }
  for (const auto& [name, value] : request.headers) recorded.headers.emplace_back(name, value);
  recorded.body = request.body;
  for (const auto& [name, file] : request.files) {
    recorded.parts.push_back(
        RecordedPart{file.name, file.filename, file.content_type, file.content});
  }

  Reply reply;
  try {
    reply = answer(recorded);
  } catch (const std::exception& e) {
    // An exception from a handler, such as a failed parse in json(), reaches the client as a 500
    // with its message as the title.
    reply = Reply::error(500, "test_handler_failed", e.what());
  }
  waitFor(reply.delay);

  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  if (reply.drop) {
    // Headers go out, then the connection closes before the promised byte arrives.
    response.set_content_provider(
        1, reply.contentType.empty() ? "application/json" : reply.contentType,
        [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    return;
  }
  // Reply::empty has neither type nor body and sends no content; a body without a type goes out as
  // text/plain.
  if (!reply.contentType.empty() || !reply.body.empty()) {
    response.set_content(reply.body, reply.contentType.empty() ? "text/plain" : reply.contentType);
  }
}

}  // namespace quenvar::testing
