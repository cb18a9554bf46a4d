#include "desk/YemekSepetiAcceptance.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "integration/OrderJournal.h"
#include "os/DurableFile.h"

namespace od {
namespace {

using Json = nlohmann::ordered_json;

std::int64_t Seconds(TimePoint t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}
TimePoint FromSeconds(std::int64_t s) {
    return TimePoint{std::chrono::seconds{s}};
}

}  // namespace

YemekSepetiAcceptance::YemekSepetiAcceptance(std::filesystem::path programFolder, const IClock& clock)
    : programFolder_(std::move(programFolder)),
      file_(programFolder_ / OrderJournal::kFolderName / "yemeksepeti-kabul.json"),
      clock_(clock) {
    Load();
}

void YemekSepetiAcceptance::Load() {
    accepted_.clear();
    pending_.clear();
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Json j = Json::parse(text, nullptr, false);
    // A damaged file is read as empty: at worst a recent row is accepted once more, which
    // the relay answers as already accepted.
    if (j.is_discarded() || !j.is_object()) return;
    try {
        if (const auto accepted = j.find("accepted"); accepted != j.end() && accepted->is_object())
            for (auto it = accepted->begin(); it != accepted->end(); ++it)
                accepted_[it.key()] = FromSeconds(it.value().get<std::int64_t>());
        if (const auto pending = j.find("pending"); pending != j.end() && pending->is_object())
            for (auto it = pending->begin(); it != pending->end(); ++it)
                pending_[it.key()] = Pending{it.key(), it.value().at("orderId").get<std::string>(),
                                             FromSeconds(it.value().at("firstFailure").get<std::int64_t>())};
    } catch (const Json::exception&) {
        accepted_.clear();
        pending_.clear();
    }
}

void YemekSepetiAcceptance::Save() {
    const TimePoint now = clock_.Now();
    for (auto it = accepted_.begin(); it != accepted_.end();)
        it = now - it->second > kRemember ? accepted_.erase(it) : std::next(it);
    Json j = Json::object();
    j["accepted"] = Json::object();
    for (const auto& [id, at] : accepted_) j["accepted"][id] = Seconds(at);
    j["pending"] = Json::object();
    for (const auto& [id, p] : pending_)
        j["pending"][id] = Json{{"orderId", p.orderId}, {"firstFailure", Seconds(p.firstFailure)}};
    WriteFileDurably(file_, j.dump(1, ' ', false, Json::error_handler_t::replace));
}

bool YemekSepetiAcceptance::Accepted(const std::string& rowId) const {
    return accepted_.count(rowId) > 0;
}

void YemekSepetiAcceptance::Change(const std::function<bool()>& change) {
    if (deferring_) {
        change();
        deferred_.push_back(change);
        return;
    }
    const auto lock = OrderJournal(programFolder_).Lock();
    Load();
    if (change()) Save();
}

void YemekSepetiAcceptance::Defer() {
    deferring_ = true;
}

void YemekSepetiAcceptance::Flush() {
    deferring_ = false;
    if (deferred_.empty()) return;
    const auto changes = std::move(deferred_);
    deferred_.clear();
    const auto lock = OrderJournal(programFolder_).Lock();
    Load();
    bool changed = false;
    for (const auto& change : changes) changed = change() || changed;
    if (changed) Save();
}

// The changes own their values: a deferred one runs again at the Flush.
void YemekSepetiAcceptance::MarkAccepted(const std::string& rowId) {
    Change([this, rowId, at = clock_.Now()] {
        accepted_[rowId] = at;
        pending_.erase(rowId);
        return true;
    });
}

void YemekSepetiAcceptance::MarkFailed(const std::string& rowId, const std::string& orderId) {
    Change([this, rowId, orderId, at = clock_.Now()] {
        auto [it, added] = pending_.try_emplace(rowId, Pending{rowId, orderId, at});
        if (!added) it->second.orderId = orderId;
        return true;
    });
}

void YemekSepetiAcceptance::Forget(const std::string& rowId) {
    Change([this, rowId] { return pending_.erase(rowId) > 0; });
}

std::vector<YemekSepetiAcceptance::Pending> YemekSepetiAcceptance::PendingRows() const {
    std::vector<Pending> out;
    for (const auto& [id, p] : pending_) out.push_back(p);
    return out;
}

}  // namespace od
