// Several file changes made durable together: what is in the folder afterwards, and that a
// failing change leaves no temporary behind and puts none of the new contents in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "OsTestSupport.h"
#include "os/DurableFile.h"

namespace od {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name in the folder → content

// Snapshot of the folder's regular files by name, read as raw bytes. Subfolders are skipped, so
// any temporary file left behind shows up as an extra entry.
Files Read(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

// One change to apply: bytes that are set are written, an empty string included, and null removes
// the file.
struct Change {
    std::string name;   // under the folder; "yok/..." is in a folder that does not exist
    const char* bytes;  // null: remove
};

// A poll's worth of entries "e<from>.order" .. "e<to - 1>.order": enough removals that they are
// shared out.
Files Entries(int from, int to) {
    // Entries(0, 3) gives e0.order, e1.order and e2.order, holding kayıt 0 to kayıt 2.
    Files files;
    for (int i = from; i < to; ++i) files["e" + std::to_string(i) + ".order"] = "kayıt " + std::to_string(i);
    return files;
}

// Removals for the very names Entries makes, so they hit files put in place by Entries.
std::vector<Change> Removals(int from, int to) {
    std::vector<Change> changes;
    for (const auto& [name, bytes] : Entries(from, to)) changes.push_back({name, nullptr});
    return changes;
}

std::vector<Change> operator+(std::vector<Change> a, const std::vector<Change>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// map insert keeps existing keys, so on a shared name the left side's content wins.
Files operator+(Files a, const Files& b) {
    a.insert(b.begin(), b.end());
    return a;
}

struct BatchCase {
    const char* name;
    Files before;
    std::vector<Change> changes;
    Files after;
    bool throws;
};

TEST(DurableFiles, ABatchOfChangesLeavesTheFolderAsAskedOrUntouched) {
    // In the poll case, Removals(10, 60) removes e10 to e39 and finds e40 to e59 already gone,
    // leaving e0 to e9. In the last case e30.order/x lies under a regular file, so that removal
    // cannot be made. The rest are still made, and only e30 to e39 remain.
    const BatchCase cases[] = {
        {"writes, replaces and removes",
         {{"a.order", "eski"}, {"b.order", "silinecek"}},
         {{"a.order", "yeni"}, {"c.order", "ikinci\r\n"}, {"b.order", nullptr}},
         {{"a.order", "yeni"}, {"c.order", "ikinci\r\n"}},
         false},
        {"removing what is gone already",
         {{"a.order", "kalır"}},
         {{"b.order", nullptr}},
         {{"a.order", "kalır"}},
         false},
        {"nothing to do", {{"a.order", "kalır"}}, {}, {{"a.order", "kalır"}}, false},
        {"one write cannot be made: none is put in place",
         {{"a.order", "eski"}},
         {{"a.order", "yeni"}, {"yok/b.order", "x"}, {"c.order", "y"}},
         {{"a.order", "eski"}},
         true},
        {"empty files among the writes",
         {{"a.order", "eski"}, {"b.accepted", "dolu"}},
         {{"a.accepted", ""}, {"a.order", "yeni"}, {"b.accepted", ""}},
         {{"a.order", "yeni"}, {"a.accepted", ""}, {"b.accepted", ""}},
         false},
        {"an empty file in a folder that does not exist: none is put in place",
         {{"a.order", "eski"}},
         {{"a.order", "yeni"}, {"yok/a.accepted", ""}},
         {{"a.order", "eski"}},
         true},
        {"a poll's removals, some gone already", Entries(0, 40) + Files{{"a.order", "kalır"}},
         Removals(10, 60) + std::vector<Change>{{"c.order", "yeni"}},
         Entries(0, 10) + Files{{"a.order", "kalır"}, {"c.order", "yeni"}}, false},
        {"a removal that cannot be made is told; the others are made", Entries(0, 40),
         Removals(0, 20) + std::vector<Change>{{"e30.order/x", nullptr}} + Removals(20, 30), Entries(30, 40),
         true},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // Each case starts from its own fresh folder holding only its before files.
        for (const auto& [name, bytes] : c.before)
            std::ofstream(dir.path() / name, std::ios::binary) << bytes;
        std::vector<FileChange> changes;
        for (const Change& change : c.changes) {
            // A null Change becomes nullopt, which means removal; a non-null one, even an empty
            // one, becomes bytes to write.
            FileChange f{dir.path() / change.name, std::nullopt};
            if (change.bytes) f.bytes = change.bytes;
            changes.push_back(f);
        }
        if (c.throws)
            EXPECT_THROW(ApplyDurably(changes), std::runtime_error);
        else
            EXPECT_NO_THROW(ApplyDurably(changes));
        // The whole folder is compared, so extra files fail the case as well as wrong contents do.
        EXPECT_EQ(Read(dir.path()), c.after) << "no temporary is left either";
    }
}

}  // namespace
}  // namespace od
