#pragma once
// Shared pieces of every test program: a registry of QTest classes (one
// program per folder runs them all) and small helpers for fixtures.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

namespace TestSupport {

using Factory = std::function<QObject *()>;
bool registerTestClass(const char *name, Factory make);

// Folder of the shared real-file fixtures, or empty when this clone has none.
QString fixturesDir();

// A throw-away folder made for this test program (home, XDG folders live below it).
QString scratchDir();

// A fresh path `name` in the scratch folder `sub`: any file left there by an
// earlier test (read-only ones included) is removed first.
QString scratchFile(const QString &sub, const QString &name);

// Whole-file reads and writes for fixtures and results. readFile gives
// "<unreadable>" for a file that cannot be read, so it never equals real content.
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace TestSupport

// TK_TEST_CLASS(MyTests) after the class definition adds it to the program.
#define TK_TEST_CLASS(Class) \
    static const bool Class##_registered = \
        TestSupport::registerTestClass(#Class, [] { return static_cast<QObject *>(new Class); });
