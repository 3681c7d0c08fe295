/*
 * Answers the API questions about the all-time, weekly and daily boards, hands out daily tickets,
 * and stores what a replay came to. The answering methods check the request first, then ask the
 * storage, and return a status with a body, or 503 with storageDown set when the storage did not
 * answer. Finish is the writing side: it stores a run's outcome first and only then keeps the
 * path, raises the weekly board and prunes old periods. The clock decides both which period is
 * read by default and which week a score goes to.
 */
#include "PeriodBoards.hpp"

#include <httplib.h>

#include <algorithm>
#include <ctime>

#include "Periods.hpp"
#include "RecordJson.hpp"
#include "ServerLog.hpp"
#include "meta/RunSeed.hpp"

namespace leaderboard {
namespace {

using nlohmann::json;

// For requests refused on their own account: storageDown stays false, unlike the 503 answers,
// which carry no message.
PeriodBoards::Answer Error(int status, const std::string& why) {
    return {status, json{{"error", why}}, false};
}

}  // namespace

int64_t PeriodBoards::Now() const {
    return clock_ ? clock_() : int64_t(std::time(nullptr));
}

json PeriodBoards::Entries(const std::vector<Storage::Entry>& rows) {
    // Starts as an array, so a board without rows is sent as [] and not as null.
    json list = json::array();
    for (const auto& e : rows) {
        list.push_back({{"rank", e.rank},
                        {"name", e.name},
                        {"score", e.score},
                        {"player", e.player},
                        {"multiplier", e.multiplier},
                        {"extraLives", e.extraLives}});
        // A best kept before rows named their run has none to watch: no field at all.
        if (!e.run.empty()) list.back()["run"] = e.run;
    }
    return {{"entries", list}};
}

PeriodBoards::Answer PeriodBoards::Board(const httplib::Request& req) {
    std::string board = req.has_param("board") ? req.get_param_value("board") : "alltime";
    if (board != "alltime" && board != "weekly" && board != "daily")
        return Error(400, "board is alltime, weekly or daily");
    int limit = 10;
    if (req.has_param("limit")) {
        const std::string v = req.get_param_value("limit");
        // The length and digit checks come before std::stoi, which would otherwise throw on text
        // or on a number too large. "007" passes and means 7; "000" passes here and is refused by
        // the range check below.
        if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos)
            return Error(400, "limit is a number from 1 to 100");
        limit = std::stoi(v);
        if (limit < 1 || limit > 100) return Error(400, "limit is a number from 1 to 100");
    }
    std::string who;
    if (req.has_param("around")) {
        who = req.get_param_value("around");
        // Only lowercase hex of 1 to 64 characters reaches the storage as a player id.
        if (who.empty() || who.size() > 64 || who.find_first_not_of("0123456789abcdef") != std::string::npos)
            return Error(400, "around is a player id");
    }
    std::vector<Storage::Entry> rows;
    json period;
    if (board == "alltime") {
        if (req.has_param("period")) return Error(400, "the all-time board has no period");
        bool ok = who.empty() ? storage_.Top(limit, rows) : storage_.Around(who, limit, rows);
        if (!ok) return {503, {}, true};
    } else {
        // Without a period the current one is meant, by the service's clock; a given one is
        // checked for its form below before the storage sees it.
        std::string at = req.has_param("period") ? req.get_param_value("period")
                         : board == "weekly"     ? Periods::WeekOf(Now())
                                                 : Periods::DayOf(Now());
        if (board == "weekly" && !Periods::ValidWeek(at)) return Error(400, "period is an ISO week, as 2026-W52");
        if (board == "daily" && !Periods::ValidDay(at)) return Error(400, "period is a day, as 2026-12-25");
        bool ok = who.empty() ? storage_.PeriodTop(board, at, limit, rows)
                              : storage_.PeriodAround(board, at, who, limit, rows);
        if (!ok) return {503, {}, true};
        // Stays null for the all-time board, which is how the answer knows to leave the field out.
        period = at;
    }
    json body = Entries(rows);
    auto unnamed = [](const Storage::Entry& e) { return e.run.empty(); };
    if (board == "daily" && std::any_of(rows.begin(), rows.end(), unnamed)) {
        // A day's best from before rows named their run: the run whose path was kept for it.
        std::vector<std::string> players, runs;
        // One player per row in row order, so that runs[i] below belongs to rows[i] and to entry i
        // of the body.
        for (const Storage::Entry& e : rows) players.push_back(e.player);
        if (!storage_.DailyBestRuns(period.get<std::string>(), players, runs)) return {503, {}, true};
        // Only fills gaps: a row that names its own run keeps it, and an empty result leaves the
        // entry without the field. The bounds allow for fewer runs than rows.
        for (size_t i = 0; i < runs.size() && i < body["entries"].size(); ++i)
            if (!runs[i].empty() && rows[i].run.empty()) body["entries"][i]["run"] = runs[i];
    }
    body["board"] = board;
    if (!period.is_null()) body["period"] = period;
    return {200, body, false};
}

PeriodBoards::Answer PeriodBoards::Ticket(const std::string& playerId, const httplib::Request& req) {
    if (!tickets_.enabled()) return Error(404, "this service holds no daily challenge");
    // Read once, so the default day and the check of the day agree even when midnight passes in
    // between.
    int64_t now = Now();
    std::string day = req.has_param("day") ? req.get_param_value("day") : Periods::DayOf(now);
    if (!Periods::ValidDay(day)) return Error(400, "day is a day, as 2026-12-25");
    if (!DailyTickets::TicketDay(day, now)) return Error(400, "tickets are given for today and tomorrow");
    return {200,
            json{{"day", day}, {"seed", gulpo::RunSeed::Daily(day)}, {"ticket", tickets_.Ticket(playerId, day)}},
            false};
}

// The run is looked up before its path, so that only a verified run's path is read and its score
// can be added to the answer.
PeriodBoards::Answer PeriodBoards::Path(const std::string& runId) {
    Storage::Run run;
    Storage::Found found = storage_.FindRun(runId, run);
    if (found == Storage::Found::Error) return {503, {}, true};
    std::string path;
    if (found == Storage::Found::Yes && run.status == "verified") {
        found = storage_.FindPath(runId, path);
        if (found == Storage::Found::Error) return {503, {}, true};
    }
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object; it ends in the same 404 as an unknown or unverified run.
    json j = found == Storage::Found::Yes && run.status == "verified" ? json::parse(path, nullptr, false) : json();
    if (!j.is_object()) return Error(404, "no path for this run");
    j["id"] = runId;
    j["score"] = run.score;
    return {200, j, false};
}

PeriodBoards::Answer PeriodBoards::Record(const std::string& runId) {
    Storage::Run run;
    Storage::Found found = storage_.FindRun(runId, run);
    if (found == Storage::Found::Error) return {503, {}, true};
    if (found == Storage::Found::No || run.status != "verified") return Error(404, "no verified run with that id");
    // Checked on the way in, so it reads; one that does not (put there by hand) is not served.
    json record = json::parse(run.record, nullptr, false);
    if (!record.is_object() || !record.contains("build") || !record["build"].is_string())
        return Error(404, "no verified run with that id");
    // The record goes out as it was sent, byte for byte, inside the answer.
    std::string head =
        json{{"id", runId}, {"player", run.player}, {"score", run.score}, {"build", record["build"]}}.dump();
    // Drops the closing brace so the record's text can be appended as one more field:
    // {"id":"ab","score":90} becomes {"id":"ab","score":90,"record":{...}}. Parsing and dumping
    // the record instead could change its key order or number format.
    head.pop_back();
    return {200, {}, false, head + ",\"record\":" + run.record + "}"};
}

// Does nothing for an unverified run or an empty path. The run is read back because the outcome
// does not carry the player; day is empty for an ordinary run.
void PeriodBoards::KeepPath(const std::string& runId, const std::string& day, const Verifier::Outcome& o) {
    if (o.status != "verified" || o.path.empty()) return;
    Storage::Run run;
    // A lost path costs only the ghost, never the run's outcome.
    if (storage_.FindRun(runId, run) != Storage::Found::Yes ||
        !storage_.KeepPath(runId, run.player, day, o.score, o.path))
        ServerLog::Line("run " + runId + ": its path could not be kept");
}

// False means the outcome itself was not stored, and written is then left untouched. Once it is
// stored the result is true, even if a later step fails. When wrote is false the later steps are
// skipped, so finishing a run twice does not raise the weekly board twice.
bool PeriodBoards::Finish(const std::string& runId, const std::string& recordText, const Verifier::Outcome& o,
                          bool* written) {
    bool wrote = false;
    // The record was parsed when it came in; its day is read again here.
    std::string day;
    json j = json::parse(recordText, nullptr, false);
    // A record that does not parse, or has no "daily" text, leaves the day empty and is finished
    // as an ordinary run.
    if (j.is_object() && j.contains("daily") && j["daily"].is_string()) day = j["daily"].get<std::string>();
    if (!day.empty()) {
        if (!storage_.FinishDailyRun(runId, o.status, o.score, o.reason, o.multiplier, o.extraLivesUsed, day, &wrote))
            return false;
        if (written) *written = wrote;
        if (!wrote) return true;
        KeepPath(runId, day, o);
        // The daily branch returns before the weekly step, so a daily run does not count for the
        // week. Pruning happens only after a verified run, and its result does not affect the
        // answer.
        if (o.status == "verified") storage_.PrunePeriods("daily", Periods::OldestKeptDay(Now()));
        return true;
    }
    if (!storage_.FinishRun(runId, o.status, o.score, o.reason, o.multiplier, o.extraLivesUsed, &wrote)) return false;
    if (written) *written = wrote;
    // A run played again (by another process) keeps its first outcome and raises nothing.
    if (!wrote || o.status != "verified") return true;
    KeepPath(runId, "", o);
    // The all-time board has it; the week's board is raised after it, so a failure here costs
    // only the weekly row (logged), never the run's outcome.
    Storage::Run run;
    // The week is the one in which the outcome is stored: a run sent late on Sunday and finished
    // after Monday 00:00 UTC counts for the new week.
    if (storage_.FindRun(runId, run) != Storage::Found::Yes ||
        !storage_.AddPeriodScore("weekly", Periods::WeekOf(Now()), run.player, o.score, o.multiplier,
                                 o.extraLivesUsed, runId)) {
        ServerLog::Line("run " + runId + ": the weekly board could not be raised");
        return true;
    }
    storage_.PrunePeriods("weekly", Periods::OldestKeptWeek(Now()));
    return true;
}

}  // namespace leaderboard
