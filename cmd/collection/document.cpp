#include "cmd/collection/document.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "base/hex.h"
#include "base/utf8.h"
#include "hostinfo/mac.h"

namespace collection {

namespace {

using base::Error;
using hostinfo::AdapterList;
using hostinfo::WinNic;

// The caller's buffer in front of the sink: the document is never held
// whole. After the sink's first error everything else is dropped.
class Buffer {
public:
    Buffer(const DocumentSink& sink, std::span<char> room) : sink_(sink), size_(room.size()), data_(room.data()) {}

    void put(char c) {
        if (used_ == size_) flush();
        data_[used_++] = c;
    }

    void put(std::string_view s) {
        while (!s.empty()) {
            if (used_ == size_) flush();
            const std::size_t n = std::min(size_ - used_, s.size());
            std::memcpy(data_ + used_, s.data(), n);
            used_ += n;
            s.remove_prefix(n);
        }
    }

    bool failed() const { return error_.has_value(); }

    std::optional<Error> finish() {
        flush();
        return std::move(error_);
    }

private:
    void flush() {
        if (used_ != 0 && !error_) error_ = sink_(std::string_view(data_, used_));
        used_ = 0;
    }

    const DocumentSink& sink_;
    const std::size_t size_;
    char* data_;
    std::size_t used_ = 0;
    std::optional<Error> error_;
};

// Bytes that go into a JSON string unchanged: printable ASCII but for the
// quote, the backslash and the three HTML characters.
constexpr bool isPlain(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

void putJsonString(Buffer& out, std::string_view text) {
    out.put('"');
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        while (i < text.size() && isPlain(static_cast<unsigned char>(text[i]))) ++i;
        out.put(text.substr(start, i - start));
        if (i == text.size()) break;

        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = base::utf8::SequenceLength(text, i);
            if (n == 0) {
                out.put("\\ufffd");
                ++i;
                continue;
            }
            const char32_t cp = base::utf8::Decode(text, i, n);
            if (cp == 0x2028) {
                out.put("\\u2028");
            } else if (cp == 0x2029) {
                out.put("\\u2029");
            } else {
                out.put(text.substr(i, n));
            }
            i += n;
            continue;
        }
        switch (c) {
            case '"': out.put("\\\""); break;
            case '\\': out.put("\\\\"); break;
            case '\n': out.put("\\n"); break;
            case '\r': out.put("\\r"); break;
            case '\t': out.put("\\t"); break;
            case '<': out.put("\\u003c"); break;
            case '>': out.put("\\u003e"); break;
            case '&': out.put("\\u0026"); break;
            default:
                out.put("\\u00");
                out.put(base::kHexDigits[c >> 4]);
                out.put(base::kHexDigits[c & 0x0F]);
        }
        ++i;
    }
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
        if (!first_) newline();
        out_.put(bracket);
        first_ = false;
    }

    // Starts the next member of the enclosing container.
    void next() {
        if (!first_) out_.put(',');
        newline();
        first_ = false;
    }

    // `k` is one of the document's own keys: plain ASCII, nothing to escape.
    void key(std::string_view k) {
        next();
        out_.put('"');
        out_.put(k);
        out_.put("\": ");
    }

    void string(std::string_view s) { putJsonString(out_, s); }
    void null() { out_.put("null"); }
    bool failed() const { return out_.failed(); }

private:
    void newline() {
        out_.put('\n');
        for (int i = 0; i < level_; ++i) out_.put("    ");
    }

    Buffer& out_;
    int level_ = 0;
    bool first_ = true;
};

void writeNic(Writer& w, const WinNic& nic, std::string_view macAddress) {
    w.open('{');
    w.key("Name");
    w.string(nic.Name);
    w.key("InterfaceDescription");
    w.string(nic.Description);
    w.key("PnPDeviceID");
    w.string(nic.PnPDeviceID);
    w.key("MacAddress");
    w.string(macAddress);
    w.close('}');
}

void writeAdapters(Writer& w, const AdapterList& list) {
    if (!list) return w.null();
    w.open('[');
    for (const WinNic& nic : *list) {
        if (w.failed()) return;
        w.next();
        writeNic(w, nic, nic.MacAddress);
    }
    w.close(']');
}

// The PCI adapters of `all`, each with its MAC text in canonical form; null
// when there is none.
void writePciAdapters(Writer& w, const AdapterList& all) {
    bool any = false;
    if (all) {
        for (const WinNic& nic : *all) {
            if (w.failed()) return;
            if (!isPciAdapter(nic)) continue;
            if (!any) w.open('[');
            any = true;
            w.next();
            writeNic(w, nic, hostinfo::CanonicalMacOrEmpty(nic.MacAddress).view());
        }
    }
    if (any) {
        w.close(']');
    } else {
        w.null();
    }
}

void putDocument(Buffer& buffer, const jsonOut& doc) {
    Writer w(buffer);
    w.open('{');
    w.key("pci_only_interfaces");
    writePciAdapters(w, doc.AllInterfaces);
    w.key("all_interfaces");
    writeAdapters(w, doc.AllInterfaces);
    w.key("hostinfo_value");
    w.open('{');
    w.key("mac_addresses");
    w.open('[');
    for (const std::string& mac : doc.HostinfoValue.MacAddress) {
        w.next();
        w.string(mac);
    }
    w.close(']');
    w.key("uuid");
    w.string(doc.HostinfoValue.UUID);
    w.close('}');
    w.key("version");
    w.string(doc.Version);
    w.close('}');
}

}  // namespace

bool isPciAdapter(const WinNic& nic) { return nic.PnPDeviceID.starts_with("PCI"); }

std::optional<Error> writeDocument(const jsonOut& doc, std::span<char> buffer, const DocumentSink& sink) {
    Buffer buffered(sink, buffer);
    putDocument(buffered, doc);
    return buffered.finish();
}

}  // namespace collection
