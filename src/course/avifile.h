#pragma once

#include <QString>

namespace tavenor::course {

// What the presentation video's file is, told from its size and its RIFF chunk headers alone
// (a few small reads; the file is never read whole). The media layer reads a file's header
// chunks and its index whole into memory: a file that would make it hold more than a few dozen
// megabytes is refused before it is handed over, and so is a file over 2 GiB.
enum class AviFileCheck {
    Playable,
    Missing,      // no such file
    NotRegular,   // a folder, a FIFO, a device
    Unreadable,   // cannot be opened or read
    NotAvi,       // no "RIFF....AVI " head
    TooLarge,     // over kMaxAviFileSize
    HugeChunk,    // a header or index chunk too large to hold in memory
};

inline constexpr qint64 kMaxAviFileSize = qint64(2) * 1024 * 1024 * 1024;

// The file at `path`, opened as the course's files are (links only while they
// stay in its folder, never blocking on a FIFO).
AviFileCheck checkAviFile(const QString &path);

// The file open as `fd` (its offset is not used), for a caller that goes on
// to hand that very file to the media layer.
AviFileCheck checkAviFile(int fd);

// What a failed openRegularFile's errno says of the file.
AviFileCheck aviOpenFailure(int error);

} // namespace tavenor::course
