#include "cmd/collection-report/csv_reader.h"

namespace report {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string atLine(std::size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

bool isSeparator(char c) { return c == ',' || c == ';' || c == '\t'; }

}  // namespace

// The steps below say why the reading stops in `failure` and return false;
// plain text rather than an optional error keeps each step's flow simple.

bool CsvReader::endField(std::string& failure) {
    if (fields.size() == kMaxCsvFields) {
        failure = atLine(line, "more than " + std::to_string(kMaxCsvFields) + " fields");
        return false;
    }
    fields.push_back(std::move(field));
    field.clear();
    return true;
}

bool CsvReader::endRow(const CsvRowSink& row, std::string& failure) {
    if (!endField(failure)) return false;
    // A line with nothing on it is no row; nor is the type line Export-Csv
    // writes first in Windows PowerShell 5.1 (#TYPE <type name>), which
    // holds no separator, so none is decided by it.
    const bool typeLine = columns == 0 && fields.size() == 1 && fields[0].starts_with("#TYPE ") && !rowStarted;
    const bool isRow = !typeLine && (fields.size() > 1 || !fields[0].empty() || rowStarted);
    if (isRow && !countFields(failure)) return false;
    auto err = isRow ? row(fields, rowLine) : std::nullopt;
    fields.clear();
    rowStarted = false;
    if (err) failure = std::move(err->text);
    return failure.empty();
}

bool CsvReader::countFields(std::string& failure) {
    if (columns == 0) columns = fields.size();
    if (fields.size() == columns) return true;
    // A row cut short, or one with a field more, would be read against the
    // wrong columns.
    failure = atLine(rowLine, std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                                  ", where the first line has " + std::to_string(columns));
    return false;
}

bool CsvReader::add(char c, std::string& failure) {
    if (field.size() == kMaxCsvField) {
        failure = atLine(line, "a field longer than " + std::to_string(kMaxCsvField) + " bytes");
        return false;
    }
    field += c;
    return true;
}

bool CsvReader::skipBom(char c, bool& skipped, std::string& failure) {
    // The byte-order mark, which may come split across pieces.
    skipped = false;
    if (!atFileStart) return true;
    if (c == kBom[bomMatched]) {
        if (++bomMatched == kBom.size()) atFileStart = false;
        skipped = true;
        return true;
    }
    if (bomMatched != 0) {
        failure = atLine(1, "a broken byte-order mark");
        return false;
    }
    atFileStart = false;
    return true;
}

bool CsvReader::stepQuoted(char c, bool& taken, std::string& failure) {
    taken = true;
    if (state == State::Quoted) {
        if (c == '"') {
            state = State::QuoteInQuoted;
            return true;
        }
        if (c == '\n') ++line;
        return add(c, failure);
    }
    // After a quote inside a quoted field: a second one is a quote in the
    // text; otherwise the field ended, and only the separator (the known
    // one, or any, before it is known) or a line end may follow.
    if (c == '"') {
        state = State::Quoted;
        return add(c, failure);
    }
    if (c != '\r' && c != '\n' && !(separator == 0 ? isSeparator(c) : c == separator)) {
        failure = atLine(line, "text after a closing quote");
        return false;
    }
    state = State::Unquoted;
    taken = false;  // the separator or line end, as an unquoted field's
    return true;
}

bool CsvReader::step(char c, const CsvRowSink& row, std::string& failure) {
    bool done = false;
    if (!skipBom(c, done, failure)) return false;
    if (done) return true;
    if (state == State::AfterCarriageReturn) {
        state = State::Start;
        if (c == '\n') return true;
    }
    if (state == State::Start) {
        rowLine = fields.empty() ? line : rowLine;
        if (c == '"') {
            state = State::Quoted;
            quoteLine = line;
            rowStarted = true;
            return true;
        }
        state = State::Unquoted;
    }
    if (state == State::Quoted || state == State::QuoteInQuoted) {
        if (!stepQuoted(c, done, failure)) return false;
        if (done) return true;
    }
    // Unquoted.
    if (separator == 0 && isSeparator(c)) separator = c;
    if (c == separator) {
        rowStarted = true;
        state = State::Start;
        return endField(failure);
    }
    if (c == '\r' || c == '\n') {
        if (!endRow(row, failure)) return false;
        ++line;
        state = c == '\r' ? State::AfterCarriageReturn : State::Start;
        return true;
    }
    if (c == '"') {
        failure = atLine(line, "a quote inside a field that does not begin with one");
        return false;
    }
    return add(c, failure);
}

std::optional<base::Error> CsvReader::Feed(std::string_view piece, const CsvRowSink& row) {
    std::string failure;
    for (const char c : piece) {
        if (!step(c, row, failure)) return base::Error{std::move(failure)};
    }
    return std::nullopt;
}

std::optional<base::Error> CsvReader::Finish(const CsvRowSink& row) {
    if (atFileStart && bomMatched != 0) return base::Error{atLine(1, "a broken byte-order mark")};
    if (state == State::Quoted) return base::Error{atLine(quoteLine, "a quoted field that never ends")};
    const bool open = state == State::Unquoted || state == State::QuoteInQuoted || !fields.empty();
    if (!open || (field.empty() && fields.empty() && !rowStarted)) return std::nullopt;
    // The last row, without its line end.
    state = State::Start;
    fields.push_back(std::move(field));
    field.clear();
    if (std::string failure; !countFields(failure)) return base::Error{std::move(failure)};
    auto err = row(fields, rowLine);
    fields.clear();
    return err;
}

}  // namespace report
