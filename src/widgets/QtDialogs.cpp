/*
 * Shows the program's boxes and folder browser with Qt. messageBox() and chooseFolder() hold their
 * caller in a nested event loop until the user answers, while noticeBox() shows one shared box and
 * returns at once. closeAll() sets closed_, which the other calls check before they show anything.
 */
#include "widgets/QtDialogs.h"

#include "host/QtText.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace varnok {
namespace {

QMessageBox::Icon toQt(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::Stop:
        return QMessageBox::Critical;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtDialogs::messageBox(std::string_view caption, std::string_view text, BoxIcon icon)
{
    if (closed_)
        return;
    QMessageBox box(toQt(icon), toQString(caption), toQString(text), QMessageBox::Ok);
    box.exec();
}

void QtDialogs::noticeBox(std::string_view caption, std::string_view text, BoxIcon icon)
{
    if (closed_)
        return;
    // The box deletes itself when closed, which turns the QPointer null, so the next notice makes
    // a new one. While it is still open, a later notice replaces its texts.
    if (!notice_) {
        notice_ = new QMessageBox(toQt(icon), toQString(caption), toQString(text), QMessageBox::Ok);
        notice_->setAttribute(Qt::WA_DeleteOnClose);
        notice_->setWindowModality(Qt::NonModal);
    }
    notice_->setIcon(toQt(icon));
    notice_->setWindowTitle(toQString(caption));
    notice_->setText(toQString(text));
    notice_->show();
    notice_->raise();
}

std::string QtDialogs::chooseFolder(std::string_view title, std::string_view startFolder)
{
    if (closed_)
        return {};
    return toUtf8(QFileDialog::getExistingDirectory(nullptr, toQString(title), toQString(startFolder)));
}

void QtDialogs::desktopNotice(std::string_view title, std::string_view text)
{
    if (showDesktopNotice && !closed_)
        showDesktopNotice(toQString(title), toQString(text));
}

// A box's loop is ended by closing the box: before the main loop runs,
// nothing else reaches it.
void QtDialogs::closeAll()
{
    // Set before the boxes are closed, so that code resuming after a nested loop cannot open
    // another.
    closed_ = true;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
}

}  // namespace varnok
