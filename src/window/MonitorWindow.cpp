/*
 * Puts the form's controls on screen as widgets and keeps the window reachable with or without a
 * notification area. The constructor builds the widgets, listens to the form and, if the form's
 * tray icon is visible, makes the icon and starts a one-second timer that updates its tooltip and
 * follows the area as it comes and goes. The show, hide and state events all lead to
 * tellFormWhetherSeen(), which keeps the form's hidden flag current. Closing the window and the
 * tray menu's quit entry both just call quit_ with a reason.
 */
#include "window/MonitorWindow.h"

#include "widgets/Accessibility.h"
#include "widgets/Icons.h"
#include "host/QtText.h"
#include "monitor/LogMessages.h"
#include "monitor/WindowTexts.h"

#include <QCloseEvent>
#include <QEvent>
#include <QShortcut>
#include <QTimer>

namespace varnok {

namespace {
constexpr int kClientWidth = 667;
constexpr int kClientHeight = 397;
constexpr QPoint kScreenPlace{377, 233};
// The tooltip's state, and whether a notification area came or went.
constexpr int kTrayRefreshMs = 1000;
constexpr std::string_view kQuitFromTray = "系統匣選單";
constexpr std::string_view kQuitFromWindow = "關閉視窗";
}  // namespace

MonitorWindow::MonitorWindow(TForm1& form, std::function<void(std::string_view)> quit)
    : form_(form), quit_(std::move(quit))
{
    setWindowTitle(toQString(windowCaption()));
    setWindowIcon(monitorIcon());
    setFixedSize(kClientWidth, kClientHeight);
    move(kScreenPlace);
    buildControls();

    sinceStart_.start();
    form_.addListener(*this);
    // From here on tray_ stays null if the form's icon is not visible. The timer is then never
    // started, which is why followTray() can use tray_ without a test.
    if (!form.TrayIcon1.Visible)
        return;
    tray_ = std::make_unique<TrayIcon>(
        monitorIcon(), [this] { restoreFromTray(); }, [this] {
            if (quit_)
                quit_(kQuitFromTray);
        });
    if (!tray_->shown())
        form.log(logtext::kNoTrayIcon);
    QObject::connect(&trayRefresh_, &QTimer::timeout, [this] {
        followTray();
        tray_->setToolTip(notices_.toolTip(form_.Label29.caption()));
    });
    trayRefresh_.start(kTrayRefreshMs);
}

void MonitorWindow::eventHappened(const MonitorEvent& event, const EventPicture&)
{
    // A minimized window still counts as visible to Qt, so the last argument is true only when the
    // window is really hidden.
    const std::optional<QString> notice = notices_.noticeFor(eventWords(event), sinceStart_.elapsed(), !isVisible());
    if (notice)
        notify(QStringLiteral("偵測到變化"), *notice);
}

void MonitorWindow::notify(const QString& title, const QString& text)
{
    if (tray_ && tray_->shown())
        tray_->notify(title, text);
}

MonitorWindow::~MonitorWindow()
{
    // The form must still exist here and a little longer: the views, destroyed after this body,
    // detach themselves from its controls.
    form_.removeListener(*this);
}

void MonitorWindow::offerPreferences(std::function<void()> open)
{
    offer(QStringLiteral("偏好設定…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), std::move(open));
}

void MonitorWindow::offerEventBrowser(std::function<void()> open)
{
    offer(QStringLiteral("事件紀錄…"), QKeySequence(Qt::CTRL | Qt::Key_H), std::move(open));
}

void MonitorWindow::showZonesInPreview(const GreyPicture* zones)
{
    preview_->showZones(zones);
}

void MonitorWindow::offer(const QString& entry, const QKeySequence& keys, std::function<void()> open)
{
    auto* shortcut = new QShortcut(keys, this);
    // The shortcut takes a copy, because the tray menu takes the original by move below. Without a
    // tray icon the shortcut is the only way in.
    QObject::connect(shortcut, &QShortcut::activated, open);
    if (tray_)
        tray_->addMenuEntry(entry, std::move(open));
}

void MonitorWindow::buildControls()
{
    // Creation order is stacking order: frames at the back, and the snapshot
    // interval field above the blanks of the snapshot check box's caption.
    for (TBevel* bevel : form_.bevels())
        views_.push_back(bindBevel(*bevel, this));
    preview_ = new PanelWidget(form_.Panel1, this);
    views_.push_back(bindPanel(form_.Panel1, preview_));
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
    // Set before the show handler, so that FormShow() runs with the hidden state already known.
    form_.setWindowHidden(minimized);
    form_.runEvent([this] { form_.FormShow(); });
    if (!minimized)
        show();
    else if (!tray_ || !tray_->shown())
        showMinimized();
}

void MonitorWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimizing need not bring a hide event, so the form is told here too.
    tellFormWhetherSeen();
    // Without a notification area hiding would lose the window for good.
    if (isMinimized() && tray_ && tray_->shown() && form_.TrayIcon1.HideOnMinimize)
        QTimer::singleShot(0, this, &QWidget::hide);
}

void MonitorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tellFormWhetherSeen();
}

void MonitorWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    tellFormWhetherSeen();
}

// Only an explicit quit ends the program; a box closed while the window is
// hidden must not (Qt would otherwise quit with its last visible window).
void MonitorWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (quit_)
        quit_(kQuitFromWindow);
}

void MonitorWindow::tellFormWhetherSeen()
{
    // Both tests are needed, as isVisible() stays true for a minimized window.
    form_.setWindowHidden(!isVisible() || isMinimized());
}

void MonitorWindow::followTray()
{
    // False on a tick where nothing changed, so the log gets one line for each change and not one
    // a second.
    if (!tray_->lookForTray())
        return;
    if (tray_->shown()) {
        form_.log(logtext::kTrayIconShown);
        // A window minimized while there was no area could not be hidden then, so it is hidden
        // now.
        if (isMinimized() && form_.TrayIcon1.HideOnMinimize)
            hide();
    } else {
        form_.log(logtext::kNoTrayIcon);
        // The icon that could bring the hidden window back is gone, so it returns as a minimized
        // window.
        if (!isVisible())
            showMinimized();
    }
}

void MonitorWindow::restoreFromTray()
{
    // Clears the minimized flag alone and keeps the others, such as maximized; with the flag still
    // set, show() would bring the window back minimized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

}  // namespace varnok
