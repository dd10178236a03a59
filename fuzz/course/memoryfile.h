#pragma once

// A fuzz input as an open file that the course readers can read back from.

#include "filebytes.h"
#include "seeds.h"

#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace tavenor::fuzz {

inline std::shared_ptr<const course::FileBytes> fileHolding(const char *name, const void *data, size_t size)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    CHECK(fd >= 0 && ::write(fd, data, size) == ssize_t(size));
    std::shared_ptr<const course::FileBytes> file = course::FileBytes::duplicateOf(fd);
    ::close(fd);
    CHECK(file != nullptr);
    return file;
}

} // namespace tavenor::fuzz
