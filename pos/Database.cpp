/*
 * Turns connection strings into a working database connection and runs plain SQL and stored
 * procedures on it. Tokenize splits a string into key=value segments and records where each value
 * sits in the text; parsing, password masking and the OLE DB to ODBC rewrite all build on it, so
 * all three read quotes and braces the same way. TConnection.Open picks a SQLite or ODBC backend
 * from the parsed string and owns it until Close, and every query or transaction call goes through
 * Backend(), which requires an open backend. TStoredProc fetches its parameter list on the first
 * SetParam or run, and after each run copies the return value and output parameters back into that
 * list.
 */
#include "pos/Database.h"
#include "settings/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "pos/EmbeddedProcedures.h"
#include "pos/OdbcBackend.h"
#include "pos/SqliteBackend.h"

#ifndef OD_SQLSERVER_ODBC_DRIVER
// The driver OleDbToOdbc writes when the caller names none; the name "FreeTDS" also turns on the
// FreeTDS-specific rewrites of server, port, encryption and charset.
#define OD_SQLSERVER_ODBC_DRIVER "FreeTDS"
#endif

namespace od {

namespace {

// The cast to unsigned char is required: passing a negative char, such as a UTF-8 byte, to
// std::tolower is undefined behaviour.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Lowers byte by byte so keys can be compared with the lowercase literals in OleDbToOdbc and Open.
std::string ToLower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = Lower(c);
    return r;
}

// The size check comes first so substr never yields a view shorter than the prefix.
bool IStartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// Only these four characters count as space; other control characters stay part of keys and
// values.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's text, so callers copy it into a std::string before that
// text can go away.
std::string_view Trim(std::string_view t) {
    while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
    return t;
}

// One "key=value" item of a connection string with where its value sits in the text,
// so a password can be masked without rewriting the rest.
struct Segment {
    // Trimmed of surrounding spaces; may be empty, which ParseConnectionString rejects.
    std::string key;
    std::string value;
    bool hasEquals = false;
    // Set while scanning a quoted value and cleared only when its closing character is found, so a
    // value that runs to the end of the text stays marked.
    bool unterminated = false;  // a quote or brace that never closes
    // Offsets into the original text. For a quoted value they span the quotes too, so masking
    // replaces the whole written value.
    std::size_t valueBegin = 0, valueEnd = 0;
};

// Values may be written plain, in "..." or '...' (OLE DB, the quote doubled inside) or in
// {...} (ODBC, '}' doubled inside).
std::vector<Segment> Tokenize(std::string_view text) {
    std::vector<Segment> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && IsSpace(text[i])) ++i;
        if (i < n && text[i] == ';') {
            ++i;
            continue;
        }
        if (i >= n) break;
        Segment seg;
        const std::size_t keyBegin = i;
        while (i < n && text[i] != '=' && text[i] != ';') ++i;
        seg.key = std::string(Trim(text.substr(keyBegin, i - keyBegin)));
        // An item with no '=' (for example "abc;") is kept with hasEquals false; parsing rejects
        // it and masking leaves it as it is.
        if (i >= n || text[i] == ';') {
            seg.valueBegin = seg.valueEnd = i;
            out.push_back(std::move(seg));
            continue;
        }
        seg.hasEquals = true;
        ++i;  // '='
        while (i < n && IsSpace(text[i])) ++i;
        seg.valueBegin = i;
        // Only the first character after '=' and its spaces decides quoting, so a quote in the
        // middle of a plain value is ordinary text.
        if (i < n && (text[i] == '"' || text[i] == '\'' || text[i] == '{')) {
            const char close = text[i] == '{' ? '}' : text[i];
            ++i;
            seg.unterminated = true;
            while (i < n) {
                if (text[i] == close) {
                    // A doubled closing character is one literal character: {a}}b} reads as a}b,
                    // and 'it''s' reads as it's.
                    if (i + 1 < n && text[i + 1] == close) {
                        seg.value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    seg.unterminated = false;
                    break;
                }
                seg.value += text[i++];
            }
            // Without a closing character the loop stops at the end of the text, so valueEnd is
            // the text's length.
            seg.valueEnd = i;
            // Anything between the closing quote and the next ';' is kept as part of the value.
            const std::size_t restBegin = i;
            while (i < n && text[i] != ';') ++i;
            const std::string_view rest = Trim(text.substr(restBegin, i - restBegin));
            if (!rest.empty()) {
                // Example: Password="ab" cd; gives the value "abcd", and valueEnd moves to the ';'
                // so masking covers the tail as well.
                seg.value += rest;
                seg.valueEnd = i;
            }
        } else {
            while (i < n && text[i] != ';') ++i;
            // Leading spaces were skipped after '='; trailing ones are cut here, so "Server = srv
            // ;" gives "srv". A plain value can never contain ';'.
            std::size_t end = i;
            while (end > seg.valueBegin && IsSpace(text[end - 1])) --end;
            seg.value = std::string(text.substr(seg.valueBegin, end - seg.valueBegin));
            seg.valueEnd = end;
        }
        out.push_back(std::move(seg));
    }
    return out;
}

// Case-insensitive, so "pwd" and "PASSWORD" are masked as well.
bool IsPasswordKey(std::string_view key) {
    return EqualsIgnoreCase(key, "Password") || EqualsIgnoreCase(key, "PWD");
}

// An ODBC attribute value, braced when it could otherwise be misread.
std::string OdbcValue(std::string_view v) {
    // The space in the set means any space anywhere forces braces; the second test adds tabs and
    // line breaks at either end. Example: p;w}d becomes {p;w}}d}. The empty value is returned
    // unbraced, and add() never writes it.
    const bool needsBraces = v.find_first_of(";{}= ") != std::string_view::npos ||
                             (!v.empty() && (IsSpace(v.front()) || IsSpace(v.back())));
    if (!needsBraces) return std::string(v);
    std::string r = "{";
    for (char c : v) {
        r += c;
        if (c == '}') r += '}';
    }
    r += '}';
    return r;
}

bool IsTrue(std::string_view v) {
    const std::string l = ToLower(Trim(v));
    // "sspi" is how OLE DB writes Integrated Security; anything not listed, including "no" and an
    // empty value, reads as false.
    return l == "sspi" || l == "true" || l == "yes" || l == "1";
}

}  // namespace

// ---------------------------------------------------------------------------- ResultSet

int ResultSet::ColumnIndex(std::string_view name) const {
    // Linear search; on duplicate column names the first one wins.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (EqualsIgnoreCase(columns[i], name)) return static_cast<int>(i);
    return -1;
}

// A new column gets the same value on every row; on a set with no rows only the name is added.
void ResultSet::SetColumn(const std::string& name, const DbValue& value) {
    const int at = ColumnIndex(name);
    if (at < 0) {
        columns.push_back(name);
        for (auto& row : rows) row.push_back(value);
        return;
    }
    for (auto& row : rows) row[static_cast<std::size_t>(at)] = value;
}

const DbValue& ResultSet::Value(std::size_t row, std::string_view column) const {
    // The column is checked before the row, so a missing column is reported even on an empty set.
    const int c = ColumnIndex(column);
    if (c < 0) throw DbError("Kolon bulunamadı: " + std::string(column));
    if (row >= rows.size())
        throw DbError("Satır yok: " + std::to_string(row) + " (" + std::to_string(rows.size()) + " satır)");
    return rows[row].at(static_cast<std::size_t>(c));
}

// -------------------------------------------------------------------- connection strings

std::string ConnectionStringParts::Get(std::string_view key) const {
    // The first matching item wins, while OleDbToOdbc lets the last one win.
    for (const auto& [k, v] : items)
        if (EqualsIgnoreCase(k, key)) return v;
    return {};
}

bool ConnectionStringParts::Has(std::string_view key) const {
    return std::any_of(items.begin(), items.end(),
                       [&](const auto& kv) { return EqualsIgnoreCase(kv.first, key); });
}

ConnectionStringParts ParseConnectionString(std::string_view text) {
    ConnectionStringParts parts;
    // Counts from 1 so the messages name the item as a person would count it.
    int index = 0;
    for (Segment& seg : Tokenize(text)) {
        ++index;
        // The segment itself is not quoted: it may be the tail of a password with a ';'.
        if (!seg.hasEquals)
            throw DbError("Bağlantı bilgisi hatalı: " + std::to_string(index) +
                          ". bölüm anahtar=değer biçiminde değil");
        if (seg.key.empty())
            throw DbError("Bağlantı bilgisi hatalı: " + std::to_string(index) + ". bölümde anahtar adı yok");
        if (seg.unterminated)
            throw DbError("Bağlantı bilgisi hatalı: '" + seg.key + "' değerinin tırnağı kapanmamış");
        // Items keep their order and duplicates, which OleDbToOdbc relies on to let later items
        // override earlier ones.
        parts.items.emplace_back(std::move(seg.key), std::move(seg.value));
    }
    return parts;
}

// Never throws, even on a malformed string, so it can be used inside error messages. Example:
// Server=s;Password={a;b} gives Server=s;Password=***, with the braces replaced along with the
// value.
std::string MaskConnectionString(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    for (const Segment& seg : Tokenize(text)) {
        if (!seg.hasEquals || !IsPasswordKey(seg.key)) continue;
        out.append(text.substr(copied, seg.valueBegin - copied));
        out += "***";
        copied = seg.valueEnd;
    }
    // Copies whatever follows the last password verbatim, so spacing, other keys and their quoting
    // stay as written.
    out.append(text.substr(copied));
    return out;
}

std::string OleDbToOdbc(std::string_view oleDb, std::string_view odbcDriver) {
    // Throws DbError on a malformed string before anything is built.
    const ConnectionStringParts parts = ParseConnectionString(oleDb);
    const std::string driver =
        odbcDriver.empty() ? std::string(OD_SQLSERVER_ODBC_DRIVER) : std::string(odbcDriver);
    const bool freeTds = EqualsIgnoreCase(driver, "FreeTDS");

    // OLE DB lets a later item override an earlier one (the appended Application Name does).
    std::string server, port, database, uid, pwd, app, wsid, language, tdsVersion, encrypt;
    bool trusted = false, trustCertificate = false;
    for (const auto& [rawKey, value] : parts.items) {
        const std::string key = ToLower(rawKey);
        if (key == "data source" || key == "server" || key == "address" || key == "addr" ||
            key == "network address")
            server = value;
        else if (key == "initial catalog" || key == "database")
            database = value;
        else if (key == "user id" || key == "uid" || key == "user")
            uid = value;
        else if (key == "password" || key == "pwd")
            pwd = value;
        else if (key == "integrated security" || key == "trusted_connection")
            trusted = IsTrue(value);
        else if (key == "application name" || key == "app")
            app = value;
        else if (key == "workstation id" || key == "wsid")
            wsid = value;
        else if (key == "trust server certificate" || key == "trustservercertificate")
            trustCertificate = IsTrue(value);
        else if (key == "current language" || key == "language")
            language = value;
        else if (key == "port")
            port = value;
        else if (key == "tds_version")
            tdsVersion = value;
        else if (key == "use encryption for data" || key == "encrypt")
            encrypt = IsTrue(value) ? "yes" : "";
        // Connect Timeout bounds the login (ConnectTimeoutSeconds); FreeTDS would read an ODBC
        // "Timeout" as the time-out of every query.
        // Provider, Persist Security Info, Use Procedure for Prepare, Auto Translate, Packet Size,
        // Tag with column collation..., Network Library and the like mean nothing to ODBC.
    }
    // Trimmed so that a value made only of spaces also counts as no server.
    server = std::string(Trim(server));
    if (server.empty()) throw DbError("Bağlantı bilgisinde sunucu (Data Source) yok");

    if (freeTds) {
        // Example: "tcp:srv,1433" becomes server "srv" and port "1433", unless a Port item was
        // given, which then wins.
        if (IStartsWith(server, "tcp:")) server.erase(0, 4);
        // FreeTDS takes the port as its own attribute; "host\instance" it resolves itself.
        if (auto comma = server.find(','); comma != std::string::npos) {
            if (port.empty()) port = std::string(Trim(server.substr(comma + 1)));
            server = std::string(Trim(server.substr(0, comma)));
        }
        // "." and "(local)" become localhost; ".\SQLEXPRESS" becomes "localhost\SQLEXPRESS", with
        // the instance part kept from the backslash on.
        if (server == "." || EqualsIgnoreCase(server, "(local)"))
            server = "localhost";
        else if (IStartsWith(server, ".\\") || IStartsWith(server, "(local)\\"))
            server = "localhost" + server.substr(server.find('\\'));
    }

    std::string out = "Driver={" + driver + "}";
    // Empty values are skipped, so keys the OLE DB string lacks leave no attribute at all.
    auto add = [&out](std::string_view key, std::string_view value) {
        if (value.empty()) return;
        out += ';';
        out += key;
        out += '=';
        out += OdbcValue(value);
    };
    add("Server", server);
    add("Port", port);
    add("Database", database);
    add("UID", uid);
    add("PWD", pwd);
    // Windows authentication; FreeTDS needs a Kerberos ticket for it.
    if (trusted) add("Trusted_Connection", "Yes");
    add("APP", app);
    add("WSID", wsid);
    add("Language", language);
    // encrypt holds only "yes" or an empty text, so a false value adds nothing.
    if (!encrypt.empty()) add(freeTds ? "Encryption" : "Encrypt", freeTds ? "require" : "yes");
    // FreeTDS checks a certificate only against a CA file of its own configuration.
    if (trustCertificate && !freeTds) add("TrustServerCertificate", "yes");
    if (freeTds) {
        // 7.4 is used only when the string gives no tds_version of its own.
        add("TDS_Version", tdsVersion.empty() ? "7.4" : tdsVersion);
        // Texts cross the wire as UTF-8, as the rest of the desk keeps them.
        add("ClientCharset", "UTF-8");
    }
    return out;
}

std::optional<int> ConnectTimeoutSeconds(const ConnectionStringParts& parts) {
    std::optional<int> seconds;
    for (const auto& [rawKey, value] : parts.items) {
        const std::string key = ToLower(rawKey);
        // "Timeout" is read here as a login time-out too; the last valid item wins.
        if (key != "connect timeout" && key != "connection timeout" && key != "timeout") continue;
        const std::string_view v = Trim(value);
        int n = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // Values that are empty, negative or carry trailing text such as "15s" are ignored rather
        // than rejected.
        if (!v.empty() && ec == std::errc() && end == v.data() + v.size() && n >= 0) seconds = n;
    }
    return seconds;
}

// The default implementation throws only when the backend is closed and otherwise reports that
// nothing was opened again.
std::optional<std::string> IDbBackend::CheckStillThere() {
    if (!IsOpen()) throw DbError("Veritabanı bağlantısı açık değil");
    return std::nullopt;
}

// ------------------------------------------------------------------------- TConnection

TConnection::TConnection() = default;
TConnection::~TConnection() = default;

void TConnection::SetCommandTimeout(int seconds) {
    // Kept so that a backend created later by Open or AttachBackend receives it too.
    commandTimeout_ = seconds;
    if (backend_) backend_->SetCommandTimeout(seconds);
}

void TConnection::Open() {
    // An existing backend, attached or built earlier, is reopened without reading the connection
    // string again; only after Close is the string parsed anew.
    if (backend_ && backend_->IsOpen()) return;
    if (backend_) {
        backend_->SetCommandTimeout(commandTimeout_);
        backend_->Open();
        return;
    }
    if (Trim(connectionString_).empty()) throw DbError("Veritabanı bağlantı bilgisi boş");
    const ConnectionStringParts parts = ParseConnectionString(connectionString_);
    // For example ";;;" parses to no items.
    if (parts.items.empty()) throw DbError("Veritabanı bağlantı bilgisi boş");

    std::unique_ptr<IDbBackend> backend;
    bool embedded = false;
    // The login time-out comes from connectionTimeout_ unless an OLE DB string gives Connect
    // Timeout; Driver/DSN strings always use connectionTimeout_.
    int loginTimeout = connectionTimeout_;
    std::string odbcString;
    const std::string provider = ToLower(Trim(parts.Get("Provider")));
    // Checked before Provider, so a string that has both Driver and Provider goes to ODBC
    // unchanged.
    if (parts.Has("Driver") || parts.Has("DSN")) {
        odbcString = connectionString_;
    } else if (provider == "sqlite") {
        std::string source(Trim(parts.Get("Data Source")));
        if (source.empty()) source = std::string(Trim(parts.Get("Database")));
        if (source.empty()) throw DbError("Bağlantı bilgisinde veritabanı dosyası (Data Source) yok");
        // ":memory:" is passed through unchanged; any other relative name is resolved against the
        // base folder when one is set.
        if (source != ":memory:") {
            std::filesystem::path p(source);
            if (p.is_relative() && !baseFolder_.empty()) p = baseFolder_ / p;
            source = p.string();
        }
        backend = std::make_unique<SqliteBackend>(source, connectionTimeout_, createMissing_);
        embedded = true;
    } else if (IStartsWith(provider, "sqloledb") || IStartsWith(provider, "sqlncli") ||
               IStartsWith(provider, "msoledbsql")) {
        odbcString = OleDbToOdbc(connectionString_);
        if (auto seconds = ConnectTimeoutSeconds(parts)) loginTimeout = *seconds;
    } else if (provider.empty()) {
        throw DbError("Bağlantı bilgisinde sağlayıcı yok (Provider, Driver veya DSN gerekli): " +
                      MaskConnectionString(connectionString_));
    } else {
        throw DbError("Desteklenmeyen veritabanı sağlayıcısı: " + std::string(Trim(parts.Get("Provider"))));
    }
    if (!backend) backend = std::make_unique<OdbcBackend>(odbcString, loginTimeout);

    // Applied before Open so the first commands already run under the connection's time-out.
    backend->SetCommandTimeout(commandTimeout_);
    try {
        backend->Open();
        // The embedded database brings its own tables; creating them is a no-op once they exist.
        if (embedded) CreateEmbeddedSchema(*backend);
    } catch (const DbError& e) {
        // Only DbError is caught here; any other exception leaves through the unique_ptr, which
        // frees the backend without this Close.
        backend->Close();
        // Driver messages do not carry the password, but the string would: mask it.
        throw DbError(std::string(e.what()) + " [" + MaskConnectionString(connectionString_) + "]");
    }
    // Assigned only after a successful open, so a failed Open leaves Connected() false and the
    // next Open starts again from the string.
    backend_ = std::move(backend);
}

void TConnection::Close() {
    if (backend_) backend_->Close();
    // Dropping the backend makes the next Open build a new one from the current string.
    backend_.reset();
}

bool TConnection::Connected() const {
    return backend_ && backend_->IsOpen();
}

std::optional<std::string> TConnection::CheckStillThere() {
    // A backend that lost its database is closed, but it is the one that can open it again.
    if (!backend_) throw DbError("Veritabanı bağlantısı açık değil");
    return backend_->CheckStillThere();
}

IDbBackend& TConnection::Backend() {
    // Every query, execute and transaction call goes through here, so each of them throws DbError
    // on a closed connection.
    if (!Connected()) throw DbError("Veritabanı bağlantısı açık değil");
    return *backend_;
}

void TConnection::AttachBackend(std::unique_ptr<IDbBackend> backend) {
    // The backend is not opened here; Open opens it if it is closed. A null pointer clears the
    // connection.
    backend_ = std::move(backend);
    if (backend_) backend_->SetCommandTimeout(commandTimeout_);
}

void TConnection::BeginTrans() {
    Backend().BeginTransaction();
}
void TConnection::CommitTrans() {
    Backend().Commit();
}
void TConnection::RollbackTrans() {
    Backend().Rollback();
}
bool TConnection::InTransaction() const {
    // Reports false instead of throwing when not connected.
    return Connected() && backend_->InTransaction();
}

ResultSet TConnection::Query(const std::string& sql, const std::vector<DbValue>& params) {
    return Backend().Query(sql, params);
}

std::int64_t TConnection::Execute(const std::string& sql, const std::vector<DbValue>& params) {
    return Backend().Execute(sql, params);
}

// ------------------------------------------------------------------------- TStoredProc

TStoredProc::TStoredProc(TConnection& conn, std::string procName) : conn_(conn), name_(std::move(procName)) {}

void TStoredProc::Refresh() {
    params_ = conn_.Backend().ProcedureParameters(name_);
    for (ProcParameter& p : params_) {
        // Values set before the refresh are lost; unassigned parameters are not passed, so the
        // procedure uses its own defaults for them.
        p.value = DbValue();
        p.assigned = false;
    }
    refreshed_ = true;
}

ProcParameter* TStoredProc::Find(std::string_view name) {
    for (ProcParameter& p : params_)
        if (EqualsIgnoreCase(p.name, name)) return &p;
    return nullptr;
}

void TStoredProc::SetParam(std::string_view name, DbValue value) {
    // The first SetParam fetches the list, so a caller does not need to call Refresh first.
    if (!refreshed_) Refresh();
    ProcParameter* p = Find(name);
    if (!p) throw DbError("Parametre bulunamadı: " + std::string(name) + " (" + name_ + ")");
    p->value = std::move(value);
    p->assigned = true;
}

const DbValue& TStoredProc::ParamValue(std::string_view name) const {
    // Const and never refreshes: before any Refresh or run the list is empty, so every name
    // throws.
    for (const ProcParameter& p : params_)
        if (EqualsIgnoreCase(p.name, name)) return p.value;
    throw DbError("Parametre bulunamadı: " + std::string(name) + " (" + name_ + ")");
}

ProcResult TStoredProc::Run() {
    if (!refreshed_) Refresh();
    // The procedure runs under its own time-out; the connection's commands get theirs back.
    IDbBackend& backend = conn_.Backend();
    backend.SetCommandTimeout(commandTimeout_);
    struct Restore {
        IDbBackend& backend;
        int seconds;
        // The destructor puts the connection's time-out back even when CallProcedure throws.
        ~Restore() { backend.SetCommandTimeout(seconds); }
    } restore{backend, conn_.CommandTimeout()};
    ProcResult result = backend.CallProcedure(name_, params_);
    for (ProcParameter& p : params_) {
        if (p.direction == ParamDirection::ReturnValue)
            p.value = result.returnValue ? DbValue::Int(*result.returnValue) : DbValue();
    }
    for (const ProcParameter& out : result.outputs)
        if (ProcParameter* p = Find(out.name)) p->value = out.value;
    return result;
}

ResultSet TStoredProc::Open() {
    ProcResult r = Run();
    if (r.resultSets.empty()) return {};
    // Only the first result set is kept; any others from this run are discarded.
    return std::move(r.resultSets.front());
}

void TStoredProc::ExecProc() {
    Run();
}

std::int64_t TStoredProc::ReturnValue() const {
    for (const ProcParameter& p : params_)
        if (p.direction == ParamDirection::ReturnValue) return p.value.AsInt();
    // Returns 0 only when the list has no return-value parameter.
    return 0;
}

}  // namespace od
