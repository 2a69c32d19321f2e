/*
 * Checks whether PNG or JPEG bytes are complete by following each format's own structure. isWhole
 * walks PNG chunks up to IEND, or JPEG segments and scans up to the end-of-image marker, and
 * requires that marker to end the bytes. endsWhole only compares the leading signature with the
 * trailing end bytes. Bytes in any other format count as incomplete.
 */
#include "BrindloCore/ImageCompleteness.hpp"

#include <cstdint>
#include <cstring>

namespace brindlo::ImageCompleteness {

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
// The explicit length keeps the embedded zero bytes that a plain C string would stop at.
const QByteArray pngEnd("\0\0\0\0IEND\xae\x42\x60\x82", pngEndLength);
const QByteArray jpegStart("\xff\xd8\xff", 3);
const QByteArray jpegEnd("\xff\xd9", 2);

// Reads four bytes as a big-endian number, the byte order PNG chunk lengths use.
std::uint32_t bigEndian32(const unsigned char* at) {
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) |
           (std::uint32_t(at[2]) << 8) | std::uint32_t(at[3]);
}

// Precondition: data starts with the 8-byte signature, so at is within size when the loop starts.
bool isWholePNG(const unsigned char* data, std::size_t size) {
    std::size_t at = std::size_t(pngSignature.size());
    // The subtraction cannot wrap, because at only advances to a chunkEnd already checked against
    // size. Twelve bytes is the least space a chunk occupies.
    while (size - at >= 12) {
        const std::uint64_t length = bigEndian32(data + at);
        const std::uint64_t chunkEnd = at + 12 + length; // length, type, data, CRC
        // chunkEnd is 64-bit, so a huge length cannot wrap it. Example: at 8 with length 13 gives
        // chunkEnd 33.
        if (length > 0x7fffffff || chunkEnd > size) {
            return false;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) {
            // Any bytes after IEND make the image not whole.
            return chunkEnd == size;
        }
        at = std::size_t(chunkEnd);
    }
    return false;
}

// These are the markers with no length field: RST0 to RST7 and TEM.
bool isRestartOrStandalone(unsigned char marker) {
    return (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01;
}

/// The index of the marker that ends the entropy-coded data from `at`, or `size`.
std::size_t scanEnd(const unsigned char* data, std::size_t size, std::size_t at) {
    // Example: the bytes FF 00 FF D3 FF D9, scanned from 0, return 4, the index of the 0xFF before
    // D9.
    while (at < size) {
        const void* found = std::memchr(data + at, 0xff, size - at);
        if (found == nullptr) {
            return size;
        }
        at = std::size_t(static_cast<const unsigned char*>(found) - data);
        // A 0xFF in the last byte has no marker after it.
        if (at + 1 >= size) {
            return size;
        }
        const unsigned char next = data[at + 1];
        if (next == 0x00 || (next >= 0xd0 && next <= 0xd7)) {
            at += 2; // a stuffed 0xff byte, or a restart marker inside the scan
        } else if (next == 0xff) {
            at += 1; // fill bytes before a marker
        } else {
            return at;
        }
    }
    return size;
}

bool isWholeJPEG(const unsigned char* data, std::size_t size) {
    // Precondition: the bytes start with FF D8 FF, so index 2 holds the 0xFF of the first segment
    // marker.
    std::size_t at = 2; // after the start-of-image marker
    while (at < size) {
        // Each segment must start exactly at a marker; any other byte means the stream is not well
        // formed.
        if (data[at] != 0xff) {
            return false;
        }
        while (at < size && data[at] == 0xff) {
            ++at; // fill bytes
        }
        if (at >= size) {
            return false;
        }
        const unsigned char marker = data[at++];
        // EOI ends a whole JPEG only when no bytes follow it.
        if (marker == 0xd9) {
            return at == size;
        }
        if (isRestartOrStandalone(marker)) {
            continue;
        }
        // A second SOI, an escaped zero, or too few bytes left for a length field all mean the
        // stream is not well formed.
        if (marker == 0xd8 || marker == 0x00 || size - at < 2) {
            return false;
        }
        // The big-endian length includes its own two bytes, so adding it to at lands just past the
        // segment.
        const std::size_t length = (std::size_t(data[at]) << 8) | data[at + 1];
        if (length < 2 || length > size - at) {
            return false;
        }
        at += length;
        // After the SOS header, scanEnd leaves at on the 0xFF of the next marker, or at size,
        // which ends the loop with false.
        if (marker == 0xda) { // start of scan: entropy-coded data up to the next marker
            at = scanEnd(data, size, at);
        }
    }
    return false;
}

} // namespace

// Picks the parser by signature; any other bytes, including empty ones, are not whole.
bool isWhole(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = std::size_t(bytes.size());
    if (bytes.startsWith(pngSignature)) {
        return isWholePNG(data, size);
    }
    if (bytes.startsWith(jpegStart)) {
        return isWholeJPEG(data, size);
    }
    return false;
}

// Compares only the start of head and the end of tail; the bytes in between are not read.
bool endsWhole(const QByteArray& head, const QByteArray& tail) {
    if (head.startsWith(pngSignature)) {
        return tail.endsWith(pngEnd);
    }
    if (head.startsWith(jpegStart)) {
        return tail.endsWith(jpegEnd);
    }
    return false;
}

} // namespace brindlo::ImageCompleteness
