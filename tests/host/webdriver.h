// webdriver.h: a headless Chromium, driven through chromedriver (W3C WebDriver) as far as the
// browser tests need: open a page, wait for an element, read it, click it, type, run a
// script, take a screenshot.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace veltra_test {

class Browser {
 public:
  // Starts chromedriver on a free loopback port and a headless Chromium with a new empty
  // profile. Throws std::runtime_error when either does not start.
  Browser(int width = 1200, int height = 900);
  // Ends the browser and chromedriver, and removes the profile.
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  void Open(const std::string& url);
  std::string Url();
  // The first element the CSS selector matches, once there is one; "" when none comes within
  // the time.
  std::string WaitFor(const std::string& css, double seconds = 15);
  std::string Text(const std::string& element);
  void Click(const std::string& element);
  // Types into an element; "\ue007" is Enter.
  void Type(const std::string& element, const std::string& keys);
  // Runs a script in the page (its return value).
  nlohmann::json Run(const std::string& script);
  // Waits until a script returns true; false when it never does within the time.
  bool WaitUntil(const std::string& script, double seconds = 15);
  // The page as a PNG.
  std::string Screenshot();

 private:
  nlohmann::json Call(const std::string& method, const std::string& path,
                      const nlohmann::json& body = nullptr);

  std::filesystem::path profile_;
  int driver_pid_ = -1;
  std::unique_ptr<httplib::Client> driver_;
  std::string session_;
};

}  // namespace veltra_test
