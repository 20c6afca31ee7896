#pragma once
// The HTTP front of the API on cpp-httplib: TLS from certificate files, CORS
// for the configured origins, a cap on open connections (503 past it), a body
// cap, keep-alive without the library's small defaults, and JSON errors for
// what the library refuses itself.
#include <functional>
#include <memory>
#include <string>

#include "api.h"
#include "options.h"

namespace pfs {

class HttpFront {
public:
    HttpFront(Api& api, const Options& options);
    ~HttpFront();

    // Binds; false (with the reason) when it cannot. The port is then known.
    bool bind(std::string& error);
    int port() const { return port_; }
    std::string address() const;
    // Serves until stop().
    void serve();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    const Options& options_;
    int port_ = 0;
};

}  // namespace pfs
