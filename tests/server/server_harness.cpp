/*
 * Starts real Redis, Sentinel and pfand-services processes for the tests and talks to them over
 * loopback. Process forks a child that appends its output to a log file; Redis, Sentinel and
 * Services each own one, so destroying the owner also ends the server. Redis counts as up once
 * PING is answered, while Services reads its port out of the log. The HTTP helpers build on each
 * other: send makes the request, sendAs adds the device's token, and signIn has to succeed first
 * because it fills in that token.
 */
#include "server_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace server_test {
namespace {

// A log file as it stands; "" while there is none.
std::string textOf(const std::filesystem::path& file) {
    // The file is read afresh on each call, so a polling caller sees what the child has appended
    // since.
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::filesystem::path makeTempFolder(const std::string& name) {
    // mkdtemp replaces the six X in place, so it needs a writable buffer. It returns a pointer
    // into pattern, which the path copies before pattern goes away.
    std::string pattern = (std::filesystem::temp_directory_path() / ("pfand-" + name + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data());
}

// Port 0 makes the kernel choose; getsockname then tells which port it was. The socket is closed
// again so that the server under test can bind the port itself.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    const int port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

Process::Process(std::vector<std::string> args, std::filesystem::path log) : log_(std::move(log)) {
    // The parent returns at once and does not learn here whether the exec worked: a missing binary
    // shows up later as a child that exited with 127. If fork itself fails, pid_ is -1 and
    // running() is false.
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test that dies (a failed assertion, a sanitizer report) takes its servers along.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // O_APPEND keeps earlier output when another Process uses the same log, as a restarted
        // Redis does.
        const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        // A test's own blocked signals must not reach the servers.
        sigset_t none;
        // The signal mask survives exec, so it has to be emptied here, before the program is
        // replaced.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // execvp wants a null-terminated array of writable strings. The pointers lead into the
        // child's own copy of args, which lives until exec replaces the process.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
}

Process::~Process() { kill(); }

bool Process::running() {
    // Once reaped, the pid may be given to an unrelated process, so it must not be waited for or
    // signalled again.
    if (reaped_ || pid_ <= 0) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child lives and its pid once it has ended. That
    // call also reaps it, hence the flag.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return false;
    }
    return true;
}

void Process::signal(int number) {
    if (running()) ::kill(pid_, number);
}

bool Process::waitExit(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

void Process::kill() {
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    // This wait has no time limit, as SIGKILL can't be caught or ignored. It removes the zombie.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
}

std::string Process::log() const { return textOf(log_); }

bool Process::waitForLog(const std::string& text, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (log().find(text) == std::string::npos) {
        // The log is searched once more before giving up, because the child may have written the
        // text and exited after the loop's own search.
        if (!running() || std::chrono::steady_clock::now() > until) return log().find(text) != std::string::npos;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

Redis::Redis(std::filesystem::path folder, int port, std::optional<int> replicaOf)
    : folder_(std::move(folder)), port_(port ? port : freePort()), replicaOf_(replicaOf) {
    std::filesystem::create_directories(folder_);
    start();
}

// Call this again only after kill() or stop(): the new child is forked before the assignment
// destroys the old Process, and both would want the same port. Port and folder stay the same, so a
// restart finds its append-only file.
void Redis::start() {
    std::ofstream conf(folder_ / "redis.conf");
    conf << "port " << port_ << "\nbind 127.0.0.1\ndir " << folder_.string()
         << "\nappendonly yes\nappendfsync always\nsave \"\"\nlazyfree-lazy-expire yes\n";
    if (replicaOf_) conf << "replicaof 127.0.0.1 " << *replicaOf_ << "\n";
    // Closed before the fork, so redis-server reads a complete file.
    conf.close();
    process_ = std::make_unique<Process>(std::vector<std::string>{"redis-server", (folder_ / "redis.conf").string()},
                                         folder_ / "redis.log");
    waitReady();
}

std::string Redis::log() const { return textOf(folder_ / "redis.log"); }

void Redis::stop() {
    if (!process_) return;
    process_->signal(SIGTERM);
    // If the bound passes, the reset below still ends the server with SIGKILL through Process's
    // destructor.
    process_->waitExit();
    process_.reset();
}

bool Redis::waitReady(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        // A server not yet listening gives "", and one still loading its data answers with an
        // error; neither equals PONG, so polling goes on.
        const std::string reply = command({"PING"});
        if (reply == "PONG") return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::string redisCommand(int port, const std::vector<std::string>& args) {
    timeval tv{2, 0};
    redisContext* ctx = redisConnectWithTimeout("127.0.0.1", port, tv);
    // A failed connection usually still returns a context that holds the error and has to be
    // freed.
    if (!ctx || ctx->err) {
        if (ctx) redisFree(ctx);
        return "";
    }
    redisSetTimeout(ctx, tv);
    // Lengths are passed along, so arguments may contain spaces or zero bytes.
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    auto* reply = static_cast<redisReply*>(redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    std::string text;
    if (reply) {
        // Errors come back as plain text like strings do. Array elements are joined by newlines,
        // and an element without a string, such as an integer or nil, becomes an empty line. A nil
        // reply gives "".
        if (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS || reply->type == REDIS_REPLY_ERROR)
            text.assign(reply->str, reply->len);
        else if (reply->type == REDIS_REPLY_INTEGER)
            text = std::to_string(reply->integer);
        else if (reply->type == REDIS_REPLY_ARRAY)
            for (size_t i = 0; i < reply->elements; ++i)
                text += (i ? "\n" : "") + std::string(reply->element[i]->str ? reply->element[i]->str : "");
        freeReplyObject(reply);
    }
    redisFree(ctx);
    return text;
}

Sentinel::Sentinel(std::filesystem::path folder, int primaryPort, int quorum) : port_(freePort()) {
    std::filesystem::create_directories(folder);
    std::ofstream conf(folder / "sentinel.conf");
    conf << "port " << port_ << "\nbind 127.0.0.1\ndir " << folder.string() << "\nsentinel monitor pfand 127.0.0.1 "
         << primaryPort << " " << quorum << "\nsentinel down-after-milliseconds pfand 1000"
         << "\nsentinel failover-timeout pfand 10000\nsentinel parallel-syncs pfand 1\n";
    conf.close();
    process_ = std::make_unique<Process>(
        std::vector<std::string>{"redis-sentinel", (folder / "sentinel.conf").string()}, folder / "sentinel.log");
}

Services::Services(std::filesystem::path folder, std::vector<std::string> options) : folder_(std::move(folder)) {
    std::vector<std::string> args{PFAND_SERVICES_BINARY, "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    // Each Services gets its own log. In a shared one, a second server's wait could match the
    // first one's line and take over its port.
    static int serial = 0;
    process_ = std::make_unique<Process>(args, folder_ / ("services-" + std::to_string(++serial) + ".log"));
    // Returning here leaves port_ at 0, which is how started() reports failure.
    if (!process_->waitForLog(" on the ", 60s)) return;
    const std::string log = process_->log();
    const auto at = log.find("://127.0.0.1:");
    if (at != std::string::npos) port_ = std::atoi(log.c_str() + at + 13);
}

Services::~Services() { stop(); }

void Services::kill() {
    // process_ is kept so that log() still works; a later stop() finds the child gone and returns
    // at once.
    if (process_) process_->kill();
}

void Services::stop() {
    if (!process_) return;
    process_->signal(SIGTERM);
    if (!process_->waitExit(30s)) process_->kill();
}

std::unique_ptr<httplib::Client> Services::client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_tcp_nodelay(true);
    c->set_connection_timeout(5);
    c->set_read_timeout(30);
    c->set_write_timeout(30);
    c->set_keep_alive(true);
    return c;
}

Device::Device() {
    // sodium_init returns 1 when it has already run, so calling it for each device is fine.
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(publicKey, secretKey);
}

std::string hex(const unsigned char* data, std::size_t size) {
    // sodium_bin2hex also writes a closing zero: 32 bytes need 65 characters, and pop_back leaves
    // 64.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

std::string Device::publicHex() const { return hex(publicKey, sizeof publicKey); }

std::string Device::sign(const std::string& message) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey);
    return hex(signature, sizeof signature);
}

std::string Answer::header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string Answer::code() const {
    // A missing or non-JSON answer leaves body something other than an object, and then the code
    // is "".
    if (body.is_object() && body.contains("error")) return body["error"].value("code", "");
    return "";
}

Answer send(httplib::Client& c, const std::string& method, const std::string& path, const std::string& body,
            httplib::Headers headers, const std::string& contentType) {
    // An unknown method keeps this empty result and so ends as status 0, like a lost connection.
    // GET, DELETE and OPTIONS ignore body and contentType.
    httplib::Result result(nullptr, httplib::Error::Unknown);
    if (method == "GET") result = c.Get(path.c_str(), headers);
    else if (method == "POST") result = c.Post(path.c_str(), headers, body, contentType.c_str());
    else if (method == "PUT") result = c.Put(path.c_str(), headers, body, contentType.c_str());
    else if (method == "DELETE") result = c.Delete(path.c_str(), headers);
    else if (method == "OPTIONS") result = c.Options(path.c_str(), headers);
    Answer a;
    if (!result) return a;  // status 0: no answer
    a.status = result->status;
    a.raw = result->body;
    a.headers = result->headers;
    // With exceptions off, text that isn't JSON, such as the empty body of a 204, gives a
    // discarded value; raw still has the text.
    a.body = nlohmann::json::parse(a.raw, nullptr, false);
    return a;
}

Answer sendAs(httplib::Client& c, const Device& d, const std::string& method, const std::string& path,
              const std::string& body, httplib::Headers headers) {
    headers.emplace("Authorization", "Bearer " + d.token);
    return send(c, method, path, body, headers);
}

Answer signIn(httplib::Client& c, Device& d, nlohmann::json extra) {
    const Answer challenge =
        send(c, "POST", "/v1/session/challenge", nlohmann::json{{"public_key", d.publicHex()}}.dump());
    // On failure the caller gets the challenge's own answer and the device stays as it was.
    if (challenge.status != 200) return challenge;
    const std::string ch = challenge.body["challenge"];
    // These three fields are set last, so they overwrite any of the same name in extra.
    extra["public_key"] = d.publicHex();
    extra["challenge"] = ch;
    extra["signature"] = d.sign("pfand-services/v1 sign-in " + ch);
    Answer a = send(c, "POST", "/v1/session", extra.dump());
    if (a.status == 200 || a.status == 201) {
        d.token = a.body["token"];
        d.playerId = a.body["player_id"];
        // An answer without a recovery code leaves the one stored earlier in place.
        if (a.body.contains("recovery_code")) d.recoveryCode = a.body["recovery_code"];
    }
    return a;
}

Answer postScore(httplib::Client& c, const Device& d, const std::string& board, const std::string& score,
                 const std::string& key) {
    // The score travels as a JSON string, not a number. Reusing the key marks a retry of the same
    // post.
    return sendAs(c, d, "POST", "/v1/leaderboards/" + board + "/scores", nlohmann::json{{"score", score}}.dump(),
                  {{"Idempotency-Key", key}});
}

std::string bundleText(int marker) {
    return R"({"format":"pfand-save","version":1,"game":"0.1","saved":"2026-03-01T10:15:00Z","keys":[{"key":"Geld3.txt","type":"long","value":)" +
           std::to_string(marker) + R"(}],"checksum":"sha256:0"})";
}

}  // namespace server_test
