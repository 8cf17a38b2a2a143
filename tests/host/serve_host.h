// serve_host.h: veltra serve run as its users run it: a subprocess on a free loopback port,
// asked over HTTP.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace veltra_test {

class ServeHost {
 public:
  // Starts veltra --dict dict serve --port 0 --json, then the extra arguments, and waits for
  // the address it prints. Throws std::runtime_error when it does not start.
  explicit ServeHost(const std::string& dict, const std::vector<std::string>& extra = {});
  // Stops the server when it still runs.
  ~ServeHost();
  ServeHost(const ServeHost&) = delete;
  ServeHost& operator=(const ServeHost&) = delete;

  int port() const { return port_; }
  const std::string& url() const { return url_; }      // "http://127.0.0.1:PORT/"
  const std::string& token() const { return token_; }  // "" unless --allow-edit
  // "127.0.0.1:PORT", as Host says it.
  std::string authority() const;

  // A client of the server, with short timeouts.
  httplib::Client Client() const;
  // The edit token's header.
  httplib::Headers TokenHeader() const;

  // The bytes of one request as given, and the server's answer (until it closes the
  // connection, or a few seconds pass). end_sending: close the sending side after them.
  std::string Raw(const std::string& request, bool end_sending = false) const;

  // Ends the server with SIGTERM and waits; returns its exit code (-1: it did not exit
  // normally).
  int Stop();
  // What the server wrote on standard error so far.
  std::string Errors() const;

 private:
  std::filesystem::path folder_;
  int pid_ = -1;
  int port_ = 0;
  std::string url_;
  std::string token_;
};

}  // namespace veltra_test
