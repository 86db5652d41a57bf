#pragma once
// The editor's one window: the schedule fields, the month preview, the colour
// pane and the File, Presets and Help menus.
#include "core/FormatSettings.h"
#include "editor/EditorFile.h"
#include "editor/PreviewWidgets.h"

#include <QMainWindow>

namespace Gui {
class FontFit;
}

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Vendal {
using namespace Core;

class ColorPicker;
struct RotationPreset;


class MainForm : public QMainWindow {
    Q_OBJECT
public:
    // Starts on `scheduleFile` (read when it exists, else the built-in
    // schedule), with `dataFolder` as the dialogs' starting folder.
    MainForm(const QString &scheduleFile, const QString &dataFolder, QWidget *parent = nullptr);
    ~MainForm() override;

    // Widths at the usual font size; larger fonts widen the field column.
    static constexpr int NarrowWidth = 269;
    static constexpr int WideWidth = 469;
    int narrowWidth() const { return m_narrowWidth; }
    int wideWidth() const { return m_wideWidth; }

    // The held state, for the program's own checks and for tests.
    const EditorDocument &document() const { return m_doc; }
    QDate viewDate() const { return m_view; }
    QString currentFile() const { return m_file; }
    bool isDirty() const { return m_dirty; }
    bool colorsChanged() const { return m_colorsChanged; }
    bool colorPaneShown() const { return m_paneShown; }
    // The one-line hint of a first start, until a schedule file exists.
    bool firstStartHintShown() const;

    // Operations named by the other parts of the editor.
    void RefreshColorSamples();
    void SetPlatoonCaptions();
    void SetPlatoonVisibility();
    void DetectLetterSet(const QString &text);
    void RefreshPreview();

    // The view date, clamped to the preview's range, then the preview.
    void setViewDate(const QDate &date);

private slots:
    void eNumPltEdited(const QString &text);
    void eRotDaysEdited(const QString &text);
    void eRotationEdited(const QString &text);
    void eRotationExit();
    void bApplyClick();
    void bColorsClick();
    void bRetreatClick();
    void colorButtonClick(int tag);
    void cpColorClosed();
    void dgCalKey(int key, Qt::KeyboardModifiers modifiers);
    void MFileNewClick();
    void MFileOpenClick();
    void MFileSaveClick();
    void MFileSaveAsClick();
    void MFileExitClick();
    void MHelpContentsClick();
    void MHelpAboutClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void placeWindow();
    bool readFile(const QString &path);
    void fillFields();
    void clearFlags();
    void setPane(bool shown);
    void updateApplyCaption();
    // A Presets item: the preset's three values as if typed and applied.
    void presetClick(const RotationPreset &preset);
    // True when the schedule was written; false when the dialog was
    // cancelled or the write failed (the message has been shown).
    bool saveTo(const QString &proposal);
    // The four fields read into the held state; false (after the platform's
    // message) when a number or the date does not parse, nothing changed then.
    bool takeFields(bool upperCaseRotation);
    bool fieldNumber(QLineEdit *field, int *value);
    // A number field edited by the user: sets the dirty flag; false when the
    // text is no whole number (refused with a message unless it is empty).
    bool editedNumber(const QString &text, int *value);
    QString fileDialogStart(bool withName) const;
    void setSample(QLabel *sample, ColorValue background, ColorValue text);
    void message(const QString &text);
    void setDirty(bool dirty);
    void fitWindow();

    EditorDocument m_doc;
    CapturedFormatSettings m_fs;
    QDate m_view;
    QString m_file;
    QString m_dataFolder;
    bool m_dirty = false;
    int m_narrowWidth = NarrowWidth;
    int m_wideWidth = WideWidth;
    int m_designNarrow = NarrowWidth, m_designWide = WideWidth; // before the font's stretch
    Gui::FontFit *m_fit = nullptr;
    bool m_colorsChanged = false;
    QString m_crewName; // given with a preset and not saved yet
    bool m_paneShown = false;
    bool m_rotationTyping = false; // typed into eRotation and not left yet

    QLineEdit *eNumPlt = nullptr;
    QLineEdit *eRotDays = nullptr;
    QLineEdit *eStartDate = nullptr;
    QLineEdit *eRotation = nullptr;
    QPushButton *bApply = nullptr;
    QPushButton *bColors = nullptr;
    HeaderPanel *pHeader = nullptr;
    QPushButton *bToday = nullptr;
    UpDownControl *udMon = nullptr;
    PreviewGrid *dgCal = nullptr;
    QWidget *colorPane = nullptr;
    QPushButton *bRetreat = nullptr;
    QLineEdit *eRetreatDate = nullptr;
    QPushButton *bBkGr = nullptr;
    QLabel *pBkGr = nullptr;
    QPushButton *bLdTr = nullptr;
    QLabel *pLdTr = nullptr;
    QLabel *firstStartHint = nullptr;
    QPushButton *platoonButtons[6] = {};
    QLabel *platoonSamples[6] = {};
    QLabel *inverseSamples[6] = {};
    ColorPicker *cpColor = nullptr;
};

} // namespace Vendal
