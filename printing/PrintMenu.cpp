#include "printing/PrintMenu.h"

#include "calendar/Main.h"
#include "events/EventAccess.h"

#include <QAction>
#include <QMenu>

namespace Tarnwick {

TPrintCommands *AttachPrintCommands(TMainForm &form, std::function<void()> hideMessages)
{
    CalendarDocument &doc = form.doc();
    PrintWindowLink link;
    link.options.job = &doc.PrintJob;
    link.options.S = &doc.S;
    link.options.datesDue = &doc.DatesDue;
    link.options.printDisplayMark = &doc.PrintDisplayMark;
    link.options.formWidth = &doc.Store.PrnFormWidth;
    link.options.formHeight = &doc.Store.PrnFormHeight;
    link.options.formResized = &doc.PrnFormResized;
    link.options.shownDate = [&doc] { return doc.CurrentDate; };
    link.options.transparency = [&form] { return form.transparency(); };
    link.schedule = &doc.Schedule;
    link.brandMark = doc.Options.BrandMark;
    link.maximized = [&form] { return form.isMaximized(); };
    link.windowState = [&form](PrintContext &ctx) {
        ctx.autoHSize = form.doc().Look.AutoHSize;
        ctx.autoDSize = form.doc().Look.AutoDSize;
        ctx.autoCSize = form.doc().Look.AutoCSize;
        ctx.autoMSize = form.doc().Look.AutoMSize;
        ctx.screenPixelsPerInch = form.logicalDpiY() > 0 ? form.logicalDpiY() : 96;
        ctx.screenGridHeight = form.dgCal->height();
    };
    link.messagesOf = [&doc](StDate day) {
        QStringList list;
        for (const EventRecord &r : EventsOfDay(doc.events(), day))
            list << r.msg;
        return list;
    };
    link.hideMessages = std::move(hideMessages);
    link.scheduleFile = [&doc] { return doc.Loc.ScheduleFile; };
    link.defaultTransparencyOnShow = &doc.Options.DefaultTransparencyOnShow;

    auto *commands = new TPrintCommands(link, &form);
    auto *preview = new QAction(QStringLiteral("Print Pre&view..."), &form);
    preview->setObjectName(QStringLiteral("MFilePrintPreview"));
    preview->setToolTip(QStringLiteral("Show the pages of the current print format"));
    const QList<QAction *> items = form.MFile->actions();
    const qsizetype at = items.indexOf(form.MFilePrint);
    form.MFile->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, preview);

    QObject::connect(form.MFilePrintOpt, &QAction::triggered, commands, &TPrintCommands::MFilePrintOptClick);
    QObject::connect(form.MFilePrintSetup, &QAction::triggered, commands, &TPrintCommands::MFilePrintSetupClick);
    QObject::connect(form.MFilePageSetup, &QAction::triggered, commands, &TPrintCommands::MFilePageSetupClick);
    QObject::connect(form.MFilePrint, &QAction::triggered, commands, &TPrintCommands::MFilePrintClick);
    QObject::connect(preview, &QAction::triggered, commands, &TPrintCommands::MFilePrintPreviewClick);
    for (QAction *a : {form.MFilePrintOpt, form.MFilePrintSetup, form.MFilePageSetup, form.MFilePrint})
        a->setEnabled(true);
    return commands;
}

} // namespace Tarnwick
