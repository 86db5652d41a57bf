/*
 * Edits the wallet margins in three number boxes, each tied to a pair of arrows. The boxes are
 * working copies: fillBoxes loads them from the document's settings and takeBoxes stores them
 * back. m_landscape picks which top and left pair both use, so it must be set before either runs;
 * BCOffset serves both orientations. Typing alone changes no setting, but Clear, Save to Ini and
 * closing the window store the boxes. Save goes from the boxes to the per-user store, and Restore
 * from that store through the settings to the boxes.
 */
#include "printing/Offsets.h"

#include "printing/FormButton.h"

#include "core/ProfileFile.h"
#include "core/Startup.h"
#include "gui/Dialogs.h"
#include "gui/FontFit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

using namespace Core;

namespace Tarnwick {

// Blanks around the number are allowed, so " 12 " gives 12. An empty box gives 0, and so does a
// number too large for an int, such as 3000000000. No range is applied here.
int MarginBoxValue(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

TOffsetsForm::TOffsetsForm(CalendarDocument &doc, std::function<WalletPrinterInfo()> printer, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_printer(std::move(printer))
{
    setObjectName(QStringLiteral("OffsetsForm"));
    setWindowTitle(QStringLiteral("Wallet calendar margins"));
    resize(281, 217);
    const auto label = [this](const char *name, const QString &text, const QRect &at) {
        auto *l = new QLabel(text, this);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(at);
        return l;
    };
    label(nullptr, QStringLiteral("Current Printer:"), QRect(8, 6, 130, 18));
    lblPrnName = label("lblPrnName", QString(), QRect(8, 24, 170, 18));
    lblPrnOrient = label("lblPrnOrient", QStringLiteral("Orientation: "), QRect(8, 44, 170, 18));
    lPixelsX = label("lPixelsX", QString(), QRect(180, 6, 95, 18));
    lPixelsY = label("lPixelsY", QString(), QRect(180, 24, 95, 18));

    // Builds one row and ties its two controls both ways. The text box holds the number that gets
    // stored; the spin box is there for its arrows and is handed back through `ud`.
    const auto box = [this, &label](const char *name, const char *udName, const QString &caption, int y, int range,
                                    const QString &hint, QSpinBox **ud) {
        label(nullptr, caption, QRect(8, y + 3, 80, 18));
        auto *e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(90, y, 70, 24);
        e->setToolTip(hint);
        // The arrows step the number in the box within their range.
        auto *arrows = new QSpinBox(this);
        arrows->setObjectName(QString::fromLatin1(udName));
        arrows->setRange(-range, range);
        arrows->setGeometry(160, y, 18, 24);
        arrows->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        // The text box beside it shows the number, so the spin box's own digits are hidden.
        arrows->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
        // The new text runs the handler below, which finds the arrows already at v, and the
        // exchange ends there.
        connect(arrows, &QSpinBox::valueChanged, e, [e](int v) {
            if (MarginBoxValue(e->text()) != v)
                e->setText(QString::number(v));
        });
        connect(e, &QLineEdit::textChanged, arrows, [arrows, range](const QString &t) {
            // Without the blocker, setValue would answer with valueChanged and overwrite the text
            // being typed: "5000" in a box with range 1200 puts the arrows at 1200, and the box
            // would turn to "1200".
            const QSignalBlocker block(arrows);
            arrows->setValue(std::clamp(MarginBoxValue(t), -range, range));
        });
        *ud = arrows;
        return e;
    };
    edTop = box("edTop", "udTop", QStringLiteral("Top offset:"), 70, 1200, QStringLiteral("Offset from top margin in pixels"),
                &udTop);
    edLeft = box("edLeft", "udLeft", QStringLiteral("Left offset:"), 100, 1200,
                 QStringLiteral("Offset from left margin in pixels"), &udLeft);
    edOffset = box("edOffset", "udOffset", QStringLiteral("BC Offset:"), 130, 600,
                   QStringLiteral("Offset between cards on page"), &udOffset);

    const auto button = [this](const char *name, const QString &text, const QRect &at, const QString &hint) {
        return FormButton(this, name, text, at, hint);
    };
    bClear = button("bClear", QStringLiteral("C&lear"), QRect(190, 68, 84, 26), QStringLiteral("Set all offsets to zero"));
    bRestore = button("bRestore", QStringLiteral("&Restore"), QRect(190, 98, 84, 26),
                      QStringLiteral("Apply saved printer settings"));
    bSave = button("bSave", QStringLiteral("&Save"), QRect(190, 128, 84, 26),
                   QStringLiteral("Save settings for default printer to Registry"));
    bSaveIni = button("bSaveIni", QStringLiteral("Save to &Ini"), QRect(8, 180, 120, 28),
                      QStringLiteral("Save settings to current .ini file"));
    bOk = button("bOk", QStringLiteral("&Ok"), QRect(190, 180, 84, 28), QStringLiteral("Return to print options dialog"));
    // Enter in a box presses Ok, which goes through accept to done and so stores the numbers.
    bOk->setDefault(true);
    connect(bClear, &QPushButton::clicked, this, &TOffsetsForm::bClearClick);
    connect(bRestore, &QPushButton::clicked, this, &TOffsetsForm::bRestoreClick);
    connect(bSave, &QPushButton::clicked, this, &TOffsetsForm::bSaveClick);
    connect(bSaveIni, &QPushButton::clicked, this, &TOffsetsForm::bSaveIniClick);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);

    (new Gui::FontFit(this))->apply();

    // Creation: the printer's name and the boxes.
    if (m_printer) {
        // The orientation must be known before fillBoxes below picks a pair. With no printer
        // function the form starts as portrait.
        const WalletPrinterInfo info = m_printer();
        lblPrnName->setText(info.name);
        m_landscape = info.landscape;
    }
    fillBoxes();
}

bool TOffsetsForm::landscape() const { return m_landscape; }

void TOffsetsForm::editSettings(const std::function<void(Settings &)> &change)
{
    Settings s = m_doc.settings();
    change(s);
    m_doc.setSettings(s);
}

// Chooses the pair by the same test as takeBoxes. The two must change together, or numbers loaded
// from one orientation would be stored in the other.
void TOffsetsForm::fillBoxes()
{
    const Settings &s = m_doc.settings();
    edTop->setText(QString::number(landscape() ? s.WalLandTop : s.WalPortTop));
    edLeft->setText(QString::number(landscape() ? s.WalLandLeft : s.WalPortLeft));
    edOffset->setText(QString::number(s.BCOffset));
}

// On a landscape printer, 30, 20 and 5 in the boxes become WalLandTop 30, WalLandLeft 20 and
// BCOffset 5; the portrait pair keeps its values.
void TOffsetsForm::takeBoxes()
{
    const int top = MarginBoxValue(edTop->text()), left = MarginBoxValue(edLeft->text());
    const int offset = MarginBoxValue(edOffset->text());
    editSettings([this, top, left, offset](Settings &s) {
        (landscape() ? s.WalLandTop : s.WalPortTop) = top;
        (landscape() ? s.WalLandLeft : s.WalPortLeft) = left;
        s.BCOffset = offset;
    });
}

void TOffsetsForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Asked again at each show, since the printer or its orientation may have changed since the
    // constructor ran. Without a printer function the struct's defaults serve: valid, portrait,
    // 600 dpi.
    const WalletPrinterInfo info = m_printer ? m_printer() : WalletPrinterInfo{};
    lblPrnName->setText(info.name);
    // On failure the orientation, the boxes and the resolution labels stay as they were; only the
    // name label has changed.
    if (!info.valid) {
        Gui::Dialogs::information(this, QStringLiteral("Tarnwick"), QString::fromLatin1(FailedToInitializePrinterMessage));
        return;
    }
    m_landscape = info.landscape;
    lblPrnOrient->setText(info.landscape ? QStringLiteral("Orientation: Landscape")
                                         : QStringLiteral("Orientation: Portrait"));
    // The orientation may differ from the one at the last fill, so the boxes are loaded again for
    // the pair now in force.
    fillBoxes();
    // Equal resolutions read as one entry, "Resolution:" over "600 dpi"; 600 by 1200 reads "X: 600
    // dpi" over "Y: 1200 dpi".
    if (info.dpiX == info.dpiY) {
        lPixelsX->setText(QStringLiteral("Resolution:"));
        lPixelsY->setText(QStringLiteral("%1 dpi").arg(info.dpiY));
    } else {
        lPixelsX->setText(QStringLiteral("X: %1 dpi").arg(info.dpiX));
        lPixelsY->setText(QStringLiteral("Y: %1 dpi").arg(info.dpiY));
    }
    bOk->setFocus();
}

void TOffsetsForm::bClearClick()
{
    for (QLineEdit *e : {edTop, edLeft, edOffset})
        e->setText(QStringLiteral("0"));
    // Setting the text does not reach the settings by itself. Only the current orientation's pair
    // and BCOffset become zero.
    takeBoxes();
}

// Takes both orientations at once, where bSaveClick fills in only the current one. The boxes are
// loaded last, so numbers typed but not yet stored are replaced.
void TOffsetsForm::bRestoreClick()
{
    const UserStoreValues v = LoadUserStoreValues();
    // The store is a file too: its numbers get the schedule file's ranges.
    const auto in = [](int Settings::*field, int value) { return SettingKeyOf(field).range.clamp(value); };
    editSettings([&v, &in](Settings &s) {
        s.WalPortTop = in(&Settings::WalPortTop, v.WalPortTop);
        s.WalPortLeft = in(&Settings::WalPortLeft, v.WalPortLeft);
        s.WalLandTop = in(&Settings::WalLandTop, v.WalLandTop);
        s.WalLandLeft = in(&Settings::WalLandLeft, v.WalLandLeft);
        s.BCOffset = in(&Settings::BCOffset, v.BCOffset);
    });
    fillBoxes();
}

void TOffsetsForm::bSaveClick()
{
    // From the boxes to the per-user store; memory keeps its values.
    UserStoreValues v;
    (landscape() ? v.WalLandTop : v.WalPortTop) = MarginBoxValue(edTop->text());
    (landscape() ? v.WalLandLeft : v.WalPortLeft) = MarginBoxValue(edLeft->text());
    v.BCOffset = MarginBoxValue(edOffset->text());
    UserStore store;
    // `v` has only the current orientation's pair and BCOffset filled from the boxes; the last
    // argument tells which pair that is.
    SaveWalletMargins(store, v, landscape() ? WalletMargins::Landscape : WalletMargins::Portrait);
    store.sync();
}

void TOffsetsForm::bSaveIniClick()
{
    // Comes first because WriteWalletMargins is given the settings, not the boxes. Memory
    // therefore takes the numbers even when there is no schedule file to write.
    takeBoxes();
    const QString file = m_doc.locations().ScheduleFile;
    if (file.isEmpty())
        return;
    const Settings &s = m_doc.settings();
    // Through the document: the file watch must not take this write for
    // another program's.
    const DocResult r = m_doc.writeScheduleKeys([&s](ProfileFile &ini) { WriteWalletMargins(ini, s); });
    if (!r.ok)
        Gui::Dialogs::information(this, QStringLiteral("Tarnwick"), r.error);
}

// Esc and the window's close button arrive here through reject, so neither discards the numbers.
void TOffsetsForm::done(int result)
{
    takeBoxes(); // however the window is closed
    QDialog::done(result);
}

} // namespace Tarnwick
