// serve_server.h: the web server of veltra serve: who may ask what, the routes to the API and
// to the pages, and what every response carries.
//
// Safe by default: it answers only requests whose Host (and Origin, when sent) name the
// server itself, so that no other site, nor a name rebound to this address, can use it; it
// refuses edits unless started with --allow-edit, and then wants the start-up token in the
// X-Veltra-Token header; it bounds the size of requests; a request that fails is answered
// with an error document and never stops the server.
#pragma once

#include <memory>
#include <string>

#include "serve_state.h"

namespace veltra_host {

// The header that carries the edit token.
inline constexpr char kTokenHeader[] = "X-Veltra-Token";

struct ServeOptions {
  std::string address = "127.0.0.1";  // an IP address, never a wildcard
  int port = 8080;                    // 0: any free port
  bool allow_edit = false;
};

// True for 127.0.0.0/8 and ::1.
bool IsLoopback(const std::string& address);

class WebServer {
 public:
  WebServer(ServedDictionary& served, const ServeOptions& options, const std::string& token);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the address and port; returns the port. Throws InputError when it cannot.
  int Bind();
  // "http://127.0.0.1:8080/", once bound.
  std::string Url() const;
  // Serves until Stop (from another thread); false when it could not serve.
  bool Run();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltra_host
