// sqlite_side.h: the same dictionary in SQLite, queried so that it gives the library's rows.
//
// One table of the records (W_C, W_E and the DEF text as GBK blobs, compared as bytes like
// the library compares them), B-tree indexes on (W_C, DEF, id) and (W_E, DEF, id), a table of
// the DEF items with an index on (sememe name, role, id), and FTS5 trigram tables of W_C and
// W_E (UTF-8, case-sensitive). Every query returns one id per distinct word and DEF text (the
// smallest), ordered by word and DEF text, as the library orders and collapses its hits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace veltra::bench {

enum class SqlQuery {
  kChineseExact,
  kChinesePrefix,
  kChineseSuffixTrigram,
  kChineseSuffixScan,
  kChineseContainsTrigram,
  kChineseContainsScan,
  kEnglishExact,
  kEnglishPrefix,
  kEnglishWordTrigram,
  kEnglishWordScan,
  kSememe,
  kCount
};

// What a query binds, made once per query text outside the timed loop.
struct SqlArgs {
  std::string gbk;        // the query's bytes
  std::string successor;  // the least text above every text that begins with gbk
  std::string utf8;       // the query in UTF-8
  std::string match;      // the FTS5 phrase of the UTF-8 query
  int characters = 0;     // UTF-8 characters: trigram serves 3 and more
};
SqlArgs MakeSqlArgs(const std::string& gbk, const std::string& utf8);

class SqliteDictionary {
 public:
  // An in-memory database of the records of the dictionary the engine has loaded.
  static std::unique_ptr<SqliteDictionary> FromLoadedDictionary();
  ~SqliteDictionary();

  // Runs the prepared statement of query with args; the ids, in order, into *ids.
  void Run(SqlQuery query, const SqlArgs& args, std::vector<int32_t>* ids);

 private:
  SqliteDictionary() = default;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statements_[static_cast<int>(SqlQuery::kCount)] = {};
};

// Loads the records of a GBK text unit file (the compiler's input) into a new database file
// in one transaction, then builds its indexes, as a SQLite-based compiler would. Returns the
// number of records, or -1.
int64_t BulkLoad(const std::string& records_file, const std::string& database);

}  // namespace veltra::bench
