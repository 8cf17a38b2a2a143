// browser_test.cc: veltra serve's pages in a real headless Chromium, used as a person uses
// them: search a real word, follow a record, browse a tree, check a DEF, edit. With
// VELTRA_SCREENSHOTS=DIR set, the search page and the tree browser are saved there as PNGs
// (scripts/screenshots uses it for the README).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "host_test.h"
#include "serve_host.h"
#include "webdriver.h"

namespace veltra_test {
namespace {

const std::string kSample = VELTRA_SAMPLE_DICT;

const char* ScreenshotFolder() {
  const char* folder = std::getenv("VELTRA_SCREENSHOTS");
  return folder != nullptr && *folder != '\0' ? folder : nullptr;
}

void SaveScreenshot(Browser& browser, const char* name) {
  if (ScreenshotFolder() == nullptr) return;
  std::ofstream(std::string(ScreenshotFolder()) + "/" + name, std::ios::binary)
      << browser.Screenshot();
}

// The W_C cells of the record tables on the page, in order.
Json WordCells(Browser& browser) {
  return browser.Run(
      "return [...document.querySelectorAll('table.records td[data-label=\"W_C\"]')]"
      ".map((cell) => cell.textContent);");
}

TEST(Browser, SearchesARealWordByKeyboardAndFollowsALinkToItsRecord) {
  ServeHost server(kSample);
  Browser browser;
  browser.Open(server.url());
  const std::string box = browser.WaitFor("#q");
  ASSERT_FALSE(box.empty());
  browser.Type(box, "汽车");
  browser.Run("document.getElementById('mode').value = 'contains';");
  browser.Type(box, "\ue007");  // Enter
  ASSERT_FALSE(browser.WaitFor("table.records").empty()) << browser.Url();
  EXPECT_NE(browser.Url().find("q=%E6%B1%BD%E8%BD%A6"), std::string::npos) << browser.Url();

  // The page holds the records the library found, in its order, grouped by word.
  const Json expected = VeltraJson({"search", "汽车", "--mode", "contains"}, 0, kSample);
  EXPECT_EQ(WordCells(browser), Json(WordsOf(expected["records"])));
  EXPECT_EQ(browser.Run("return document.querySelectorAll('tbody.word-group').length;"), 5);
  EXPECT_NE(browser.Text(browser.WaitFor("#results")).find("automobile"), std::string::npos);
  SaveScreenshot(browser, "search.png");

  browser.Click(browser.WaitFor("td[data-label='W_C'] a[href='/record/5751']"));
  ASSERT_FALSE(browser.WaitFor("dl.fields").empty()) << browser.Url();
  EXPECT_EQ(browser.Url(), server.url() + "record/5751");
  const std::string title = browser.Text(browser.WaitFor("main h1"));
  EXPECT_NE(title.find("汽车"), std::string::npos) << title;
  EXPECT_NE(title.find("automobile"), std::string::npos) << title;
  const std::string related = browser.Text(browser.WaitFor("aside.relations"));
  EXPECT_NE(related.find("内燃机车"), std::string::npos) << related;  // a synonym
  EXPECT_NE(related.find("车窗"), std::string::npos) << related;      // a part
  // Its DEF links to the records of its sememe.
  EXPECT_FALSE(
      browser.WaitFor("ol.def-items a[href='/?q=car%7C%E6%B1%BD%E8%BD%A6&mode=sememe']").empty());
  if (ScreenshotFolder() != nullptr) {
    Browser phone(400, 860);
    phone.Open(server.url() + "record/6055");  // 热, hot
    ASSERT_FALSE(phone.WaitFor("aside.relations").empty());
    SaveScreenshot(phone, "record-narrow.png");
  }
}

TEST(Browser, DictionaryTextShowsAsTextAndNeverRuns) {
  DictionaryCopy copy(kSample);
  ServeHost server(copy.path().string(), {"--allow-edit"});
  const std::string injected =
      "<img src=x onerror=\"window.injected=1\"><script>window.injected=2</script>";
  const Json unit = {{"w_c", injected}, {"w_e", "injection test"}, {"def", "car|汽车"}};
  httplib::Client client = server.Client();
  ASSERT_EQ(client
                .Post("/api/edits", server.TokenHeader(),
                      Json({{"operation", "append"}, {"units", {unit}}}).dump(), "application/json")
                ->status,
            200);
  const auto committed = client.Post("/api/commit", server.TokenHeader(), "", "application/json");
  ASSERT_EQ(committed->status, 200);
  const int id = Json::parse(committed->body)["units"][0]["id"].get<int>();

  Browser browser;
  for (const std::string& page :
       {server.url() + "?q=injection%20test", server.url() + "record/" + std::to_string(id)}) {
    SCOPED_TRACE(page);
    browser.Open(page);
    ASSERT_TRUE(
        browser.WaitUntil("return document.body.textContent.includes('window.injected=2');"))
        << "the record's text is not on the page";
    EXPECT_EQ(browser.Run("return window.injected === undefined;"), true);
    EXPECT_EQ(browser.Run("return document.querySelectorAll('main img, main script').length;"), 0);
  }
}

TEST(Browser, TreeBrowserFindsANodeWithItsPathAndLinksToItsRecords) {
  ServeHost server(kSample);
  Browser browser;
  browser.Open(server.url() + "tree?n=0&find=car");
  const std::string found = browser.WaitFor(".node.found");
  ASSERT_FALSE(found.empty());
  EXPECT_NE(browser.Text(found).find("car|汽车"), std::string::npos) << browser.Text(found);
  const std::string path = browser.Text(browser.WaitFor("ol.path"));
  EXPECT_NE(path.find("vehicle|车辆"), std::string::npos) << path;
  EXPECT_NE(path.find("entity|实体"), std::string::npos) << path;

  // A node's button folds its children away and back.
  const std::string toggle = browser.WaitFor("#node-0 > .node > .toggle");
  browser.Click(toggle);
  EXPECT_EQ(browser.Run("return document.querySelector('#node-0 > ul').hidden;"), true);
  browser.Click(toggle);
  EXPECT_EQ(browser.Run("return document.querySelector('#node-0 > ul').hidden;"), false);

  browser.Click(browser.WaitFor(".node.found a.node-records"));
  ASSERT_FALSE(browser.WaitFor("table.records").empty()) << browser.Url();
  const Json expected = VeltraJson({"search", "car|汽车", "--mode", "sememe"}, 0, kSample);
  EXPECT_EQ(WordCells(browser), Json(WordsOf(expected["records"])));
  if (ScreenshotFolder() != nullptr) {
    // A small tree, whole on one screen, with a name found in two trees.
    browser.Open(server.url() + "tree?n=5&find=temperature");
    ASSERT_FALSE(browser.WaitFor(".node.found").empty());
    browser.Run("window.scrollTo(0, 0);");
    SaveScreenshot(browser, "tree.png");
  }
}

TEST(Browser, DefCheckerMarksTheErrorSpan) {
  struct Case {
    std::string query;   // def=..., encoded
    std::string marked;  // the text of the mark
    std::string alert;   // in the error line
    std::string forms;   // the DEF as written and as stored; empty: none shown
  };
  const std::vector<Case> cases = {
      {"car%7C%E6%B1%BD%E8%BD%A6,vehicle%7C%E4%BA%A4%E9%80%9A", "vehicle|交通", "character 8", ""},
      // human|人,#*teach|教: the library finds it sound, staging refuses the two symbols.
      {"human%7C%E4%BA%BA,%23*teach%7C%E6%95%99", "#",
       "character 9: the DEF would be stored otherwise than written: two symbols before a name "
       "are stored as \"^\" and the second",
       "as written: human|人,#*teach|教\n  as stored:  human|人,^*teach|教"},
  };
  ServeHost server(kSample);
  Browser browser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    browser.Open(server.url() + "verify?def=" + c.query);
    const std::string mark = browser.WaitFor("mark");
    ASSERT_FALSE(mark.empty());
    EXPECT_EQ(browser.Text(mark), c.marked);
    EXPECT_NE(browser.Text(browser.WaitFor("[role=alert]")).find(c.alert), std::string::npos);
    if (!c.forms.empty()) {
      EXPECT_NE(browser.Text(browser.WaitFor("pre.def-forms")).find(c.forms), std::string::npos);
    }
  }
}

TEST(Browser, EditPageStagesAndCommitsWithTheToken) {
  DictionaryCopy copy(kSample);
  ServeHost server(copy.path().string(), {"--allow-edit"});
  Browser browser;
  browser.Open(server.url() + "edit");
  browser.Type(browser.WaitFor("#token"), server.token() + "\ue007");
  ASSERT_TRUE(browser.WaitUntil("return document.body.textContent.includes('Nothing is staged');"));
  browser.Type(browser.WaitFor("#append-w_c"), "浏览器");
  browser.Type(browser.WaitFor("#append-w_e"), "browser test");
  browser.Type(browser.WaitFor("#append-def"), "car|汽车\ue007");
  ASSERT_TRUE(browser.WaitUntil("return document.body.textContent.includes('Staged edits (1)');"))
      << browser.Text(browser.WaitFor("main"));
  browser.Click(browser.WaitFor("#staged .actions button"));
  ASSERT_TRUE(browser.WaitUntil("return document.body.textContent.includes('Committed');"))
      << browser.Text(browser.WaitFor("main"));
  EXPECT_EQ(VeltraJson({"search", "browser test"}, 0, copy.path().string())["records"][0]["w_c"],
            "浏览器");
}

}  // namespace
}  // namespace veltra_test
