#pragma once
// Clean-up after an atomic save. A save writes the new contents beside the
// file and renames them over it; a process killed between those two steps
// leaves the new contents under a temporary name ("<file>.XXXXXX", six
// letters or digits). The next successful save of the same file removes them.
#include <QString>

// Removes regular files named "<name of path>.XXXXXX" in the folder of path.
// Returns how many were removed.
int RemoveSaveLeftovers(const QString &path);
