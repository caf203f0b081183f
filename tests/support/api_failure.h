// apiFailure: runs a task that must fail with ApiException and gives that exception, so that a
// test can check its code and status. A task that ends otherwise is a test failure.
#pragma once

#include "core/api_exception.h"
#include "platform/async.h"

#include <gtest/gtest.h>

#include <utility>

namespace quenvar::testing {

template <typename T>
ApiException apiFailure(QCoro::Task<T>&& task) {
  try {
    runToCompletion(std::move(task));
  } catch (const ApiException& e) {
    return e;
  }
  ADD_FAILURE() << "the call did not fail with ApiException";
  return ApiException("none");
}

}  // namespace quenvar::testing
