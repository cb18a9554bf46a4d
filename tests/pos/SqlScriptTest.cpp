// The SQL Server scripts in sql/ checked as far as they can be without a server: batches
// split at GO, balanced blocks and parentheses, idempotent creation, no SQLite-only syntax,
// and every procedure they create declared the same way among the embedded procedures, so
// the desk calls it alike on either database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pos/EmbeddedProcedures.h"

namespace od {
namespace {

namespace fs = std::filesystem;

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    // An all-blank line returns empty before the second search could run. getline has already
    // removed the newline, so only spaces, tabs and CR are trimmed.
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Comments dropped and string literals emptied ('' stays an escaped quote), so that words
// inside them are not read as code.
std::string CodeOnly(const std::string& sql) {
    std::string out;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        // A line comment is dropped up to its newline, but the newline is kept so that GO lines
        // and line splitting still work.
        if (sql.compare(i, 2, "--") == 0) {
            while (i < sql.size() && sql[i] != '\n') ++i;
            out += '\n';
        } else if (sql.compare(i, 2, "/*") == 0) {
            const auto end = sql.find("*/", i + 2);
            i = end == std::string::npos ? sql.size() : end + 1;
            out += ' ';
        } else if (sql[i] == '\'') {
            // Each literal becomes '', and a doubled quote inside it is skipped, so 'it''s' leaves
            // only ''. An unterminated literal runs to the end of the text.
            out += "''";
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != '\'') continue;
                if (i + 1 < sql.size() && sql[i + 1] == '\'') {
                    ++i;
                    continue;
                }
                break;
            }
        } else {
            out += sql[i];
        }
    }
    return out;
}

std::vector<std::string> Batches(const std::string& code) {
    // The list starts with one empty batch, so code before the first GO has somewhere to go.
    std::vector<std::string> batches{""};
    std::istringstream in(code);
    for (std::string line; std::getline(in, line);) {
        // GO splits batches only when it stands alone on its line, in any letter case.
        if (Upper(Trim(line)) == "GO") {
            batches.emplace_back();
            continue;
        }
        batches.back() += line + "\n";
    }
    // Blank batches are dropped, such as the one after the final GO.
    std::erase_if(batches,
                  [](const std::string& b) { return b.find_first_not_of(" \t\r\n") == std::string::npos; });
    return batches;
}

std::vector<std::string> Words(const std::string& code) {
    std::vector<std::string> words;
    // A word may start with @ and may contain dots, so @BASTARIH and dbo.NAME each count as one
    // word. Words come back upper-cased.
    static const std::regex word(R"([@A-Za-z_][A-Za-z0-9_@#$.]*)");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(Upper(it->str()));
    return words;
}

// What is wrong with one script; empty when nothing is.
std::vector<std::string> ScriptProblems(const std::string& sql) {
    std::vector<std::string> problems;
    // Every check runs on the code with comments and literals removed, so words inside them do not
    // count.
    const std::string code = CodeOnly(sql);
    std::string lastLine;
    std::istringstream lines(code);
    for (std::string line; std::getline(lines, line);)
        if (!Trim(line).empty()) lastLine = Upper(Trim(line));
    // The script must end with GO, or its last batch would never be sent as a separate batch.
    if (lastLine != "GO") problems.push_back("the script does not end with GO");

    static const std::pair<const char*, const char*> kSqliteOnly[] = {
        {R"(\|\|)", "||"},
        {R"(\bSTRFTIME\s*\()", "strftime"},
        {R"(\bIFNULL\s*\()", "IFNULL"},
        {R"(\bLIMIT\s+[0-9@?])", "LIMIT"},
        {R"(\bAUTOINCREMENT\b)", "AUTOINCREMENT"},
        {R"(\bGROUP_CONCAT\s*\()", "GROUP_CONCAT"},
        {R"(\bLAST_INSERT_ROWID\s*\()", "last_insert_rowid"},
        {R"(\bJULIANDAY\s*\()", "julianday"},
        {R"(\bINSERT\s+OR\s+)", "INSERT OR"},
        {R"(\bCREATE\s+(UNIQUE\s+)?(TABLE|INDEX|TRIGGER|VIEW)\s+IF\b)", "CREATE ... IF NOT EXISTS"},
    };
    // The patterns are matched against upper-cased code, which is why they are written in
    // capitals.
    const std::string upper = Upper(code);
    for (const auto& [pattern, name] : kSqliteOnly)
        if (std::regex_search(upper, std::regex(pattern)))
            problems.push_back(std::string("SQLite-only: ") + name);

    for (const std::string& batch : Batches(code)) {
        // The head is the batch's first non-blank line, cut to 60 characters, and is used only to
        // say where a problem is.
        const std::string head = Trim(batch.substr(0, batch.find('\n', batch.find_first_not_of(" \t\r\n"))));
        const std::string where = " in the batch starting \"" + head.substr(0, 60) + "\"";
        int depth = 0;
        for (char c : batch) {
            // Counting stops at the first negative depth, so ")(" ends at -1 and is reported
            // instead of balancing to zero.
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (depth < 0) break;
        }
        if (depth != 0) problems.push_back("unbalanced parentheses" + where);

        const std::vector<std::string> words = Words(batch);
        int blocks = 0;
        bool negative = false;
        for (const std::string& w : words) {
            // CASE also closes with END. The negative flag catches an END that comes before its
            // BEGIN even when the totals match.
            if (w == "BEGIN" || w == "CASE") ++blocks;
            if (w == "END" && --blocks < 0) negative = true;
        }
        if (blocks != 0 || negative) problems.push_back("unbalanced BEGIN/CASE and END" + where);

        const std::string up = Upper(batch);
        static const std::regex bareCreate(R"(\bCREATE\s+(PROCEDURE|PROC|TRIGGER|VIEW|FUNCTION)\b)");
        // "CREATE OR ALTER" does not match, because PROCEDURE and the others must follow CREATE
        // directly.
        if (std::regex_search(up, bareCreate)) problems.push_back("CREATE without OR ALTER" + where);
        static const std::regex createData(
            R"(\bCREATE\s+(UNIQUE\s+)?(NONCLUSTERED\s+|CLUSTERED\s+)?(TABLE|INDEX)\b)");
        // A table or index batch must begin with the word IF, as in IF OBJECT_ID(...) IS NULL.
        if (std::regex_search(up, createData) && !words.empty() && words[0] != "IF")
            problems.push_back("a table or index created without IF guarding it" + where);

        // A procedure is the only statement of its batch, in the shape the desk's IT expects.
        static const std::regex procedure(R"(\bCREATE\s+OR\s+ALTER\s+PROCEDURE\b)");
        if (!std::regex_search(up, procedure)) continue;
        // The first five words must be CREATE OR ALTER PROCEDURE DBO.NAME. The rfind at position 0
        // tests the prefix, so any statement before CREATE also fails.
        if (words.size() < 5 || words[0] != "CREATE" || words[3] != "PROCEDURE" ||
            words[4].rfind("DBO.", 0) != 0) {
            problems.push_back("a procedure batch must start with CREATE OR ALTER PROCEDURE dbo.NAME" +
                               where);
            continue;
        }
        if (words.back() != "END") problems.push_back("the procedure does not end with END" + where);
        // The parameters are the words between the name and the first AS, and the body must open
        // with BEGIN right after it.
        const auto as = std::find(words.begin() + 5, words.end(), "AS");
        if (as == words.end() || as + 1 == words.end() || *(as + 1) != "BEGIN") {
            problems.push_back("the procedure's body is not AS BEGIN ... END" + where);
            continue;
        }
        // Removing "DBO." leaves the upper-cased name, which is what FindEmbeddedProcedure is
        // asked for.
        const std::string name = words[4].substr(4);
        const EmbeddedProcedure* embedded = FindEmbeddedProcedure(name);
        if (!embedded) {
            problems.push_back(name + " is not among the embedded procedures");
            continue;
        }
        std::set<std::string> scriptParams, embeddedParams;
        // Only words starting with @ are gathered, so type names such as DATETIME are ignored.
        for (auto w = words.begin() + 5; w != as; ++w)
            if (w->front() == '@') scriptParams.insert(*w);
        for (const ProcParameter& p : embedded->parameters) embeddedParams.insert(Upper(p.name));
        // Both sides are upper-cased sets, so case and order differences pass, but a renamed,
        // added or removed parameter does not.
        if (scriptParams != embeddedParams)
            problems.push_back(name + " has other parameters than the embedded one");
    }
    return problems;
}

bool Mentions(const std::vector<std::string>& problems, const std::string& part) {
    // A substring test, so a case only has to name part of the expected message.
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(part) != std::string::npos; });
}

// The checker itself: each fault it exists for is found, a sound script passes.
TEST(SqlScriptCheck, FindsEachKindOfFault) {
    // The sound script hides traps that CodeOnly must remove: || and "-- END" inside a string, and
    // "END (" inside a comment. It also has a CASE ... END nested in BEGIN ... END.
    const std::string good =
        "IF OBJECT_ID(N'dbo.T', N'U') IS NULL\nBEGIN\n  CREATE TABLE dbo.T (ID INT);\nEND\nGO\n"
        "CREATE OR ALTER PROCEDURE dbo.SP_SIPARIS_PLATFORM_GUNSONU_LIST\n  @BASTARIH DATETIME,\n"
        "  @BITTARIH DATETIME\nAS BEGIN\n  SELECT CASE WHEN 1 = 1 THEN 'a || b -- END' END; -- a comment: "
        "END (\n"
        "END\nGO\n";
    EXPECT_EQ(ScriptProblems(good), std::vector<std::string>{});

    struct Case {
        const char* name;
        std::string sql;
        const char* problem;
    };
    // Each case only needs its own problem among those found. Other problems the same script
    // causes are allowed.
    const Case cases[] = {
        {"no final GO", "CREATE OR ALTER PROCEDURE dbo.X AS BEGIN SELECT 1; END\n", "does not end with GO"},
        {"concatenation", "IF 1 = 1 SELECT 'a' || 'b';\nGO\n", "SQLite-only: ||"},
        {"strftime", "IF 1 = 1 SELECT strftime('%H', GETDATE());\nGO\n", "strftime"},
        {"ifnull", "IF 1 = 1 SELECT IFNULL(NULL, 1);\nGO\n", "IFNULL"},
        {"limit", "IF 1 = 1 SELECT * FROM T LIMIT 10;\nGO\n", "LIMIT"},
        {"create if not exists", "CREATE INDEX IF NOT EXISTS IX ON T (A);\nGO\n", "IF NOT EXISTS"},
        {"unguarded table", "CREATE TABLE dbo.T (ID INT);\nGO\n", "without IF"},
        {"bare create", "CREATE PROCEDURE dbo.SP_SIPARIS_PLATFORM_GUNSONU_LIST AS BEGIN SELECT 1; END\nGO\n",
         "without OR ALTER"},
        {"open parenthesis", "IF 1 = 1 SELECT (1;\nGO\n", "parentheses"},
        {"missing END", "IF 1 = 1\nBEGIN\nSELECT 1;\nGO\n", "BEGIN/CASE and END"},
        {"unknown procedure", "CREATE OR ALTER PROCEDURE dbo.SP_NOWHERE @A INT AS BEGIN SELECT 1; END\nGO\n",
         "not among the embedded"},
        {"parameter renamed",
         "CREATE OR ALTER PROCEDURE dbo.SP_SIPARIS_PLATFORM_GUNSONU_LIST @BASTARIH DATETIME, @BITIS "
         "DATETIME\n"
         "AS BEGIN SELECT 1; END\nGO\n",
         "other parameters"},
        {"no schema",
         "CREATE OR ALTER PROCEDURE SP_SIPARIS_PLATFORM_GUNSONU_LIST AS BEGIN SELECT 1; END\nGO\n",
         "dbo.NAME"},
        {"two statements", "SELECT 1;\nCREATE OR ALTER PROCEDURE dbo.X AS BEGIN SELECT 1; END\nGO\n",
         "dbo.NAME"},
        {"body without BEGIN",
         "CREATE OR ALTER PROCEDURE dbo.SP_SIPARIS_PLATFORM_GUNSONU_LIST AS SELECT 1;\nGO\n", "AS BEGIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problems = ScriptProblems(c.sql);
        EXPECT_TRUE(Mentions(problems, c.problem)) << ::testing::PrintToString(problems);
    }
}

TEST(SqlScripts, EveryScriptPassesTheCheck) {
    std::vector<fs::path> scripts;
    // Only the top level of the OD_SQL_DIR folder is read, and only files ending in .sql are
    // checked.
    for (const auto& entry : fs::directory_iterator(OD_SQL_DIR))
        if (entry.path().extension() == ".sql") scripts.push_back(entry.path());
    ASSERT_FALSE(scripts.empty()) << "no scripts in " << OD_SQL_DIR;
    for (const fs::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        // Reading in binary keeps the bytes as written. Any CR left at line ends is handled by
        // Trim.
        std::ifstream in(script, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(ScriptProblems(text), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace od
