/*
 * Gives the readers an input's text, mapping a large regular file and leaving the rest to
 * read_input(). map_input() tries the mapping where the platform has it and falls back to reading
 * when it fails, so callers handle one kind of result. The InputText returned owns the mapping and
 * releases it on destruction or when assigned over, so a view taken from it must not outlive it.
 */
#include "input_text.h"

#include "csv.h"
#include "serve_io.h"
#include "tool_errors.h"

#include <cerrno>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define DRAVIK3_TOOL_MAPS_FILES 1
#endif

namespace dravik3_tool {

void InputText::unmap() noexcept
{
#if defined(DRAVIK3_TOOL_MAPS_FILES)
    // munmap needs the length that was mapped, so size_ has to keep it until here. Clearing both
    // members makes a second call do nothing.
    if (mapped_ != nullptr)
        ::munmap(const_cast<char*>(mapped_), size_);
#endif
    mapped_ = nullptr;
    size_ = 0;
}

InputText map_input(const std::string& path, FileId& id)
{
#if defined(DRAVIK3_TOOL_MAPS_FILES)
    if (path != "-" && ServedIo::current() == nullptr) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            // A file larger than a quarter of memory_limit() is left to the reader.
            const std::uint64_t most = memory_limit() / 4;
            const bool mappable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= (1 << 20) &&
                                  static_cast<std::uint64_t>(st.st_size) <= most;
            void* start = MAP_FAILED;
            if (mappable) {
                const auto size = static_cast<std::size_t>(st.st_size);
                start = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (start != MAP_FAILED)
                    ::madvise(start, size, MADV_SEQUENTIAL); // advice only
            }
            ::close(fd);
            // The mapping stays valid after its descriptor is closed.
            if (start != MAP_FAILED) {
                id = FileId{};
                id.known = true;
                id.device = static_cast<std::uint64_t>(st.st_dev);
                id.inode = static_cast<std::uint64_t>(st.st_ino);
                return InputText::mapped(static_cast<const char*>(start), static_cast<std::size_t>(st.st_size));
            }
        }
        // Anything else (a small file, a device, an error) is read, with
        // the reader's messages.
    }
#endif
    return InputText(read_input(path, id));
}

} // namespace dravik3_tool
