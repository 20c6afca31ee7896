#pragma once
// A transport whose answers come later, between frames (the browser's fetch:
// its build has no threads, and a request must not stall a frame). An exchange
// is written as if each send waited for its answer; on such a transport the
// request worker runs it on the main thread and runs it again from its start
// whenever an answer comes in. The transport hands back the answers it already
// has, in order, and at the first request still without one starts it and
// throws AnswerPending, which unwinds the exchange before it has done anything
// else: exchanges keep their side effects in the answer they return, and the
// same answers give the same requests (Ed25519 signatures are deterministic).
#include <functional>

#include "platform/game_services/http_transport.h"

namespace platform {

// Not a std::exception: nothing that handles failures may take it for one.
struct AnswerPending {};

class DeferredTransport : public HttpTransport {
public:
    // The next run of an exchange starts again from its first answer.
    virtual void rewind() = 0;
    // The exchange is over: its answers are forgotten.
    virtual void forget() = 0;
    // resume runs on the main thread once the request that threw AnswerPending
    // has its answer (or has failed); never after the transport is gone.
    virtual void whenAnswered(std::function<void()> resume) = 0;
};

}  // namespace platform
