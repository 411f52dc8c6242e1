// A strict reader of comma-separated text: one buffer, fields as views.
#ifndef DRAVIK3_TOOL_CSV_H
#define DRAVIK3_TOOL_CSV_H

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace dravik3_tool {

// Reads records from text held elsewhere, which must outlive the reader.
// Rules: a UTF-8 byte-order mark at the start is skipped; lines end in LF
// or CRLF; blank lines and lines whose first non-blank character is '#'
// are skipped; the separator is the first of ';', tab and ',' found in the
// first record (outside quotes), ',' when there is none; spaces around a
// field are dropped; a field may be quoted with '"', a doubled quote
// standing for one, and may then hold separators and line ends; a trailing
// separator ends the record with an empty field.
class CsvReader {
public:
    explicit CsvReader(std::string_view text);
    // Part of a text whose separator is known, starting at a record.
    CsvReader(std::string_view part, char separator) : text_(part), separator_(separator) {}

    // The next record's fields, or false at the end of the text. Throws
    // DataError for a quote that is never closed or text after a closing
    // quote. The views stay valid until the next call.
    bool next(std::vector<std::string_view>& fields);

    // The 1-based line on which the last record read starts.
    std::uint64_t line() const { return record_line_; }
    char separator() const { return separator_; }
    // Offset in the text just past the last record read.
    std::size_t position() const { return pos_; }

private:
    void choose_separator();
    std::string_view quoted_field();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t record_line_ = 0;
    char separator_ = 0;
    std::deque<std::string> unescaped_; // fields that held doubled quotes
};

// A field as it may be echoed in a message: at most about 40 characters,
// quotes, backslashes and bytes outside printable ASCII shown escaped,
// in single quotes, with the full length when cut short.
std::string shown(std::string_view field);

// A name (a file's, which may hold any bytes) for the terminal: control
// characters, C1 controls and bytes that are no UTF-8 written as \xNN, a
// backslash as \\; everything else, UTF-8 letters included, as it is.
std::string printable(std::string_view text);

} // namespace dravik3_tool

#endif
