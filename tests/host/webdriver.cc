// webdriver.cc: chromedriver started on loopback, one session of headless Chromium, and the
// few WebDriver commands the tests use.
#include "webdriver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace veltra_test {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr char kElement[] = "element-6066-11e4-a52e-4f735466cecf";  // the W3C element key

// A loopback port no one listens on (at the moment of asking).
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which asks the kernel to choose one; getsockname then
  // reads back which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    throw std::runtime_error("no free port");
  }
  // Closed before returning, since chromedriver has to bind the same port itself.
  close(fd);
  return ntohs(address.sin_port);
}

// Collects six bits per character and emits a byte whenever eight are there. For "TW", 19 and 22
// make 1238 in 12 bits; shifted right by 4 that is 77, 'M', and 4 bits wait for the next
// character.
std::string DecodeBase64(const std::string& text) {
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    int digit = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
    // Padding and line breaks carry no bits and are skipped; bits left over at the end are
    // dropped.
    if (digit < 0) continue;
    // Used bits are not cleared: they move up and out of the unsigned value, and the 0xFF mask
    // hides them meanwhile.
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace

Browser::Browser(int width, int height) {
  std::string pattern = (fs::temp_directory_path() / "veltra-browser-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so it needs the string's own buffer.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  profile_ = pattern;
  const int port = FreePort();
  const std::string log = (profile_ / "chromedriver.log").string();
  driver_pid_ = fork();
  if (driver_pid_ == 0) {
    // The child sends its output to a log in the profile folder, which keeps it out of the test
    // output and goes away with the folder.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    std::string port_flag = "--port=" + std::to_string(port);
    execl(VELTRA_CHROMEDRIVER, VELTRA_CHROMEDRIVER, port_flag.c_str(), static_cast<char*>(nullptr));
    // Reached when execl fails. _exit leaves the parent's buffered output and exit handlers alone;
    // the parent then gets no answer on /status and gives up after 20 seconds.
    _exit(127);
  }
  driver_ = std::make_unique<httplib::Client>("127.0.0.1", port);
  driver_->set_connection_timeout(2);
  driver_->set_read_timeout(60);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (true) {
    const auto status = driver_->Get("/status");
    if (status && status->status == 200) break;
    if (std::chrono::steady_clock::now() > end) throw std::runtime_error("chromedriver is silent");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Json args = {"--headless",
               "--disable-gpu",
               "--disable-quic",
               "--no-first-run",
               "--disable-background-networking",
               "--disable-component-update",
               "--disable-sync",
               "--user-data-dir=" + (profile_ / "profile").string(),
               "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  // The sandbox needs user namespaces, which a root process does not get.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  const Json capabilities = {
      {"capabilities",
       {{"alwaysMatch",
         {{"browserName", "chrome"},
          {"goog:chromeOptions", {{"binary", VELTRA_CHROMIUM}, {"args", args}}}}}}}};
  // The session path needs no id yet. The id stored next is part of the later command paths, and
  // while it is empty the destructor ends no session.
  const Json created = Call("POST", "/session", capabilities);
  session_ = created["sessionId"].get<std::string>();
}

Browser::~Browser() {
  // The session goes first, while chromedriver can still close the browser; then the driver is
  // stopped and waited for, and the profile is removed last, when they no longer use it.
  if (!session_.empty()) driver_->Delete("/session/" + session_);
  if (driver_pid_ > 0) {
    kill(driver_pid_, SIGTERM);
    waitpid(driver_pid_, nullptr, 0);
  }
  // The overload with an error code reports a failure without throwing, as a destructor must.
  std::error_code error;
  fs::remove_all(profile_, error);
}

Json Browser::Call(const std::string& method, const std::string& path, const Json& body) {
  // WebDriver wants a JSON object in a POST even when a command has no parameters, as with a
  // click.
  const std::string text = body.is_null() ? "{}" : body.dump();
  const auto result = method == "GET" ? driver_->Get(path.c_str())
                                      : driver_->Post(path.c_str(), text, "application/json");
  if (!result) throw std::runtime_error("no answer from chromedriver to " + path);
  // Without exceptions, a body that is not JSON comes back as discarded, so the error below can
  // quote it.
  const Json answer = Json::parse(result->body, nullptr, false);
  if (result->status != 200 || answer.is_discarded()) {
    throw std::runtime_error("chromedriver " + path + ": " + result->body.substr(0, 500));
  }
  return answer["value"];
}

void Browser::Open(const std::string& url) {
  Call("POST", "/session/" + session_ + "/url", {{"url", url}});
}

std::string Browser::Url() {
  return Call("GET", "/session/" + session_ + "/url").get<std::string>();
}

std::string Browser::WaitFor(const std::string& css, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    // The plural command answers with an empty array when nothing matches; the singular one
    // answers with an error, which Call would throw. The loop looks at least once, even for 0
    // seconds.
    const Json found = Call("POST", "/session/" + session_ + "/elements",
                            {{"using", "css selector"}, {"value", css}});
    if (found.is_array() && !found.empty()) return found[0][kElement].get<std::string>();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return "";
}

std::string Browser::Text(const std::string& element) {
  return Call("GET", "/session/" + session_ + "/element/" + element + "/text").get<std::string>();
}

void Browser::Click(const std::string& element) {
  Call("POST", "/session/" + session_ + "/element/" + element + "/click");
}

void Browser::Type(const std::string& element, const std::string& keys) {
  Call("POST", "/session/" + session_ + "/element/" + element + "/value", {{"text", keys}});
}

Json Browser::Run(const std::string& script) {
  // The script is run as a function body, so it must say "return" to give a value back.
  return Call("POST", "/session/" + session_ + "/execute/sync",
              {{"script", script}, {"args", Json::array()}});
}

bool Browser::WaitUntil(const std::string& script, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    // Compared as JSON, so just the boolean true ends the wait, not 1 or "true". The script runs
    // again at every poll and must bear repeating.
    if (Run(script) == true) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

std::string Browser::Screenshot() {
  return DecodeBase64(Call("GET", "/session/" + session_ + "/screenshot").get<std::string>());
}

}  // namespace veltra_test
