/*
 * Shows the program's message boxes and folder chooser with Qt. messageBox waits for an answer,
 * while noticeBox returns at once and uses one box for successive notices.
 */
#include "app/QtDialogs.h"

#include "app/QtText.h"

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
    QMessageBox box(toQt(icon), toQString(caption), toQString(text), QMessageBox::Ok);
    // Runs its own event loop until the box is closed, so timers and other events go on meanwhile.
    box.exec();
}

void QtDialogs::noticeBox(std::string_view caption, std::string_view text, BoxIcon icon)
{
    // Closing deletes the box and the QPointer turns null, so the next notice makes a new one.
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
    // Qt gives a null string when the operator cancels.
    return toUtf8(QFileDialog::getExistingDirectory(nullptr, toQString(title), toQString(startFolder)));
}

}  // namespace varnok
