#pragma once

#include "Report.h"

// Web service replies as a hostile server sends them, each to one call of the program's client:
// a header line of `mb` MB, `mb` x 50,000 header lines, a deflate body that unpacks to `mb` GB, and
// a body without end. Each answer's time, reason and peak memory, and the UI thread's longest work.
namespace ReplyProbe {
int probeReplies(Report &report, qint64 mb);
}
