// An input's text as the readers take it: a large regular file mapped
// read-only instead of copied into a buffer, everything else read.
#ifndef DRAVIK3_TOOL_INPUT_TEXT_H
#define DRAVIK3_TOOL_INPUT_TEXT_H

#include "files.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace dravik3_tool {

class InputText {
public:
    InputText() = default;
    explicit InputText(std::string text) : text_(std::move(text)) {}
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;
    InputText(InputText&& other) noexcept { take(other); }
    InputText& operator=(InputText&& other) noexcept
    {
        if (this != &other) {
            unmap();
            take(other);
        }
        return *this;
    }
    ~InputText() { unmap(); }

    std::string_view view() const
    {
        return mapped_ != nullptr ? std::string_view(mapped_, size_) : std::string_view(text_);
    }

    // A text mapped from a file (for the mapping's owner only).
    static InputText mapped(const char* start, std::size_t size)
    {
        InputText t;
        t.mapped_ = start;
        t.size_ = size;
        return t;
    }

private:
    void unmap() noexcept;
    void take(InputText& other) noexcept
    {
        text_ = std::move(other.text_);
        mapped_ = other.mapped_;
        size_ = other.size_;
        other.mapped_ = nullptr;
        other.size_ = 0;
    }

    std::string text_;
    const char* mapped_ = nullptr;
    std::size_t size_ = 0;
};

// As read_input, but a regular file of 1 MB or more is mapped into memory
// instead of read: the readers then take their text straight from the
// system's cache of the file, with no buffer to fill and no copy. The file
// must not be cut short while it is read (the system ends a process that
// reads a mapped page past the end of its file).
InputText map_input(const std::string& path, FileId& id);

} // namespace dravik3_tool

#endif
