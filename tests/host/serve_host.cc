// serve_host.cc: starting veltra serve, reading its address, raw requests and stopping it.
#include "serve_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace veltra_test {

namespace fs = std::filesystem;

namespace {

// Reads what the file holds at this moment. A file that does not exist yet gives an empty string,
// which lets the constructor poll for the output before the child has created it.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether text holds a whole response: its headers and as many bytes as Content-Length says.
bool Complete(const std::string& text) {
  const size_t end = text.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  const size_t length = text.find("Content-Length: ");
  // Without a Content-Length among the headers, the response counts as whole once the headers are
  // in. A match past end lies in the body and must not be taken for a header.
  if (length == std::string::npos || length > end) return true;
  // 16 is the length of "Content-Length: "; stoul stops at the carriage return after the digits.
  const size_t bytes = std::stoul(text.substr(length + 16));
  // 4 is the length of the blank line's bytes. With headers ending at 100 and a length of 20, the
  // text is complete from 124 bytes on.
  return text.size() >= end + 4 + bytes;
}

}  // namespace

// Port 0 lets the system choose a free port, so the address the server prints is the one way to
// learn it. The parent therefore polls the child's output file until its first line is complete,
// the child ends, or 30 seconds pass.
ServeHost::ServeHost(const std::string& dict, const std::vector<std::string>& extra) {
  std::string pattern = (fs::temp_directory_path() / "veltra-serve-test-XXXXXX").string();
  // mkdtemp writes the folder's real name over the X characters, so it needs a buffer it may
  // change.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  folder_ = pattern;
  std::vector<std::string> args = {VELTRA_HOST, "--dict", dict, "serve", "--port", "0", "--json"};
  args.insert(args.end(), extra.begin(), extra.end());
  const std::string out = (folder_ / "out").string(), err = (folder_ / "err").string();
  pid_ = fork();
  if (pid_ == 0) {
    // Files, not pipes: nobody reads the server's output while it runs.
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    // The dictionary is set by --dict; the variable is removed so that the environment of the test
    // run has no part in it.
    unsetenv("VELTRA_DICT");
    std::vector<char*> argv;
    // argv points into the strings of args, which stay in place until execv replaces the process.
    // execv also needs the null pointer at the end.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stream buffers that the child
    // copied from the test process, which exit would run and write a second time.
    _exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::string printed = ReadFile(out);
    // The line is parsed only once its newline has arrived, since the file may be read while the
    // server is halfway through writing it.
    if (const size_t line = printed.find('\n'); line != std::string::npos) {
      const auto document = nlohmann::json::parse(printed.substr(0, line), nullptr, false);
      if (document.is_discarded() || !document.contains("url")) {
        throw std::runtime_error("veltra serve printed no address: " + printed);
      }
      url_ = document["url"].get<std::string>();
      if (document["token"].is_string()) token_ = document["token"].get<std::string>();
      // The port follows the last colon, not the one after http; stoi stops at the closing slash.
      port_ = std::stoi(url_.substr(url_.rfind(':') + 1));
      return;
    }
    int status = 0;
    // A server that ended early is noticed here without waiting for the deadline. waitpid has
    // collected the process by then, so pid_ is cleared and its number is not signalled later.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("veltra serve ended at start: " + ReadFile(err));
    }
    if (std::chrono::steady_clock::now() > end) throw std::runtime_error("veltra serve is silent");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The server is stopped before its folder goes, as its output files lie there. remove_all takes an
// error code so that a failure does not throw out of the destructor.
ServeHost::~ServeHost() {
  if (pid_ > 0) Stop();
  std::error_code error;
  fs::remove_all(folder_, error);
}

std::string ServeHost::authority() const { return "127.0.0.1:" + std::to_string(port_); }

httplib::Client ServeHost::Client() const {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  client.set_write_timeout(10);
  return client;
}

httplib::Headers ServeHost::TokenHeader() const { return {{"X-Veltra-Token", token_}}; }

// Sends the bytes over a plain socket, without an HTTP client that would correct or reject them.
// If the connection fails, the answer is empty.
std::string ServeHost::Raw(const std::string& request, bool end_sending) const {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    size_t sent = 0;
    while (sent < request.size()) {
      // send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection the
      // server has closed into an error return; otherwise SIGPIPE would end the test process.
      const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    // The end of what is sent: a server waiting for more sees there is none.
    if (end_sending) shutdown(fd, SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < end) {
      pollfd ready = {fd, POLLIN, 0};
      // Waits in slices of 200 milliseconds so that the deadline above is looked at even when
      // nothing arrives.
      if (poll(&ready, 1, 200) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
      // A server may keep the connection open after its answer, so a complete response ends the
      // loop; otherwise the call would last the full eight seconds.
      if (Complete(answer)) break;
    }
  }
  close(fd);
  return answer;
}

// Clearing pid_ makes a second call, or the destructor after a call, return without signalling a
// process number the system may have given to another program. A server ended by a signal gives
// -1, unlike one that handles SIGTERM and exits.
int ServeHost::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file outlives the process and goes with the object, so the log can still be read after
// Stop(), including what the server wrote while stopping.
std::string ServeHost::Errors() const { return ReadFile(folder_ / "err"); }

}  // namespace veltra_test
