// Values under HKEY_LOCAL_MACHINE (platform/registry.h) for Windows.
#include "platform/registry.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system_message.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

// The 64-bit view, whatever this program's own: a 32-bit build would read
// and write the WOW6432Node copy otherwise.
constexpr REGSAM kView = KEY_WOW64_64KEY;

struct Key {
    HKEY h = nullptr;
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (h != nullptr) RegCloseKey(h);
    }
};

base::Error failure(std::string_view op, std::string_view path, LSTATUS status) {
    return base::Error{std::string(op) + " HKLM\\" + std::string(path) + ": " +
                       SystemMessage(static_cast<int>(status))};
}

bool validUtf16(std::wstring_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// A value's type and data, as UTF-16 units (a REG_DWORD's four bytes in the
// first two).
struct Raw {
    DWORD type = 0;
    std::wstring data;
};

std::expected<std::optional<Raw>, base::Error> query(std::string_view key, std::string_view name) {
    const std::string path = std::string(key) + "\\" + std::string(name);
    Key k;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, toWide(key).c_str(), 0, KEY_QUERY_VALUE | kView, &k.h);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) return std::unexpected(failure("read", path, status));
    const std::wstring value = toWide(name);
    for (DWORD size = 256;;) {
        Raw raw{0, std::wstring(size / sizeof(wchar_t) + 1, L'\0')};
        DWORD got = size;
        status =
            RegQueryValueExW(k.h, value.c_str(), nullptr, &raw.type, reinterpret_cast<BYTE*>(raw.data.data()), &got);
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status == ERROR_MORE_DATA) {
            size = got;
            continue;
        }
        if (status != ERROR_SUCCESS) return std::unexpected(failure("read", path, status));
        if (raw.type == REG_DWORD && got != sizeof(DWORD)) raw.type = REG_NONE;
        raw.data.resize((got + sizeof(wchar_t) - 1) / sizeof(wchar_t));
        return raw;
    }
}

base::Error notA(std::string_view key, std::string_view name, std::string_view what) {
    return base::Error{"read HKLM\\" + std::string(key) + "\\" + std::string(name) + ": " + std::string(what)};
}

// A REG_SZ value need not end with its terminator, or may hold more than
// one: the text is what comes before the first.
std::optional<std::string> text(std::wstring data) {
    if (const auto end = data.find(L'\0'); end != std::wstring::npos) data.resize(end);
    if (!validUtf16(data)) return std::nullopt;
    return fromWide(data);
}

// A REG_MULTI_SZ value: strings each ended by a terminator, the list by an
// empty one. An empty string ends it; a last string without its
// terminator is still one.
std::optional<std::vector<std::string>> strings(std::wstring_view data) {
    std::vector<std::string> out;
    while (!data.empty()) {
        const std::size_t end = std::min(data.find(L'\0'), data.size());
        if (end == 0) break;
        if (!validUtf16(data.substr(0, end))) return std::nullopt;
        out.push_back(fromWide(data.substr(0, end)));
        data.remove_prefix(std::min(end + 1, data.size()));
    }
    return out;
}

}  // namespace

std::expected<std::optional<std::string>, base::Error> ReadMachineText(std::string_view key, std::string_view name) {
    auto raw = query(key, name);
    if (!raw) return std::unexpected(std::move(raw.error()));
    std::optional<Raw>& found = *raw;
    if (!found.has_value()) return std::nullopt;
    if (found->type != REG_SZ) return std::unexpected(notA(key, name, "is not a REG_SZ value"));
    auto read = text(std::move(found->data));
    if (!read) return std::unexpected(notA(key, name, "is not text"));
    return read;
}

std::expected<std::optional<RegistryData>, base::Error> ReadMachineValue(std::string_view key, std::string_view name) {
    auto raw = query(key, name);
    if (!raw) return std::unexpected(std::move(raw.error()));
    std::optional<Raw>& found = *raw;
    if (!found.has_value()) return std::nullopt;
    Raw& r = *found;
    if (r.type == REG_DWORD) {
        DWORD number = 0;
        std::memcpy(&number, r.data.data(), sizeof number);
        return RegistryData{static_cast<std::uint32_t>(number)};
    }
    if (r.type == REG_SZ) {
        auto read = text(std::move(r.data));
        if (!read) return std::unexpected(notA(key, name, "is not text"));
        return RegistryData{std::move(*read)};
    }
    if (r.type == REG_MULTI_SZ) {
        auto read = strings(r.data);
        if (!read) return std::unexpected(notA(key, name, "is not text"));
        return RegistryData{std::move(*read)};
    }
    base::Error refused = notA(key, name, "is not a REG_SZ, REG_DWORD or REG_MULTI_SZ value");
    refused.kind = base::ErrorKind::kRefused;
    return std::unexpected(std::move(refused));
}

std::optional<base::Error> WriteMachineValues(std::string_view key, std::span<const RegistryValue> values,
                                              std::span<const std::string_view> absent) {
    Key k;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, toWide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE | kView, nullptr, &k.h, nullptr);
    if (status != ERROR_SUCCESS) return failure("write", key, status);
    for (const RegistryValue& v : values) {
        const std::wstring name = toWide(v.name);
        if (const auto* text = std::get_if<std::string>(&v.data)) {
            const std::wstring data = toWide(*text);
            status = RegSetValueExW(k.h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        } else if (const auto* strings = std::get_if<std::vector<std::string>>(&v.data)) {
            std::wstring data;
            for (const std::string& each : *strings) data += toWide(each) + L'\0';
            data += L'\0';
            status = RegSetValueExW(k.h, name.c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                    static_cast<DWORD>(data.size() * sizeof(wchar_t)));
        } else {
            const DWORD number = std::get<std::uint32_t>(v.data);
            status =
                RegSetValueExW(k.h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        }
        if (status != ERROR_SUCCESS) return failure("write", key, status);
    }
    for (const std::string_view name : absent) {
        status = RegDeleteValueW(k.h, toWide(name).c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return failure("write", key, status);
    }
    return std::nullopt;
}

}  // namespace platform
