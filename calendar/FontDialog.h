#pragma once
// The font dialog of the Settings menu: name, size, bold, italic, underline,
// strike-out and a colour from the named colours, with an optional Apply
// button that lets the user see a choice before confirming it.
#include "core/Colors.h"

#include <QDialog>
#include <QFont>

#include <functional>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace Tarnwick {
using namespace Core;

// The font as the settings keep it: texts for style and colour.
struct FontChoice {
    QString name;
    int size = 10;         // points
    FontStyleSet style = 0; // bold, italic, underline, strike-out bits
    QString colorText;     // as stored, e.g. "Black", "$1E90FF"
    friend bool operator==(const FontChoice &, const FontChoice &) = default;
};

class TFontDialog : public QDialog {
    Q_OBJECT
public:
    // `initial.colorText` is kept as it is unless the user picks another colour,
    // so a colour without a name ("$1E90FF") survives OK unchanged.
    TFontDialog(const FontChoice &initial, bool withApply, QWidget *parent = nullptr);

    FontChoice choice() const;
    void setChoice(const FontChoice &choice);

    // Controls (object names cbName, seSize, cbBold, cbItalic, cbUnderline,
    // cbStrikeOut, cbColor, bApply).
    QFontComboBox *cbName;
    QSpinBox *seSize;
    QCheckBox *cbBold, *cbItalic, *cbUnderline, *cbStrikeOut;
    QComboBox *cbColor;
    QPushButton *bApply;

    // Shows the dialog modally and returns its result. Tests install a driver
    // that operates the open dialog instead and then accepts or rejects it.
    int run();
    static void setTestDriver(std::function<void(TFontDialog &)> driver);

signals:
    void applied(const FontChoice &choice);

private:
    void updatePreview();
    QLabel *m_preview;
    QString m_initialColorText;
    int m_initialColorIndex = 0;
};

} // namespace Tarnwick
