#pragma once

#include "problem.h"

#include <QString>

namespace tavenor::checker {

// The presentation video's file name, looked for in the course folder.
inline constexpr char kVideoFileName[] = "Present.avi";

// Checks that <folder>/Present.avi exists, is an AVI file and can be played
// with the media framework installed here (GStreamer's discoverer); a codec
// that is missing is named. Warnings only: the course still works without it.
Problems checkVideo(const QString &folder);

} // namespace tavenor::checker
