/*
 * Splits delimited text into records in one forward pass and renders text for messages. Each call
 * to next skips to a line that holds data, settles the separator if none is set yet, then cuts
 * fields off at pos_ until the record ends. Fields are views into the caller's text, except those
 * with doubled quotes, which quoted_field rebuilds in unescaped_. Since next clears that store, a
 * caller must copy what it wants to keep before calling again. The two free functions share no
 * state with the reader.
 */
#include "csv.h"

#include "tool_errors.h"

#include <cstdio>

namespace dravik3_tool {

CsvReader::CsvReader(std::string_view text) : text_(text)
{
    // position() counts from the start of the text, so these three bytes are included in it.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
        pos_ = 3;
}

// Looks at the first record for a separator, skipping quoted parts.
void CsvReader::choose_separator()
{
    // A doubled quote flips in_quotes twice and so leaves it as it was.
    bool seen[3] = {false, false, false};
    const char candidates[3] = {';', '\t', ','};
    bool in_quotes = false;
    for (std::size_t i = pos_; i < text_.size(); ++i) {
        char c = text_[i];
        if (c == '"')
            in_quotes = !in_quotes;
        else if (!in_quotes && c == '\n')
            break;
        else if (!in_quotes)
            for (int k = 0; k < 3; ++k)
                if (c == candidates[k])
                    seen[k] = true;
    }
    separator_ = ',';
    // Counting down lets the lowest index write last, so rank decides and not position: in "a,b;c"
    // both ';' and ',' are seen and ';' wins.
    for (int k = 2; k >= 0; --k)
        if (seen[k])
            separator_ = candidates[k];
}

// pos_ is just past the opening quote. Returns the field's content and
// leaves pos_ just past the closing quote.
std::string_view CsvReader::quoted_field()
{
    // line_ moves on over line ends inside the quotes, so the opening line is kept for the error.
    std::uint64_t opened_on = line_;
    std::size_t start = pos_;
    std::string* copy = nullptr;
    while (true) {
        std::size_t quote = text_.find('"', pos_);
        if (quote == std::string_view::npos)
            throw DataError("line " + std::to_string(opened_on) + ": a quoted field is never closed");
        for (std::size_t i = pos_; i < quote; ++i)
            if (text_[i] == '\n')
                ++line_;
        if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
            // A doubled quote: the field is copied without the second one.
            if (copy == nullptr) {
                // A deque keeps its elements in place as it grows, so views of this record's
                // earlier rebuilt fields stay valid; a vector could move the strings.
                unescaped_.emplace_back();
                copy = &unescaped_.back();
            }
            // The piece includes the first quote of the pair. For a""b" this appends a", the next
            // round appends b, and the result is a"b.
            copy->append(text_.substr(pos_, quote + 1 - pos_));
            pos_ = quote + 2;
            continue;
        }
        if (copy == nullptr) {
            pos_ = quote + 1;
            return text_.substr(start, quote - start);
        }
        copy->append(text_.substr(pos_, quote - pos_));
        pos_ = quote + 1;
        return *copy;
    }
}

bool CsvReader::next(std::vector<std::string_view>& fields)
{
    fields.clear();
    unescaped_.clear();
    const std::size_t size = text_.size();
    // Skips blank and comment lines.
    while (true) {
        // The scan uses i and leaves pos_ alone until the line is known to be skipped, because
        // leading tabs may be separators of empty fields.
        std::size_t i = pos_;
        while (i < size && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\r'))
            ++i;
        if (i >= size) {
            pos_ = size;
            return false;
        }
        if (text_[i] == '\n') {
            pos_ = i + 1;
            ++line_;
            continue;
        }
        if (text_[i] == '#') {
            std::size_t end = text_.find('\n', i);
            if (end == std::string_view::npos) {
                pos_ = size;
                return false;
            }
            pos_ = end + 1;
            ++line_;
            continue;
        }
        break;
    }
    if (separator_ == 0)
        choose_separator();
    // Taken before the fields are read, since a quoted one may advance line_.
    record_line_ = line_;
    const char sep = separator_;
    // The separator is never blank, or tab-separated empty fields would vanish. Counting '\r' as
    // blank drops the CR of a CRLF ending.
    auto blank = [sep](char c) { return (c == ' ' || c == '\t' || c == '\r') && c != sep; };
    while (true) {
        while (pos_ < size && blank(text_[pos_]))
            ++pos_;
        std::string_view field;
        if (pos_ < size && text_[pos_] == '"') {
            ++pos_;
            field = quoted_field();
            while (pos_ < size && blank(text_[pos_]))
                ++pos_;
            // The column is the field's number in the record, counted from 1; the line is the one
            // where the quote closed.
            if (pos_ < size && text_[pos_] != sep && text_[pos_] != '\n')
                throw DataError("line " + std::to_string(line_) + ", column " + std::to_string(fields.size() + 1) +
                                ": text after the closing quote of a field");
        } else {
            std::size_t start = pos_;
            while (pos_ < size && text_[pos_] != sep && text_[pos_] != '\n')
                ++pos_;
            std::size_t end = pos_;
            while (end > start && blank(text_[end - 1]))
                --end;
            field = text_.substr(start, end - start);
        }
        fields.push_back(field);
        // Going round again after a separator is what gives "a," its second, empty field, even at
        // the end of the text.
        if (pos_ < size && text_[pos_] == sep) {
            ++pos_;
            continue;
        }
        if (pos_ < size) { // a line end
            ++pos_;
            ++line_;
        }
        return true;
    }
}

std::string shown(std::string_view field)
{
    constexpr std::size_t limit = 40;
    std::string out = "'";
    // The limit counts input bytes, so 40 escaped ones give 160 characters.
    std::size_t n = field.size() < limit ? field.size() : limit;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large values and print as two hex
        // digits.
        auto c = static_cast<unsigned char>(field[i]);
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    out += "'";
    if (n < field.size())
        out += "... (" + std::to_string(field.size()) + " bytes)";
    return out;
}

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
        out += buf;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                escape(c);
            else if (c == '\\')
                out += "\\\\";
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence is kept (but a C1 control, U+0080 to
        // U+009F); any other byte is escaped.
        std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        // A sequence cut off by the end of the text fails here, before the loop could index past
        // it.
        bool whole = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; whole && k < n; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // C2 85, for one, is U+0085 and comes out as \xC2\x85, one byte per round.
        if (whole && n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            whole = false;
        if (whole && n == 3) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            // ED A0 80 would decode to U+D800, a surrogate.
            whole = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0); // overlong, surrogate
        }
        if (whole && n == 4) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            whole = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90); // overlong, above U+10FFFF
        }
        if (whole) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // Only this byte is consumed, so a good character after a broken start survives: C3 41
            // becomes \xC3A.
            escape(c);
            ++i;
        }
    }
    return out;
}

} // namespace dravik3_tool
