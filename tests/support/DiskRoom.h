#pragma once

#include "common/AtomicFileDevice.h"

#include <QString>

// While it lives, only `bytes` of each file written to a path ending in `suffix` fit on the disk:
// the write that crosses them is cut short and the next fails with ENOSPC.
class DiskRoom
{
public:
    DiskRoom(const QString &suffix, qint64 bytes)
    {
        AtomicFileDevice::setRoomForTests(
            [suffix, bytes](const QString &target) { return target.endsWith(suffix) ? bytes : -1; });
    }
    ~DiskRoom() { AtomicFileDevice::setRoomForTests({}); }
    DiskRoom(const DiskRoom &) = delete;
    DiskRoom &operator=(const DiskRoom &) = delete;
};
