#pragma once
// The event store as the rest of the program uses it: read-only questions
// of every record (whatever a window's view filters), and the close at
// program end that never loses changes.
#include "events/EventStore.h"

#include <functional>
#include <span>

namespace Tarnwick {
using namespace Core;

// The events of one day, or of the days from..to (both included), in store
// order (date, then priority), filter ignored. One binary search each; the
// span is valid until the store changes.
std::span<const EventRecord> EventsOfDay(const EventStore &store, StDate day);
std::span<const EventRecord> EventsInRange(const EventStore &store, StDate from, StDate to);

// Both names are the same file: the same path, or links to one file.
bool SameFile(const QString &a, const QString &b);

// JustName(chosen) + "-01" .. "-09", "-10", ... + ".cds" in its folder.
QString NumberedCopyCandidate(const QString &chosenFile, int counter);
// The first candidate under which exists() finds no file.
QString NumberedCopyName(const QString &chosenFile, const std::function<bool(const QString &)> &exists);
// "tkbak" + today's YMD key + ".cds" in the chosen file's folder.
QString BackupFileName(const QString &chosenFile, StDate today);
// The store's events written to today's backup of chosenFile. A temporary
// file that a killed backup of any day left behind is removed with it: a
// backup of an earlier day is never saved again to take its own away.
bool SaveBackup(const EventStore &store, const QString &chosenFile, StDate today, QString *error);
// Where the events go when the event file cannot be written at program end:
// the first free numbered copy beside it (empty for no file).
QString RescueFileName(const QString &eventFile);

// Closes the store, writing its file when it holds changes. When that write
// fails the events go to a numbered copy beside the file instead; false then,
// with the reason (and where the events went) in error.
bool CloseEventStore(EventStore &store, QString *error);

} // namespace Tarnwick
