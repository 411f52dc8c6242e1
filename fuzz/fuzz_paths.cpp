// Path utilities on arbitrary bytes: the decomposition invariants, and what
// Path_AddBackSlash promises of its result.
#include "fuzz_support.h"

#include <Dravik3DLL.h>

using Quorvel::FileTools;
using namespace dravik3_fuzz;

namespace {

// The characters Trim must remove from both ends. Form feed is not among them.
bool is_blank(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\r' || c == ' ';
}

void check_decomposition(const std::string& path)
{
    std::string directory = FileTools::File_GetFilePath(path);
    std::string name = FileTools::File_GetFileName(path);
    std::string stem = FileTools::File_GetFileNameWithoutExt(path);
    std::string extension = FileTools::File_GetFileExt(path);
    DRAVIK3_FUZZ_CHECK(directory + name == path);
    DRAVIK3_FUZZ_CHECK(name.find_first_of("\\:") == std::string::npos);
    DRAVIK3_FUZZ_CHECK(directory.empty() || directory.back() == '\\' || directory.back() == ':');
    // A name ending in a dot belongs here too: "a." has stem "a" and an empty extension, and the
    // dot is put back between them.
    if (name.find('.') != std::string::npos)
        DRAVIK3_FUZZ_CHECK(stem + "." + extension == name);
    else
        DRAVIK3_FUZZ_CHECK(stem == name && extension.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    // Lengths are 0 to 255 for the path and 0 to 15 for the suffix. Both strings come out shorter
    // when the input runs out.
    std::size_t path_length = in.take<std::uint8_t>();
    std::size_t suffix_length = in.take<std::uint8_t>() % 16;
    int index = in.take<int>();
    std::string path = in.take_string(path_length);
    std::string suffix = in.take_string(suffix_length);

    check_decomposition(path);

    std::string trimmed = FileTools::Trim(path);
    DRAVIK3_FUZZ_CHECK(trimmed.empty() || (!is_blank(trimmed.front()) && !is_blank(trimmed.back())));
    // Trimming may only cut the ends, so the result must occur unbroken in the path; an empty
    // result is always found.
    DRAVIK3_FUZZ_CHECK(path.find(trimmed) != std::string::npos);

    std::string with_separator = FileTools::Path_AddBackSlash(path);
    DRAVIK3_FUZZ_CHECK(FileTools::Trim(with_separator) == with_separator);
    // A blank path must stay empty rather than become a lone separator. A colon counts as an
    // ending, as in "C:".
    if (trimmed.empty())
        DRAVIK3_FUZZ_CHECK(with_separator.empty());
    else
        DRAVIK3_FUZZ_CHECK(with_separator.back() == '\\' || with_separator.back() == ':');

    std::string with_suffix = FileTools::File_FileName_AddSuffix(path, suffix);
    std::string extension = FileTools::File_GetFileExt(path);
    // With an empty extension no dot is written, so "a." with suffix "x" becomes "ax".
    std::string expected = FileTools::File_GetFilePath(path) + FileTools::File_GetFileNameWithoutExt(path) + suffix +
                           (extension.empty() ? "" : "." + extension);
    DRAVIK3_FUZZ_CHECK(with_suffix == expected);
    std::string with_index = FileTools::File_FileName_AddIndex(path, index);
    // The index may be negative: -3 turns a.txt into a_-3.txt.
    DRAVIK3_FUZZ_CHECK(with_index == FileTools::File_FileName_AddSuffix(path, "_" + std::to_string(index)));
    // The suffix can itself hold separators or dots, so the new path is split and checked afresh.
    check_decomposition(with_suffix);
    return 0;
}
