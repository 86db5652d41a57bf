/*
 * Runs the twelve-month window and turns keys, wheel turns, double clicks and mouse strokes into a
 * new start date. The step and go methods end in showStart, which clamps the date, refreshes the
 * caption and asks for a repaint; the paint callback then hands the current grid and start to
 * PaintYear. Mouse and wheel events arrive at the paint widget, so the form picks them up in an
 * event filter. The grid must follow that widget's size, which also changes when the legend
 * appears or goes.
 */
#include "annual/Year.h"

#include "core/DutyMarks.h"
#include "core/Strokes.h"
#include "core/FormatSettings.h"
#include "gui/MonthWidgets.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Core;

namespace Annual {

using namespace Tarnwick;

namespace {

// The paint surface: everything is drawn here, on white.
class PaintBox : public QWidget {
public:
    explicit PaintBox(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("pbAnnual"));
        // With this attribute Qt does not clear the widget before a paint, so the callback has to
        // cover the whole area; PaintYear does so by filling the device with white.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::function<void(QPainter &)> paint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (paint)
            paint(p);
    }
};

} // namespace

// The document and the host are kept as plain pointers and not deleted here, so both must outlive
// the form's use of them.
TYearForm::TYearForm(CalendarDocument *document, MainWindowHost *host, QWidget *parent)
    : QDialog(parent), m_doc(document), m_host(host)
{
    setObjectName(QStringLiteral("YearForm"));
    setWindowTitle(QStringLiteral("Annual Calendar"));
    setModal(true);
    auto *box = new PaintBox(this);
    box->paint = [this](QPainter &p) {
        // Gathered afresh at each repaint, so changed settings show after a plain update().
        // Leaving dutyMarkOf empty makes PaintYear draw no marks.
        YearPaintInputs in{&m_doc->settings(), &m_doc->schedule(), m_host->hostMaximized(), {}};
        if (m_doc->showMyDuty())
            in.dutyMarkOf = DutyMarksOf(m_doc->memberDuty());
        PaintYear(p, m_grid, m_start, in);
    };
    pbAnnual = box;
    pbAnnual->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pbAnnual);
    m_legend = new Gui::DutyLegendStrip(this);
    m_legend->hide();
    layout->addWidget(m_legend);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    m_grid = YearGridFor(1000, 700); // landscape until the first resize
    // A plan changed, or its marks turned on or off, while the window is up.
    connect(m_doc, &CalendarDocument::memberPlanChanged, this, [this] {
        pbAnnual->setToolTip(m_doc->showMyDuty() && !m_doc->memberDuty().isEmpty() ? DutyLegendText() : QString());
        syncLegend(width(), height());
        pbAnnual->update();
    });
}

void TYearForm::prepare()
{
    const Settings &s = m_doc->settings();
    // Both dates start out equal; End has somewhere to go back to once goHome or goFromYear has
    // moved the start alone.
    m_start = m_anchor = ClampStart(m_doc->currentDate());
    setToolTipDuration(s.ShowHints ? -1 : 0);
    pbAnnual->setToolTip(m_doc->showMyDuty() && !m_doc->memberDuty().isEmpty() ? DutyLegendText() : QString());
    syncLegend(width(), height());
    m_opacity = m_host->hostTransparency();
    // Qt takes opacity as 0.0 to 1.0, so 128 becomes about 0.5. With AlphaBlend off the window is
    // opaque, but m_opacity still holds the host's value and run() finds nothing to hand back.
    setWindowOpacity(s.AlphaBlend ? m_opacity / 255.0 : 1.0);
    // The screen's size at the first showing; afterwards the size the user
    // left it at, for the rest of the session.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!m_sized && screen) {
        const QRect avail = screen->geometry();
        // Leaves 5 pixels free on each side: a 1920 x 1080 screen at 0,0 gives a window of 1910 x
        // 1070 at 5,5.
        setGeometry(avail.left() + 5, avail.top() + 5, avail.width() - 10, avail.height() - 10);
        m_sized = true;
    }
    updateCaption();
    pbAnnual->update();
}

void TYearForm::updateCaption()
{
    const DMY d = StDateToDMY(m_start);
    setWindowTitle(YearCaption(m_start, FormatSettings().longMonthNames.value(d.month - 1)));
}

// The start is clamped before the anchor copies it, so the anchor stays in range too. With
// moveAnchor false the old anchor survives, and goAnchor can return to it.
void TYearForm::showStart(StDate start, bool moveAnchor)
{
    m_start = ClampStart(start);
    if (moveAnchor)
        m_anchor = m_start;
    updateCaption();
    pbAnnual->update();
}

void TYearForm::stepMonths(int months) { showStart(IncDateTrunc(m_start, months, 0), true); }

void TYearForm::stepYears(int years) { showStart(IncDateTrunc(m_start, 0, years), true); }

void TYearForm::run()
{
    prepare();
    exec();
    // exec() returns when the dialog closes, whether by Escape or by a closing stroke, so both
    // ways hand on an opacity changed with F7 or F8.
    if (m_opacity != m_host->hostTransparency())
        m_host->setHostTransparency(m_opacity);
}

void TYearForm::goHome() { showStart(m_doc->currentDate(), false); }

void TYearForm::goFromYear()
{
    const int fromYear = m_doc->printJob().FromYear;
    // A year outside this range leaves the view alone. The range is wider than the window's own,
    // so showStart still clamps: 1650 shows January 1700 and 3500 shows January 3000.
    if (fromYear >= 1600 && fromYear <= 3999)
        showStart(DMYToStDate(1, 1, fromYear, 0), false);
}

void TYearForm::goAnchor() { showStart(m_anchor, false); }

void TYearForm::goToday() { showStart(TodayStDate(), true); }

// Just the sign of delta counts: each call moves the value by one, between MinTransparency and
// 255. The host learns of it when run() ends.
void TYearForm::changeOpacity(int delta)
{
    const Settings &s = m_doc->settings();
    if (!s.AlphaBlend)
        return;
    int &value = m_opacity;
    if (delta < 0 && value > s.MinTransparency)
        --value;
    else if (delta > 0 && value < 255)
        ++value;
    setWindowOpacity(value / 255.0);
}

void TYearForm::keyPressEvent(QKeyEvent *event)
{
    // Home on the numeric keypad carries the keypad modifier, which is masked out so that Ctrl
    // works there as well. Ctrl+Shift+Home does not count as Ctrl alone and goes to goHome.
    const bool ctrlOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_PageUp:
        stepYears(-1);
        return;
    case Qt::Key_PageDown:
        stepYears(1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        stepMonths(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        stepMonths(1);
        return;
    case Qt::Key_Home:
        if (ctrlOnly)
            goFromYear();
        else
            goHome();
        return;
    case Qt::Key_End:
        goAnchor();
        return;
    case Qt::Key_F7:
        changeOpacity(-1);
        return;
    case Qt::Key_F8:
        changeOpacity(1);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The legend under the months while their marks are shown, where its line
// fits and leaves the months at least four times its height; else the
// months have the whole window, as without a plan.
void TYearForm::syncLegend(int formWidth, int formHeight)
{
    const int strip = m_legend->stripHeight();
    // With a strip of 20 pixels the form must be at least 100 high: 100 - 20 = 80 is just enough,
    // while 99 leaves 79 and no legend.
    const bool show = m_doc->showMyDuty() && !m_doc->memberDuty().isEmpty() && m_legend->fits(formWidth) &&
                      formHeight - strip >= 4 * strip;
    m_legend->setColors(Qt::white, ColorValueToQColor(m_doc->settings().GridColor));
    m_legend->setFixedHeight(strip);
    if (show != m_legend->isVisible())
        m_legend->setVisible(show);
}

void TYearForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    syncLegend(event->size().width(), event->size().height());
    // If syncLegend has just shown or hidden the strip, the layout changes pbAnnual's height
    // later; the Resize case in eventFilter then works out the grid again.
    m_grid = YearGridFor(pbAnnual->width(), pbAnnual->height());
}

bool TYearForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != pbAnnual)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        m_grid = YearGridFor(pbAnnual->width(), pbAnnual->height());
        break;
    case QEvent::Wheel: {
        // One month per notch (120); a touchpad's small steps add up to notches.
        auto *w = static_cast<QWheelEvent *>(event);
        m_wheelRemainder += w->angleDelta().y();
        // Division rounds toward zero and the remainder keeps its sign, so both directions behave
        // alike: three steps of 50 make 150, which is one notch with 30 left over. Turning the
        // wheel up is positive and goes back in time.
        const int notches = m_wheelRemainder / 120;
        m_wheelRemainder -= notches * 120;
        if (notches != 0)
            stepMonths(-notches);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // The release that follows a double click then finds no stroke and is not taken for a
        // gesture.
        m_stroke.clear();
        goToday();
        return true;
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton)
            m_stroke = {m->position().toPoint()};
        break;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (!m_stroke.isEmpty() && (m->buttons() & Qt::LeftButton))
            m_stroke.append(m->position().toPoint());
        break;
    }
    case QEvent::MouseButtonRelease: {
        // Fewer than two points is a plain click or a release without a left press, so there is
        // nothing to classify.
        if (m_stroke.size() < 2) {
            m_stroke.clear();
            break;
        }
        // The least size of a stroke grows with the month box: a box of 470 x 350 asks for 350 / 7
        // = 50 pixels, and small boxes still ask for 32.
        const int minExtent = qMax(32, qMin(m_grid.wm, m_grid.h) / 7);
        const StrokeGesture g = ClassifyStroke(m_stroke, minExtent);
        m_stroke.clear();
        switch (g) {
        // Strokes run opposite to the arrow keys: a stroke to the left or down goes forward a
        // month, while the Left key goes back.
        case StrokeGesture::Left:
        case StrokeGesture::Down:
            stepMonths(1);
            return true;
        case StrokeGesture::Right:
        case StrokeGesture::Up:
            stepMonths(-1);
            return true;
        case StrokeGesture::ChevronLeft:
            stepYears(-1);
            return true;
        case StrokeGesture::ChevronRight:
            stepYears(1);
            return true;
        case StrokeGesture::Circle:
            goHome();
            return true;
        case StrokeGesture::CheckMark:
        case StrokeGesture::ChevronDown:
            reject();
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Annual
