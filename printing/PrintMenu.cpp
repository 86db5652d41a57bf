/*
 * Creates the object that carries out the print commands, adds a Print Preview action to the File
 * menu and connects it and the four existing print items to that object's slots.
 */
#include "printing/PrintMenu.h"

#include <QAction>
#include <QMenu>

using namespace Core;

namespace Tarnwick {

TPrintCommands *AttachPrintCommands(CalendarDocument &doc, MainWindowHost &host, QWidget &window,
                                    const PrintMenuItems &menu)
{
    auto *commands = new TPrintCommands(doc, host, &window);
    auto *preview = new QAction(QStringLiteral("Print Pre&view..."), &window);
    preview->setObjectName(QStringLiteral("MFilePrintPreview"));
    preview->setToolTip(QStringLiteral("Show the pages of the current print format"));
    // The preview goes in front of whatever follows Print: with Print at index 3 of 5 items it is
    // inserted before item 4. When Print is the last item, or is not found in this menu, the null
    // action makes insertAction append it at the end.
    const QList<QAction *> items = menu.file->actions();
    const qsizetype at = items.indexOf(menu.print);
    menu.file->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, preview);

    QObject::connect(menu.printOptions, &QAction::triggered, commands, &TPrintCommands::MFilePrintOptClick);
    QObject::connect(menu.printerSetup, &QAction::triggered, commands, &TPrintCommands::MFilePrintSetupClick);
    QObject::connect(menu.pageSetup, &QAction::triggered, commands, &TPrintCommands::MFilePageSetupClick);
    QObject::connect(menu.print, &QAction::triggered, commands, &TPrintCommands::MFilePrintClick);
    QObject::connect(preview, &QAction::triggered, commands, &TPrintCommands::MFilePrintPreviewClick);
    for (QAction *a : {menu.printOptions, menu.printerSetup, menu.pageSetup, menu.print})
        a->setEnabled(true);
    return commands;
}

} // namespace Tarnwick
