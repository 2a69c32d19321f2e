#pragma once

#include <cstdint>

namespace brindlo {

/// Which file, and which version of it: a name may be given to another file, or a file written
/// again, between two looks at the same path.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since 1970
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace brindlo
