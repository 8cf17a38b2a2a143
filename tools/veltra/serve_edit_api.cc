// serve_edit_api.cc: the edit endpoints: the staged list, staging, discarding and the commit.
//
// The server keeps its own list of what it staged, in order. The library cannot take back
// one staged unit, so discarding one, or a batch that fails half-way, reloads the dictionary
// (which drops everything staged) and stages the list again.
#include "errors.h"
#include "searches.h"
#include "serve_api.h"
#include "system.h"

namespace veltra_host {

namespace {

// Turns edit requests into staged units, and commits or drops them. Two records of the staged
// edits have to agree, the library's own and the list in served.staged(), so code that removes
// units from the list also reloads the dictionary and stages whatever remains again. StageEndpoint
// parses the body, checks the units, stages them and then appends the accepted ones to the list.
// Endpoints that change anything hold the Changing lock from their first look at the shared state
// to the reply, while the listing takes Reading. A unit's place in the list, counted from 1, is
// the number a client uses to discard it.
constexpr const char* kFieldNames[8] = {"id", "w_c", "g_c", "e_c", "w_e", "g_e", "e_e", "def"};

// As ParseStageRequest returns it, sources holds between 1 and kMaxUnitsPerRequest units.
// keep_going lets accepted units stay staged when others in the batch are refused.
struct StageRequest {
  Operation operation = Operation::kAppend;
  std::vector<UnitSource> sources;
  bool keep_going = false;
};

// number counts from 1 and goes into the unit's origin and the error messages, so "unit 3" is the
// third element of the request's list.
UnitSource ParseUnit(const Json& item, size_t number) {
  const std::string where = "unit " + std::to_string(number);
  if (!item.is_object()) throw ApiError(400, where + ": a unit is an object of record fields");
  UnitSource source{where, {}};
  for (const auto& [key, value] : item.items()) {
    // The tag is the position in kFieldNames and also the index into source.fields, so the two
    // orders must match: "w_e" gives 4. It stays at -1 for an unknown key.
    int tag = -1;
    for (int t = 0; t < 8; ++t) {
      if (key == kFieldNames[t]) tag = t;
    }
    if (tag < 0) {
      throw ApiError(400, where + ": unknown field \"" + key +
                              "\"; a unit has id, w_c, g_c, e_c, w_e, g_e, e_e and def");
    }
    // Only the id may be a number; 12 and "12" end up as the same text. A fraction such as 12.5 is
    // not an integer and is refused, as is a number in one of the other fields.
    if (tag == 0 && value.is_number_integer()) {
      source.fields[0] = std::to_string(value.get<int64_t>());
    } else if (value.is_string()) {
      source.fields[tag] = value.get<std::string>();
    } else {
      throw ApiError(400,
                     where + ": " + key + " must be " + (tag == 0 ? "a record id" : "a string"));
    }
  }
  return source;
}

StageRequest ParseStageRequest(const std::string& body) {
  // With the last argument false, malformed JSON gives a discarded value instead of an exception,
  // so it is answered with the same 400 as a body that is no object.
  const Json document = Json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    throw ApiError(400, "the body must be a JSON object: {\"operation\": ..., \"units\": [...]}");
  }
  StageRequest request;
  for (const auto& [key, value] : document.items()) {
    // Refusing unknown fields means a misspelt keep_going is reported and not silently read as
    // false.
    if (key != "operation" && key != "units" && key != "keep_going") {
      throw ApiError(400, "unknown field \"" + key + "\"; give operation, units and keep_going");
    }
  }
  // The contains test must come first, because operator[] on a const document requires the key to
  // exist. A missing operation, one that is no string and an unknown name all end as nullopt and
  // share one message.
  const auto operation = document.contains("operation") && document["operation"].is_string()
                             ? OperationNamed(document["operation"].get<std::string>())
                             : std::nullopt;
  if (!operation) throw ApiError(400, "operation must be append, modify or delete");
  request.operation = *operation;
  if (document.contains("keep_going")) {
    if (!document["keep_going"].is_boolean()) throw ApiError(400, "keep_going must be a boolean");
    request.keep_going = document["keep_going"].get<bool>();
  }
  const Json* units = document.contains("units") ? &document["units"] : nullptr;
  if (units == nullptr || !units->is_array() || units->empty()) {
    throw ApiError(400, "units must be a list of one or more units");
  }
  // A list of exactly kMaxUnitsPerRequest units passes; one more refuses the whole request before
  // a unit is parsed.
  if (units->size() > kMaxUnitsPerRequest) {
    throw ApiError(
        400, "at most " + std::to_string(kMaxUnitsPerRequest) + " units may come in one request");
  }
  for (size_t i = 0; i < units->size(); ++i) {
    UnitSource source = ParseUnit((*units)[i], i + 1);
    if (request.operation == Operation::kAppend && source.fields[0]) {
      throw ApiError(400, source.origin +
                              ": append takes no id: a new record gets its id at the "
                              "commit");
    }
    request.sources.push_back(std::move(source));
  }
  return request;
}

// Drops everything the library holds staged and stages the server's list again.
void Restage(ServedDictionary& served) {
  // The reload comes first, or the units still held would be staged twice. StageUnits marks a
  // refused unit by setting its reason, and erasing those units brings the list back in step with
  // the library; the units behind them move up in number.
  served.dictionary().Reload();
  StageUnits(served.staged());
  std::erase_if(served.staged(), [](const Unit& unit) { return !unit.reason.empty(); });
}

// Called under the Changing lock before anything is altered, so the 409 can say truthfully,
// through what, that nothing happened.
void CheckWritable(const Dictionary& dictionary, const std::string& what) {
  const auto file = dictionary.folder() / "Veltra.idx";
  if (!sys::CanWrite(file)) throw ApiError(409, "cannot write " + file.string() + "; " + what);
}

// The caller must hold a lock, since both the list and the dictionary are read. The number passed
// to UnitJson is the one DiscardOneEndpoint accepts.
Json StagedJson(ServedDictionary& served) {
  Json units = Json::array();
  const std::vector<Unit>& staged = served.staged();
  for (size_t i = 0; i < staged.size(); ++i) {
    Json item = UnitJson(staged[i], i + 1);
    item["operation"] = NameOf(staged[i].operation);
    item["edited"] = staged[i].edited > 0 ? Json(staged[i].edited) : Json(nullptr);
    units.push_back(std::move(item));
  }
  return {{"command", "edits"},
          {"record_count", served.dictionary().record_count()},
          {"count", staged.size()},
          {"units", units}};
}

}  // namespace

ApiResponse StagedEndpoint(ServedDictionary& served, const ApiRequest&) {
  auto lock = served.Reading();
  return {200, StagedJson(served)};
}

ApiResponse StageEndpoint(ServedDictionary& served, const ApiRequest& request) {
  // Parsed before the lock is taken, so a malformed body is refused without waiting for other
  // requests or holding them up.
  const StageRequest stage = ParseStageRequest(request.body);
  auto lock = served.Changing();
  Dictionary& dictionary = served.dictionary();
  CheckWritable(dictionary, "nothing was staged");
  // The records staged by earlier requests are passed in, so the new units are checked against
  // them as well.
  std::vector<Unit> units =
      CheckUnits(stage.sources, stage.operation, dictionary, served.StagedRecords());
  // Remembered so that refusals by the library can be told from refusals by the checks: if this is
  // 0 and RefusedCount is 1 after StageUnits, the library refused one.
  const size_t refused_by_checks = RefusedCount(units);
  size_t staged = 0;
  if (refused_by_checks == 0 || stage.keep_going) {
    staged = StageUnits(units);
    if (RefusedCount(units) > refused_by_checks && !stage.keep_going) {
      // The library refused a unit after staging the ones before it: take the batch back.
      Restage(served);
      staged = 0;
    }
  }
  // After a batch is taken back or not staged at all, its accepted units still have an empty
  // reason. Without this test they would be listed although the library does not hold them.
  if (staged > 0) {
    for (const Unit& unit : units) {
      if (unit.reason.empty()) served.staged().push_back(unit);
    }
  }
  // 422 does not mean that nothing was staged: with keep_going, three units of which one is
  // refused give status 422 and staged 2. pending counts the whole list, including earlier
  // requests.
  return {RefusedCount(units) == 0 ? 200 : 422,
          {{"command", "edit"},
           {"operation", NameOf(stage.operation)},
           {"committed", false},
           {"record_count", dictionary.record_count()},
           {"staged", staged},
           {"pending", served.staged().size()},
           {"units", UnitsJson(units)}}};
}

ApiResponse DiscardEndpoint(ServedDictionary& served, const ApiRequest&) {
  auto lock = served.Changing();
  // Counted before the list is cleared. Clearing and reloading belong together, since the reload
  // drops the library's side of the same edits.
  const size_t dropped = served.staged().size();
  served.staged().clear();
  served.dictionary().Reload();
  Json document = StagedJson(served);
  document["discarded"] = dropped;
  return {200, std::move(document)};
}

ApiResponse DiscardOneEndpoint(ServedDictionary& served, const ApiRequest& request) {
  auto lock = served.Changing();
  std::vector<Unit>& staged = served.staged();
  const auto number = request.captures.empty() ? std::nullopt : ParseId(request.captures[0]);
  // Text that ParseId rejects, 0 and numbers past the end all answer 404. The test for less than 1
  // comes before the cast to an unsigned type.
  if (!number || *number < 1 || static_cast<size_t>(*number) > staged.size()) {
    throw ApiError(404, "no staged unit " + (request.captures.empty() ? "" : request.captures[0]) +
                            ": " + std::to_string(staged.size()) + " are staged");
  }
  // The number counts from 1, so 3 erases index 2, and later units move down by one; a client has
  // to use the list in the reply for its next discard.
  staged.erase(staged.begin() + (*number - 1));
  Restage(served);
  Json document = StagedJson(served);
  document["discarded"] = 1;
  return {200, std::move(document)};
}

ApiResponse CommitEndpoint(ServedDictionary& served, const ApiRequest&) {
  auto lock = served.Changing();
  Dictionary& dictionary = served.dictionary();
  std::vector<Unit>& staged = served.staged();
  if (staged.empty()) throw ApiError(409, "nothing is staged: stage edits first");
  CheckWritable(dictionary, "nothing was committed");
  std::vector<std::string> said;
  // A return of 0 means the commit failed, and said then holds the library's messages. Both
  // failure branches answer 409 but differ in whether the staged edits survive.
  if (dictionary.Commit(&said) == 0) {
    const std::string why =
        said.empty() ? "a commit that leaves no record is refused" : OneLine(said);
    if (ChangedByAnotherProcess(said)) {
      // The edits were checked against records that may since have moved or changed: staging
      // them again on the new file could edit the wrong record. Load the other process's
      // change and let the editor stage again.
      const size_t dropped = staged.size();
      staged.clear();
      dictionary.Reload();
      throw ApiError(409, "the commit failed (" + why + "); nothing was written, the dictionary " +
                              "is now loaded with that change and the " + std::to_string(dropped) +
                              " staged edits were dropped: stage " + "them again");
    }
    // Otherwise the dictionary, the staged units and Veltra.idx are as they were.
    throw ApiError(409, "the commit failed (" + why + "); " + dictionary.folder().string() +
                            " is unchanged and the edits are still staged");
  }
  // Runs after the commit and while the list still holds the units, which the reply then reads.
  // Clearing the list any earlier would send an empty one.
  FindCommitted(staged, dictionary);
  Json document = {{"command", "commit"},
                   {"committed", true},
                   {"record_count", dictionary.record_count()},
                   {"units", UnitsJson(staged)}};
  staged.clear();
  return {200, std::move(document)};
}

}  // namespace veltra_host
