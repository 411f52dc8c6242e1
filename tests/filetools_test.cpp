// Path decomposition and composition, trimming and the file test.
#include "support/host_view.h"

#include <Dravik3DLL.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <string>

#if defined(_WIN32)
#  include <process.h>
#else
#  include <dirent.h>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

using Quorvel::FileTools;

namespace {

using namespace std::string_literals;

// The expected parts of one path. The directory runs through the last backslash or colon and the
// name is the rest, so the two joined give the path back. The last dot in the name parts stem from
// extension. A forward slash is an ordinary byte: "C:/data/run.log" has directory "C:" and stem
// "/data/run".
struct PathCase {
    std::string path, directory, name, stem, extension;
};

// Every backslash below is one byte 92.
const PathCase path_cases[] = {
    {R"(C:\data\run.log)", R"(C:\data\)", "run.log", "run", "log"},
    {R"(C:\data\)", R"(C:\data\)", "", "", ""},
    {R"(C:\data)", R"(C:\)", "data", "data", ""},
    {"C:", "C:", "", "", ""},
    {"C:run.log", "C:", "run.log", "run", "log"},
    {"run.log", "", "run.log", "run", "log"},
    {"archive.tar.gz", "", "archive.tar.gz", "archive.tar", "gz"},
    {".profile", "", ".profile", "", "profile"},
    {"notes.", "", "notes.", "notes", ""},
    {R"(C:\my.dir\readme)", R"(C:\my.dir\)", "readme", "readme", ""},
    {"C:/data/run.log", "C:", "/data/run.log", "/data/run", "log"},
    {"logs.old/run", "", "logs.old/run", "logs", "old/run"},
    {R"(\\host\share\a.txt)", R"(\\host\share\)", "a.txt", "a", "txt"},
    {"", "", "", "", ""},
    {R"( C:\data\run.log )", R"( C:\data\)", "run.log ", "run", "log "},
    // zero bytes are ordinary bytes
    {"a\0b\\c\0.d\0x"s, "a\0b\\"s, "c\0.d\0x"s, "c\0"s, "d\0x"s},
};

TEST(PathDecomposition, Table)
{
    for (const auto& c : path_cases) {
        SCOPED_TRACE("path [" + c.path + "]");
        EXPECT_EQ(FileTools::File_GetFilePath(c.path), c.directory);
        EXPECT_EQ(FileTools::File_GetFileName(c.path), c.name);
        EXPECT_EQ(FileTools::File_GetFileNameWithoutExt(c.path), c.stem);
        EXPECT_EQ(FileTools::File_GetFileExt(c.path), c.extension);
    }
}

TEST(PathDecomposition, InvariantsOverGeneratedPaths)
{
    // A char array without a terminator, so sizeof counts the twelve listed bytes, the zero byte
    // among them. Dot and backslash are listed twice to be drawn twice as often. The upper bound
    // of pick is inclusive, hence the minus one.
    const char alphabet[] = {'a', 'B', '.', '\\', ':', '/', ' ', '\t', '\0', '\xa0', '.', '\\'};
    // The fixed seed repeats the same paths from run to run with one standard library; how
    // uniform_int_distribution maps the draws may differ between libraries.
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> length(0, 24), pick(0, sizeof alphabet - 1);
    for (int trial = 0; trial < 5000; ++trial) {
        std::string path;
        // The length is drawn once, in the initializer; a draw of 0 leaves the path empty.
        for (int i = length(rng); i > 0; --i)
            path += alphabet[pick(rng)];
        std::string directory = FileTools::File_GetFilePath(path);
        std::string name = FileTools::File_GetFileName(path);
        std::string stem = FileTools::File_GetFileNameWithoutExt(path);
        std::string extension = FileTools::File_GetFileExt(path);
        ASSERT_EQ(directory + name, path);
        // The sum above would also hold for a cut too far left; a name free of separators rules
        // that out.
        ASSERT_EQ(name.find_first_of("\\:"), std::string::npos) << path;
        if (name.find('.') != std::string::npos)
            ASSERT_EQ(stem + "." + extension, name) << path;
        else
            ASSERT_EQ(stem, name) << path;
        // Needed beside the sum of stem and extension: cutting "a.b.c" at its first dot would
        // satisfy that sum too, with extension "b.c".
        ASSERT_EQ(extension.find('.'), std::string::npos) << path;
    }
}

// Also used by the AddBackSlash test, where trimmed holds the whole expected result, added
// backslash included.
struct TrimCase {
    std::string text, trimmed;
};

TEST(Trim, Table)
{
    // Space, tab, line feed, carriage return and vertical tab go from both ends; form feed, zero
    // byte and 0xA0 stay. The 0xA0 literal is split because a hex escape would take the following
    // "abc" as further digits.
    const TrimCase cases[] = {
        {"", ""},
        {"  \t \t  ", ""},
        {"\t C:\\data\r\n", "C:\\data"},
        {" a b ", "a b"},
        {"\v\rx ", "x"},
        {"\fabc\f", "\fabc\f"},
        {"\0abc"s, "\0abc"s},
        {"\xa0"
         "abc",
         "\xa0"
         "abc"},
        {"\n\t\v\r abc \t\n\v\r", "abc"},
        {"x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTools::Trim(c.text), c.trimmed) << "[" << c.text << "]";
}

TEST(PathComposition, AddBackSlash)
{
    // The text is trimmed first, then gets a backslash unless it is empty or ends in a backslash
    // or colon. A final forward slash does not count, so "data/" becomes "data/\".
    const TrimCase cases[] = {
        {"", ""},
        {"   ", ""},
        {" C:\\data ", "C:\\data\\"},
        {"C:\\data\\", "C:\\data\\"},
        {"C:", "C:"},
        {"data", "data\\"},
        {"data/", "data/\\"},
        {"\\\\host\\share", "\\\\host\\share\\"},
    };
    for (const auto& c : cases) {
        // A named copy, so that a change made through a reference parameter would show in the
        // second check.
        std::string argument = c.text;
        EXPECT_EQ(FileTools::Path_AddBackSlash(argument), c.trimmed) << "[" << c.text << "]";
        EXPECT_EQ(argument, c.text);
    }
}

TEST(PathComposition, AddSuffix)
{
    // The suffix goes between stem and extension, and nothing is trimmed. An empty extension loses
    // its dot even when the suffix is empty: "notes." becomes "notes".
    struct Case {
        std::string path, suffix, result;
    } cases[] = {
        {"C:\\data\\run.log", "_old", "C:\\data\\run_old.log"},
        {"run", "_old", "run_old"},
        {"archive.tar.gz", "_old", "archive.tar_old.gz"},
        {".profile", "_old", "_old.profile"},
        {"notes.", "_old", "notes_old"},
        {"C:\\data\\", "_old", "C:\\data\\_old"},
        {"", "_old", "_old"},
        {"C:run.log", "_old", "C:run_old.log"},
        {"C:/data/run.log", "_2", "C:/data/run_2.log"},
        {"logs.old/run", "_2", "logs_2.old/run"},
        {" run.log ", "_old", " run_old.log "},
        {"run.log", "", "run.log"},
        {"notes.", "", "notes"},
        {"run.log", ".bak", "run.bak.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTools::File_FileName_AddSuffix(c.path, c.suffix), c.result)
            << "[" << c.path << "] + [" << c.suffix << "]";
}

TEST(PathComposition, AddIndex)
{
    // The index is written in decimal after an underscore, zero and the minus sign included. The
    // smallest int is spelled as a difference because 2147483648 does not fit a 32-bit int.
    struct Case {
        std::string path;
        int index;
        std::string result;
    } cases[] = {
        {"C:\\data\\run.log", 3, "C:\\data\\run_3.log"},
        {"C:\\data\\run.log", 0, "C:\\data\\run_0.log"},
        {"C:\\data\\run.log", -12, "C:\\data\\run_-12.log"},
        {"run", 2147483647, "run_2147483647"},
        {"run", -2147483647 - 1, "run_-2147483648"},
        {"notes.", 1, "notes_1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTools::File_FileName_AddIndex(c.path, c.index), c.result)
            << "[" << c.path << "] " << c.index;
}

long process_id()
{
#if defined(_WIN32)
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(getpid());
#endif
}

#if !defined(_WIN32)
// The count includes the "." and ".." entries and the descriptor opendir itself holds, so it
// serves for comparing two calls, not as an absolute number.
int open_descriptors()
{
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr)
            ++count;
        closedir(d);
    }
    return count;
}
#endif

class FileExist : public testing::Test {
protected:
    // One file per test and process: ctest runs the tests of this fixture
    // in parallel processes.
    std::string file = testing::TempDir() + "dravik3_file_exist_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(process_id()) + ".txt";
    void SetUp() override
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        // A fatal failure here keeps the test body from running without its file.
        ASSERT_NE(f, nullptr);
        std::fputs("content", f);
        std::fclose(f);
    }
    void TearDown() override { std::remove(file.c_str()); }
};

TEST_F(FileExist, AnswersWhetherAFileCanBeOpenedForReading)
{
    EXPECT_TRUE(FileTools::File_Exist(file));
    EXPECT_FALSE(FileTools::File_Exist(file + ".missing"));
    EXPECT_FALSE(FileTools::File_Exist(""));
    // A directory is not a file here, although some C libraries let fopen open one for reading.
    EXPECT_FALSE(FileTools::File_Exist(testing::TempDir()));
    EXPECT_FALSE(FileTools::File_Exist("."));
    // The name ends at its first zero byte: the garbage after it is ignored, and a leading zero
    // byte leaves an empty name.
    EXPECT_TRUE(FileTools::File_Exist(file + "\0garbage"s));
    EXPECT_FALSE(FileTools::File_Exist("\0"s + file));
    // The file is left as it was.
    std::FILE* f = std::fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    // Asking for 16 bytes would reveal added content as well as lost content; the zeroed rest of
    // buf ends the string.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 7u);
    std::fclose(f);
    EXPECT_STREQ(buf, "content");
}

TEST_F(FileExist, LeavesNoDescriptorOpen)
{
#if defined(_WIN32)
    GTEST_SKIP() << "descriptor count read from /proc";
#else
    int before = open_descriptors();
    // An existing file, a directory and a missing file take different outcomes; one descriptor
    // leaked per call in one of them would raise the count by 2000.
    for (int i = 0; i < 2000; ++i) {
        FileTools::File_Exist(file);
        FileTools::File_Exist(testing::TempDir());
        FileTools::File_Exist(file + ".missing");
    }
    EXPECT_EQ(open_descriptors(), before);
#endif
}

// A FIFO without a writer: opening it for reading in the ordinary blocking
// way waits until some process opens it for writing, which may be never.
TEST_F(FileExist, AnswersAtOnceForAFifoWithoutWriter)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no FIFOs in the file system";
#else
    std::string fifo = file + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The async policy forces a separate thread; a deferred call would not start until waited for,
    // and wait_for would never report ready.
    auto answer = std::async(std::launch::async, [&] { return FileTools::File_Exist(fifo); });
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Release the waiting open (a writer may open without blocking once
        // a reader waits), so that the failure is reported, not a hang.
        int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // The task refers to the local fifo by reference, so it must finish before the test
        // returns.
        answer.wait();
        if (writer >= 0)
            close(writer);
        // FAIL returns from the test, and TearDown removes just the regular file, so the FIFO is
        // removed first.
        std::remove(fifo.c_str());
        FAIL() << "File_Exist waited for a writer of the FIFO";
    }
    // It can be opened for reading, as a file can.
    EXPECT_TRUE(answer.get());
    std::remove(fifo.c_str());
#endif
}

} // namespace
