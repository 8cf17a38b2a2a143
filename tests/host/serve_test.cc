// serve_test.cc: veltra serve over HTTP, on the shipped sample dictionary: every endpoint,
// every refusal, edits from staging to the commit, and a server that bad requests never stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <nlohmann/json.hpp>
#include <thread>

#include "host_test.h"
#include "serve_host.h"

namespace veltra_test {
namespace {

// The servers and the commands they are compared with use this dictionary or a copy of it. Record
// ids and counts written out below, such as 5751 and 10000, hold for it alone.
const std::string kSample = VELTRA_SAMPLE_DICT;

// The record the sample gives for 汽车 alone, and another record of the same word.
constexpr int kCar = 5751;
// Its W_E is bus. The edit tests stage its deletion, then check that 汽车 is gone from the hits for
// bus.
constexpr int kBus = 5752;

// A status of -1 means that no response came. body is a discarded JSON value when the response was
// not JSON, as for a page, so tests check is_object() before relying on its fields.
struct Answer {
  int status = -1;
  Json body;
  httplib::Headers headers;
};

// Makes one request with a client of its own, so no connection is shared between calls. A method
// other than the four named is sent as OPTIONS, which means a misspelled one does not fail here.
Answer Ask(const ServeHost& server, const std::string& method, const std::string& path,
           const httplib::Headers& headers = {}, const std::string& body = "",
           const std::string& type = "application/json") {
  httplib::Client client = server.Client();
  httplib::Result result = method == "GET"      ? client.Get(path, headers)
                           : method == "POST"   ? client.Post(path, headers, body, type)
                           : method == "DELETE" ? client.Delete(path, headers, body, type)
                           : method == "PUT"    ? client.Put(path, headers, body, type)
                                                : client.Options(path, headers);
  Answer answer;
  // Without a response there is nothing to read; the status stays -1 and fails the caller's
  // comparison instead of a null result being dereferenced.
  if (!result) return answer;
  answer.status = result->status;
  answer.headers = result->headers;
  // The false argument makes a body that is not JSON a discarded value rather than an exception.
  answer.body = Json::parse(result->body, nullptr, false);
  return answer;
}

// Text as a URL's query takes it.
std::string Encoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // The bytes are taken as unsigned because those of a Chinese character are above 127: as
  // negative numbers they would be outside what isalnum accepts and would give wrong indexes into
  // kHex. 车 is the bytes E8 BD A6 and becomes %E8%BD%A6.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

// Returns the whole error value as text, so callers can look for a phrase in it without knowing
// its fields; the fallback keeps failure messages readable.
std::string ErrorOf(const Answer& answer) {
  return answer.body.is_object() && answer.body.contains("error") ? answer.body["error"].dump()
                                                                  : std::string("(no error)");
}

// The API answers with the documents of veltra --json, field for field.
TEST(Serve, ApiDocumentsAreTheCommandLinesDocuments) {
  struct Case {
    std::string path;
    std::vector<std::string> command;  // veltra --json ...
    int status;                        // the command's exit code
  };
  const std::vector<Case> cases = {
      {"/api/search?q=" + Encoded("汽车"), {"search", "汽车"}, 0},
      {"/api/search?q=" + Encoded("车") + "&mode=contains",
       {"search", "车", "--mode", "contains"},
       0},
      {"/api/search?q=wheel&mode=word", {"search", "wheel", "--mode", "word"}, 0},
      {"/api/search?q=" + Encoded("car|汽车") + "&mode=sememe",
       {"search", "car|汽车", "--mode", "sememe"},
       0},
      {"/api/search?q=" + Encoded("汽車"), {"search", "汽車"}, 0},
      {"/api/search?q=" + Encoded("汽車") + "&convert=0", {"search", "汽車", "--no-convert"}, 1},
      {"/api/show?q=" + Encoded("汽车"), {"show", "汽车"}, 0},
      {"/api/synonyms?q=" + Encoded("汽车"), {"synonyms", "汽车"}, 0},
      {"/api/antonyms?q=" + Encoded("热"), {"antonyms", "热"}, 0},
      {"/api/converse?q=" + Encoded("买"), {"converse", "买"}, 0},
      {"/api/related?q=" + Encoded("汽车") + "&relation=parts",
       {"related", "汽车", "--relation", "parts"},
       0},
      {"/api/repeats?q=" + Encoded("汽车"), {"repeats", "汽车"}, 0},
      {"/api/same-def?q=" + Encoded("汽车"), {"same-def", "汽车"}, 0},
      {"/api/stats", {"stats"}, 0},
      {"/api/verify?def=" + Encoded("car|汽车,,human|人"), {"verify", "car|汽车,,human|人"}, 1},
      {"/api/verify?def=" + Encoded("car|汽车"), {"verify", "car|汽车"}, 0},
      {"/api/verify?def=" + Encoded("human|人, *teach|教"), {"verify", "human|人, *teach|教"}, 1},
      {"/api/trees", {"tree", "list"}, 0},
      {"/api/tree/3?depth=1", {"tree", "walk", "3", "--depth", "1"}, 0},
      {"/api/tree/0?from=vehicle&depth=1",
       {"tree", "walk", "0", "--from", "vehicle", "--depth", "1"},
       0},
      {"/api/tree/find?name=car", {"tree", "find", "car"}, 0},
      {"/api/tree/find?name=" + Encoded("汽车"), {"tree", "find", "汽车"}, 0},
      {"/api/tree/2/draw", {"tree", "draw", "2"}, 0},
      {"/api/tree/2/draw?format=dot", {"tree", "draw", "2", "--format", "dot"}, 0},
      {"/api/tree/2/draw?format=json", {"tree", "draw", "2", "--format", "json"}, 0},
      {"/api/export", {"export"}, 0},
  };
  ServeHost server(kSample);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Answer answer = Ask(server, "GET", c.path);
    // The API answers 200 wherever the request itself was good, even if the command exits with 1:
    // 汽車 with convert=0 finds nothing and verify reports a bad DEF, and both are ordinary results
    // here.
    ASSERT_EQ(answer.status, 200) << ErrorOf(answer);
    Json expected = VeltraJson(c.command, c.status, kSample);
    answer.body.erase("offset");  // the API's paging
    // The tree endpoints add converted, which the commands' documents lack. It is removed for
    // these two commands alone, so a difference in the field still shows for a search.
    if (expected["command"] == "tree find") answer.body.erase("converted");
    if (expected["command"] == "tree walk") answer.body.erase("converted");
    // The documents are compared whole, so a field added to one side fails until the other side
    // has it or it is removed above.
    EXPECT_EQ(answer.body, expected);
  }
  EXPECT_EQ(server.Stop(), 0) << server.Errors();
}

TEST(Serve, RecordsByIdWithEveryRelationBesideThem) {
  ServeHost server(kSample);
  const Answer record = Ask(server, "GET", "/api/record/" + std::to_string(kCar));
  ASSERT_EQ(record.status, 200) << ErrorOf(record);
  EXPECT_EQ(record.body, VeltraJson({"show", std::to_string(kCar)}, 0, kSample));

  const Answer related = Ask(server, "GET", "/api/record/" + std::to_string(kCar) + "/relations");
  ASSERT_EQ(related.status, 200) << ErrorOf(related);
  const Json& body = related.body;
  EXPECT_EQ(body["record"]["w_c"], "汽车");
  // Joins the words of all groups, so the checks below ask whether a word is related at all, not
  // which group it came in.
  auto words = [](const Json& groups) {
    std::vector<std::string> all;
    for (const Json& group : groups) {
      for (const std::string& word : WordsOf(group["records"])) all.push_back(word);
    }
    return all;
  };
  EXPECT_THAT(words(body["synonyms"]), testing::Contains("内燃机车"));
  EXPECT_THAT(words(body["related"]["parts"]), testing::Contains("车窗"));
  // A relation without results must still be an array, so a page can loop over the field without
  // testing for it first.
  for (const char* field : {"antonyms", "converse", "repeats", "same_def"}) {
    EXPECT_TRUE(body[field].is_array()) << field;
  }
  // Seven relation kinds are expected whether or not they have results; a kind added to the API
  // changes this number.
  EXPECT_EQ(body["related"].size(), 7u);
  // Only the groups of this record's DEF: 汽车's other DEFs have their own pages.
  for (const Json& group : body["synonyms"]) EXPECT_EQ(group["source"]["def"], "car|汽车");

  const Json antonyms = Ask(server, "GET", "/api/record/6055/relations").body;  // 热, hot
  EXPECT_THAT(words(antonyms["antonyms"]), testing::Contains("冷"));

  // 0 and 10001 are the neighbours of the valid range. 99999999999 does not fit in 32 bits and
  // must be refused like them, not wrap round to some valid id.
  for (const char* missing : {"0", "10001", "99999999999"}) {
    const Answer none = Ask(server, "GET", "/api/record/" + std::string(missing));
    EXPECT_EQ(none.status, 404) << missing;
    EXPECT_NE(ErrorOf(none).find("records 1 to 10000"), std::string::npos) << ErrorOf(none);
  }
}

TEST(Serve, LongResultsComeInPages) {
  ServeHost server(kSample);
  const std::string path = "/api/search?q=" + Encoded("车") + "&mode=contains";
  const Json all = Ask(server, "GET", path).body;
  // The page below takes the hits at 10 to 14, so the test stops here if the search no longer
  // gives enough of them to make it meaningful.
  ASSERT_GT(all["count"].get<int>(), 20);
  const Json page = Ask(server, "GET", path + "&offset=10&limit=5").body;
  // count stays the total of the search, not the size of the page, so a reader can work out how
  // many pages there are.
  EXPECT_EQ(page["count"], all["count"]);
  EXPECT_EQ(page["offset"], 10);
  ASSERT_EQ(page["records"].size(), 5u);
  // Offsets count from 0: with offset 10 the page's first record is the eleventh of the whole
  // list.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(page["records"][i], all["records"][10 + i]);
  // An offset past the end is a good request with an empty page, unlike a negative one, which the
  // refusals below expect to get 400.
  const Json beyond = Ask(server, "GET", path + "&offset=4000").body;
  EXPECT_EQ(beyond["records"].size(), 0u);
}

// Every refusal: the status, and a message that says why.
TEST(Serve, RefusesWhatItMustWithAClearStatus) {
  struct Case {
    std::string method, path;
    httplib::Headers headers;
    std::string body;
    int status;
    std::string says;
  };
  const std::string word = "/api/search?q=" + Encoded("汽车");
  // The server starts before the table is built, since rows contain its port.
  ServeHost server(kSample);
  const std::string own = server.authority();
  // Length rows go one past the limit: 257 characters where 256 are allowed, 1025 where 1024 are.
  // The https Origin differs from the server's own by its scheme alone. The two-mebibyte body
  // expects 413 where the other edits get 403, so size counts before the read-only rule. An empty
  // says matches whatever the message is.
  const std::vector<Case> cases = {
      {"GET", word, {{"Host", "attacker.example"}}, "", 403, "Host"},
      {"GET",
       word,
       {{"Host", "attacker.example:" + std::to_string(server.port())}},
       "",
       403,
       "Host"},
      {"GET", "/", {{"Host", "127.0.0.1:1"}}, "", 403, "Host"},
      {"GET", word, {{"Origin", "http://attacker.example"}}, "", 403, "other sites"},
      {"GET", word, {{"Origin", "null"}}, "", 403, "other sites"},
      {"GET", word, {{"Origin", "https://" + own}}, "", 403, "other sites"},
      {"GET", word + "&token=abc", {}, "", 400, "header"},
      {"GET", "/api/nothing", {}, "", 404, "no endpoint"},
      {"GET", "/api/record/abc", {}, "", 404, "no endpoint"},
      {"GET", "/api/tree/11", {}, "", 404, "no tree 11"},
      {"POST", word, {}, "{}", 405, "takes GET"},
      {"PUT", "/api/edits", {}, "{}", 405, "takes"},
      {"POST", "/", {}, "{}", 405, ""},
      {"GET", "/api/search", {}, "", 400, "give the parameter q"},
      {"GET", "/api/search?q=" + std::string(257, 'a'), {}, "", 400, "256 characters"},
      {"GET", "/api/search?q=%ff%fe", {}, "", 400, "not UTF-8"},
      {"GET", word + "&q=x", {}, "", 400, "given twice"},
      {"GET", word + "&mode=fuzzy", {}, "", 400, "no mode fuzzy"},
      {"GET", "/api/search?q=car&mode=suffix", {}, "", 400, "not for English"},
      {"GET", word + "&offset=-1", {}, "", 400, "offset"},
      {"GET", word + "&limit=0", {}, "", 400, "limit"},
      {"GET", word + "&language=french", {}, "", 400, "language"},
      {"GET", word + "&convert=maybe", {}, "", 400, "convert"},
      {"GET", "/api/search?q=" + Encoded("𝄞"), {}, "", 400, "no GBK form"},
      {"GET",
       "/api/search?q=" + Encoded("nothing|无") + "&mode=sememe",
       {},
       "",
       400,
       "not a sememe"},
      {"GET", "/api/related?q=" + Encoded("汽车") + "&relation=friends", {}, "", 400, "relation"},
      {"GET", "/api/verify?def=" + std::string(1025, 'a'), {}, "", 400, "1024 characters"},
      {"GET", "/api/tree/0/draw?format=svg", {}, "", 400, "format"},
      {"GET", "/api/tree/0?from=nothing", {}, "", 404, "no node"},
      {"GET", "/api/search?q=" + std::string(9000, 'a'), {}, "", 414, "address"},
      // A read-only server takes no edit, with or without a body.
      {"GET", "/api/edits", {}, "", 403, "read-only"},
      {"POST", "/api/edits", {}, R"({"operation":"append","units":[{}]})", 403, "read-only"},
      {"DELETE", "/api/edits", {}, "", 403, "read-only"},
      {"DELETE", "/api/edits/1", {}, "", 403, "read-only"},
      {"POST", "/api/commit", {}, "", 403, "read-only"},
      {"POST", "/api/edits", {}, std::string(2 << 20, ' '), 413, "larger"},
  };
  for (const Case& c : cases) {
    // The path is cut to 80 characters because one row's address is over 9000 long and would fill
    // the failure message.
    SCOPED_TRACE(c.method + " " + c.path.substr(0, 80));
    const Answer answer = Ask(server, c.method, c.path, c.headers, c.body);
    EXPECT_EQ(answer.status, c.status) << ErrorOf(answer);
    // rfind with position 0 tests for a prefix. Paths under /api/ must explain a refusal in a JSON
    // document; for the others the status alone is compared.
    if (c.path.rfind("/api/", 0) == 0) {
      ASSERT_TRUE(answer.body.is_object()) << "no JSON error document";
      // The document repeats the HTTP status, and the two must agree.
      EXPECT_EQ(answer.body["status"], c.status);
      EXPECT_NE(ErrorOf(answer).find(c.says), std::string::npos) << ErrorOf(answer);
    }
  }
  const Answer allow = Ask(server, "POST", word, {}, "{}");
  // A 405 has to name the methods the address does take. HEAD is listed with GET although the
  // refusal's own message speaks of GET.
  ASSERT_EQ(allow.headers.count("Allow"), 1u);
  EXPECT_EQ(allow.headers.find("Allow")->second, "GET, HEAD");
  // The server's own Host, in every spelling a browser sends, is taken.
  for (const std::string& host : {own, "localhost:" + std::to_string(server.port()),
                                  "LOCALHOST:" + std::to_string(server.port())}) {
    // Host and Origin are sent together and match, as when a page of the server itself makes the
    // request; the upper-case spelling shows that host names are compared without regard to case.
    EXPECT_EQ(Ask(server, "GET", word, {{"Host", host}, {"Origin", "http://" + host}}).status, 200)
        << host;
  }
  EXPECT_EQ(server.Stop(), 0) << server.Errors();
}

TEST(Serve, EveryResponseCarriesTheSecurityHeaders) {
  ServeHost server(kSample);
  // The list mixes pages, a script, an API document and two addresses that do not exist, since
  // error responses need the headers as much as good ones.
  for (const char* path :
       {"/", "/record/1", "/static/common.js", "/api/stats", "/api/nothing", "/nothing"}) {
    SCOPED_TRACE(path);
    const auto result = server.Client().Get(path);
    ASSERT_TRUE(result);
    const std::string csp = result->get_header_value("Content-Security-Policy");
    // The policy is searched for single directives, so their order and further directives are free
    // to change.
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << csp;
    EXPECT_NE(csp.find("script-src 'self'"), std::string::npos) << csp;
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << csp;
    EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff");
    // Says for browsers that do not know frame-ancestors what that directive says above: the page
    // may not be framed.
    EXPECT_EQ(result->get_header_value("X-Frame-Options"), "DENY");
    EXPECT_EQ(result->get_header_value("Referrer-Policy"), "no-referrer");
  }
}

TEST(Serve, ServesItsPagesFromTheProgramItself) {
  struct Case {
    std::string path;
    int status;
    std::string type, holds;
  };
  const std::vector<Case> cases = {
      {"/", 200, "text/html", "/static/search.js"},
      {"/?q=%E6%B1%BD%E8%BD%A6", 200, "text/html", "/static/search.js"},
      {"/record/5751", 200, "text/html", "/static/page.js"},
      {"/tree", 200, "text/html", "/static/page.js"},
      {"/verify", 200, "text/html", "/static/page.js"},
      {"/edit", 200, "text/html", "/static/page.js"},
      {"/static/common.js", 200, "text/javascript", "export function h("},
      {"/static/page.js", 200, "text/javascript", "./record.js"},
      {"/static/style.css", 200, "text/css", "@media"},
      {"/static/icon.svg", 200, "image/svg+xml", "<svg"},
      {"/static/nothing.js", 404, "text/plain", "Not found"},
      {"/record/", 404, "text/plain", "Not found"},
      {"/static/../serve_test.cc", 404, "text/plain", ""},
  };
  ServeHost server(kSample);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto result = server.Client().Get(c.path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    // Tests for a prefix, so a charset after the media type is accepted.
    EXPECT_EQ(result->get_header_value("Content-Type").rfind(c.type, 0), 0u)
        << result->get_header_value("Content-Type");
    // An empty holds is found at position 0, so for such a row the status and type decide.
    EXPECT_NE(result->body.find(c.holds), std::string::npos);
  }
  // No page fetches anything from elsewhere.
  for (const char* page : {"/", "/static/common.js", "/static/search.js", "/static/style.css"}) {
    const std::string body = server.Client().Get(page)->body;
    // The whole text is searched, comments included: a link written into one of these files fails
    // the test even if nothing is fetched from it.
    EXPECT_EQ(body.find("http://"), std::string::npos) << page;
    EXPECT_EQ(body.find("https://"), std::string::npos) << page;
  }
}

// Garbage, truncated and oversized requests get their refusal, and the server goes on.
TEST(Serve, BadRequestsNeverStopTheServer) {
  ServeHost server(kSample);
  // The rows that add this line carry the right Host, so they are judged by what else is in them
  // and not refused for the address.
  const std::string host = "Host: " + server.authority() + "\r\n";
  struct Case {
    std::string request;
    std::string answer;  // how the status line starts; "" : the server may just close
    bool end_sending = false;
  };
  // end_sending is set where a request stops before it is complete: one announces 100 bytes and
  // sends the seven of {"trunc, so the server would wait for the rest unless the sending side
  // closes. The row expecting "HTTP/1.1 4" takes whichever 4xx status comes.
  const std::vector<Case> cases = {
      {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", "", true},  // a TLS hello
      {"GARBAGE\r\n\r\n", "HTTP/1.1 400"},
      {"GET /api/stats HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 403"},  // no Host
      {"GET /api/stats HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", "HTTP/1.1 200"},
      {"GET /api/stats HTTP/1.1\r\n" + host + "X: " + std::string(10000, 'x') + "\r\n\r\n",
       "HTTP/1.1 400"},
      {"POST /api/commit HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", "HTTP/1.1 4"},
      {"POST /api/edits HTTP/1.1\r\n" + host + "Content-Length: 100\r\n\r\n{\"trunc", "", true},
      {"GET /api/search?q=%E6%B1 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
       "HTTP/1.1 400"},
      {"GET /api/search?q=%00 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", "HTTP/1.1 "},
      {"GET /\x1b[31m HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", "HTTP/1.1 404"},
      {"GET /api/record/1 HTTP/1.0\r\n" + host + "\r\n", "HTTP/1.1 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 60));
    // Raw is used because the client library would not send such bytes as they stand.
    const std::string answer = server.Raw(c.request, c.end_sending);
    if (!c.answer.empty()) {
      EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer) << answer;
    }
    // An ordinary request follows every row, so the row that stopped the server is named by the
    // trace and not discovered at the end.
    EXPECT_EQ(Ask(server, "GET", "/api/stats").status, 200) << "the server stopped answering";
  }
  // What the requests held reaches the log only as visible text.
  EXPECT_EQ(server.Errors().find('\x1b'), std::string::npos);
  EXPECT_EQ(server.Stop(), 0) << server.Errors();
  // The line is written as the server ends, so the log is read again after Stop(); the check
  // before it saw the log of the running server.
  EXPECT_NE(server.Errors().find("veltra: stopped"), std::string::npos) << server.Errors();
}

TEST(Serve, StartsOnlyWhereItIsSafe) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // These starts must be refused at once with one line; a start that was accepted would go on
  // serving instead of exiting. 70000 is above 65535, the highest port number.
  const std::vector<Case> cases = {
      {{"serve", "--bind", "0.0.0.0"}, "not a wildcard"},
      {{"serve", "--bind", "::"}, "not a wildcard"},
      {{"serve", "--bind", "192.0.2.1", "--allow-edit"}, "loopback"},
      {{"serve", "--port", "70000"}, "70000"},
  };
  for (const Case& c : cases) {
    const HostResult result = Veltra(c.args, kSample);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
  }
  // A port that is taken.
  ServeHost first(kSample);
  // first is still in scope and holds its port, so the second start is bound to meet a port in
  // use.
  const HostResult taken = Veltra({"serve", "--port", std::to_string(first.port())}, kSample);
  EXPECT_EQ(taken.status, 2);
  EXPECT_NE(taken.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())),
            std::string::npos)
      << taken.err;
  // Its readable start: the address and the mode.
  DictionaryCopy copy(kSample);
  ServeHost edits(copy.path().string(), {"--allow-edit"});
  EXPECT_EQ(edits.url().rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(edits.token().size(), 32u);
  EXPECT_NE(first.token(), edits.token());
}

// Googletest builds a new fixture for each test, so edits do not carry over from one to the next.
// copy_ is declared before server_ and must stay so: members are built in order and destroyed in
// reverse, so the folder exists before the server opens it and goes after the server has stopped.
class ServeEdits : public testing::Test {
 protected:
  ServeEdits() : copy_(kSample), server_(copy_.path().string(), {"--allow-edit"}) {}

  // Returns the whole answer rather than asserting success, since several tests expect a refusal
  // and read the reason of each unit from its body.
  Answer Stage(const Json& request) {
    return Ask(server_, "POST", "/api/edits", server_.TokenHeader(), request.dump());
  }
  Answer Commit() { return Ask(server_, "POST", "/api/commit", server_.TokenHeader()); }
  Answer Staged() { return Ask(server_, "GET", "/api/edits", server_.TokenHeader()); }
  // Sends no token: reading needs none, even on a server that takes edits. The query must already
  // be encoded.
  Json Search(const std::string& query) { return Ask(server_, "GET", "/api/search?" + query).body; }

  DictionaryCopy copy_;
  ServeHost server_;
};

TEST_F(ServeEdits, EditRequestsNeedTheTokenInAHeaderAndJson) {
  // A request that would be accepted, so the rows that send it fail through their token or content
  // type and nothing else.
  const std::string body = R"({"operation":"append","units":[{"w_c":"新词","def":"car|汽车"}]})";
  struct Case {
    httplib::Headers headers;
    std::string type, body;
    int status;
    std::string says;
  };
  // The last of the wrong tokens has the right length and wrong characters, so a check of the
  // length alone would not pass this table. Rows with the right token then go from the content
  // type to the shape of the JSON and the fields of a unit.
  const std::vector<Case> cases = {
      {{}, "application/json", body, 403, "token"},
      {{{"X-Veltra-Token", "0123"}}, "application/json", body, 403, "wrong"},
      {{{"X-Veltra-Token", std::string(server_.token().size(), '0')}},
       "application/json",
       body,
       403,
       "wrong"},
      {server_.TokenHeader(), "text/plain", body, 415, "JSON"},
      {server_.TokenHeader(), "application/x-www-form-urlencoded", "operation=append", 415, "JSON"},
      {server_.TokenHeader(), "application/json", "{not json", 400, "JSON object"},
      {server_.TokenHeader(), "application/json", "[]", 400, "JSON object"},
      {server_.TokenHeader(), "application/json", R"({"operation":"rename","units":[{}]})", 400,
       "operation"},
      {server_.TokenHeader(), "application/json", R"({"operation":"append","units":[]})", 400,
       "units"},
      {server_.TokenHeader(), "application/json",
       R"({"operation":"append","units":[{"w_c":"x","colour":"red"}]})", 400, "unknown field"},
      {server_.TokenHeader(), "application/json", R"({"operation":"append","units":[{"w_c":1}]})",
       400, "string"},
      {server_.TokenHeader(), "application/json",
       R"({"operation":"append","units":[{"id":5,"w_c":"x"}]})", 400, "append takes no id"},
      {server_.TokenHeader(), "application/json", R"({"operation":"append","units":[{}],"x":1})",
       400, "unknown field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body + " " + c.type);
    const Answer answer = Ask(server_, "POST", "/api/edits", c.headers, c.body, c.type);
    EXPECT_EQ(answer.status, c.status) << ErrorOf(answer);
    EXPECT_NE(ErrorOf(answer).find(c.says), std::string::npos) << ErrorOf(answer);
  }
  // A refused request leaves nothing behind: the list is empty, so the commit after it has nothing
  // to do and conflicts with 409.
  EXPECT_EQ(Staged().body["count"], 0);
  EXPECT_EQ(Commit().status, 409);  // nothing staged
}

TEST_F(ServeEdits, InfoSaysWhatTheServerAllowsAndHolds) {
  const Json before = Ask(server_, "GET", "/api/info").body;
  EXPECT_EQ(before["command"], "info");
  EXPECT_EQ(before["records"], 10000);
  EXPECT_EQ(before["allow_edit"], true);
  EXPECT_EQ(before["staged"], 0);
  EXPECT_EQ(before["limits"]["word_characters"], 256);
  // The braces matter: a list of name and value pairs becomes a JSON object, and one more pair of
  // braces round it makes an array, so units here is an array with one object.
  ASSERT_EQ(Stage({{"operation", "delete"}, {"units", {{{"id", kBus}}}}}).status, 200);
  EXPECT_EQ(Ask(server_, "GET", "/api/info").body["staged"], 1);
  // A second server without --allow-edit runs beside the fixture's, on the sample itself, to show
  // that the field follows the option.
  ServeHost read_only(kSample);
  EXPECT_EQ(Ask(read_only, "GET", "/api/info").body["allow_edit"], false);
}

TEST_F(ServeEdits, StagesListsAndCommitsAppendsModifiesAndDeletes) {
  // Markup serves as a word to show that it is stored and returned as typed; the checks after the
  // commit compare it unchanged through the API and the command line.
  const std::string script = "<script>alert('veltra')</script>";
  Answer appended = Stage({{"operation", "append"},
                           {"units",
                            {{{"w_c", script},
                              {"g_c", "N"},
                              {"w_e", "script test"},
                              {"g_e", "N"},
                              {"def", "car|汽车"}}}}});
  ASSERT_EQ(appended.status, 200) << appended.body.dump();
  EXPECT_EQ(appended.body["staged"], 1);
  ASSERT_EQ(
      Stage({{"operation", "modify"}, {"units", {{{"id", kCar}, {"w_e", "motorcar"}}}}}).status,
      200);
  // The id is sent as a string here and as a number in the other requests; the server takes both.
  ASSERT_EQ(Stage({{"operation", "delete"}, {"units", {{{"id", std::to_string(kBus)}}}}}).status,
            200);

  const Json staged = Staged().body;
  ASSERT_EQ(staged["count"], 3);
  // Units are listed in the order they were staged, which the three indexes rely on: append,
  // modify, delete.
  EXPECT_EQ(staged["units"][0]["operation"], "append");
  EXPECT_EQ(staged["units"][1]["edited"], kCar);
  EXPECT_EQ(staged["units"][2]["record"]["w_e"], "bus");

  // Until the commit, reads show the edits as staged; a record staged for deletion shows as
  // it was, not as the record after it.
  const Json car = Ask(server_, "GET", "/api/record/" + std::to_string(kCar)).body["records"][0];
  EXPECT_EQ(car["w_e"], "motorcar");
  EXPECT_EQ(car["staged"], "modify");
  const Json bus = Ask(server_, "GET", "/api/record/" + std::to_string(kBus)).body["records"][0];
  EXPECT_EQ(bus["w_e"], "bus");
  EXPECT_EQ(bus["staged"], "delete");

  // A record with a staged edit is not edited again, and a bad DEF is refused with its reason.
  const Answer again = Stage({{"operation", "delete"}, {"units", {{{"id", kCar}}}}});
  EXPECT_EQ(again.status, 422);
  EXPECT_NE(again.body["units"][0]["reason"].get<std::string>().find("already has a staged edit"),
            std::string::npos);
  const Answer bad =
      Stage({{"operation", "append"}, {"units", {{{"w_c", "坏"}, {"def", "car|汽车,,"}}}}});
  EXPECT_EQ(bad.status, 422);
  EXPECT_FALSE(bad.body["units"][0]["accepted"].get<bool>());
  EXPECT_NE(bad.body["units"][0]["reason"].get<std::string>().find("DEF has"), std::string::npos);
  // Neither refusal changed the list: still the three units staged first.
  EXPECT_EQ(Staged().body["count"], 3);

  const Answer committed = Commit();
  ASSERT_EQ(committed.status, 200) << ErrorOf(committed);
  EXPECT_EQ(committed.body["record_count"], 10000);  // one more, one less
  // The new record's id is read from the commit's answer rather than worked out, since the same
  // commit also removed a record.
  const int new_id = committed.body["units"][0]["id"].get<int>();
  EXPECT_EQ(committed.body["units"][0]["record"]["w_c"], script);
  EXPECT_EQ(Staged().body["count"], 0);

  // The file holds the commit: the command line sees it.
  const Json found = VeltraJson({"search", "script test"}, 0, copy_.path().string());
  ASSERT_EQ(found["count"], 1);
  EXPECT_EQ(found["records"][0]["id"], new_id);
  EXPECT_EQ(found["records"][0]["w_c"], script);
  EXPECT_EQ(VeltraJson({"search", "motorcar"}, 0, copy_.path().string())["count"], 1);
  // The search must still succeed with other records for bus, so the test asks for the absence of
  // 汽车 and not for an empty result.
  EXPECT_THAT(WordsOf(VeltraJson({"search", "bus"}, 0, copy_.path().string())["records"]),
              testing::Not(testing::Contains("汽车")));
  EXPECT_EQ(Search("q=script%20test")["records"][0]["w_c"], script);
}

TEST_F(ServeEdits, DiscardsOneStagedUnitOrAllOfThem) {
  // The W_E share the prefix "discard ", which lets one prefix search after the commit find
  // whichever of the three are left.
  for (const char* word : {"第一词", "第二词", "第三词"}) {
    ASSERT_EQ(
        Stage({{"operation", "append"},
               {"units",
                {{{"w_c", word}, {"w_e", std::string("discard ") + word}, {"def", "car|汽车"}}}}})
            .status,
        200);
  }
  ASSERT_EQ(Stage({{"operation", "delete"}, {"units", {{{"id", kBus}}}}}).status, 200);
  // Staged units are numbered from 1, so 2 names 第二词. Of the four staged units, three appends and
  // a deletion, three remain.
  const Answer one = Ask(server_, "DELETE", "/api/edits/2", server_.TokenHeader());
  ASSERT_EQ(one.status, 200) << ErrorOf(one);
  EXPECT_EQ(one.body["count"], 3);
  EXPECT_EQ(Ask(server_, "DELETE", "/api/edits/9", server_.TokenHeader()).status, 404);
  ASSERT_EQ(Commit().status, 200);
  const Json left = VeltraJson({"search", "discard", "--mode", "prefix"}, 0, copy_.path().string());
  EXPECT_THAT(WordsOf(left["records"]), testing::UnorderedElementsAre("第一词", "第三词"));
  // The deletion was staged after the discarded unit, and it must still take effect: removing one
  // from the middle keeps those behind it.
  EXPECT_THAT(WordsOf(VeltraJson({"search", "bus"}, 0, copy_.path().string())["records"]),
              testing::Not(testing::Contains("汽车")));

  ASSERT_EQ(Stage({{"operation", "delete"}, {"units", {{{"id", kCar}}}}}).status, 200);
  const Answer all = Ask(server_, "DELETE", "/api/edits", server_.TokenHeader());
  EXPECT_EQ(all.body["discarded"], 1);
  EXPECT_EQ(Staged().body["count"], 0);
  // Discarding also takes the mark off the record: a search shows 汽车 without a staged field, as
  // before the edit.
  EXPECT_EQ(Search("q=" + Encoded("汽车"))["records"][0].contains("staged"), false);
}

// A DEF the library would store otherwise than written is refused as the command line
// refuses it, and nothing of its batch is staged.
TEST_F(ServeEdits, ADefThatWouldNotReadBackAsWrittenIsRefusedWithTheReason) {
  // The first unit is sound and the second is not, so the test shows both the reason, given at the
  // second unit's index, and that the first one is dropped with it.
  const Answer refused =
      Stage({{"operation", "append"},
             {"units",
              {{{"w_c", "学生"}, {"w_e", "pupil"}, {"def", "human|人"}},
               {{"w_c", "老师"}, {"w_e", "teacher"}, {"def", "human|人, *teach|教"}}}}});
  EXPECT_EQ(refused.status, 422);
  EXPECT_NE(refused.body["units"][1]["reason"].get<std::string>().find(
                "the DEF would be stored otherwise than written: a space before a name is stored "
                "as the item's symbol\n  as written: human|人, *teach|教\n  as stored:  "
                "human|人,^*teach|教"),
            std::string::npos)
      << refused.body.dump();
  // staged counts what this request added and the list counts what is held; both must be 0.
  EXPECT_EQ(refused.body["staged"], 0);
  EXPECT_EQ(Staged().body["count"], 0);
}

// A batch is staged whole or not at all, also when the library refuses a unit after it
// staged the ones before.
TEST_F(ServeEdits, ABatchTheLibraryRefusesHalfWayIsTakenBack) {
  // This unit comes from an earlier request. It is the witness that taking back the next batch
  // removes that batch alone.
  ASSERT_EQ(Stage({{"operation", "append"},
                   {"units", {{{"w_c", "保留"}, {"w_e", "kept"}, {"def", "car|汽车"}}}}})
                .status,
            200);
  // The second unit's long e_e gets it refused with a reason that names 255, after the first unit
  // has already been accepted.
  const Answer refused =
      Stage({{"operation", "append"},
             {"units",
              {{{"w_c", "前面"}, {"w_e", "before"}, {"def", "car|汽车"}},
               {{"w_c", "太长"}, {"e_e", std::string(250, 'x')}, {"def", "car|汽车"}}}}});
  ASSERT_EQ(refused.status, 422) << refused.body.dump();
  // accepted speaks of the unit by itself, staged of the batch: the first unit stays marked as
  // accepted although it was taken back.
  EXPECT_TRUE(refused.body["units"][0]["accepted"].get<bool>());
  EXPECT_NE(refused.body["units"][1]["reason"].get<std::string>().find("255"), std::string::npos);
  EXPECT_EQ(refused.body["staged"], 0);
  // The one still pending is the unit of the earlier request, which the commit below then writes.
  EXPECT_EQ(refused.body["pending"], 1);
  ASSERT_EQ(Commit().status, 200);
  EXPECT_EQ(VeltraJson({"search", "kept"}, 0, copy_.path().string())["count"], 1);
  EXPECT_EQ(VeltraJson({"search", "before"}, 1, copy_.path().string())["count"], 0);
}

// Another process's commit since the load refuses the server's: the page is told why, the
// server loads that commit, and edits staged again go through.
TEST_F(ServeEdits, ACommitAfterAnotherProcessChangedTheFileIsRefusedWithTheReason) {
  // Kept in a variable because the same unit is staged twice, before the refused commit and after
  // it.
  const Json unit = {{"w_c", "服务"}, {"w_e", "served edit"}, {"def", "car|汽车"}};
  ASSERT_EQ(Stage({{"operation", "append"}, {"units", {unit}}}).status, 200);
  // Without --dry-run the command writes to the same folder, after the server has loaded it and
  // staged an edit against the older state.
  VeltraJson({"edit", "append", "--wc", "命令", "--we", "command line edit", "--def", "car|汽车"},
             0, copy_.path().string());

  const Answer refused = Commit();
  EXPECT_EQ(refused.status, 409);
  EXPECT_NE(ErrorOf(refused).find("Veltra.idx was changed by another process"), std::string::npos)
      << ErrorOf(refused);
  EXPECT_NE(ErrorOf(refused).find("stage them again"), std::string::npos) << ErrorOf(refused);
  // The staged edits are dropped with the refusal, as they were made against a dictionary that has
  // been replaced; the page has to send them again.
  EXPECT_EQ(Staged().body["count"], 0);
  // The server's own search finds the other process's record, so the refused commit has already
  // loaded the new file.
  EXPECT_EQ(Search("q=command%20line%20edit")["count"], 1);

  ASSERT_EQ(Stage({{"operation", "append"}, {"units", {unit}}}).status, 200);
  const Answer committed = Commit();
  ASSERT_EQ(committed.status, 200) << ErrorOf(committed);
  // The sample's 10000 records, one from the command and one from the server.
  EXPECT_EQ(committed.body["record_count"], 10002);
  EXPECT_EQ(VeltraJson({"search", "command line edit"}, 0, copy_.path().string())["count"], 1);
}

// Reads running while edits are committed each see one whole dictionary, never half of one.
TEST_F(ServeEdits, ReadsDuringCommitsSeeWholeDictionaries) {
  std::atomic<bool> done = false;
  std::atomic<int> wrong = 0, answered = 0;
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      httplib::Client client = server_.Client();
      for (int i = 0; i < 400 && !done; ++i) {
        const auto result = client.Get("/api/search?q=" + Encoded("汽车") + "&mode=prefix");
        // Failures are counted in atomics and judged on the main thread, since a failed ASSERT in
        // a thread's function would leave that function alone, not the test.
        if (!result || result->status != 200) {
          ++wrong;
          continue;
        }
        const Json body = Json::parse(result->body);
        for (const Json& record : body["records"]) {
          // A record that does not start with 汽车 can't belong to this prefix search; it would come
          // from mixing the old dictionary with the new one.
          if (record["w_c"].get<std::string>().rfind("汽车", 0) != 0) ++wrong;
        }
        ++answered;
      }
    });
  }
  for (int round = 0; round < 3; ++round) {
    const std::string word = "汽车" + std::to_string(round);
    ASSERT_EQ(Stage({{"operation", "append"},
                     {"units", {{{"w_c", word}, {"w_e", "round"}, {"def", "car|汽车"}}}}})
                  .status,
              200);
    ASSERT_EQ(Commit().status, 200);
  }
  // Set after the last commit, so readers that have not used up their 400 requests have been
  // reading through all three.
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  // Without this check a run in which the readers got no chance to ask would pass with wrong at 0.
  EXPECT_GT(answered, 0);
  // The sample gives one hit for 汽车, and the commits added 汽车0, 汽车1 and 汽车2.
  EXPECT_EQ(Search("q=" + Encoded("汽车") + "&mode=prefix")["count"], 4);
  EXPECT_EQ(server_.Stop(), 0) << server_.Errors();
}

// Requests of every kind from several clients at once, edits among them, each answer as it
// is alone: the tree walks and drawings share the library's one tree cursor.
TEST_F(ServeEdits, RequestsOfEveryKindRunTogether) {
  const std::vector<std::string> paths = {
      "/api/search?q=" + Encoded("汽车"),
      "/api/record/" + std::to_string(kCar) + "/relations",
      "/api/tree/find?name=car",
      "/api/tree/0?from=" + Encoded("车辆"),
      "/api/tree/2/draw",
      "/api/verify?def=" + Encoded("car|汽车,,human|人"),
      "/api/stats",
  };
  // The reference answers are taken one after another before the threads start, so they can't be
  // affected by what is tested.
  std::vector<std::string> alone;
  for (const std::string& path : paths) {
    alone.push_back(Ask(server_, "GET", path).body.dump());
  }
  std::atomic<int> wrong = 0;
  std::vector<std::thread> clients;
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs; the
    // shared objects are captured by reference and outlive the threads, which are joined below.
    clients.emplace_back([&, t] {
      httplib::Client client = server_.Client();
      for (int i = 0; i < 30; ++i) {
        // Clients start at different places in the list: at step 0, client 0 takes the first path
        // and client 5 the sixth. In 30 steps a client goes round the seven paths four times and
        // begins a fifth.
        const size_t k = static_cast<size_t>(t + i) % paths.size();
        const auto result = client.Get(paths[k]);
        // The answer is parsed and dumped again like its reference, so spacing makes no difference
        // and the content does.
        if (!result || result->status != 200 || Json::parse(result->body).dump() != alone[k]) {
          ++wrong;
        }
      }
    });
  }
  // Staging and discarding in between: searches see staged marks, so stage nothing they read.
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(Stage({{"operation", "append"},
                     {"units", {{{"w_c", "并行"}, {"w_e", "in parallel"}, {"def", "human|人"}}}}})
                  .status,
              200);
    // The unit is discarded before the next round stages the same one, so the list does not grow
    // and nothing is committed: the reference answers stay valid throughout.
    ASSERT_EQ(Ask(server_, "DELETE", "/api/edits", server_.TokenHeader()).status, 200);
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(server_.Stop(), 0) << server_.Errors();
}

}  // namespace
}  // namespace veltra_test
