#include "document/writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/buffered_sink.h"
#include "base/hex.h"
#include "base/utf8.h"
#include "base/word_scan.h"
#include "document/keys.h"
#include "hostinfo/mac.h"

namespace document {

namespace {

using base::Error;
using hostinfo::WinNic;

// The caller's buffer in front of the sink: the document is never held
// whole.
using Buffer = base::BufferedSink;

namespace ws = base::word_scan;

// What a byte in a string needs: nothing (printable ASCII but for the quote,
// the backslash and the three HTML characters), a look at its UTF-8
// sequence (bytes from 0x80), or an escape (kEscapes has it).
enum class Care : unsigned char { None, Sequence, Escape };

struct EscapeTable {
    Care care[256] = {};
    char text[256][6] = {};
    unsigned char size[256] = {};

    constexpr EscapeTable() {
        for (int c = 0; c < 0x20; ++c) {
            const char u[6] = {'\\', 'u', '0', '0', base::kHexDigits[c >> 4], base::kHexDigits[c & 0x0F]};
            set(static_cast<unsigned char>(c), std::string_view(u, 6));
        }
        for (int c = 0x80; c < 0x100; ++c) care[c] = Care::Sequence;
        set('"', "\\\"");
        set('\\', "\\\\");
        set('\n', "\\n");
        set('\r', "\\r");
        set('\t', "\\t");
        set('<', "\\u003c");
        set('>', "\\u003e");
        set('&', "\\u0026");
    }

    constexpr void set(unsigned char c, std::string_view escape) {
        care[c] = Care::Escape;
        size[c] = static_cast<unsigned char>(escape.size());
        for (std::size_t k = 0; k < escape.size(); ++k) text[c][k] = escape[k];
    }

    std::string_view escape(unsigned char c) const { return std::string_view(text[c], size[c]); }
};
constexpr EscapeTable kEscapes;

// Of eight bytes, those that need care. OR-ing 0x04 makes '"' (0x22) and '&'
// (0x26) alike, OR-ing 0x02 '<' (0x3C) and '>' (0x3E), and no other byte
// joins them: one test for each pair.
std::uint64_t careBytes(std::uint64_t v) {
    return ws::ControlOrHighBytes(v) | ws::EqualBytes(v | ws::Repeat(0x04), '&') |
           ws::EqualBytes(v | ws::Repeat(0x02), '>') | ws::EqualBytes(v, '\\');
}

// The end of the run of bytes from `i` that the document writes as they are:
// no quote, backslash, control byte, <, >, & or byte above ASCII.
std::size_t unescapedRunEnd(std::string_view s, std::size_t i) {
    return ws::FindFirst(s, i, careBytes, [](unsigned char c) { return kEscapes.care[c] != Care::None; });
}

// U+2028 and U+2029, the two characters above ASCII that are escaped: their
// UTF-8 is E2 80 A8 and E2 80 A9.
bool isLineOrParagraphSeparator(std::string_view s, std::size_t i, std::size_t n) {
    return n == 3 && s[i] == '\xE2' && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9');
}

// Writes a JSON string: runs of bytes that go in unchanged, well-formed UTF-8
// included, are written at once; only what needs an escape stops a run.
void putJsonString(Buffer& out, std::string_view text) {
    out.put('"');
    std::size_t start = 0;
    for (std::size_t i = 0;;) {
        i = unescapedRunEnd(text, i);
        if (i == text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::string_view escape;
        std::size_t length = 1;
        if (kEscapes.care[c] == Care::Sequence) {
            length = base::utf8::SequenceLength(text, i);
            if (length != 0 && !isLineOrParagraphSeparator(text, i, length)) {
                i += length;  // stays in the run
                continue;
            }
            escape = length == 0 ? "\\ufffd" : (text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
            length = length == 0 ? 1 : length;
        } else {
            escape = kEscapes.escape(c);
        }
        out.put(text.substr(start, i - start));
        out.put(escape);
        i += length;
        start = i;
    }
    out.put(text.substr(start));
    out.put('"');
}

// Writes indented JSON: a container's members each on a line of their own,
// four blanks per open level.
class Writer {
public:
    explicit Writer(Buffer& out) : out_(out) {}

    void open(char bracket) {
        out_.put(bracket);
        ++level_;
        first_ = true;
    }

    void close(char bracket) {
        --level_;
        if (!first_) out_.put(separator().substr(1));
        out_.put(bracket);
        first_ = false;
    }

    // Starts the next member of the enclosing container: the comma after the
    // one before, the line break and the indentation, in one piece.
    void startMember() {
        out_.put(first_ ? separator().substr(1) : separator());
        first_ = false;
    }

    // One of the document's own keys with its quotes and the ": " after it
    // (Quoted), written as it stands.
    void key(std::string_view quotedKey) {
        startMember();
        out_.put(quotedKey);
    }

    void string(std::string_view s) { putJsonString(out_, s); }
    void null() { out_.put("null"); }
    bool failed() const { return out_.failed(); }

private:
    // ",\n" and the indentation of the current level; the document nests
    // three levels deep, and there is room for four.
    std::string_view separator() const {
        static constexpr std::string_view kSeparator = ",\n                ";
        return kSeparator.substr(0, 2 + 4 * static_cast<std::size_t>(level_));
    }

    Buffer& out_;
    int level_ = 0;
    bool first_ = true;
};

// A key of document/keys.h (which need no escape) as the document writes
// it, "key": , made once at compile time so each is one piece.
class Quoted {
public:
    constexpr explicit Quoted(std::string_view key) {
        text_[size_++] = '"';
        for (const char c : key) text_[size_++] = c;
        for (const char c : std::string_view("\": ")) text_[size_++] = c;
    }
    constexpr std::string_view view() const { return std::string_view(text_.data(), size_); }

private:
    std::array<char, 32> text_{};
    std::size_t size_ = 0;
};

constexpr Quoted kQuotedAdapterKeys[] = {Quoted(kAdapterKeys[0]), Quoted(kAdapterKeys[1]), Quoted(kAdapterKeys[2]),
                                         Quoted(kAdapterKeys[3])};
constexpr Quoted kQuotedPciOnlyInterfaces(kPciOnlyInterfaces);
constexpr Quoted kQuotedAllInterfaces(kAllInterfaces);
constexpr Quoted kQuotedHostinfoValue(kHostinfoValue);
constexpr Quoted kQuotedMacAddresses(kMacAddresses);
constexpr Quoted kQuotedUuid(kUuid);
constexpr Quoted kQuotedVersion(kVersion);

// An adapter, with `mac` in place of its own MAC text.
void writeNic(Writer& w, const WinNic& nic, std::string_view mac) {
    w.open('{');
    w.key(kQuotedAdapterKeys[0].view());
    w.string(nic.Name());
    w.key(kQuotedAdapterKeys[1].view());
    w.string(nic.Description());
    w.key(kQuotedAdapterKeys[2].view());
    w.string(nic.PnPDeviceID());
    w.key(kQuotedAdapterKeys[3].view());
    w.string(mac);
    w.close('}');
}

// A list, or null when it is absent; `each` writes one element.
template <typename List, typename Each>
void writeList(Writer& w, const std::optional<List>& list, Each each) {
    if (!list) return w.null();
    w.open('[');
    for (const auto& element : *list) {
        if (w.failed()) return;
        w.startMember();
        each(element);
    }
    w.close(']');
}

void putDocument(Buffer& buffer, const jsonOut& doc) {
    Writer w(buffer);
    w.open('{');
    w.key(kQuotedPciOnlyInterfaces.view());
    writeList(w, doc.PciOnlyInterfaces, [&](const hostinfo::PciAdapter& pci) {
        hostinfo::CanonicalMacRoom room;
        writeNic(w, (*doc.AllInterfaces)[pci.index], hostinfo::CanonicalMac(pci.mac, room));
    });
    w.key(kQuotedAllInterfaces.view());
    writeList(w, doc.AllInterfaces, [&](const WinNic& nic) { writeNic(w, nic, nic.MacAddress()); });
    w.key(kQuotedHostinfoValue.view());
    w.open('{');
    w.key(kQuotedMacAddresses.view());
    w.open('[');
    for (const std::string& mac : doc.HostinfoValue.MacAddress) {
        w.startMember();
        w.string(mac);
    }
    w.close(']');
    w.key(kQuotedUuid.view());
    w.string(doc.HostinfoValue.UUID);
    w.close('}');
    w.key(kQuotedVersion.view());
    w.string(doc.Version);
    w.close('}');
}

}  // namespace

std::optional<Error> writeDocument(const jsonOut& doc, std::span<char> buffer, const DocumentSink& sink) {
    Buffer buffered(sink, buffer);
    putDocument(buffered, doc);
    return buffered.finish();
}

}  // namespace document
