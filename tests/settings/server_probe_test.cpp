// The reachability check against the loopback server: only status 200 with the text "Healthy"
// (blanks around it allowed) counts; everything else, a dead address and a slow server do not.
#include "platform/async.h"
#include "settings/server_probe.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;

// Each case runs a real request and compares the outcome; the name in the first field is printed
// when a case fails.
TEST(ServerProbeTest, OnlyStatus200WithHealthyIsReachable) {
  struct Case {
    const char* what;
    Reply reply;
    bool reachable;
  };
  // Blanks at both ends are dropped and the rest must match exactly: "  Healthy\r\n" passes,
  // "healthy" and "Healthy!" do not.
  const std::vector<Case> cases{
      {"Healthy", Reply::text(200, "Healthy"), true},
      {"Healthy and a line break", Reply::text(200, "  Healthy\r\n"), true},
      {"lower case", Reply::text(200, "healthy"), false},
      {"no body", Reply::text(200, ""), false},
      {"another text", Reply::text(200, "Healthy!"), false},
      {"status 204", Reply::text(204, "Healthy"), false},
      {"status 500", Reply::text(500, "Healthy"), false},
      {"a redirect, even to a healthy page", Reply::redirect("/ok"), false},
      {"a dropped connection", Reply::dropped(), false},
  };
  for (const Case& c : cases) {
    // A new server for each case keeps the request count and the recorded request free of earlier
    // cases.
    TestServer server;
    server.reply("GET", "/health", c.reply);
    // The redirect target is healthy, so a probe that followed the redirect would report true and
    // fail that case.
    server.reply("GET", "/ok", Reply::text(200, "Healthy"));
    ServerProbe probe;
    EXPECT_EQ(runToCompletion(probe.isReachable(server.url())), c.reachable) << c.what;
    // Exactly one request also means no second try after a dropped connection. It is an ASSERT
    // because front() below needs an element.
    ASSERT_EQ(server.count("GET", "/health"), 1u) << c.what;
    const RecordedRequest request = server.requests("GET", "/health").front();
    EXPECT_FALSE(request.header("Authorization").has_value()) << "the probe sends no token";
  }
}

TEST(ServerProbeTest, ADeadAddressASlowServerAndABadAddressAreNotReachable) {
  std::string deadUrl;
  {
    // The server is destroyed at the end of the block, which leaves an address where it no longer
    // listens.
    TestServer gone;
    deadUrl = gone.url();
  }
  ServerProbe probe;
  EXPECT_FALSE(runToCompletion(probe.isReachable(deadUrl)));

  TestServer slow;
  // The answer itself would count as healthy; only the 3 s delay against the 200 ms limit makes it
  // unreachable.
  slow.reply("GET", "/health", Reply::text(200, "Healthy").delayedBy(3s));
  ServerProbe impatient(200ms);
  EXPECT_FALSE(runToCompletion(impatient.isReachable(slow.url())));

  // An unsupported scheme throws instead of giving false, so a caller has to check the address or
  // catch the exception.
  EXPECT_THROW(runToCompletion(probe.isReachable("ftp://example.com")), std::invalid_argument);
}

}  // namespace
}  // namespace quenvar::testing
