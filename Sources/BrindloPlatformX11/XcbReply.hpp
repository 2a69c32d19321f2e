#pragma once

#include <cstdlib>
#include <memory>

namespace brindlo {

/// Frees what xcb hands over with malloc: replies, errors and events.
struct XcbFree {
    void operator()(void* pointer) const noexcept { std::free(pointer); }
};

/// Owns one xcb reply, error or event.
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

} // namespace brindlo
