#pragma once
// A thin owner of one SQLite connection and its prepared statements: RAII for
// the handles, results as values, and a count of executed statements so that
// callers (and their tests) can see how much database work a path costs.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::sqlite {

// The result code of a failed call and SQLite's own message for it.
struct Error {
    int code = SQLITE_OK;
    std::string message;
    // The file is not a database or its content is damaged.
    bool damaged() const;
};

class Database;

// One prepared statement, reset before each run.
class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    // Steps once: true with a row to read, false when done; errors go to error().
    bool step();
    // Runs to the end, reading nothing; false on an error.
    bool run();
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    // Set by the last failed step.
    const std::optional<Error>& error() const { return error_; }

private:
    friend class Database;
    Statement(Database& db, sqlite3_stmt* handle) : db_(&db), handle_(handle) {}
    void restart();

    Database* db_ = nullptr;
    sqlite3_stmt* handle_ = nullptr;
    bool needsReset_ = false;
    std::optional<Error> error_;
};

class Database {
public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens or creates the file. The connection stays closed on failure.
    std::optional<Error> open(const std::filesystem::path& file);
    void close();
    // Closes without folding the write-ahead log into the file, so that both
    // stay exactly as they are (a damaged file kept for inspection).
    void closeAsItIs();
    bool isOpen() const { return handle_ != nullptr; }

    // One or more statements without parameters or results.
    std::optional<Error> execute(const char* sql);
    // The first column of the first row of a statement (a pragma's answer).
    std::optional<std::string> queryText(const char* sql, std::optional<Error>& error);
    // Statements must be destroyed before the database closes.
    std::optional<Statement> prepare(const char* sql, std::optional<Error>& error);

    Error lastError() const;
    // Every statement executed through this connection so far.
    std::uint64_t statementsRun() const { return statementsRun_; }

private:
    friend class Statement;
    sqlite3* handle_ = nullptr;
    std::uint64_t statementsRun_ = 0;
};

}  // namespace platform::sqlite
