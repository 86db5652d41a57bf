#pragma once
// The print images window: the pictures printed in the title bands of the
// Monthly, Annual and Organizer printouts and whether the monthly picture is
// scaled. It edits the calendar document's settings; "&Save" writes them to
// the schedule file.
#include "events/CalendarDocument.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Tarnwick {
using namespace Core;

inline constexpr const char *ImageFilterLegacy =
    "All (*.png;*.jpg;*.gif;*.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp|PNG Images (*.png)|*.png|"
    "JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF Images (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp";
inline constexpr const char *ImageFilterModern =
    "All (*.png;*.jpg;*.tif;*.gif*.bmp)|*.png;*.jpg;*.jpeg;*.tif;*.gif;*.bmp|PNG Images (*.png)|*.png|"
    "JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg|TIF Images (*.tif)|*.tif|GIF Images (*.gif)|*.gif|"
    "BMP Images (*.bmp)|*.bmp";

// A "Name|patterns|Name|patterns" filter as the file dialog takes it
// ("Name (*.a *.b);;..."); the first entry first.
QString QtImageFilter(const QString &pipeFilter);
// The window's filter: the legacy one in legacy image mode or without a TIF
// reader, else the modern one.
QString ImageFilterFor(bool legacyImage, bool tifReadable);

class TImgForm : public QDialog {
    Q_OBJECT
public:
    enum Kind { Monthly = 0, Annual = 1, Organizer = 2 };
    explicit TImgForm(CalendarDocument &doc, QWidget *parent = nullptr);

    QPushButton *bMon, *bAnn, *bOrg, *bSave, *bOk;
    QLineEdit *edMon, *edAnn, *edOrg;
    QGroupBox *rgScaleMon, *rgScaleAnn, *rgScaleOrg;
    QRadioButton *rb1X, *rb2X;
    QLabel *ImgPreview, *lblPrOpt, *lblWidth, *lblHeight;

    QString fileOf(Kind kind) const;
    void bSaveClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void done(int result) override;

private:
    void FormShow();
    void browse(Kind kind);
    void edited(Kind kind, const QString &text);
    void showKind(Kind kind);
    void preview(const QString &file);
    QString setting(Kind kind) const;
    void setSetting(Kind kind, const QString &file);
    void editSettings(const std::function<void(Settings &)> &change);
    QLineEdit *edit(Kind kind) const;
    bool legacy() const;

    CalendarDocument &m_doc;
    bool m_filling = false;
    QString m_filter;
};

} // namespace Tarnwick
