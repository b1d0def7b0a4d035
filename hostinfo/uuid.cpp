#include "hostinfo/uuid.h"
#include "base/ascii.h"

#include "base/hex.h"
#include "base/utf8.h"

namespace hostinfo {

namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::size_t kPairStarts[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

bool isUrnPrefix(std::string_view nine) {
    for (std::size_t k = 0; k < kUrnPrefix.size(); ++k) {
        if (base::LowerAscii(nine[k]) != kUrnPrefix[k]) return false;
    }
    return true;
}

// Bytes as a double-quoted string with backslash escapes, the form in which a
// refused urn prefix is reported.
std::string quoteBytes(std::string_view bytes) {
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = base::utf8::SequenceLength(bytes, i);
        if (n == 0) {
            out += "\\x";
            base::AppendHexByte(out, c);
            ++i;
            continue;
        }
        if (n == 1) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\a': out += "\\a"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\v': out += "\\v"; break;
                case 0x7F: out += "\\u007f"; break;
                default:
                    if (c < 0x20) {
                        out += "\\x";
                        base::AppendHexByte(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
        } else if (const char32_t cp = base::utf8::Decode(bytes, i, n); cp < 0xA0) {
            // C1 control characters are not printable either.
            out += "\\u00";
            base::AppendHexByte(out, static_cast<std::uint8_t>(cp));
        } else {
            out.append(bytes.substr(i, n));
        }
        i += n;
    }
    out += '"';
    return out;
}

}  // namespace

std::expected<Uuid, base::Error> parseUuid(std::string_view text) {
    if (text.size() == 45) {
        if (!isUrnPrefix(text.substr(0, 9))) {
            return std::unexpected(base::Error{"invalid urn prefix: " + quoteBytes(text.substr(0, 9))});
        }
        text.remove_prefix(9);
    } else if (text.size() != 36) {
        return std::unexpected(base::Error{"invalid UUID length: " + std::to_string(text.size())});
    }
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return std::unexpected(base::Error{"invalid UUID format"});
    }
    Uuid uuid{};
    for (std::size_t k = 0; k < uuid.size(); ++k) {
        const int byte = base::HexByte(text[kPairStarts[k]], text[kPairStarts[k] + 1]);
        if (byte < 0) return std::unexpected(base::Error{"invalid UUID format"});
        uuid[k] = static_cast<std::uint8_t>(byte);
    }
    return uuid;
}

bool IsCanonicalUuid(std::string_view text) {
    const auto uuid = parseUuid(text);
    return uuid && canonicalUuid(*uuid) == text;
}

std::string canonicalUuid(const Uuid& uuid) {
    std::string out;
    out.reserve(36);
    for (std::size_t k = 0; k < uuid.size(); ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10) out += '-';
        base::AppendHexByte(out, uuid[k]);
    }
    return out;
}

}  // namespace hostinfo
