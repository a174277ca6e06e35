#pragma once

// Raised priorities for a user who may not raise them alone: the system's
// RealtimeKit service raises a thread of this process on request, over the system
// D-Bus. Used by the Linux priority functions; the tests reach it through them.

#include <cstdint>

namespace platform::realtimekit {

// Asks the service once to give the thread (a thread id of this process) the
// nice value, or the lowest one the service hands out when the value is below
// it. True when the thread runs at that level afterwards. Once the bus or the
// service has been found missing (or not answering), nothing is asked again in
// this run and the answer is false at once.
bool raiseThread(std::int64_t threadId, int nice);

} // namespace platform::realtimekit
