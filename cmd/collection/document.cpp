#include "cmd/collection/document.h"

#include <type_traits>
#include <utility>

#include "hostinfo/hex.h"
#include "hostinfo/utf8.h"

namespace collection {

namespace {

using hostinfo::AdapterList;
using hostinfo::WinNic;

// Writes indented JSON: a container's members each on a line of their own,
// four blanks per open level.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void open(char bracket) {
        out_ += bracket;
        ++level_;
        first_ = true;
    }

    void close(char bracket) {
        --level_;
        if (!first_) newline();
        out_ += bracket;
        first_ = false;
    }

    // Starts the next member of the enclosing container.
    void next() {
        if (!first_) out_ += ',';
        newline();
        first_ = false;
    }

    void key(std::string_view k) {
        next();
        appendJsonString(out_, k);
        out_ += ": ";
    }

    void string(std::string_view s) { appendJsonString(out_, s); }
    void null() { out_ += "null"; }

private:
    void newline() {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(level_) * 4, ' ');
    }

    std::string& out_;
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

// Writes the list; handed a list it may change, frees each record once it is
// written.
template <typename List>
void writeAdapters(Writer& w, List& list) {
    if (!list) return w.null();
    w.open('[');
    for (auto& nic : *list) {
        w.next();
        writeNic(w, nic, nic.MacAddress);
        if constexpr (!std::is_const_v<List>) (void)std::exchange(nic, WinNic{});
    }
    w.close(']');
}

void writePciAdapters(Writer& w, const PciAdapterList& pci, const AdapterList& all) {
    if (!pci) return w.null();
    w.open('[');
    for (const PciAdapter& p : *pci) {
        w.next();
        writeNic(w, (*all)[p.index], p.MacAddress);
    }
    w.close(']');
}

}  // namespace

namespace {

// Bytes that go into a JSON string unchanged: printable ASCII but for the
// quote, the backslash and the three HTML characters.
constexpr bool isPlain(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        while (i < text.size() && isPlain(static_cast<unsigned char>(text[i]))) ++i;
        out.append(text.substr(start, i - start));
        if (i == text.size()) break;

        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = hostinfo::utf8::sequenceLength(text, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
                continue;
            }
            const char32_t cp = hostinfo::utf8::decode(text, i, n);
            if (cp == 0x2028) {
                out += "\\u2028";
            } else if (cp == 0x2029) {
                out += "\\u2029";
            } else {
                out.append(text.substr(i, n));
            }
            i += n;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out += "\\u00"; hostinfo::appendHexByte(out, c);
        }
        ++i;
    }
    out += '"';
}

std::string encodeAdapterList(const AdapterList& list) {
    std::string out;
    Writer w(out);
    writeAdapters(w, list);
    return out;
}

namespace {

// Room for a record at its usual size: its texts, with room for escapes,
// plus the keys and indentation. Reserved but unwritten room costs address
// space only.
std::size_t estimatedSize(const WinNic& nic) {
    return 192 + nic.Name.size() + nic.Description.size() + nic.PnPDeviceID.size() * 2 + nic.MacAddress.size();
}

}  // namespace

std::string encodeDocument(jsonOut doc) {
    std::size_t size = 256 + doc.HostinfoValue.MacAddress.size() * 36;
    if (doc.AllInterfaces) {
        for (const WinNic& nic : *doc.AllInterfaces) size += estimatedSize(nic);
    }
    if (doc.PciOnlyInterfaces) {
        for (const PciAdapter& p : *doc.PciOnlyInterfaces) size += estimatedSize((*doc.AllInterfaces)[p.index]);
    }
    std::string out;
    out.reserve(size + size / 4);
    Writer w(out);
    w.open('{');
    w.key("pci_only_interfaces");
    writePciAdapters(w, doc.PciOnlyInterfaces, doc.AllInterfaces);
    doc.PciOnlyInterfaces.reset();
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
    return out;
}

}  // namespace collection
