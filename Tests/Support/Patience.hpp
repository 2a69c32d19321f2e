#pragma once

// How long a test on a real X server waits for another process, the server or the window manager
// to get something done. Generous: on a loaded machine a process can wait seconds for a
// processor, and a wait ends as soon as its condition holds.

namespace brindlo::test {

inline constexpr int patienceMs = 30000;

} // namespace brindlo::test
