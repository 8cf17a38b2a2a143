// serve_command.cc: veltra serve: the dictionary in a web browser, with a JSON API.
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>

#include "command_line.h"
#include "errors.h"
#include "serve_server.h"
#include "system.h"

namespace veltra_host {

namespace {

// Runs the web server from the command line: it checks the options, binds, announces the address
// and then blocks until the server stops. Serve refuses unsuitable options before anything is
// opened. While the calling thread sits in server.Run, a second thread waits for a stop signal and
// turns it into server.Stop. AddServeCommand merely registers the options and stores the action
// for the caller to run later.
std::string NewToken() {
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : sys::RandomBytes(16)) {
    // High half first, then low: the byte 0xa7 becomes "a7", so 16 bytes give a token of 32
    // characters.
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  return token;
}

int Serve(Session& session, const ServeOptions& options) {
  if (session.interactive()) throw InputError("serve runs from the command line, not the shell");
  if (options.address == "0.0.0.0" || options.address == "::" || options.address.empty()) {
    throw InputError("--bind takes the address to serve on, not a wildcard");
  }
  const bool loopback = IsLoopback(options.address);
  if (options.allow_edit && !loopback) {
    // Over plain HTTP the token would cross the network in the clear.
    throw InputError("--allow-edit serves on a loopback address only (127.0.0.1 or ::1)");
  }
  // Before any thread starts, so that every thread leaves the stop signals to the waiter.
  sys::StopSignals stop_signals;
  Dictionary& dictionary = session.dictionary();
  const auto image = dictionary.folder() / "Veltra.idx";
  // Tested before the server starts, so an image that cannot be written ends the command at once
  // and not at the first commit.
  if (options.allow_edit && !sys::CanWrite(image)) {
    throw InputError("--allow-edit: cannot write " + image.string());
  }
  const std::string token = options.allow_edit ? NewToken() : "";
  ServedDictionary served(dictionary);
  WebServer server(served, options, token);
  // Has to come before server.Url() is printed: with port 0 the system picks a free port while
  // binding, and the address is not known until then.
  server.Bind();

  const Output& out = session.out();
  if (out.json()) {
    // One line, which a script can read before the server's first request.
    const Json document = {{"command", "serve"},
                           {"url", server.Url()},
                           {"dictionary", dictionary.folder().string()},
                           {"records", dictionary.record_count()},
                           {"allow_edit", options.allow_edit},
                           {"token", options.allow_edit ? Json(token) : Json(nullptr)}};
    std::cout << document.dump() << "\n";
  } else {
    out.Line("Serving " + dictionary.folder().string() + " (" +
             std::to_string(dictionary.record_count()) + " records) at " + server.Url());
    if (options.allow_edit) {
      out.Line("Edits are allowed. The edit page asks for this token: " + token);
    } else {
      out.Line("Read-only (--allow-edit allows edits).");
    }
    out.Line("Ctrl-C stops the server.");
  }
  // server.Run blocks below, and output to a pipe is buffered, so without the flush a waiting
  // script might not see the address while the server runs.
  std::cout.flush();
  if (!loopback) Warn("serving on " + options.address + ": anyone who reaches it can read it");

  // Declared outside the block because it is read after the shared message capture and the waiter
  // thread have ended.
  bool served_well = false;
  {
    // From here the threads call the library side by side.
    SharedLibraryMessages messages;
    std::atomic<bool> signalled = false;
    std::thread waiter([&] {
      stop_signals.Wait();
      // Set before Stop, so when Run returns because of a signal the flag already tells the main
      // thread that the waiter is past its Wait.
      signalled = true;
      server.Stop();
    });
    served_well = server.Run();
    // If Run ended by itself, the waiter is still blocked in Wait and must be released, or join
    // would hang. The join cannot be left out: the waiter uses server and signalled by reference,
    // and destroying a joinable std::thread terminates the program.
    if (!signalled) stop_signals.Release();
    waiter.join();
  }
  const size_t pending = served.staged().size();
  if (pending > 0) {
    Warn(std::to_string(pending) + (pending == 1 ? " staged edit was" : " staged edits were") +
         " not committed");
  }
  // Thrown after the warning about pending edits, so a failed server still reports them.
  if (!served_well) throw InputError("the server stopped: it could not accept connections");
  std::cerr << "veltra: stopped\n";
  return kFound;
}

}  // namespace

void AddServeCommand(CLI::App& app, Action* action) {
  // Shared ownership keeps the options alive after this function returns: the parser writes into
  // them later, and the stored action holds its own copy of the pointer.
  auto options = std::make_shared<ServeOptions>();
  auto* command = app.add_subcommand(
      "serve",
      "Serve the dictionary to a web browser, with a JSON API under /api/ (read-only unless "
      "--allow-edit)");
  command->add_option("--port,-p", options->port, "The port (0: any free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  command->add_option("--bind", options->address, "The address to serve on")->capture_default_str();
  command->add_flag("--allow-edit", options->allow_edit,
                    "Allow edits and commits, with a token printed at start-up");
  command->callback([=] { *action = [=](Session& s) { return Serve(s, *options); }; });
}

}  // namespace veltra_host
