/*
 * Turns transport failures and error answers into a single exception value carrying a code and
 * optional details. A failure enters through fromTransportError, which passes on a stored cause,
 * hands an answered error to fromResponse, or falls back to the shared network instance.
 * fromResponse tolerates malformed bodies by reducing them to a status code.
 */
#include "core/api_exception.h"

#include "platform/json_read.h"

#include <nlohmann/json.hpp>

namespace quenvar {

ApiException::ApiException(std::string code, std::optional<int> status,
                           std::optional<std::string> message, FieldErrors fieldErrors)
    : code_(std::move(code)),
      status_(status),
      message_(std::move(message)),
      fieldErrors_(std::move(fieldErrors)) {
  // Built from the members, since the parameters have been moved from by now; what() returns a
  // pointer into this stored text.
  text_ = "ApiException(" + code_ + ", status: " + (status_ ? std::to_string(*status_) : "null") +
          ", message: " + (message_ ? *message_ : "null") + ")";
}

std::string ApiException::toString() const { return text_; }

const ApiException& ApiException::network() {
  static const ApiException instance("network");
  return instance;
}

const ApiException& ApiException::noServer() {
  static const ApiException instance("no_server");
  return instance;
}

bool ApiException::isNoServer(const std::exception_ptr& failure) {
  // std::rethrow_exception must not be given a null pointer, so an empty failure is answered
  // first.
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    return e.code() == "no_server";
  } catch (...) {
    return false;
  }
}

ApiException ApiException::fromResponse(int status, const std::string& body) {
  // Read with the depth limit of every answer: a body that is not JSON, or nested too deep,
  // gives the plain status code.
  json::Json parsed;
  try {
    parsed = json::parse(body);
  } catch (const json::JsonReadError&) {
    return ApiException("http_" + std::to_string(status), status);
  }
  auto isTextOrAbsent = [&](const char* key) {
    auto it = parsed.find(key);
    return it == parsed.end() || it->is_null() || it->is_string();
  };
  // The object test comes first, so the key lookups run only on an object.
  if (!parsed.is_object() || !isTextOrAbsent("code") || !isTextOrAbsent("title")) {
    return ApiException("http_" + std::to_string(status), status);
  }

  FieldErrors fieldErrors;
  if (auto errors = parsed.find("errors"); errors != parsed.end() && errors->is_object()) {
    for (const auto& [field, value] : errors->items()) {
      if (!value.is_array()) continue;
      // Creates the entry before reading the elements, so a field with an empty array still
      // appears, with no texts.
      auto& texts = fieldErrors[field];
      for (const auto& element : value) {
        if (element.is_string()) {
          texts.push_back(element.get<std::string>());
        } else {
          texts.push_back(json::numberText(element).value_or(element.dump()));
        }
      }
    }
  }
  std::string code;
  if (auto c = parsed.find("code"); c != parsed.end() && c->is_string()) {
    code = c->get<std::string>();
  } else {
    // With status 400, the body {} gives "validation_failed", but an empty or non-JSON body has
    // already returned "http_400" above.
    code = status == 400 ? "validation_failed" : "http_" + std::to_string(status);
  }
  std::optional<std::string> message;
  if (auto t = parsed.find("title"); t != parsed.end() && t->is_string()) {
    message = t->get<std::string>();
  }
  return ApiException(std::move(code), status, std::move(message), std::move(fieldErrors));
}

ApiException ApiException::fromTransportError(const TransportFailure& failure) {
  // Checked before the kind, so a cause wins even over a badResponse with its own status and body.
  if (failure.cause) return *failure.cause;
  if (failure.kind == TransportFailure::Kind::badResponse) {
    return ApiException::fromResponse(failure.status, failure.body);
  }
  return ApiException::network();
}

}  // namespace quenvar
