#pragma once

#include <sys/types.h>

// The process's umask, read from the system without changing it: umask(2) would change it for
// every thread at once. 022 when it cannot be read.
mode_t processUmask();
