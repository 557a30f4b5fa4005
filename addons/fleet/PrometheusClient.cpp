/*
 * Sends GET requests to one server over a single libcurl handle that is configured once and then
 * reused. The constructor sets what stays the same for each request: sign-in, certificates, limits
 * on time and size. Get adds the address and a fresh Body, runs the transfer and sorts its result
 * into an HttpReply; Query escapes its text and goes through Get. The handle keeps pointers to the
 * header list and error buffer, so Connection holds all three together.
 */
#include "PrometheusClient.h"

#include <curl/curl.h>

#include <mutex>

namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// Sets libcurl up once per image, before its first handle; libcurl's own
// start-up is not safe to race on every build.
void StartCurl()
{
  static std::once_flag started;
  std::call_once(started, [] { (void)curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  std::string text;
  bool tooLarge = false;
};

// Called by libcurl for each piece of a body. The text never exceeds largestBody, so the
// subtraction cannot wrap: with 4,194,000 of 4,194,304 bytes held, a piece of 304 still fits and
// one of 305 ends the transfer.
size_t Collect(char* data, size_t size, size_t count, void* target)
{
  auto& body = *static_cast<Body*>(target);
  const size_t bytes = size * count;
  if (bytes > PrometheusClient::largestBody - body.text.size()) {
    body.tooLarge = true;
    return 0; // ends the transfer
  }
  body.text.append(data, bytes);
  return bytes;
}

} // namespace

struct PrometheusClient::Connection {
  std::unique_ptr<CURL, CurlDeleter> curl;
  std::unique_ptr<curl_slist, HeaderListDeleter> headers;
  char error[CURL_ERROR_SIZE] = {};
};

PrometheusClient::PrometheusClient(const FleetSettings& settings)
  : connection(std::make_unique<Connection>()), url(settings.url)
{
  StartCurl();
  connection->curl.reset(curl_easy_init());
  CURL* curl = connection->curl.get();
  if (curl == nullptr)
    return;
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  if (headers != nullptr && !settings.authorization.empty()) {
    // A failed append returns null and leaves the list as it was, so headers changes only on
    // success and the list keeps its owner.
    if (curl_slist* more = curl_slist_append(headers, settings.authorization.c_str()))
      headers = more;
  }
  connection->headers.reset(headers);
  if (!settings.username.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings.username.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
  }
  if (!settings.caFile.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // No signals: libcurl runs in the program's threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMilliseconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, requestMilliseconds);
  // Only the web, and no redirects: a reply cannot send the token elsewhere.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Refuses a body whose announced length is too large before it is read; Collect catches those
  // that announce none or grow in decoding.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(largestBody));
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // the size cap holds after decoding
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vantler fleet add-on");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, connection->error);
}

PrometheusClient::~PrometheusClient() = default;

HttpReply PrometheusClient::Get(std::string_view path)
{
  HttpReply reply;
  CURL* curl = connection->curl.get();
  if (curl == nullptr) {
    reply.detail = "libcurl could not start";
    return reply;
  }
  const std::string address = url + std::string(path);
  Body body;
  // libcurl may fail without writing a message, and an earlier request's would then be reported.
  connection->error[0] = '\0';
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(curl);
  // Comes before the general failure check, since Collect's refusal also makes libcurl return an
  // error, which would pass for NoAnswer.
  if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    reply.outcome = HttpReply::Outcome::TooLarge;
    reply.detail = "a reply of more than " + std::to_string(largestBody / (1024 * 1024)) + " MiB";
    return reply;
  }
  if (result != CURLE_OK) {
    reply.detail = connection->error[0] != '\0' ? connection->error : curl_easy_strerror(result);
    return reply;
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Redirects are not followed, so a 302 ends here too.
  if (status != 200) {
    reply.outcome = HttpReply::Outcome::HttpStatus;
    reply.detail = "HTTP status " + std::to_string(status);
    return reply;
  }
  reply.outcome = HttpReply::Outcome::Answered;
  reply.body = std::move(body.text);
  return reply;
}

HttpReply PrometheusClient::Query(std::string_view promql)
{
  CURL* curl = connection->curl.get();
  if (curl == nullptr)
    return Get({});
  // Characters such as & or # would otherwise end the query parameter early: {a="b"} is sent as
  // %7Ba%3D%22b%22%7D.
  std::unique_ptr<char, CurlTextDeleter> escaped(
    curl_easy_escape(curl, promql.data(), static_cast<int>(promql.size())));
  if (!escaped) {
    HttpReply reply;
    reply.detail = "out of memory";
    return reply;
  }
  return Get("/api/v1/query?query=" + std::string(escaped.get()));
}
