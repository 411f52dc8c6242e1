// Path decomposition, composition and the file-readability test. Texts are
// worked on byte by byte; backslash and colon are the only separators.
#include "Dravik3DLL.h"
#include "platform.h"

#include <string>

namespace Quorvel {
namespace {

// Form feed is not in this set, so Trim keeps it, unlike a test with isspace in the C locale.
inline bool is_blank(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\r' || c == ' ';
}

inline bool is_separator(char c)
{
    return c == '\\' || c == ':';
}

// Position of the last separator, or npos.
std::string::size_type separator_position(const std::string& path)
{
    // i stands one past the byte tested, so the unsigned counter ends at 0 without wrapping and an
    // empty path skips the loop.
    for (std::string::size_type i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1]))
            return i - 1;
    return std::string::npos;
}

} // namespace

std::string FileTools::Trim(std::string text)
{
    std::string::size_type begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    // The tail goes first, because erasing the front would shift the position held in end. For
    // all-blank text begin has reached end, and the second erase empties it.
    text.erase(end);
    text.erase(0, begin);
    return text;
}

bool FileTools::File_Exist(const std::string& path)
{
    // c_str() ends the name at its first zero byte, as the C run time reads it.
    return detail::opens_for_reading(path.c_str());
}

std::string FileTools::File_GetFilePath(const std::string& path)
{
    auto s = separator_position(path);
    // The separator stays with the directory part, so this result followed by File_GetFileName
    // gives back the input.
    return s == std::string::npos ? std::string() : path.substr(0, s + 1);
}

std::string FileTools::File_GetFileName(const std::string& path)
{
    auto s = separator_position(path);
    return s == std::string::npos ? path : path.substr(s + 1);
}

std::string FileTools::File_GetFileNameWithoutExt(const std::string& path)
{
    std::string name = File_GetFileName(path);
    // Searching the bare name keeps a dot in a directory from cutting it. Only the last dot
    // counts: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty name.
    auto d = name.rfind('.');
    if (d != std::string::npos)
        name.erase(d);
    return name;
}

std::string FileTools::File_GetFileExt(const std::string& path)
{
    for (std::string::size_type i = path.size(); i > 0; --i) {
        char c = path[i - 1];
        if (c == '.')
            return path.substr(i);
        // A dot before the last separator belongs to a directory, so "v1.2\readme" has no
        // extension.
        if (is_separator(c))
            break;
    }
    return std::string();
}

std::string FileTools::Path_AddBackSlash(const std::string& path)
{
    std::string trimmed = Trim(path);
    // A trailing colon counts as a separator, so "C:" gains no backslash; blank input stays empty.
    if (!trimmed.empty() && !is_separator(trimmed.back()))
        trimmed += '\\';
    return trimmed;
}

std::string FileTools::File_FileName_AddSuffix(const std::string& path, const std::string& suffix)
{
    std::string result = File_GetFilePath(path);
    result += File_GetFileNameWithoutExt(path);
    result += suffix;
    std::string extension = File_GetFileExt(path);
    // A name ending in a bare dot has an empty extension, so the dot is dropped: "a." with suffix
    // "_1" becomes "a_1".
    if (!extension.empty()) {
        result += '.';
        result += extension;
    }
    return result;
}

std::string FileTools::File_FileName_AddIndex(const std::string& path, int index)
{
    return File_FileName_AddSuffix(path, "_" + std::to_string(index));
}

} // namespace Quorvel
