/*
 * Wraps an SQLite connection and its prepared statements so that destructors release the handles
 * and failures come back as values. Database::prepare hands out a Statement that points back to
 * its Database, for the run count and the last error, so the Database must stay alive and in place
 * while the Statement is used. A Statement is bound, then stepped until step returns false, and is
 * then ready for new bindings; needsReset_ is true while a run is under way.
 */
#include "platform/sqlite_database.h"

#include <system_error>
#include <utility>

namespace platform::sqlite {

bool Error::damaged() const {
    // Extended codes carry the primary code in their low eight bits: 267 (SQLITE_CORRUPT_VTAB)
    // masks to 11 (SQLITE_CORRUPT).
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The source gives up its handle, so its destructor finalizes null, which does nothing, and the
// statement is finalized once.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), handle_(std::exchange(other.handle_, nullptr)), needsReset_(other.needsReset_), error_(std::move(other.error_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(handle_);
        db_ = other.db_;
        handle_ = std::exchange(other.handle_, nullptr);
        needsReset_ = other.needsReset_;
        error_ = std::move(other.error_);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(handle_); }

void Statement::restart() {
    // Between runs this does nothing, so successive binds add up. In the middle of a run the reset
    // must come first, as SQLite refuses to bind to a statement that is still being stepped.
    if (!needsReset_) return;
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
    needsReset_ = false;
}

Statement& Statement::bind(int index, std::int64_t value) {
    restart();
    sqlite3_bind_int64(handle_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    restart();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end after this call.
    sqlite3_bind_text(handle_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

bool Statement::step() {
    // Counts runs, not rows: a query with three rows takes four steps and adds one.
    if (!needsReset_) {
        // A fresh run of the statement.
        ++db_->statementsRun_;
        error_.reset();
        needsReset_ = true;
    }
    const int rc = sqlite3_step(handle_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) error_ = db_->lastError();
    // Done (or failed): the next bind or step starts over.
    sqlite3_reset(handle_);
    // Clearing means that values do not carry over: a parameter not bound again is NULL in the
    // next run.
    sqlite3_clear_bindings(handle_);
    needsReset_ = false;
    return false;
}

bool Statement::run() {
    while (step()) {
    }
    return !error_;
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(handle_, column); }

std::string Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    // SQL NULL gives a null pointer and becomes an empty string; the byte count keeps any zero
    // bytes inside the text.
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(handle_, column))) : std::string();
}

Database::~Database() { close(); }

std::optional<Error> Database::open(const std::filesystem::path& file) {
    close();
    // SQLite reads a name that starts with "file:" as an address with options of
    // its own; an absolute path never does, so the folder name stays a folder name.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(file, ec);
    if (ec) return Error{SQLITE_CANTOPEN, "cannot resolve " + file.string() + ": " + ec.message()};
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message and has to be closed
        // after that is copied.
        Error error{rc, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)};
        sqlite3_close(handle);
        return error;
    }
    sqlite3_extended_result_codes(handle, 1);
    handle_ = handle;
    return std::nullopt;
}

void Database::close() {
    // close_v2: statements still alive (a caller's locals) finish the close when they go.
    if (handle_) sqlite3_close_v2(handle_);
    handle_ = nullptr;
}

void Database::closeAsItIs() {
    if (handle_) sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
}

Error Database::lastError() const {
    if (!handle_) return {SQLITE_MISUSE, "the database is not open"};
    return {sqlite3_extended_errcode(handle_), sqlite3_errmsg(handle_)};
}

std::optional<Error> Database::execute(const char* sql) {
    ++statementsRun_;
    if (sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return lastError();
    return std::nullopt;
}

std::optional<std::string> Database::queryText(const char* sql, std::optional<Error>& error) {
    auto statement = prepare(sql, error);
    if (!statement) return std::nullopt;
    if (!statement->step()) {
        // No row without a failure leaves error empty, so the caller can tell "no answer" from
        // "failed".
        error = statement->error();
        return std::nullopt;
    }
    std::string answer = statement->text(0);
    // The answer is copied before this, since further stepping invalidates the column's bytes.
    statement->run();
    return answer;
}

std::optional<Statement> Database::prepare(const char* sql, std::optional<Error>& error) {
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(handle_, sql, -1, &handle, nullptr) != SQLITE_OK) {
        error = lastError();
        sqlite3_finalize(handle);
        return std::nullopt;
    }
    error.reset();
    return Statement(*this, handle);
}

}  // namespace platform::sqlite
