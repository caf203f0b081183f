// ApiException: the one error type of every server and ledger failure that reaches a screen.
//
// `code` is a stable lower_snake text: a server code ("period_closed"), a code of the client
// ("network", "no_server", "validation_failed", "http_" + status) or a device-mode code.
// `message` is the server's "title" or the device-mode message; it is never shown to the user
// (describeError words the code instead).
#pragma once

#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {

struct TransportFailure;

using FieldErrors = std::map<std::string, std::vector<std::string>>;

class ApiException : public std::exception {
 public:
  explicit ApiException(std::string code, std::optional<int> status = std::nullopt,
                        std::optional<std::string> message = std::nullopt,
                        FieldErrors fieldErrors = {});

  const std::string& code() const { return code_; }
  const std::optional<int>& status() const { return status_; }
  const std::optional<std::string>& message() const { return message_; }
  const FieldErrors& fieldErrors() const { return fieldErrors_; }

  // True for "network" and "no_server": the server could not be reached at all.
  bool isNetwork() const { return code_ == "network" || code_ == "no_server"; }

  // "ApiException(code, status: 404, message: null)".
  std::string toString() const;
  const char* what() const noexcept override { return text_.c_str(); }

  static const ApiException& network();
  static const ApiException& noServer();

  // The exception for a failed answer with this status and body. A JSON object body gives its
  // "code" (else "validation_failed" for 400 and "http_" + status otherwise), its "title" as the
  // message and the array members of its "errors" object as field errors. Any other body (empty,
  // text, an array, or an object whose "code" or "title" is neither a text nor null) gives
  // "http_" + status with no message and no field errors.
  static ApiException fromResponse(int status, const std::string& body);

  // The exception for any failure of the HTTP transport, first rule that applies: the failure's
  // own ApiException cause unchanged; "network" for a time-out, a connection error or no answer;
  // otherwise fromResponse of the answer's status and body.
  static ApiException fromTransportError(const TransportFailure& failure);

  // Whether `failure` is an ApiException "no_server": what was asked needs a server, and this
  // device has none (it keeps its books alone), so asking again cannot help.
  static bool isNoServer(const std::exception_ptr& failure);

 private:
  std::string code_;
  std::optional<int> status_;
  std::optional<std::string> message_;
  FieldErrors fieldErrors_;
  std::string text_;
};

// A failure of the HTTP transport, as the server client sees it.
struct TransportFailure {
  enum class Kind {
    connectTimeout,
    sendTimeout,
    receiveTimeout,
    connectionError,
    noResponse,
    badResponse,  // an answer with an error status
  };
  Kind kind = Kind::noResponse;
  int status = 0;                     // for badResponse
  std::string body;                   // for badResponse
  std::optional<ApiException> cause;  // an ApiException raised inside the transport
};

// Same as ApiException::fromTransportError.
inline ApiException fromTransportError(const TransportFailure& failure) {
  return ApiException::fromTransportError(failure);
}

}  // namespace quenvar
