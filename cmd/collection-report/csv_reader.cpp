#include "cmd/collection-report/csv_reader.h"

namespace report {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

base::Error atLine(std::size_t line, const std::string& what) {
    return base::Error{"line " + std::to_string(line) + ": " + what};
}

bool isSeparator(char c) { return c == ',' || c == ';' || c == '\t'; }

}  // namespace

std::optional<base::Error> CsvReader::Feed(std::string_view piece, const CsvRowSink& row) {
    const auto endField = [&]() -> std::optional<base::Error> {
        if (fields.size() == kMaxCsvFields)
            return atLine(line, "more than " + std::to_string(kMaxCsvFields) + " fields");
        fields.push_back(std::move(field));
        field.clear();
        return std::nullopt;
    };
    const auto endRow = [&]() -> std::optional<base::Error> {
        if (auto err = endField()) return err;
        // A line with nothing on it is no row.
        std::optional<base::Error> err;
        if (fields.size() > 1 || !fields[0].empty() || rowStarted) err = row(fields, rowLine);
        fields.clear();
        rowStarted = false;
        return err;
    };
    const auto add = [&](char c) -> std::optional<base::Error> {
        if (field.size() == kMaxCsvField)
            return atLine(line, "a field longer than " + std::to_string(kMaxCsvField) + " bytes");
        field += c;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        // The byte-order mark, which may come split across pieces.
        if (atFileStart) {
            if (c == kBom[bomMatched]) {
                if (++bomMatched == kBom.size()) atFileStart = false;
                continue;
            }
            if (bomMatched != 0) return atLine(1, "a broken byte-order mark");
            atFileStart = false;
        }
        if (state == State::AfterCarriageReturn) {
            state = State::Start;
            if (c == '\n') continue;
        }
        if (state == State::Start) {
            rowLine = fields.empty() ? line : rowLine;
            if (c == '"') {
                state = State::Quoted;
                quoteLine = line;
                rowStarted = true;
                continue;
            }
            state = State::Unquoted;
        }
        if (state == State::Quoted) {
            if (c == '"') {
                state = State::QuoteInQuoted;
            } else {
                if (c == '\n') ++line;
                if (auto err = add(c)) return err;
            }
            continue;
        }
        if (state == State::QuoteInQuoted) {
            if (c == '"') {
                state = State::Quoted;
                if (auto err = add(c)) return err;
                continue;
            }
            if (c != '\r' && c != '\n' && !(separator == 0 ? isSeparator(c) : c == separator)) {
                return atLine(line, "text after a closing quote");
            }
            state = State::Unquoted;  // the separator or line end, below
        }
        // Unquoted.
        if (separator == 0 && isSeparator(c)) separator = c;
        if (c == separator) {
            if (auto err = endField()) return err;
            rowStarted = true;
            state = State::Start;
        } else if (c == '\r' || c == '\n') {
            if (auto err = endRow()) return err;
            ++line;
            state = c == '\r' ? State::AfterCarriageReturn : State::Start;
        } else if (c == '"') {
            return atLine(line, "a quote inside a field that does not begin with one");
        } else if (auto err = add(c)) {
            return err;
        }
    }
    return std::nullopt;
}

std::optional<base::Error> CsvReader::Finish(const CsvRowSink& row) {
    if (atFileStart && bomMatched != 0) return atLine(1, "a broken byte-order mark");
    if (state == State::Quoted) return atLine(quoteLine, "a quoted field that never ends");
    if (state == State::Unquoted || state == State::QuoteInQuoted || !fields.empty()) {
        // The last row, without its line end.
        state = State::Start;
        if (!field.empty() || !fields.empty() || rowStarted) {
            fields.push_back(std::move(field));
            field.clear();
            std::optional<base::Error> err = row(fields, rowLine);
            fields.clear();
            return err;
        }
    }
    return std::nullopt;
}

}  // namespace report
