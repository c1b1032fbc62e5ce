#pragma once

#include "common/AtomicFileWriter.h"

#include <QIODevice>
#include <QString>
#include <functional>

// The checked writer (AtomicFileWriter) for writers that seek back over what they wrote, such as a
// zip's headers: the producer writes to a device over the temporary file, which buffers nothing
// and takes every write whole or fails it with the system's error. A failed write fails the file
// even when the producer did not notice; the file is flushed, its size checked and only then put
// in place.
class AtomicFileDevice
{
public:
    using Producer = std::function<bool(QIODevice &out, QString *why)>;
    static FileWriteResult write(const QString &path, const Producer &produce,
                                 AtomicFileWriter::Mode mode = AtomicFileWriter::Mode::replace);

    // For tests, over every write of the checked writer: the bytes of a file that fit on its disk,
    // -1 for no limit. The write that crosses them is cut short and the next fails with ENOSPC, as
    // on a nearly full disk.
    using Room = std::function<qint64(const QString &target)>;
    static void setRoomForTests(Room room);
};
