#include "printing/PrintQueue.h"

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>

#include <cups/cups.h>

#include <dlfcn.h>
#include <utility>
#include <vector>

namespace Tarnwick {

namespace {

// The printing system's library is loaded when a job goes to a queue, not
// with the program: it brings a score of libraries (secure connections,
// Kerberos, service discovery) that every start, a command line's above
// all, would otherwise load and set up for nothing.
struct CupsCalls {
    decltype(&pwgMediaForSize) mediaForSize = nullptr;
    decltype(&cupsPrintFile2) printFile = nullptr;
    decltype(&cupsLastErrorString) lastError = nullptr;
};

const CupsCalls *cups()
{
    static const CupsCalls calls = [] {
        CupsCalls c;
        void *lib = ::dlopen("libcups.so." QT_STRINGIFY(CUPS_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return c;
        c.mediaForSize = reinterpret_cast<decltype(c.mediaForSize)>(::dlsym(lib, "pwgMediaForSize"));
        c.printFile = reinterpret_cast<decltype(c.printFile)>(::dlsym(lib, "cupsPrintFile2"));
        c.lastError = reinterpret_cast<decltype(c.lastError)>(::dlsym(lib, "cupsLastErrorString"));
        return c;
    }();
    return calls.mediaForSize && calls.printFile && calls.lastError ? &calls : nullptr;
}

} // namespace

QString SubmitToPrintQueue(const QPrinter &printer, const QString &file, const QString &title)
{
    const CupsCalls *lib = cups();
    if (!lib)
        return QStringLiteral("the printing system's library (libcups.so.%1) cannot be loaded").arg(CUPS_VERSION_MAJOR);
    // The options the platform's own printing gives a queue.
    std::vector<std::pair<QByteArray, QByteArray>> options;
    const QPageLayout layout = printer.pageLayout();
    // The sheet by its standard name ("na_letter_8.5x11in"), which every
    // queue maps to its own: the printer's name for it may be one of several
    // the queue gives the same size, or one only its driver knows.
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    const pwg_media_t *standard = lib->mediaForSize(qRound(mm.width() * 100), qRound(mm.height() * 100));
    options.emplace_back("media", standard && standard->pwg ? QByteArray(standard->pwg)
                                                            : layout.pageSize().key().toLocal8Bit());
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", QByteArray::number(printer.copyCount()));
        // Both ways, so that the queue's own default does not decide.
        options.emplace_back("Collate", printer.collateCopies() ? "True" : "False");
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    // The pages are drawn in the job's orientation; the queue is told which
    // one it is (an empty "landscape" option reaches it as false).
    options.emplace_back("orientation-requested", portrait ? "3" : "4");
    // The print dialog's queue options (name, value, name, value...), kept by
    // the engine under the printing system's own property key.
    constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList chosen = const_cast<QPrinter &>(printer).printEngine()->property(CupsOptionsKey).toStringList();
    for (int i = 0; i + 1 < chosen.size(); i += 2)
        options.emplace_back(chosen[i].toLocal8Bit(), chosen[i + 1].toLocal8Bit());

    std::vector<cups_option_t> raw;
    raw.reserve(options.size());
    for (auto &o : options)
        raw.push_back(cups_option_t{o.first.data(), o.second.data()});
    // The queue's own name, without an instance after '/'.
    const QByteArray queue = printer.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const int job = lib->printFile(CUPS_HTTP_DEFAULT, queue.constData(), file.toLocal8Bit().constData(),
                                   title.toLocal8Bit().constData(), static_cast<int>(raw.size()),
                                   raw.empty() ? nullptr : raw.data());
    if (job > 0)
        return {};
    return QString::fromLocal8Bit(lib->lastError());
}

} // namespace Tarnwick
