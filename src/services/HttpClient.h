#pragma once

// Fetching a web address for the update check, over libcurl: the server is
// always asked (no caches), redirections are not followed, no cookies are
// kept, the proxy comes from the environment (http_proxy, https_proxy,
// no_proxy), and HTTPS certificates and host names are verified.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pellucid::services {

struct THttpLimits {
  // Seconds to wait for the connection.
  long connectSeconds = 30;
  // A transfer that moves no byte for this long is abandoned; this covers a
  // server that accepts the request and never answers.
  long stallSeconds = 60;
};

struct THttpResponse {
  enum class TOutcome {
    hoCompleted,     // the whole body was handed over
    hoNoConnection,  // no answer from the server at all
    hoStopped,       // a handler asked to stop
    hoFailed,        // the transfer broke off after the server answered
  };
  TOutcome outcome = TOutcome::hoNoConnection;
  long status = 0;
  std::string error;  // libcurl's text for a failure
};

class THttpClient {
 public:
  // Called once the server has answered, before the first block of the body
  // (or at the end for a body without bytes): the HTTP status and the
  // announced length (-1 when the server gives none). False stops.
  using TResponseHandler = std::function<bool(long status, int64_t length)>;
  // Each block of the body; false stops.
  using TDataHandler = std::function<bool(std::string_view block)>;
  // Polled while waiting; true stops.
  using TCancelled = std::function<bool()>;

  // False from Open when libcurl cannot be set up.
  THttpClient(std::string userAgent, THttpLimits limits);
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  bool Open();
  // One GET of `url` on the kept connection.
  THttpResponse Get(const std::string& url, const TResponseHandler& onResponse,
                    const TDataHandler& onData, const TCancelled& cancelled);

 private:
  struct Impl;
  std::string userAgent_;
  THttpLimits limits_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellucid::services
