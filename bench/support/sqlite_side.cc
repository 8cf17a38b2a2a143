// sqlite_side.cc: building the SQLite copy of the dictionary and its prepared queries.
#include "support/sqlite_side.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/knowledge_base.h"
#include "records/record_cursor.h"
#include "search/def_match.h"
#include "support/gbk.h"

namespace veltra::bench {
namespace {

// Mirrors the loaded dictionary in an in-memory SQLite database and answers the library's searches
// from it, and separately times out as a bulk loader that turns a text unit file into a database
// file. FromLoadedDictionary creates the tables, copies every record, builds the indexes and only
// then prepares one statement per SqlQuery value. A search goes through MakeSqlArgs, which derives
// every form of the query text a statement may bind, and then Run, which binds what that statement
// takes and collects the ids. SQLite errors that are checked here end the process with status 2,
// so callers get no error code for them.
[[noreturn]] void Die(sqlite3* db, const char* what) {
  std::fprintf(stderr, "sqlite: %s: %s\n", what, db != nullptr ? sqlite3_errmsg(db) : "");
  std::exit(2);
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n  in %s\n", error, sql);
    std::exit(2);
  }
}

// The persistent flag tells SQLite that the statement will be kept and reused many times. The
// caller owns the result and must finalize it before the connection is closed.
sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n  in %s\n", sqlite3_errmsg(db), sql);
    std::exit(2);
  }
  return statement;
}

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so bytes must stay alive and
// unchanged until the statement has been stepped. An empty string still has a non-null data
// pointer and so binds a zero-length blob, not NULL.
void BindBlob(sqlite3_stmt* s, int i, const std::string& bytes) {
  sqlite3_bind_blob(s, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

// The separators of English words; a byte past the end of W_E reads as the empty blob.
#define VELTRA_SEPARATOR_AFTER(p) "substr(we, " p ", 1) IN (x'', x'0d', x'20', x'2c')"
// The empty blob is left out here because this test is joined by OR to p = 1: a match at the start
// of the text is accepted by that test, and for p > 1 a byte before the match exists.
#define VELTRA_SEPARATOR_BEFORE(p) "substr(we, " p ", 1) IN (x'0d', x'20', x'2c')"

// ?1 the query bytes, ?2 the successor or the FTS5 phrase, ?3 the query's byte length, ?4 the
// UTF-8 query. A scan of the Chinese words reads their UTF-8 text, in which instr finds whole
// characters only, as the library's character index does: in the GBK bytes it would also find
// the second byte of one character and the first of the next.
constexpr const char* kSql[] = {
    // kChineseExact
    "SELECT min(id) FROM records WHERE wc = ?1 GROUP BY wc, def ORDER BY wc, def",
    // kChinesePrefix
    "SELECT min(id) FROM records WHERE wc >= ?1 AND wc < ?2 GROUP BY wc, def ORDER BY wc, def",
    // kChineseSuffixTrigram
    "SELECT min(r.id) FROM wc_fts f JOIN records r ON r.id = f.rowid WHERE wc_fts MATCH ?2 "
    "AND instr(r.wc, ?1) = length(r.wc) - ?3 + 1 GROUP BY r.wc, r.def ORDER BY r.wc, r.def",
    // kChineseSuffixScan: over the UTF-8 text, whose characters instr keeps whole
    "SELECT min(id) FROM records WHERE instr(wc8, ?4) > 0 AND "
    "instr(wc8, ?4) = length(wc8) - length(?4) + 1 GROUP BY wc, def ORDER BY wc, def",
    // kChineseContainsTrigram
    "SELECT min(r.id) FROM wc_fts f JOIN records r ON r.id = f.rowid WHERE wc_fts MATCH ?2 "
    "AND instr(r.wc, ?1) > 0 GROUP BY r.wc, r.def ORDER BY r.wc, r.def",
    // kChineseContainsScan
    "SELECT min(id) FROM records WHERE instr(wc8, ?4) > 0 GROUP BY wc, def ORDER BY wc, def",
    // kEnglishExact
    "SELECT min(id) FROM records WHERE we = ?1 GROUP BY we, def ORDER BY we, def",
    // kEnglishPrefix
    "SELECT min(id) FROM records WHERE we >= ?1 AND we < ?2 AND " VELTRA_SEPARATOR_AFTER(
        "?3 + 1") " GROUP BY we, def ORDER BY we, def",
    // kEnglishWordTrigram
    "SELECT min(id) FROM (SELECT r.id AS id, r.we AS we, r.def AS def, instr(r.we, ?1) AS p "
    "FROM we_fts f JOIN records r ON r.id = f.rowid WHERE we_fts MATCH ?2) WHERE p > 0 AND "
    VELTRA_SEPARATOR_AFTER("p + ?3") " AND (p = 1 OR " VELTRA_SEPARATOR_BEFORE("p - 1")
    ") GROUP BY we, def ORDER BY we, def",
    // kEnglishWordScan
    "SELECT min(id) FROM (SELECT id, we, def, instr(we, ?1) AS p FROM records WHERE "
    "instr(we, ?1) > 0) WHERE " VELTRA_SEPARATOR_AFTER("p + ?3") " AND (p = 1 OR "
    VELTRA_SEPARATOR_BEFORE("p - 1") ") GROUP BY we, def ORDER BY we, def",
    // kSememe
    "SELECT min(r.id) FROM items i JOIN records r ON r.id = i.id WHERE i.name = ?1 AND "
    "i.role = 0 GROUP BY r.def ORDER BY r.def",
};
// Run picks a statement by the enum's value, so kSql must follow the order of SqlQuery. This
// catches a missing or extra entry, but not two entries that have changed places.
static_assert(sizeof kSql / sizeof kSql[0] == static_cast<size_t>(SqlQuery::kCount));

// Blobs compare byte by byte, which gives the GBK order, while wc8 is TEXT so that instr and
// length count characters. The integer primary key of records is its rowid, and the FTS5 tables
// are filled with the same number to allow the join on f.rowid.
constexpr const char* kSchema =
    "CREATE TABLE records(id INTEGER PRIMARY KEY, wc BLOB, we BLOB, def BLOB, wc8 TEXT);"
    "CREATE TABLE items(name BLOB, role INTEGER, id INTEGER);"
    "CREATE VIRTUAL TABLE wc_fts USING fts5(wc, tokenize = 'trigram case_sensitive 1');"
    "CREATE VIRTUAL TABLE we_fts USING fts5(we, tokenize = 'trigram case_sensitive 1');";
// The leading column serves equality and range tests, and def and id after it let the exact and
// prefix queries group, sort and take min(id) from the index alone.
constexpr const char* kIndexes =
    "CREATE INDEX records_wc ON records(wc, def, id);"
    "CREATE INDEX records_we ON records(we, def, id);"
    "CREATE INDEX items_name ON items(name, role, id);";

// The text of an FTS5 phrase: in double quotes, each inner quote doubled.
std::string Phrase(const std::string& utf8) {
  // Quoting makes FTS5 take operators and punctuation in the query as plain text: a"b becomes
  // "a""b".
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// For statements that return no rows. The reset makes the statement ready for the next bindings;
// it doesn't clear the old ones, so callers bind every parameter again.
void Step(sqlite3* db, sqlite3_stmt* s) {
  if (sqlite3_step(s) != SQLITE_DONE) Die(db, "insert");
  sqlite3_reset(s);
}

}  // namespace

SqlArgs MakeSqlArgs(const std::string& gbk, const std::string& utf8) {
  SqlArgs args;
  args.gbk = gbk;
  args.successor = gbk;
  // A trailing 0xFF can't be raised, so it is dropped and the byte before it is raised instead: 41
  // 42 gives 41 43, and 41 FF gives 42. The prefix queries use the result as an excluded upper
  // bound.
  while (!args.successor.empty() && static_cast<uint8_t>(args.successor.back()) == 0xFF) {
    args.successor.pop_back();
  }
  if (args.successor.empty()) {
    args.successor.assign(1, '\xFF');  // no text of bytes below 0xFF sorts above it... nearly
  } else {
    args.successor.back() = static_cast<char>(static_cast<uint8_t>(args.successor.back()) + 1);
  }
  args.utf8 = utf8;
  args.match = Phrase(utf8);
  // Counts the bytes that aren't UTF-8 continuation bytes (10xxxxxx), one for each character: two
  // Chinese characters of three bytes each give 2, too short for a trigram.
  for (const char c : utf8) args.characters += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return args;
}

// The engine must have a dictionary loaded, since its image is read without a check.
std::unique_ptr<SqliteDictionary> SqliteDictionary::FromLoadedDictionary() {
  std::unique_ptr<SqliteDictionary> d(new SqliteDictionary());
  if (sqlite3_open(":memory:", &d->db_) != SQLITE_OK) Die(d->db_, "open");
  sqlite3* db = d->db_;
  Exec(db, kSchema);
  Exec(db, "BEGIN");
  sqlite3_stmt* record = Prepare(db, "INSERT INTO records VALUES(?1, ?2, ?3, ?4, ?5)");
  sqlite3_stmt* item = Prepare(db, "INSERT INTO items VALUES(?1, ?2, ?3)");
  sqlite3_stmt* wc_fts = Prepare(db, "INSERT INTO wc_fts(rowid, wc) VALUES(?1, ?2)");
  sqlite3_stmt* we_fts = Prepare(db, "INSERT INTO we_fts(rowid, we) VALUES(?1, ?2)");
  const KnowledgeBase& kb = Engine();
  const RecordSet& records = kb.image()->records();
  const NameTables names = kb.Names();
  char wc[kFieldBufferSize], we[kFieldBufferSize], def[kDefTextSize];
  // Record ids start at 1, so the last one equals the count.
  for (int32_t id = 1; id <= records.count; ++id) {
    ReadRecordField(names, records.At(id), Field::kWC, wc);
    ReadRecordField(names, records.At(id), Field::kWE, we);
    ReadRecordField(names, records.At(id), Field::kDEF, def);
    sqlite3_bind_int(record, 1, id);
    // The field buffers are overwritten by the next record, so SQLite is told to make its own
    // copies.
    sqlite3_bind_blob(record, 2, wc, static_cast<int>(std::strlen(wc)), SQLITE_TRANSIENT);
    sqlite3_bind_blob(record, 3, we, static_cast<int>(std::strlen(we)), SQLITE_TRANSIENT);
    sqlite3_bind_blob(record, 4, def, static_cast<int>(std::strlen(def)), SQLITE_TRANSIENT);
    const std::string wc8 = test::Utf8(wc);
    sqlite3_bind_text(record, 5, wc8.data(), static_cast<int>(wc8.size()), SQLITE_TRANSIENT);
    Step(db, record);
    const DefView items = RecordDef(kb, id);
    for (int k = 0; k < items.count(); ++k) {
      const uint16_t sememe = items.sememe(k);
      // Skipped before the value can index the name table.
      if (sememe >= kSememeCount) continue;
      const char* name = (*names.sememes)[sememe];
      sqlite3_bind_blob(item, 1, name, static_cast<int>(std::strlen(name)), SQLITE_STATIC);
      sqlite3_bind_int(item, 2, items.role(k));
      sqlite3_bind_int(item, 3, id);
      Step(db, item);
    }
    for (auto [statement, text] : {std::pair{wc_fts, wc}, std::pair{we_fts, we}}) {
      const std::string utf8 = test::Utf8(text);
      sqlite3_bind_int(statement, 1, id);
      sqlite3_bind_text(statement, 2, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
      Step(db, statement);
    }
  }
  for (sqlite3_stmt* s : {record, item, wc_fts, we_fts}) sqlite3_finalize(s);
  Exec(db, "COMMIT");
  // Building the indexes after the rows avoids updating them on every insert.
  Exec(db, kIndexes);
  // Run before the queries are prepared, so that their plans can use the gathered statistics.
  Exec(db, "ANALYZE");
  for (int q = 0; q < static_cast<int>(SqlQuery::kCount); ++q) {
    d->statements_[q] = Prepare(db, kSql[q]);
  }
  return d;
}

SqliteDictionary::~SqliteDictionary() {
  // sqlite3_close refuses to close a connection that still has statements, so they go first;
  // finalizing a null one does nothing.
  for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
  sqlite3_close(db_);
}

void SqliteDictionary::Run(SqlQuery query, const SqlArgs& args, std::vector<int32_t>* ids) {
  sqlite3_stmt* s = statements_[static_cast<int>(query)];
  // A statement that has been stepped must be reset before SQLite accepts new bindings.
  sqlite3_reset(s);
  BindBlob(s, 1, args.gbk);
  // This is the highest parameter number, not how many appear: kChineseContainsScan mentions only
  // ?4 and gives 4, so ?1 to ?3 are bound too, though it doesn't read them.
  const int parameters = sqlite3_bind_parameter_count(s);
  if (parameters >= 2) {
    // ?2 has two meanings: a text phrase for MATCH in the trigram queries, the upper bound as a
    // blob in the others.
    const bool fts = query == SqlQuery::kChineseSuffixTrigram ||
                     query == SqlQuery::kChineseContainsTrigram ||
                     query == SqlQuery::kEnglishWordTrigram;
    if (fts) {
      sqlite3_bind_text(s, 2, args.match.data(), static_cast<int>(args.match.size()),
                        SQLITE_STATIC);
    } else {
      BindBlob(s, 2, args.successor);
    }
  }
  if (parameters >= 3) sqlite3_bind_int(s, 3, static_cast<int>(args.gbk.size()));
  if (parameters >= 4) {
    sqlite3_bind_text(s, 4, args.utf8.data(), static_cast<int>(args.utf8.size()), SQLITE_STATIC);
  }
  // Clearing keeps the vector's capacity, so repeated runs can reuse its memory.
  ids->clear();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) ids->push_back(sqlite3_column_int(s, 0));
  if (rc != SQLITE_DONE) Die(db_, "query");
}

int64_t BulkLoad(const std::string& records_file, const std::string& database) {
  std::ifstream in(records_file, std::ios::binary);
  if (!in) return -1;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  // An older database at this path would make CREATE TABLE fail; if there is none, the failed
  // removal doesn't matter.
  std::remove(database.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) Die(db, "open");
  Exec(db,
       "CREATE TABLE records(id INTEGER PRIMARY KEY, wc BLOB, gc BLOB, ec BLOB, we BLOB, "
       "ge BLOB, ee BLOB, def BLOB);"
       "CREATE TABLE items(name BLOB, role BLOB, id INTEGER);");
  Exec(db, "BEGIN");
  sqlite3_stmt* record = Prepare(db, "INSERT INTO records VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  sqlite3_stmt* item = Prepare(db, "INSERT INTO items VALUES(?1, ?2, ?3)");
  int64_t count = 0;
  size_t at = 0;
  // These views point into text, which therefore has to outlive the inserts.
  std::string_view fields[8];
  int field = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    // Fields are told apart by position, not by the name before the sign. Only the first '='
    // splits, so DEF=a,b=c keeps a,b=c. A line without one leaves a null view, which is bound as
    // NULL.
    fields[field++] = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    // A record is complete at its eighth non-empty line; fewer lines left at the end of the file
    // insert nothing.
    if (field < 8) continue;
    field = 0;
    ++count;
    sqlite3_bind_int64(record, 1, count);
    // fields[0] isn't stored, as the running count serves as the id; fields 1 to 7 go to
    // parameters 2 to 8.
    for (int f = 1; f < 8; ++f) {
      sqlite3_bind_blob(record, f + 1, fields[f].data(), static_cast<int>(fields[f].size()),
                        SQLITE_STATIC);
    }
    Step(db, record);
    // The DEF's items: role=name or name, comma-separated.
    std::string_view def = fields[7];
    // For a,b=c the first turn stores name a with an empty role, the second name c with role b. A
    // trailing comma leaves def empty and adds no item.
    while (!def.empty()) {
      const size_t comma = def.find(',');
      std::string_view one = def.substr(0, comma);
      const size_t is = one.find('=');
      const std::string_view role = is == std::string_view::npos ? "" : one.substr(0, is);
      const std::string_view name = is == std::string_view::npos ? one : one.substr(is + 1);
      sqlite3_bind_blob(item, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
      sqlite3_bind_blob(item, 2, role.data(), static_cast<int>(role.size()), SQLITE_STATIC);
      sqlite3_bind_int64(item, 3, count);
      Step(db, item);
      if (comma == std::string_view::npos) break;
      def.remove_prefix(comma + 1);
    }
  }
  sqlite3_finalize(record);
  sqlite3_finalize(item);
  // Still inside the transaction, so rows and indexes are committed together.
  Exec(db,
       "CREATE INDEX records_wc ON records(wc, def, id);"
       "CREATE INDEX records_we ON records(we, def, id);"
       "CREATE INDEX items_name ON items(name, role, id);");
  Exec(db, "COMMIT");
  sqlite3_close(db);
  return count;
}

}  // namespace veltra::bench
