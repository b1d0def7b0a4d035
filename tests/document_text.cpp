#include "document_text.h"

#include <optional>
#include <vector>

namespace document {

std::string encodeDocument(const jsonOut& doc) {
    std::string out;
    std::vector<char> buffer(kDocumentBufferSize);
    writeDocument(doc, buffer, [&](std::string_view bytes) {
        out.append(bytes);
        return std::optional<base::Error>();
    });
    return out;
}

std::string encodeAdapterList(const hostinfo::AdapterList& list) {
    jsonOut doc;
    doc.AllInterfaces = list;
    const std::string text = encodeDocument(doc);
    // A raw '"' or line break never stands inside a written string, so the
    // key and the next member are found only where they are written as such.
    constexpr std::string_view kKey = "\"all_interfaces\": ";
    const std::size_t start = text.find(kKey) + kKey.size();
    return text.substr(start, text.find(",\n    \"hostinfo_value\": ", start) - start);
}

std::string jsonString(std::string_view text) {
    // The version is the document's last value: everything after it is the
    // line break and the closing brace.
    jsonOut doc;
    const std::size_t start = encodeDocument(doc).size() - std::string_view("\"\"\n}").size();
    doc.Version = std::string(text);
    const std::string written = encodeDocument(doc);
    return written.substr(start, written.size() - start - 2);
}

}  // namespace document
