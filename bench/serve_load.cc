// serve_load.cc: a bounded load test of veltra serve on loopback. It starts the server on a
// free port, asks each request of a fixed mix once for its expected answer, then sends the
// requests from several clients at once and compares every answer with the expected one:
// nothing may be lost or wrong. It prints requests per second and latency percentiles, and
// exits 1 when an answer was lost or wrong.
//
//   veltra_serve_load --veltra build/tools/veltra --dict build/data/sample
//                     [--requests 10000] [--clients 8]
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What hosts ask most: searches, records, relations, the checker, a tree, a page.
const char* const kMix[] = {
    "/api/search?q=%E6%B1%BD%E8%BD%A6",                    // 汽车
    "/api/search?q=%E8%BD%A6&mode=contains",               // 车, contains
    "/api/search?q=car",                                   //
    "/api/search?q=car%7C%E6%B1%BD%E8%BD%A6&mode=sememe",  // car|汽车
    "/api/record/5751",                                    //
    "/api/record/6055/relations",                          // 热, every relation
    "/api/synonyms?q=%E6%B1%BD%E8%BD%A6",                  //
    "/api/antonyms?q=%E7%83%AD",                           // 热
    "/api/related?q=%E6%B1%BD%E8%BD%A6&relation=parts",    //
    "/api/verify?def=car%7C%E6%B1%BD%E8%BD%A6,,human%7C%E4%BA%BA",
    "/api/tree/5",        //
    "/",                  // the search page
    "/static/common.js",  //
};

// A status of 0 means that no HTTP answer arrived at all, which main counts as lost; any other
// mismatch with the expected answer counts as wrong.
struct Answer {
  int status = 0;
  std::string body;
};

// Owns the child process and a temporary folder holding its captured output. The constructor
// returns only once the child has reported its port, so port() can be used straight away. The
// process id in the folder name keeps two runs at the same time apart.
class Server {
 public:
  Server(const std::string& veltra, const std::string& dict) {
    folder_ = fs::temp_directory_path() / ("veltra-load-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    const std::string out = (folder_ / "out").string(), err = (folder_ / "err").string();
    // The fork happens before main starts its client threads, so the child is copied from a
    // process without them.
    pid_ = fork();
    if (pid_ == 0) {
      // Standard output goes to a file that the parent polls below, so the child can't block on a
      // full pipe while nobody reads it.
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      // Port 0 asks the system for a free port, so the real one has to be read back from the JSON
      // line that the child prints.
      execl(veltra.c_str(), veltra.c_str(), "--dict", dict.c_str(), "serve", "--port", "0",
            "--json", static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and stdio buffers inherited
      // from the parent.
      _exit(127);
    }
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
      std::ifstream file(out);
      std::string line;
      if (std::getline(file, line) && file) {
        const std::string url = nlohmann::json::parse(line).at("url").get<std::string>();
        port_ = std::stoi(url.substr(url.rfind(':') + 1));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("veltra serve did not start");
  }
  ~Server() {
    kill(pid_, SIGTERM);
    // Waiting reaps the child and makes sure it has ended before its output folder is removed.
    waitpid(pid_, nullptr, 0);
    std::error_code error;
    // The overload with an error code reports a failed removal without throwing out of the
    // destructor.
    fs::remove_all(folder_, error);
  }
  int port() const { return port_; }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

Answer Get(httplib::Client& client, const std::string& path) {
  const auto result = client.Get(path);
  if (!result) return {};
  return {result->status, result->body};
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The index is the share of the count, rounded down. With 10 values, 0.50 gives index 5, the
  // sixth smallest; 1.0 gives 10, which the clamp brings back to 9, the maximum.
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("A bounded load test of veltra serve on loopback", "veltra_serve_load");
  std::string veltra, dict;
  int requests = 10000, clients = 8, seconds = 300;
  app.add_option("--veltra", veltra, "The veltra program")->required();
  app.add_option("--dict", dict, "The dictionary folder")->required();
  app.add_option("--requests", requests, "Requests in all")->check(CLI::Range(1, 1000000));
  app.add_option("--clients", clients, "Clients at once")->check(CLI::Range(1, 64));
  app.add_option("--seconds", seconds, "Stop after this long in any case")
      ->check(CLI::Range(1, 3600));
  CLI11_PARSE(app, argc, argv);

  // Declared before everything that talks to it, so it is destroyed last, and an early return
  // below still stops the child.
  Server server(veltra, dict);
  const size_t kinds = std::size(kMix);
  std::vector<Answer> expected(kinds);
  {
    httplib::Client client("127.0.0.1", server.port());
    for (size_t k = 0; k < kinds; ++k) {
      // Asked one at a time, before there is any load, so these answers are the reference for the
      // concurrent ones. They are stored in the order of kMix, and the threads only read them.
      expected[k] = Get(client, kMix[k]);
      if (expected[k].status != 200) {
        std::cerr << "veltra_serve_load: " << kMix[k] << " answered " << expected[k].status << "\n";
        return 1;
      }
    }
  }

  std::atomic<int> next = 0, lost = 0, wrong = 0;
  // One list per client, all created before the threads start. Each thread appends only to its own
  // list, so no lock is needed.
  std::vector<std::vector<double>> latencies(clients);
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(true);
      client.set_read_timeout(30);
      // next++ hands each number to one client only, and the number modulo the 13 kinds picks the
      // request: 14 asks for kMix[1]. The deadline is checked between requests, so one already
      // under way is finished or times out first.
      for (int i; (i = next++) < requests && Clock::now() < deadline;) {
        const size_t kind = static_cast<size_t>(i) % kinds;
        const auto sent = Clock::now();
        const Answer answer = Get(client, kMix[kind]);
        // Lost requests are timed too, so a timeout shows up in the percentiles and in the count
        // of requests sent.
        latencies[c].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (answer.status == 0) {
          ++lost;
        } else if (answer.status != expected[kind].status || answer.body != expected[kind].body) {
          ++wrong;
        }
      }
    });
  }
  // The latency lists may be read only after every thread has been joined.
  for (std::thread& thread : threads) thread.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (const auto& some : latencies) all.insert(all.end(), some.begin(), some.end());
  const int sent = static_cast<int>(all.size());

  std::printf("requests        %d (%zu kinds, %d clients)%s\n", sent, kinds, clients,
              sent < requests ? ", cut short by --seconds" : "");
  std::printf("seconds         %.2f\n", elapsed);
  std::printf("requests/s      %.0f\n", sent / elapsed);
  std::printf("latency p50     %.2f ms\n", Percentile(all, 0.50));
  std::printf("latency p99     %.2f ms\n", Percentile(all, 0.99));
  std::printf("latency max     %.2f ms\n", Percentile(all, 1.0));
  std::printf("lost            %d\n", lost.load());
  std::printf("wrong           %d\n", wrong.load());
  // A run cut short by the deadline also exits 1, even when all the answers it got were right.
  return lost == 0 && wrong == 0 && sent == requests ? 0 : 1;
}
