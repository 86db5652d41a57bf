/*
 * Lets the user browse for, type, preview and save the picture file of each printout, and choose
 * the scale of the monthly one. The document's settings hold the names: browse and edited write
 * them there at once through setSetting, and the boxes are refilled from there. Filling a box from
 * code raises the same signal as typing, so m_filling is held true around it. The 1X/2X choice
 * stays in the radio buttons until done copies it as the window closes. Each show reloads the
 * window from the document, and bSaveClick writes what the settings hold to the schedule file.
 */
#include "printing/Img.h"

#include "printing/FormButton.h"

#include "gui/Dialogs.h"
#include "gui/FontFit.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/ProfileFile.h"

using namespace Core;

namespace Tarnwick {

// Walks the split list in pairs of name and patterns; a last name without patterns is dropped.
// "JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg" has its name cut to "JPEG Images" and its patterns
// turned into "*.jpg *.jpeg", which gives "JPEG Images (*.jpg *.jpeg)".
QString QtImageFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const int paren = name.indexOf(QLatin1String(" ("));
        if (paren >= 0)
            name.truncate(paren);
        // Both values go in with one arg call, so a "%2" inside the name would not be taken for
        // the second placeholder.
        out << QStringLiteral("%1 (%2)").arg(name, QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

QString ImageFilterFor(bool legacyImage, bool tifReadable)
{
    // The legacy list has no TIF entry, so without a reader the dialog does not offer files that
    // preview could not decode.
    return QString::fromLatin1(legacyImage || !tifReadable ? ImageFilterLegacy : ImageFilterModern);
}

namespace {

// Indexed by Kind, as BrowseTitles is, so the order must follow the enum's values 0 to 2.
constexpr const char *KindNames[] = {"Monthly", "Annual", "Organizer"};
constexpr const char *BrowseTitles[] = {"Monthly Calendar Graphic", "Annual Calendar Graphic",
                                        "Organizer Calendar Graphic"};

// File names are kept absolute; an empty name stays empty.
QString absoluteName(const QString &name)
{
    // Blanks alone count as empty. A relative name is resolved against the current directory now,
    // so a later change of directory does not alter what the setting points to.
    return name.trimmed().isEmpty() ? QString() : QFileInfo(name).absoluteFilePath();
}

// Asked at run time because Qt reads TIF through a plugin that may be absent.
bool tifReadable() { return QImageReader::supportedImageFormats().contains("tif"); }

} // namespace

TImgForm::TImgForm(CalendarDocument &doc, QWidget *parent) : QDialog(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("ImgForm"));
    setWindowTitle(QStringLiteral("Image Files"));
    resize(437, 344);
    const auto button = [this](const char *name, const QString &text, const QRect &at, const QString &hint) {
        return FormButton(this, name, text, at, hint);
    };
    const auto box = [this](const char *name, const QRect &at, const QString &hint) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(at);
        e->setToolTip(hint);
        e->setPlaceholderText(QStringLiteral("Image filename"));
        e->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
        // Brings the box's focus events to eventFilter, which turns the preview to the box
        // clicked.
        e->installEventFilter(this);
        return e;
    };
    bMon = button("bMon", QStringLiteral("&Monthly"), QRect(8, 8, 90, 28), QStringLiteral("Browse for monthly calendar image"));
    bAnn = button("bAnn", QStringLiteral("&Annual"), QRect(8, 42, 90, 28), QStringLiteral("Browse for annual calendar image"));
    bOrg = button("bOrg", QStringLiteral("Or&ganizer"), QRect(8, 76, 90, 28), QStringLiteral("Browse for organizer image"));
    edMon = box("edMon", QRect(104, 10, 230, 24), QStringLiteral("Monthly image filename"));
    edAnn = box("edAnn", QRect(104, 44, 230, 24), QStringLiteral("Annual image filename"));
    edOrg = box("edOrg", QRect(104, 78, 230, 24), QStringLiteral("Organizer image filemane"));

    // The two buttons go back through `first` and `second`; null means the caller has no use for
    // them, as with the annual and organizer groups.
    const auto choice = [this](const char *name, const QString &a, const QString &b, const QRect &at,
                               QRadioButton **first, QRadioButton **second) {
        auto *g = new QGroupBox(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setGeometry(at);
        auto *row = new QHBoxLayout(g);
        row->setContentsMargins(3, 0, 3, 0); // room for "1X" and "2X" whole in the drawn width
        auto *r1 = new QRadioButton(a, g);
        auto *r2 = new QRadioButton(b, g);
        row->addWidget(r1);
        row->addWidget(r2);
        auto *group = new QButtonGroup(g);
        group->addButton(r1);
        group->addButton(r2);
        if (first)
            *first = r1;
        if (second)
            *second = r2;
        return g;
    };
    rgScaleMon = choice("rgScaleMon", QStringLiteral("1X"), QStringLiteral("2X"), QRect(340, 6, 90, 30), &rb1X, &rb2X);
    rgScaleMon->setToolTip(QStringLiteral("Scale image to fit?"));
    rgScaleAnn = choice("rgScaleAnn", QStringLiteral("Scale"), QStringLiteral("Not"), QRect(340, 40, 90, 30), nullptr, nullptr);
    rgScaleOrg = choice("rgScaleOrg", QStringLiteral("Scale"), QStringLiteral("Not"), QRect(340, 74, 90, 30), nullptr, nullptr);
    for (QGroupBox *g : {rgScaleAnn, rgScaleOrg}) {
        g->hide();
        g->setEnabled(false);
    }

    ImgPreview = new QLabel(this);
    ImgPreview->setObjectName(QStringLiteral("ImgPreview"));
    ImgPreview->setGeometry(104, 112, 230, 186);
    ImgPreview->setAlignment(Qt::AlignCenter);
    ImgPreview->setToolTip(QStringLiteral("Preview pane for selected image"));
    const auto label = [this](const char *name, const QRect &at) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(at);
        return l;
    };
    lblPrOpt = label("lblPrOpt", QRect(8, 120, 90, 20));
    lblWidth = label("lblWidth", QRect(8, 150, 90, 20));
    lblHeight = label("lblHeight", QRect(8, 174, 90, 20));
    bSave = button("bSave", QStringLiteral("&Save"), QRect(104, 306, 96, 30), QStringLiteral("Sets selected images as defaults"));
    bOk = button("bOk", QStringLiteral("&Ok"), QRect(238, 306, 96, 30),
                 QStringLiteral("Accept selected images; return to Tarnwick"));

    auto *fit = new Gui::FontFit(this);
    // Kept for the file's sake, never shown: their captions do not fit the drawing.
    for (QGroupBox *g : {rgScaleAnn, rgScaleOrg})
        fit->ignoreText(g);
    fit->apply();

    connect(bMon, &QPushButton::clicked, this, [this] { browse(Monthly); });
    connect(bAnn, &QPushButton::clicked, this, [this] { browse(Annual); });
    connect(bOrg, &QPushButton::clicked, this, [this] { browse(Organizer); });
    connect(edMon, &QLineEdit::textChanged, this, [this](const QString &t) { edited(Monthly, t); });
    connect(edAnn, &QLineEdit::textChanged, this, [this](const QString &t) { edited(Annual, t); });
    connect(edOrg, &QLineEdit::textChanged, this, [this](const QString &t) { edited(Organizer, t); });
    connect(bSave, &QPushButton::clicked, this, &TImgForm::bSaveClick);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);

    // Creation: hints as set; the size labels empty.
    const Settings &s = m_doc.settings();
    setToolTipDuration(s.ShowHints ? -1 : 0);
    // The setting counts from 0 to 255 and Qt wants 0.0 to 1.0, so 51 gives an opacity of 0.2.
    if (s.AlphaBlend)
        setWindowOpacity(s.Transparency / 255.0);
}

// Whatever is neither Monthly nor Annual is taken as Organizer. setSetting and edit use the same
// chain, so a new kind has to be added to all three.
QString TImgForm::setting(Kind kind) const
{
    const Settings &s = m_doc.settings();
    return kind == Monthly ? s.Monthly : kind == Annual ? s.Annual : s.Organizer;
}

void TImgForm::setSetting(Kind kind, const QString &file)
{
    editSettings([kind, &file](Settings &s) { (kind == Monthly ? s.Monthly : kind == Annual ? s.Annual : s.Organizer) = file; });
}

// Changes a copy and hands it back whole, so the document takes every change through setSettings.
// `change` runs before this returns, which is why callers may capture locals by reference.
void TImgForm::editSettings(const std::function<void(Settings &)> &change)
{
    Settings s = m_doc.settings();
    change(s);
    m_doc.setSettings(s);
}

QLineEdit *TImgForm::edit(Kind kind) const { return kind == Monthly ? edMon : kind == Annual ? edAnn : edOrg; }

QString TImgForm::fileOf(Kind kind) const { return setting(kind); }

bool TImgForm::legacy() const { return m_doc.settings().LegacyImageState; }

void TImgForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TImgForm::FormShow()
{
    // A request for one show only: the default replaces the current transparency, and the flag is
    // cleared so that later shows keep what F7 and F8 have set. It comes before the opacity is set
    // below, which needs the new value.
    if (m_doc.options().DefaultTransparencyOnShow) {
        editSettings([](Settings &s) { s.Transparency = s.DefaultTransparency; });
        m_doc.setDefaultTransparencyOnShow(false);
    }
    const Settings &s = m_doc.settings();
    if (s.AlphaBlend)
        setWindowOpacity(s.Transparency / 255.0);
    setWindowTitle(legacy() ? QStringLiteral("Image Files (legacy code)") : QStringLiteral("Image Files"));
    m_filter = ImageFilterFor(legacy(), tifReadable());
    // setText raises textChanged, which calls edited. Without the guard, loading would write the
    // names back to the settings and preview each picture in turn, with a message for one that
    // cannot be read.
    m_filling = true;
    edMon->setText(s.Monthly);
    edAnn->setText(s.Annual);
    edOrg->setText(s.Organizer);
    m_filling = false;
    rb1X->setChecked(s.ScaleMonthly);
    rb2X->setChecked(!s.ScaleMonthly);
    // The print options window's tab, which the print format follows.
    const int tab = m_doc.printJob().PrintFormat;
    // Guards the cast and the KindNames lookup: a print format outside 0 to 2 has no picture here,
    // and the label and preview are left alone.
    if (tab >= Monthly && tab <= Organizer) {
        const Kind kind = static_cast<Kind>(tab);
        lblPrOpt->setText(QString::fromLatin1(KindNames[kind]));
        preview(fileOf(kind));
    }
}

// An empty name, or one that is no file, ends quietly: edited calls this at every keystroke, and a
// half-typed path must not raise a message. Only an existing file that cannot be decoded does.
void TImgForm::preview(const QString &file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    QImageReader reader(file);
    // Applies the orientation stored in the picture, so a photo taken sideways shows upright and
    // the width and height below are those after turning.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        // The platform's loader could not read it: say so; the name is kept.
        Gui::Dialogs::information(this, QStringLiteral("Tarnwick"),
                             QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), reader.errorString()));
        return;
    }
    // Keeps the proportions and enlarges small pictures too. In a pane of 230 by 186, a picture of
    // 460 by 200 is shown at 230 by 100, while the labels give its own size, "W: 460" and "H:
    // 200".
    ImgPreview->setPixmap(QPixmap::fromImage(
        image.scaled(ImgPreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    lblWidth->setText(QStringLiteral("W: %1").arg(image.width()));
    lblHeight->setText(QStringLiteral("H: %1").arg(image.height()));
}

void TImgForm::showKind(Kind kind) { lblPrOpt->setText(QString::fromLatin1(KindNames[kind])); }

// The label turns to this kind before the dialog opens and stays so if it is cancelled; the
// setting changes only when the choice is an existing file.
void TImgForm::browse(Kind kind)
{
    Gui::Dialogs::FileDialogSetup setup;
    setup.title = QString::fromLatin1(BrowseTitles[kind]);
    if (legacy())
        setup.title += QStringLiteral(" (legacy code)");
    // FormShow sets m_filter; the fallback serves a call made before the first show.
    setup.filter = QtImageFilter(m_filter.isEmpty() ? ImageFilterFor(legacy(), tifReadable()) : m_filter);
    setup.start = fileOf(kind);
    m_filling = true;
    // The box can read "a.png" where the setting holds the full path, since edited leaves typed
    // text as it is. This puts the stored name in the box.
    edit(kind)->setText(fileOf(kind));
    m_filling = false;
    showKind(kind);
    const QString picked = Gui::Dialogs::chooseFile(this, setup);
    if (!picked.isEmpty() && QFileInfo(picked).isFile()) {
        setSetting(kind, absoluteName(picked));
        m_filling = true;
        edit(kind)->setText(setting(kind));
        m_filling = false;
        preview(setting(kind));
    }
}

// Stores the name at each change, so there is nothing left to collect on closing or saving. The
// box is not rewritten with the absolute name, which would move the cursor while the user types.
// Clearing the box stores an empty name.
void TImgForm::edited(Kind kind, const QString &text)
{
    if (m_filling)
        return;
    showKind(kind);
    setSetting(kind, absoluteName(text));
    preview(setting(kind));
}

// Only watches: the event goes on to the base class, so the box still takes the focus.
bool TImgForm::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::FocusIn) {
        for (Kind kind : {Monthly, Annual, Organizer})
            if (watched == edit(kind)) {
                preview(fileOf(kind));
                showKind(kind);
            }
    }
    return QDialog::eventFilter(watched, e);
}

void TImgForm::bSaveClick()
{
    // The scale flags in memory take the window's choices only when it closes.
    const Settings &s = m_doc.settings();
    const QString file = m_doc.locations().ScheduleFile;
    if (file.isEmpty())
        return;
    // Through the document: the file watch must not take this write for
    // another program's.
    const DocResult r = m_doc.writeScheduleKeys([&s](ProfileFile &ini) { WriteImageSettings(ini, s); });
    if (!r.ok)
        Gui::Dialogs::information(this, QStringLiteral("Tarnwick"), r.error);
}

// Ok, Esc and the window's close button all end here, so the scale is taken whichever way the
// window closes.
void TImgForm::done(int result)
{
    const bool scale = rb1X->isChecked();
    editSettings([scale](Settings &s) { s.ScaleMonthly = scale; });
    QDialog::done(result);
}

void TImgForm::keyPressEvent(QKeyEvent *e)
{
    // F7 lowers the value by one and F8 raises it, stopping at 0 and 255. Both keys are used up
    // even with AlphaBlend off; together with a modifier they go on to QDialog.
    if ((e->key() == Qt::Key_F7 || e->key() == Qt::Key_F8) && e->modifiers() == Qt::NoModifier) {
        if (m_doc.settings().AlphaBlend) {
            const int step = e->key() == Qt::Key_F7 ? -1 : 1;
            editSettings([step](Settings &s) { s.Transparency = std::clamp(s.Transparency + step, 0, 255); });
            setWindowOpacity(m_doc.settings().Transparency / 255.0);
        }
        return;
    }
    QDialog::keyPressEvent(e); // Esc closes
}

} // namespace Tarnwick
