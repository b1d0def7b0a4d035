#pragma once

// A CSV read a piece at a time, as this command writes it and as a
// spreadsheet saves it again: RFC 4180 fields, quoted or not, a byte-order
// mark, CR LF or LF line ends, and a comma, semicolon or tab between fields
// (the first of them outside quotes on the first line decides). A first
// line "#TYPE <type name>", which Export-Csv writes in Windows PowerShell
// 5.1 unless told not to ("Export-Csv"), is passed over.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace report {

// What a row may hold, whatever the file: a field of a MAC address list of
// 65,536 addresses fits.
inline constexpr std::size_t kMaxCsvField = std::size_t{2} << 20;
inline constexpr std::size_t kMaxCsvFields = 256;

// The row's fields and the line it begins on (from 1). An error stops the
// reading and is the reader's.
using CsvRowSink = std::function<std::optional<base::Error>(std::vector<std::string>& fields, std::size_t line)>;

struct CsvReader {
    // Hands each whole row of `piece` to `row`; the error says the line
    // (a field too long, too many fields, a row of another number of fields
    // than the first, a quote inside an unquoted field, text after a
    // closing quote).
    std::optional<base::Error> Feed(std::string_view piece, const CsvRowSink& row);
    // The end of the file: the last row, even without its line end; a
    // quoted field still open is an error.
    std::optional<base::Error> Finish(const CsvRowSink& row);

    // The state between pieces.
    enum class State { Start, Unquoted, Quoted, QuoteInQuoted, AfterCarriageReturn };
    State state = State::Start;
    char separator = 0;  // not yet known
    bool atFileStart = true;
    std::size_t bomMatched = 0;
    std::size_t line = 1;
    std::size_t rowLine = 1;
    std::size_t quoteLine = 1;  // where the quoted field being read began
    std::size_t columns = 0;    // the first row's fields; 0 before it
    bool rowStarted = false;
    std::string field;
    std::vector<std::string> fields;

    // One byte, and the ends of a field and of a row (csv_reader.cpp).
    bool step(char c, const CsvRowSink& row, std::string& failure);
    bool skipBom(char c, bool& skipped, std::string& failure);
    bool stepQuoted(char c, bool& taken, std::string& failure);
    bool endField(std::string& failure);
    bool endRow(const CsvRowSink& row, std::string& failure);
    bool countFields(std::string& failure);
    bool add(char c, std::string& failure);
};

}  // namespace report
