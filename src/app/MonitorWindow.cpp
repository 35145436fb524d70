/*
 * Puts the form's controls on screen as Qt widgets and joins the window to the notification area.
 * The constructor builds the widgets first, then makes a tray icon only if the form asks for one
 * and the desktop has a tray; otherwise tray_ stays null, and hiding and notices depend on it.
 * Minimizing hides the window into the tray, and a call back from the icon restores it. Events
 * pass through notices_, which decides whether there is anything to tell.
 */
#include "app/MonitorWindow.h"

#include "app/Accessibility.h"
#include "app/Icons.h"
#include "app/QtText.h"
#include "monitor/LogMessages.h"
#include "monitor/WindowTexts.h"

#include <QEvent>
#include <QTimer>

namespace varnok {

namespace {
constexpr int kClientWidth = 667;
constexpr int kClientHeight = 397;
constexpr QPoint kScreenPlace{377, 233};
constexpr int kToolTipRefreshMs = 1000;
}  // namespace

MonitorWindow::MonitorWindow(TForm1& form) : form_(form)
{
    setWindowTitle(toQString(windowCaption()));
    setWindowIcon(monitorIcon());
    setFixedSize(kClientWidth, kClientHeight);
    move(kScreenPlace);
    buildControls();

    if (form.TrayIcon1.Visible) {
        if (TrayIcon::desktopHasTray())
            tray_ = std::make_unique<TrayIcon>(monitorIcon(), [this] { restoreFromTray(); });
        else
            form.log(logtext::kNoTrayIcon);
    }
    sinceStart_.start();
    if (tray_) {
        // Connected only when the icon exists, so the lambda can use tray_ without a test.
        QObject::connect(&toolTipRefresh_, &QTimer::timeout,
                         [this] { tray_->setToolTip(notices_.toolTip(form_.Label29.caption())); });
        toolTipRefresh_.start(kToolTipRefreshMs);
    }
}

void MonitorWindow::eventHappened(const std::vector<std::string>& event)
{
    // Takes the milliseconds since construction and whether the window is hidden; an empty result
    // means there is nothing to tell.
    const std::optional<QString> notice = notices_.noticeFor(event, sinceStart_.elapsed(), !isVisible());
    if (notice && tray_)
        tray_->notify(QStringLiteral("偵測到變化"), *notice);
}

MonitorWindow::~MonitorWindow() = default;

void MonitorWindow::buildControls()
{
    // Creation order is stacking order: frames at the back, and the snapshot
    // interval field above the blanks of the snapshot check box's caption.
    for (TBevel* bevel : form_.bevels())
        views_.push_back(bindBevel(*bevel, this));
    views_.push_back(bindPanel(form_.Panel1, this));
    for (TLabel* label : form_.labels())
        views_.push_back(bindLabel(*label, this));
    for (TCheckBox* box : form_.checkBoxes())
        views_.push_back(bindCheckBox(form_, *box, this));
    for (TTrackBar* bar : form_.trackBars())
        views_.push_back(bindTrackBar(form_, *bar, this));
    for (TBitBtn* button : form_.buttons())
        views_.push_back(bindButton(form_, *button, this));
    for (TEdit* edit : form_.edits())
        views_.push_back(bindEdit(*edit, this));
    views_.push_back(bindMemo(form_.Memo1, this));
    views_.push_back(bindStatusBar(form_.StatusBar1, this));

    nameControls(*this);
    std::vector<Bounds> frames;
    for (TBevel* bevel : form_.bevels())
        frames.push_back(bevel->bounds());
    orderTabs(*this, frames, toQString(form_.BitBtn5.name()));

    // The latest EventStamp is wider than the room its small frame leaves.
    auto* eventStamp = findChild<QWidget*>(toQString(form_.Label9.name()));
    QFont compact = eventStamp->font();
    compact.setPixelSize(10);
    eventStamp->setFont(compact);
}

void MonitorWindow::showFirstTime(bool minimized)
{
    form_.runEvent([this] { form_.FormShow(); });
    // Minimized with a tray icon, neither branch shows anything: the window stays hidden until the
    // icon calls restoreFromTray.
    if (!minimized)
        show();
    else if (!tray_)
        showMinimized();
}

void MonitorWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restoring sends this event type too, so only the minimized state goes on. The zero timer
    // below hides the window after this handler has returned, not in the middle of the state
    // change.
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Without a notification area hiding would lose the window for good.
    if (tray_ && form_.TrayIcon1.HideOnMinimize)
        QTimer::singleShot(0, this, &QWidget::hide);
}

void MonitorWindow::restoreFromTray()
{
    // Without clearing this flag show() would bring the window back still minimized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

}  // namespace varnok
