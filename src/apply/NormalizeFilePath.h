#pragma once

#include <QString>

// The comparison key of a path, with the path rules of this system: repeated "/" collapse, "."
// and ".." resolve, a trailing "/" goes (but "/" stays), letter case is kept and "\" is an
// ordinary character; an empty path gives ".". Only for comparing: files are always probed and
// written with the path exactly as given.
QString normalizeFilePath(const QString &path);
