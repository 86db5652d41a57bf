/*
 * Edits a font's name, size, style bits and colour text beside a live sample. The constructor
 * fills the controls through setChoice and then connects their change signals to updatePreview.
 * choice() reads the controls back and serves the applied signal, the sample's colour and the
 * caller after OK. The entry of the starting colour is remembered by index, so the list must keep
 * its order once built. run() executes the dialog modally or hands it to an installed driver.
 */
#include "calendar/FontDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Core;

namespace Tarnwick {

namespace {
std::function<void(TFontDialog &)> g_driver;

QIcon swatch(const QColor &c)
{
    // A one-pixel pen draws a rectangle one pixel larger than its given size, so 15 by 11 frames
    // the 16 by 12 pixmap exactly at its edge.
    QPixmap pm(16, 12);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pm);
}
} // namespace

TFontDialog::TFontDialog(const FontChoice &initial, bool withApply, QWidget *parent)
    : QDialog(parent), cbName(new QFontComboBox(this)), seSize(new QSpinBox(this)),
      cbBold(new QCheckBox(tr("&Bold"), this)), cbItalic(new QCheckBox(tr("&Italic"), this)),
      cbUnderline(new QCheckBox(tr("&Underline"), this)), cbStrikeOut(new QCheckBox(tr("Stri&keout"), this)),
      cbColor(new QComboBox(this)), bApply(nullptr), m_preview(new QLabel(this)),
      m_initialColorText(initial.colorText)
{
    setWindowTitle(tr("Font"));
    cbName->setObjectName(QStringLiteral("cbName"));
    seSize->setObjectName(QStringLiteral("seSize"));
    cbBold->setObjectName(QStringLiteral("cbBold"));
    cbItalic->setObjectName(QStringLiteral("cbItalic"));
    cbUnderline->setObjectName(QStringLiteral("cbUnderline"));
    cbStrikeOut->setObjectName(QStringLiteral("cbStrikeOut"));
    cbColor->setObjectName(QStringLiteral("cbColor"));
    seSize->setRange(1, 400);

    // A colour without a name stays offered under its own text.
    const ColorValue initialValue = TextToFontColor(initial.colorText);
    // The text is stored as label and as item data; findData searches the data and choice()
    // returns it.
    for (const QString &text : NamedColorTexts()) {
        cbColor->addItem(swatch(ColorValueToQColor(TextToFontColor(text))), text, text);
    }
    // Going through the colour value finds a named entry even if the stored text spells it
    // differently. Otherwise the text gets its own entry at position 0, which moves the named
    // colours down by one.
    m_initialColorIndex = cbColor->findData(FontColorToText(initialValue));
    if (m_initialColorIndex < 0) {
        cbColor->insertItem(0, swatch(ColorValueToQColor(initialValue)), initial.colorText, initial.colorText);
        m_initialColorIndex = 0;
    }

    auto *form = new QFormLayout;
    form->addRow(tr("&Font:"), cbName);
    form->addRow(tr("&Size:"), seSize);
    auto *effects = new QGridLayout;
    effects->addWidget(cbBold, 0, 0);
    effects->addWidget(cbItalic, 0, 1);
    effects->addWidget(cbUnderline, 1, 0);
    effects->addWidget(cbStrikeOut, 1, 1);
    form->addRow(tr("Style:"), effects);
    form->addRow(tr("&Color:"), cbColor);

    m_preview->setObjectName(QStringLiteral("lPreview"));
    m_preview->setText(tr("AaBbYyZz 0123"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumSize(260, 70);
    m_preview->setFrameShape(QFrame::StyledPanel);
    m_preview->setAutoFillBackground(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    if (withApply) {
        bApply = buttons->addButton(QDialogButtonBox::Apply);
        bApply->setObjectName(QStringLiteral("bApply"));
        connect(bApply, &QPushButton::clicked, this, [this] { emit applied(choice()); });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_preview);
    layout->addWidget(buttons);

    // Filling the controls before the signals are connected avoids a preview update per control;
    // the single call at the end draws the sample.
    setChoice(initial);
    connect(cbName, &QFontComboBox::currentFontChanged, this, &TFontDialog::updatePreview);
    connect(seSize, &QSpinBox::valueChanged, this, &TFontDialog::updatePreview);
    for (QCheckBox *b : {cbBold, cbItalic, cbUnderline, cbStrikeOut})
        connect(b, &QCheckBox::toggled, this, &TFontDialog::updatePreview);
    connect(cbColor, &QComboBox::currentIndexChanged, this, &TFontDialog::updatePreview);
    updatePreview();
}

void TFontDialog::setChoice(const FontChoice &c)
{
    cbName->setCurrentFont(QFont(c.name));
    // Selecting the font may settle on an installed family, so the requested name is written back
    // and choice() returns it even if that font is missing here.
    cbName->setEditText(c.name);
    seSize->setValue(c.size);
    cbBold->setChecked(c.style & FontStyleBold);
    cbItalic->setChecked(c.style & FontStyleItalic);
    cbUnderline->setChecked(c.style & FontStyleUnderline);
    cbStrikeOut->setChecked(c.style & FontStyleStrikeOut);
    // The text is looked up first, ignoring case, then the colour value it stands for. If neither
    // is in the list, the entry of the constructor's colour is selected.
    int index = cbColor->findData(c.colorText, Qt::UserRole, Qt::MatchFixedString);
    if (index < 0)
        index = cbColor->findData(FontColorToText(TextToFontColor(c.colorText)));
    cbColor->setCurrentIndex(index < 0 ? m_initialColorIndex : index);
}

FontChoice TFontDialog::choice() const
{
    FontChoice c;
    c.name = cbName->currentText();
    c.size = seSize->value();
    c.style = (cbBold->isChecked() ? FontStyleBold : 0) | (cbItalic->isChecked() ? FontStyleItalic : 0) |
              (cbUnderline->isChecked() ? FontStyleUnderline : 0) | (cbStrikeOut->isChecked() ? FontStyleStrikeOut : 0);
    // The starting entry returns the text as it was stored, not the list's spelling of the same
    // colour.
    c.colorText = cbColor->currentIndex() == m_initialColorIndex ? m_initialColorText
                                                                  : cbColor->currentData().toString();
    return c;
}

void TFontDialog::updatePreview()
{
    QFont f(cbName->currentText());
    f.setPointSize(seSize->value());
    f.setBold(cbBold->isChecked());
    f.setItalic(cbItalic->isChecked());
    f.setUnderline(cbUnderline->isChecked());
    f.setStrikeOut(cbStrikeOut->isChecked());
    m_preview->setFont(f);
    QPalette pal = m_preview->palette();
    pal.setColor(QPalette::WindowText, ColorValueToQColor(TextToFontColor(choice().colorText)));
    pal.setColor(QPalette::Window, Qt::white);
    m_preview->setPalette(pal);
}

int TFontDialog::run()
{
    // The driver gets the dialog without exec(). If it neither accepts nor rejects, result() is
    // still 0, which equals Rejected. An empty driver brings exec() back.
    if (g_driver) {
        g_driver(*this);
        return result();
    }
    return exec();
}

void TFontDialog::setTestDriver(std::function<void(TFontDialog &)> driver) { g_driver = std::move(driver); }

} // namespace Tarnwick
