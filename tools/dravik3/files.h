// Reading the input, writing output files safely, and the memory the
// process may take: the operating-system services the tool uses.
#ifndef DRAVIK3_TOOL_FILES_H
#define DRAVIK3_TOOL_FILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace dravik3_tool {

// Which file an input came from (device and inode), so that an output
// is never written onto it. known is false for a built-in sample.
struct FileId {
    bool known = false;
    std::uint64_t device = 0, inode = 0;
};

// Reads a file, or standard input for "-", into one buffer. Throws
// DataError with the system's reason when it cannot.
std::string read_input(const std::string& path, FileId& id);

// Writes content to path through a new file in the same folder, unnamed
// (O_TMPFILE) and linked in when complete where the system allows, else a
// named temporary file removed on failure and on SIGINT, SIGTERM and
// SIGHUP; renamed over the target. Refuses a target that exists and is not
// a regular file (a link, device, FIFO, folder) and one that is any of the
// input files; a replaced file keeps its mode and, where the process may,
// its owner. Throws DataError with the reason; on failure the target is
// untouched and no temporary file is left.
void write_file_safely(const std::string& path, const std::string& content, const std::vector<FileId>& inputs);

// Bytes of memory the process may use: the smaller of the machine's
// physical memory and the process's address-space and data limits.
std::uint64_t memory_limit();

// Large blocks (1 MB and more) are mapped each on its own and returned to
// the system when freed. Otherwise glibc raises that threshold as blocks are
// freed and serves later ones from its heaps, which keep freed memory: the
// parallel reading's parts and the fits' working arrays would then all stay
// in use to the end. Does nothing where the allocator offers no such choice.
void return_freed_memory();

// Makes a write to a closed pipe, or past the file-size limit, fail with an
// error (reported as lost output or a failed write, status 1) instead of
// ending the process by a signal. Does nothing where there are no such
// signals.
void ignore_broken_pipe();

} // namespace dravik3_tool

#endif
