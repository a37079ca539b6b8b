/*
 * Wraps one libcurl easy handle for repeated GETs. Open configures the handle once (headers,
 * protocols, timeouts, callbacks). Each Get then points the callbacks at a Transfer on its own
 * stack that carries the caller's handlers, runs the transfer synchronously, and maps libcurl's
 * result and the Transfer's flags to an outcome. The response handler runs at most once per Get,
 * before the first body block, or after completion when the body is empty.
 */
#include "services/HttpClient.h"

#include <curl/curl.h>

#include <mutex>

namespace pellucid::services {

namespace {

// Blocks handed to the data handler: as the Part's reader reads them.
constexpr long kBlockSize = 32768;

void GlobalInit() {
  static std::once_flag once;
  // curl_global_init must run before any easy handle is made and is not itself thread-safe, so
  // call_once makes it run a single time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Holds pointers to Get's arguments; it lives only for the duration of one curl_easy_perform.
struct Transfer {
  CURL* curl = nullptr;
  const THttpClient::TResponseHandler* onResponse = nullptr;
  const THttpClient::TDataHandler* onData = nullptr;
  const THttpClient::TCancelled* cancelled = nullptr;
  bool answered = false;
  bool stopped = false;

  bool Answer() {
    // answered is set before the handler runs, so a refusing handler is never asked a second time.
    answered = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (!(*onResponse)(status, length)) stopped = true;
    return !stopped;
  }
};

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Returning fewer bytes than offered makes libcurl abort with a write error; stopped records
  // that the abort came from a handler and not from the network.
  if (!t->answered && !t->Answer()) return 0;
  if ((*t->cancelled)() || !(*t->onData)(std::string_view(data, bytes))) {
    t->stopped = true;
    return 0;
  }
  // Checked again after onData, so a cancel raised while the block was handled stops before the
  // next block.
  if ((*t->cancelled)()) {
    t->stopped = true;
    return 0;
  }
  return bytes;
}

// A nonzero return aborts the transfer. This is where cancellation is polled while no data
// arrives.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if ((*t->cancelled)()) {
    t->stopped = true;
    return 1;
  }
  return 0;
}

}  // namespace

struct THttpClient::Impl {
  CURL* curl = nullptr;
  curl_slist* headers = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  ~Impl() {
    if (curl) curl_easy_cleanup(curl);
    if (headers) curl_slist_free_all(headers);
  }
};

THttpClient::THttpClient(std::string userAgent, THttpLimits limits)
    : userAgent_(std::move(userAgent)), limits_(limits) {}

THttpClient::~THttpClient() = default;

bool THttpClient::Open() {
  GlobalInit();
  auto impl = std::make_unique<Impl>();
  impl->curl = curl_easy_init();
  if (!impl->curl) return false;
  impl->headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
  impl->headers = curl_slist_append(impl->headers, "Pragma: no-cache");
  CURL* c = impl->curl;
  curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent_.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, impl->headers);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits_.connectSeconds);
  // Less than 1 byte per second for stallSeconds ends the transfer.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits_.stallSeconds);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBlockSize);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, impl->error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  // The progress callback is only called when this is 0.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  impl_ = std::move(impl);
  return true;
}

THttpResponse THttpClient::Get(const std::string& url, const TResponseHandler& onResponse,
                               const TDataHandler& onData, const TCancelled& cancelled) {
  THttpResponse response;
  if (!impl_) {
    response.error = "not open";
    return response;
  }
  Transfer t;
  t.curl = impl_->curl;
  t.onResponse = &onResponse;
  t.onData = &onData;
  t.cancelled = &cancelled;
  // Cleared so that a message left by an earlier Get is not reported for this one.
  impl_->error[0] = 0;
  curl_easy_setopt(t.curl, CURLOPT_URL, url.c_str());
  // Set on every call because t is local to this call.
  curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(t.curl, CURLOPT_XFERINFODATA, &t);
  const CURLcode code = curl_easy_perform(t.curl);
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &response.status);
  if (code == CURLE_OK) {
    // A body without bytes never reached the write handler.
    if (!t.answered) t.Answer();
    response.outcome = t.stopped ? THttpResponse::TOutcome::hoStopped
                                 : THttpResponse::TOutcome::hoCompleted;
    return response;
  }
  response.error = impl_->error[0] ? impl_->error : curl_easy_strerror(code);
  // A handler's stop also surfaces as a libcurl error, so it is checked first. A status of 0 means
  // no HTTP answer was ever received.
  if (t.stopped)
    response.outcome = THttpResponse::TOutcome::hoStopped;
  else if (response.status == 0)
    response.outcome = THttpResponse::TOutcome::hoNoConnection;
  else
    response.outcome = THttpResponse::TOutcome::hoFailed;
  return response;
}

}  // namespace pellucid::services
