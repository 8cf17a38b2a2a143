// serve_server.cc: the HTTP side of veltra serve (cpp-httplib): the checks made before any
// route, the dispatch to the API and the pages, the headers and the error documents.
#include "serve_server.h"

#include <httplib.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <thread>

#include "errors.h"
#include "serve_api.h"
#include "serve_assets.h"
#include "system.h"

namespace veltra_host {

namespace {

// Scripts and styles come from the server alone, and nothing else is loaded or framed; the
// pages show dictionary text through the DOM's text nodes, never as markup.
const httplib::Headers kSecurityHeaders = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
     "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cache-Control", "no-store"},
};

// The pages, by path; each finds its data through the API.
struct Page {
  // A regular expression for the whole path: /record/12 fits, /record/12/ does not.
  const char* pattern;
  const char* file;
};
// page.html loads page.js, which picks the page's script from the address.
constexpr Page kPages[] = {
    {"/", "search.html"},     {R"(/record/\d+)", "page.html"}, {"/tree", "page.html"},
    {"/verify", "page.html"}, {"/edit", "page.html"},
};

// Goes by the ending, in lower case only. The type has to be right because the nosniff header
// keeps browsers from guessing: a script or style sent with another type would not be used.
const char* ContentType(std::string_view name) {
  const auto ends = [&](std::string_view end) {
    // The size is compared first; for a name shorter than the ending the subtraction would wrap
    // around and substr would throw.
    return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  return "application/octet-stream";
}

// Supplies Explain with words for responses that have a status but no body, and CheckEditRequest
// with its 415 message. Codes not listed fall into two kinds: 502 reads as a failure, 409 as a
// refusal.
const char* StatusText(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 403:
      return "forbidden";
    case 404:
      return "not found";
    case 405:
      return "method not allowed";
    case 408:
      return "the request took too long";
    case 413:
      return "the request body is larger than the server takes";
    case 414:
      return "the address is longer than the server takes";
    case 415:
      return "the body must be JSON (Content-Type: application/json)";
    case 431:
      return "the request headers are too large";
    default:
      return status >= 500 ? "the server failed" : "refused";
  }
}

std::string Lowercase(std::string text) {
  // The lambda takes an unsigned char because tolower is undefined for negative values, which
  // bytes above 0x7F can be as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Text from the request, fit to show on a terminal: control bytes as \xNN.
std::string Printable(const std::string& text) {
  std::string out;
  // Cut at 200 bytes, so a long path cannot flood the log. Bytes from 0x80 up pass unchanged,
  // which keeps UTF-8 text readable.
  for (unsigned char c : text.substr(0, 200)) {
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      // High half first: an escape byte 0x1B gives 1 and then b, so it is shown as \x1b.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Constant time, so that the time of a refusal tells nothing of the token.
bool SameSecret(const std::string& given, const std::string& token) {
  // The loop below indexes both strings by the token's length, so they must be equally long.
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  // Collects the differing bits of every byte pair and never leaves early. One differing bit
  // anywhere keeps the result from being zero.
  for (size_t i = 0; i < token.size(); ++i) difference |= given[i] ^ token[i];
  return difference == 0;
}

}  // namespace

// Looks at the text of an IP address and resolves nothing, so the name localhost is not accepted
// here; Authorities adds that name itself.
bool IsLoopback(const std::string& address) {
  static const std::regex kIpv4Loopback(R"(127\.\d{1,3}\.\d{1,3}\.\d{1,3})");
  return address == "::1" || std::regex_match(address, kIpv4Loopback);
}

struct WebServer::Impl {
  Impl(ServedDictionary& served, const ServeOptions& options, const std::string& token)
      : served(served), options(options), token(token) {
    // The patterns are compiled once, here, and not for each request. The stored pointers lead
    // into the constant route and page tables, which last as long as the program.
    for (const ApiRoute& route : ApiRoutes()) api.push_back({std::regex(route.pattern), &route});
    for (const Page& page : kPages) pages.push_back({std::regex(page.pattern), &page});
  }

  // Only a reference: the caller must keep the dictionary alive longer than the server. The
  // options and the token are copies.
  ServedDictionary& served;
  const ServeOptions options;
  const std::string token;
  httplib::Server http;
  // Zero until Bind succeeds.
  int port = 0;
  std::vector<std::string> authorities;  // what Host may say: "127.0.0.1:8080", ...
  std::vector<std::pair<std::regex, const ApiRoute*>> api;
  std::vector<std::pair<std::regex, const Page*>> pages;

  std::string HostPart() const {
    return options.address.find(':') != std::string::npos ? "[" + options.address + "]"
                                                          : options.address;
  }

  void Authorities() {
    std::vector<std::string> hosts = {HostPart()};
    if (IsLoopback(options.address)) hosts.push_back("localhost");
    for (const std::string& host : hosts) {
      authorities.push_back(host + ":" + std::to_string(port));
      // Clients leave the port out of Host when it is the default for http, so on port 80 the bare
      // name must match too.
      if (port == 80) authorities.push_back(host);
    }
  }

  bool OwnAuthority(const std::string& authority) const {
    // Host names do not depend on case, so Localhost:8080 is taken like localhost:8080. Apart from
    // that the match is exact, port included.
    const std::string given = Lowercase(authority);
    return std::find(authorities.begin(), authorities.end(), given) != authorities.end();
  }

  bool OwnOrigin(const std::string& origin) const {
    const std::string given = Lowercase(origin);
    return given.rfind("http://", 0) == 0 && OwnAuthority(given.substr(7));
  }

  static void Document(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    // With the replace handler, bytes that are not valid UTF-8 come out as the replacement
    // character. The default handler would throw, and an error message quoting such bytes could
    // then not be sent.
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n",
                         "application/json; charset=utf-8");
  }

  static void Error(httplib::Response& response, int status, const std::string& message) {
    Document(response, status, {{"error", message}, {"status", status}});
  }

  // Runs before any route, and before a request's body is read.
  httplib::Server::HandlerResponse Screen(const httplib::Request& request,
                                          httplib::Response& response) const {
    // A missing Host reads as an empty string, which is not among the authorities, so it is
    // refused as well.
    if (!OwnAuthority(request.get_header_value("Host"))) {
      Error(response, 403,
            "the Host header must name this server (" + authorities.front() +
                "); requests for other names are refused");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Checked only when sent, because browsers omit Origin on ordinary page loads and scripts
    // usually do not send it.
    if (request.has_header("Origin") && !OwnOrigin(request.get_header_value("Origin"))) {
      Error(response, 403, "requests from other sites are refused");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Refused whatever its value and on any path, reads and pages included, since addresses end up
    // in browser histories and logs.
    if (request.has_param("token")) {
      Error(response, 400,
            std::string("the token goes in the ") + kTokenHeader + " header, never in an address");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // Turns what the handlers throw into an error document. ApiError brings its own status,
  // InputError counts as the client's mistake, and any other std::exception is a failure of the
  // server.
  void Dispatch(const httplib::Request& request, httplib::Response& response) {
    try {
      // The trailing slash matters: /api alone is looked up among the pages.
      if (request.path.rfind("/api/", 0) == 0) {
        Api(request, response);
      } else {
        Pages(request, response);
      }
    } catch (const ApiError& error) {
      Error(response, error.status, error.what());
    } catch (const InputError& error) {
      Error(response, 400, error.what());
    } catch (const std::exception& error) {
      Error(response, 500, std::string("the server failed: ") + error.what());
    }
  }

  // Tries the routes in table order and answers with the first whose path and method both fit.
  // HEAD is treated as GET. A path that fits with another method is remembered, so the request
  // ends in 405 rather than 404.
  void Api(const httplib::Request& request, httplib::Response& response) {
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    std::string allowed;
    for (const auto& [pattern, route] : api) {
      std::smatch match;
      if (!std::regex_match(request.path, match, pattern)) continue;
      if (method != route->method) {
        allowed += (allowed.empty() ? "" : ", ") + std::string(route->method);
        continue;
      }
      ApiRequest call;
      call.edits_allowed = options.allow_edit;
      // match[0] is the whole path, so the groups start at 1: for /api/record/12/relations the
      // only capture is 12.
      for (size_t i = 1; i < match.size(); ++i) call.captures.push_back(match[i]);
      for (const auto& [name, value] : request.params) {
        // The library keeps repeated parameters side by side. emplace does not replace a name
        // already there, so without this test the second value would be dropped silently.
        if (!call.params.emplace(name, value).second) {
          throw ApiError(400, "the parameter " + name + " is given twice");
        }
      }
      // Must stay ahead of the handler call, as the endpoints are not given the token and cannot
      // check it themselves.
      if (route->edits) CheckEditRequest(request, method);
      call.body = request.body;
      const ApiResponse answer = route->handler(served, call);
      Document(response, answer.status, answer.body);
      return;
    }
    if (!allowed.empty()) {
      // Set before the throw: Dispatch then fills in only the status and the body, so the header
      // stays on the response.
      response.set_header("Allow", method == "GET" ? allowed : allowed + ", HEAD");
      throw ApiError(405,
                     request.method + " is not taken here; " + request.path + " takes " + allowed);
    }
    throw ApiError(404, "no endpoint " + request.path + "; the endpoints are listed in the README");
  }

  // The checks go from the server to the request: a read-only server says so without looking at
  // the token, and a missing token gets a different message from a wrong one.
  void CheckEditRequest(const httplib::Request& request, const std::string& method) const {
    if (!options.allow_edit) {
      throw ApiError(403, "this server is read-only; start it with --allow-edit to edit");
    }
    if (!request.has_header(kTokenHeader)) {
      throw ApiError(403, std::string("edits need the token printed at start-up, in the ") +
                              kTokenHeader + " header");
    }
    if (!SameSecret(request.get_header_value(kTokenHeader), token)) {
      throw ApiError(403, "the edit token is wrong");
    }
    // A body is JSON; a commit has none.
    if (method == "POST" && !request.body.empty() &&
        request.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
      // The type is compared by its beginning, so "application/json; charset=utf-8" does not end
      // up here.
      throw ApiError(415, StatusText(415));
    }
  }

  void Pages(const httplib::Request& request, httplib::Response& response) const {
    const WebAsset* asset = nullptr;
    if (request.path.rfind("/static/", 0) == 0) {
      // The 8 is the length of "/static/": /static/page.js asks for page.js.
      asset = FindWebAsset(request.path.substr(8));
    } else {
      for (const auto& [pattern, page] : pages) {
        // No break is needed, as no path fits two of the page patterns.
        if (std::regex_match(request.path, pattern)) asset = FindWebAsset(page->file);
      }
    }
    // Tested before the method, so a POST to an unknown path gets 404 and not 405.
    if (asset == nullptr) {
      response.status = 404;
      response.set_content("Not found. The dictionary starts at /.\n", "text/plain; charset=utf-8");
      return;
    }
    if (request.method != "GET" && request.method != "HEAD") {
      response.status = 405;
      response.set_header("Allow", "GET, HEAD");
      response.set_content("Pages take GET only.\n", "text/plain; charset=utf-8");
      return;
    }
    // The type comes from the asset's name, not from the path: "/" has no ending, but its file
    // search.html does.
    response.set_content(reinterpret_cast<const char*>(asset->bytes), asset->size,
                         ContentType(asset->name));
  }

  // Every error gets a body that says what went wrong, also those cpp-httplib makes itself.
  static void Explain(const httplib::Request& request, httplib::Response& response) {
    // A body that is already there came from Error or Pages and says more than the status alone.
    if (!response.body.empty()) return;
    std::string message = StatusText(response.status);
    if (response.status == 400 && request.method == "POST" &&
        !request.has_header("Content-Length") && !request.has_header("Transfer-Encoding")) {
      message = "a POST request needs a Content-Length header (0 for no body)";
    }
    // An empty path means that the request could not be read far enough to tell an API call from a
    // page; it gets the JSON form.
    if (request.path.rfind("/api/", 0) == 0 || request.path.empty()) {
      Error(response, response.status, message);
    } else {
      response.set_content(message + "\n", "text/plain; charset=utf-8");
    }
  }

  // Writes one line for each failed response and nothing for the others. For JSON answers the
  // reason is taken back out of the error document.
  static void Log(const httplib::Request& request, const httplib::Response& response) {
    if (response.status < 400) return;
    std::string why;
    if (response.get_header_value("Content-Type").rfind("application/json", 0) == 0) {
      // With false as the last argument a body that does not parse gives a discarded value instead
      // of an exception; is_object is then false and the line goes out without a reason.
      const Json body = Json::parse(response.body, nullptr, false);
      if (body.is_object() && body.contains("error") && body["error"].is_string()) {
        why = ": " + body["error"].get<std::string>();
      }
    }
    const std::string what = request.method.empty()
                                 ? std::string("(a request it could not read)")
                                 : Printable(request.method) + " " + Printable(request.path);
    // Joined into one string and written at once, rather than in pieces that another thread's line
    // could split.
    std::cerr << "veltra: " + what + " -> " + std::to_string(response.status) + Printable(why) +
                     "\n";
  }
};

WebServer::WebServer(ServedDictionary& served, const ServeOptions& options,
                     const std::string& token)
    : impl_(std::make_unique<Impl>(served, options, token)) {
  httplib::Server& http = impl_->http;
  // The handlers below capture this pointer. It stays good because they are stored in the http
  // member of the same Impl, and a WebServer cannot be copied.
  Impl* impl = impl_.get();
  // Idle connections hold a thread each while kept alive: keep enough for a browser's and a
  // few scripts' at once.
  const size_t threads = std::max(8u, std::thread::hardware_concurrency());
  // The library takes ownership of the pool and deletes it when serving ends.
  http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // cpp-httplib would let another server share the port (SO_REUSEPORT), and take half its
  // connections.
  http.set_socket_options([](auto socket) { sys::ExclusiveListeningSocket(socket); });
  http.set_default_headers(kSecurityHeaders);
  http.set_payload_max_length(kMaxBodyBytes);
  // Seconds and microseconds. A client that stalls gives its thread back after five seconds.
  http.set_read_timeout(5, 0);
  http.set_write_timeout(5, 0);
  http.set_keep_alive_timeout(5);
  http.set_keep_alive_max_count(100);
  // A response goes out in several writes; waiting to merge them would hold each one up for
  // the client's delayed acknowledgement (some 40 ms) on a kept-alive connection.
  http.set_tcp_nodelay(true);
  http.set_pre_routing_handler(
      [impl](const httplib::Request& request, httplib::Response& response) {
        return impl->Screen(request, response);
      });
  // The same function is registered for every method, also those without a route, so that a wrong
  // method reaches Api or Pages and gets their 405 with an Allow header.
  const auto dispatch = [impl](const httplib::Request& request, httplib::Response& response) {
    impl->Dispatch(request, response);
  };
  http.Get(".*", dispatch);
  http.Post(".*", dispatch);
  http.Put(".*", dispatch);
  http.Patch(".*", dispatch);
  http.Delete(".*", dispatch);
  http.Options(".*", dispatch);
  http.set_error_handler(Impl::Explain);
  // The last resort, for what Dispatch does not catch, such as a thrown object that is not a
  // std::exception.
  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Impl::Error(response, 500, "the server failed");
      });
  http.set_logger(Impl::Log);
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
WebServer::~WebServer() = default;

// Must succeed before Run: it opens the socket and fills the list of names that Screen compares
// Host with.
int WebServer::Bind() {
  const ServeOptions& options = impl_->options;
  // bind_to_any_port returns the port chosen, bind_to_port only whether it worked. The inner
  // choice turns the latter into a port or -1, so one test covers both.
  const int port =
      options.port == 0
          ? impl_->http.bind_to_any_port(options.address)
          : (impl_->http.bind_to_port(options.address, options.port) ? options.port : -1);
  if (port <= 0) {
    throw InputError(
        "cannot listen on " + impl_->HostPart() + ":" + std::to_string(options.port) +
        " (is the port taken? give another with --port, or --port 0 for any free one)");
  }
  // Stored first, as Authorities builds its entries from it; with port 0 in the options only this
  // value is the real one.
  impl_->port = port;
  impl_->Authorities();
  return port;
}

std::string WebServer::Url() const {
  return "http://" + impl_->HostPart() + ":" + std::to_string(impl_->port) + "/";
}

bool WebServer::Run() { return impl_->http.listen_after_bind(); }

void WebServer::Stop() { impl_->http.stop(); }

}  // namespace veltra_host
