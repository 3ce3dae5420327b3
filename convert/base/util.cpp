/*
 * Holds the byte-level helpers of the conversions: reading and writing whole files, coding hex,
 * base64 and UTF-16, giving floats their shortest text, and sorting tags and image bytes into
 * kinds. The functions share no changing state, so their calls need no order. The decoders clear
 * their output and then append as they go, so after a false return it can hold the part decoded
 * before the failure. The tag predicates all rest on kindOf, which asks the tag catalogue.
 */
#include "base/util.h"

#include <sys/stat.h>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/float_chars.h"
#include "codec/tags.h"

namespace ot {

// Formats into a stack buffer first and allocates only when the text does not fit. vsnprintf
// returns the length without the terminator, so 511 characters still fit and 512 take the second
// pass. A formatting error gives an empty string.
std::string strprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char buf[512];
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string s(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again for the second
    // pass.
    va_start(ap, fmt);
    vsnprintf(&s[0], s.size(), fmt, ap);
    va_end(ap);
    s.resize(static_cast<size_t>(n));
    return s;
}

namespace {

// Reads the whole file (standard input for "-") into `out`, a vector of bytes
// or a string.
template <typename Bytes>
bool readWhole(const std::string& path, Bytes& out, std::string& err) {
    out.clear();
    FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    // A regular file is read straight into a buffer of its size (no growth
    // with its copies, which would double the peak); anything else in blocks.
    struct stat st;
    if (f != stdin && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        out.resize(size_t(st.st_size));
        // Cuts the buffer to what was really read, in case the file has shrunk since fstat. The
        // block loop below still runs and picks up bytes added in the meantime.
        out.resize(std::fread(&out[0], 1, out.size(), f));
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool bad = std::ferror(f) != 0;
    // errno is saved before fclose, which may overwrite it.
    int e = errno;
    if (f != stdin) std::fclose(f);
    if (bad) {
        err = path + ": " + std::strerror(e);
        return false;
    }
    return true;
}

}  // namespace

bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string& err) {
    return readWhole(path, out, err);
}

bool readTextFile(const std::string& path, std::string& text, std::string& err) {
    return readWhole(path, text, err);
}

bool writeFile(const std::string& path, const void* data, size_t size, std::string& err,
               std::FILE* standardOutput) {
    bool standard = path == "-";
    if (standard && !standardOutput) {
        err = path + ": no standard output to write to";
        return false;
    }
    FILE* f = standard ? standardOutput : std::fopen(path.c_str(), "wb");
    if (!f) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    // With size 0 data is not touched, so it may be null; the result is then an empty file.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (standard) {
        // The flush or close stands before "&& ok" so that it runs even after a short write. Its
        // own result counts too, since buffered data may reach the disk only here.
        ok = std::fflush(f) == 0 && ok;
    } else {
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string poolPath(const std::string& document, const std::string& given, const char* suffix) {
    // A pool named by the caller is returned without checking that it exists, so a wrong path
    // shows up when it is opened rather than being silently replaced by the one beside the
    // document.
    if (!given.empty() || document == "-") return given;
    std::string beside = document + suffix;
    return fileExists(beside) ? beside : std::string();
}

std::vector<uint16_t> textUnits(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> units(bytes.size() / 2);
    // The low byte comes first whatever the host's byte order: 0x3D 0xD8 gives 0xD83D.
    for (size_t i = 0; i < units.size(); ++i) units[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return units;
}

std::vector<uint8_t> textBytes(const uint16_t* units, size_t count) {
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) {
        bytes[2 * i] = uint8_t(units[i] & 0xFF);
        bytes[2 * i + 1] = uint8_t(units[i] >> 8);
    }
    return bytes;
}

std::string toHex(const uint8_t* p, size_t n, const char* sep) {
    static const char* d = "0123456789abcdef";
    std::string s;
    s.reserve(n * (2 + std::strlen(sep)));
    for (size_t i = 0; i < n; ++i) {
        // The separator goes between bytes only: 0x0A 0xFF with ":" gives "0a:ff".
        if (i && *sep) s += sep;
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool fromHex(const std::string& s, std::vector<uint8_t>& out, std::string& why) {
    out.clear();
    // The high digit waiting for its partner, or -1 when none is. It outlives skipped whitespace,
    // so "4 f" still decodes to 0x4F.
    int hi = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == ' ' || c == '\n' || c == '\t') continue;
        int v = hexDigit(c);
        if (v < 0) {
            why = strprintf("'%c' at character %zu is not a hex digit", c, i);
            return false;
        }
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    if (hi >= 0) {
        why = "odd number of hex digits";
        return false;
    }
    return true;
}

static const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(const uint8_t* p, size_t n) {
    std::string s;
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    s.reserve((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        s += kB64[v >> 18];
        s += kB64[(v >> 12) & 63];
        s += kB64[(v >> 6) & 63];
        s += kB64[v & 63];
    }
    // One byte left fills two characters, its low four bits padded with zeros: 0x4D gives indices
    // 19 and 16, so "TQ==". Two bytes left fill three characters and one '='.
    if (n - i == 1) {
        uint32_t v = uint32_t(p[i]) << 16;
        s += kB64[v >> 18];
        s += kB64[(v >> 12) & 63];
        s += "==";
    } else if (n - i == 2) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
        s += kB64[v >> 18];
        s += kB64[(v >> 12) & 63];
        s += kB64[(v >> 6) & 63];
        s += '=';
    }
    return s;
}

bool fromBase64(const std::string& s, std::vector<uint8_t>& out, std::string& why) {
    out.clear();
    // acc takes six bits per character and bits counts those not yet written out. Older bits run
    // off the top of acc harmlessly, as only the lowest ones are read.
    uint32_t acc = 0;
    int bits = 0;
    size_t pad = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
        if (c == '=') {
            ++pad;
            continue;
        }
        // strchr would also match the terminator of the alphabet, so a zero byte has to be ruled
        // out first. Any digit after a '=' is rejected as well.
        const char* q = c ? std::strchr(kB64, c) : nullptr;
        if (!q || pad) {
            why = strprintf("'%c' at character %zu is not valid base64", c, i);
            return false;
        }
        acc = (acc << 6) | uint32_t(q - kB64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Complete input leaves 0, 2 or 4 bits over; 6 mean a lone character in the last group, too
    // little for a byte. Padding may be left out: "TQ" decodes like "TQ==".
    if (bits >= 6 || pad > 2) {
        why = "truncated base64";
        return false;
    }
    return true;
}

bool utf16leToUtf8(const uint8_t* p, size_t n, std::string& out) {
    out.clear();
    if (n % 2) return false;
    for (size_t i = 0; i < n; i += 2) {
        uint32_t u = p[i] | (uint32_t(p[i + 1]) << 8);
        if (u == 0) return false;
        // A low surrogate is valid only after a high one, and that case consumes it below, so one
        // met here stands alone.
        if (u >= 0xDC00 && u <= 0xDFFF) return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 4 > n) return false;
            uint32_t l = p[i + 2] | (uint32_t(p[i + 3]) << 8);
            if (l < 0xDC00 || l > 0xDFFF) return false;
            // Each surrogate carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600, written below as F0 9F 98 80.
            u = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
            i += 2;
        }
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 63));
        } else if (u < 0x10000) {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 63));
            out += char(0x80 | (u & 63));
        } else {
            out += char(0xF0 | (u >> 18));
            out += char(0x80 | ((u >> 12) & 63));
            out += char(0x80 | ((u >> 6) & 63));
            out += char(0x80 | (u & 63));
        }
    }
    return true;
}

bool utf8ToUtf16le(const std::string& s, std::vector<uint8_t>& out) {
    out.clear();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        uint32_t c = p[i];
        size_t len;
        // The smallest code point that needs this length. It serves to reject overlong forms: C0
        // 80 decodes to 0, below the 0x80 that two bytes start at.
        uint32_t minv;
        if (c < 0x80) {
            len = 1;
            minv = 0;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            c &= 0x1F;
            minv = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            c &= 0x0F;
            minv = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            c &= 0x07;
            minv = 0x10000;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        // Surrogates are refused as code points, since written as single units they would make
        // malformed UTF-16. U+0000 passes here, though utf16leToUtf8 refuses it.
        if (c < minv || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += len;
        if (c < 0x10000) {
            out.push_back(uint8_t(c & 0xFF));
            out.push_back(uint8_t(c >> 8));
        } else {
            // The 20 bits above 0x10000 are split in two halves: 0x1F600 leaves 0xF600, which
            // gives 0xD83D and 0xDE00.
            uint32_t v = c - 0x10000;
            uint32_t h = 0xD800 + (v >> 10), l = 0xDC00 + (v & 0x3FF);
            out.push_back(uint8_t(h & 0xFF));
            out.push_back(uint8_t(h >> 8));
            out.push_back(uint8_t(l & 0xFF));
            out.push_back(uint8_t(l >> 8));
        }
    }
    return true;
}

std::string floatText(float f) {
    char buf[kFloatCharsRoom];
    return std::string(buf, putShortestFloat(buf, f));
}

// Goes through the text because a plain widening keeps the float's rounding error: 0.1f would
// become 0.10000000149..., while parsing "0.1" gives the double that prints as 0.1.
double floatAsDouble(float f) {
    std::string s = floatText(f);
    return std::strtod(s.c_str(), nullptr);
}

const char* className(int tag, bool atTop) { return orvel::tagInfo(tag).className(atTop); }

namespace {

// The kind of a tag value; none for a negative one.
orvel::RecordKind kindOf(int tag) { return tag < 0 ? orvel::RecordKind::kNone : orvel::recordKind(tag); }

}  // namespace

bool isIntegerTag(int tag) { return kindOf(tag) == orvel::RecordKind::kInteger; }
bool isFloatTag(int tag) { return kindOf(tag) == orvel::RecordKind::kFloat; }
bool isImageTag(int tag) {
    orvel::RecordKind k = kindOf(tag);
    return k == orvel::RecordKind::kImageSource || k == orvel::RecordKind::kOldImageSource;
}
bool isTextTag(int tag) {
    orvel::RecordKind k = kindOf(tag);
    return k == orvel::RecordKind::kTextSource || k == orvel::RecordKind::kOldTextSource;
}
bool isBytesTag(int tag) {
    orvel::RecordKind k = kindOf(tag);
    // Image and text sources count as bytes too, so a caller that treats them specially has to
    // test isImageTag and isTextTag before this.
    return k == orvel::RecordKind::kOffsetsRun || k == orvel::RecordKind::kRawBytes ||
           k == orvel::RecordKind::kByteArray || isImageTag(tag) || isTextTag(tag);
}
bool isNoNodeTag(int tag) { return kindOf(tag) == orvel::RecordKind::kNone; }
bool isTableTag(int tag) {
    orvel::RecordKind k = kindOf(tag);
    return k == orvel::RecordKind::kDrawAttribTable || k == orvel::RecordKind::kTransformTable ||
           k == orvel::RecordKind::kCounter || k == orvel::RecordKind::kOffsetTable;
}
bool isDrawAttribName(int tag) {
    // The index record has the same kind as the names, so it is excluded by its tag.
    return kindOf(tag) == orvel::RecordKind::kDrawAttribIndex && tag != orvel::kTagDrawAttribIndex;
}
bool isContainerTag(int tag) {
    orvel::RecordKind k = kindOf(tag);
    // The root shares the container kind and is excluded by its tag; shapes and candidates have
    // kinds of their own but count as containers.
    return (k == orvel::RecordKind::kContainer && tag != orvel::kTagRoot) || k == orvel::RecordKind::kShape ||
           k == orvel::RecordKind::kCandidate;
}

const char* eventClassName(int tag, bool atTop) {
    if (tag == orvel::kTagRoot) return "Root";
    return className(tag, atTop);
}

// Each length test stands before the bytes it guards, so short or empty data falls through to
// "unknown" without a read past the end.
const char* imageKind(const uint8_t* p, size_t n) {
    if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return "JPEG";
    if (n >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) return "GIF";
    if (n >= 2 && p[0] == 'B' && p[1] == 'M') return "BMP";
    // A RIFF file has its size in bytes 4 to 7, so the form name is looked for at byte 8.
    if (n >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0) return "WebP";
    return "unknown";
}

}  // namespace ot
