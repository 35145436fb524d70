/*
 * Wraps SQLite's C handles in owning objects and turns its result codes into SqliteError. A
 * connection prepares statements, which are bound, stepped and read, then reset for the next use;
 * a transaction brackets such work and rolls back unless committed. Statements and transactions
 * keep a plain pointer or reference to their connection, so it has to outlive them and stay in
 * place for a transaction.
 */
#include "events/SqliteDatabase.h"

#include <sqlite3.h>

#include <utility>

namespace varnok {
namespace {

[[noreturn]] void fail(sqlite3* db, int code)
{
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // The low byte of an extended code is the primary one: 266, a failed read, becomes 10, the
    // general I/O error.
    throw SqliteError(code & 0xff, message);
}

}  // namespace

bool SqliteError::damaged() const
{
    return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB;
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& path, bool create, int busyMs)
{
    // NOMUTEX leaves out the connection's own lock, hence the rule of one thread at a time.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        // A failed open usually still yields a handle, which has to be closed, but only after its
        // message is copied. The destructor does not run when a constructor throws.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(code & 0xff, message);
    }
    sqlite3_busy_timeout(db_, busyMs);
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close(db_);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept
{
    // The connection held until now passes to `other` and closes when that is destroyed.
    std::swap(db_, other.db_);
    return *this;
}

void SqliteDatabase::execute(std::string_view sql)
{
    const std::string statements(sql);
    char* message = nullptr;
    const int code = sqlite3_exec(db_, statements.c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        const std::string what = message ? message : sqlite3_errstr(code);
        // The message is SQLite's allocation, freed here once copied because the throw leaves the
        // function.
        sqlite3_free(message);
        throw SqliteError(code & 0xff, what);
    }
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql)
{
    return SqliteStatement(db_, sql);
}

std::int64_t SqliteDatabase::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db)
{
    // Passing the size lets the view go without a terminating zero. Only the first statement in
    // the text is compiled.
    check(sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(statement_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr))
{
}

void SqliteStatement::check(int code) const
{
    if (code != SQLITE_OK)
        fail(db_, code);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value)
{
    check(sqlite3_bind_double(statement_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT has SQLite copy the bytes during the call, so the caller's text may go
    // before the step.
    check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::span<const std::uint8_t> blob)
{
    check(sqlite3_bind_blob(statement_, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT));
    return *this;
}

bool SqliteStatement::step()
{
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // Ends the failed run so that the statement holds no locks and can be stepped again; its
    // bindings stay.
    sqlite3_reset(statement_);
    fail(db_, code);
}

void SqliteStatement::run()
{
    while (step()) {
    }
    reset();
}

void SqliteStatement::reset()
{
    // The result repeats the last step's error, which step() has already thrown. Bindings survive
    // a reset, so they are cleared separately and unbound parameters read as NULL next time.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(statement_, column);
}

std::string SqliteStatement::text(int column) const
{
    // Asked for before the size, since fetching as text may convert the value and change its
    // length. NULL comes back as an empty string; isNull() tells them apart.
    const auto* bytes = sqlite3_column_text(statement_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), sqlite3_column_bytes(statement_, column))
                 : std::string();
}

std::vector<std::uint8_t> SqliteStatement::blob(int column) const
{
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(statement_, column))
                 : std::vector<std::uint8_t>();
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db)
{
    // IMMEDIATE takes the write lock here, so waiting for another writer happens before any work
    // is done.
    db_.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (done_)
        return;
    try {
        db_.execute("ROLLBACK");
    } catch (const SqliteError&) {
        // A failed statement may have rolled back already.
    }
}

void SqliteTransaction::commit()
{
    db_.execute("COMMIT");
    // Set only after COMMIT succeeded: if it throws, the destructor still rolls back.
    done_ = true;
}

}  // namespace varnok
