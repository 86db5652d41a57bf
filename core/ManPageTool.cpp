// Build step: writes a program's manual page from its template and its
// option table, so the page lists exactly the options the program takes.
//   tk_manpage tarnwick|vendal|morvane TEMPLATE OUTPUT
#include "core/CommandLineOptions.h"
#include "core/SafeSave.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tk_manpage tarnwick|vendal|morvane TEMPLATE OUTPUT\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const Core::ProgramCommandLine *table = program == QLatin1String("tarnwick") ? &Core::TarnwickOptionTable()
                                            : program == QLatin1String("vendal") ? &Core::VendalOptionTable()
                                            : program == QLatin1String("morvane") ? &Core::MorvaneOptionTable()
                                                                                  : nullptr;
    if (!table) {
        std::fprintf(stderr, "tk_manpage: no option table for %s\n", argv[1]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tk_manpage: cannot read %s\n", argv[2]);
        return 1;
    }
    const QString page = Core::FillManPage(QString::fromUtf8(in.readAll()), *table);
    Core::SafeSave out(QString::fromLocal8Bit(argv[3]));
    if (!out.open() || !out.write(page.toUtf8()) || !out.commit()) {
        std::fprintf(stderr, "tk_manpage: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
