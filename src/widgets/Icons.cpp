/*
 * Supplies the program's icon from cameraPicture() and the button icons from the current Qt style.
 */
#include "widgets/Icons.h"

#include "widgets/CameraPicture.h"

#include "monitor/WindowTexts.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

#include <map>
#include <string>

namespace varnok {
namespace {

}  // namespace

QIcon monitorIcon()
{
    QIcon icon;
    // Each size is drawn afresh, so small icons are not shrunk from a large one.
    for (int size : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(cameraPicture(size)));
    return icon;
}

QIcon buttonIcon(std::string_view buttonName, std::string_view caption)
{
    // Must come before the table, which knows this button only by its play picture.
    if (buttonName == "BitBtn5" && caption == kStopCaption)
        return QApplication::style()->standardIcon(QStyle::SP_MediaStop);
    // std::less<> lets find() take the string_view without making a string of it.
    static const std::map<std::string, QStyle::StandardPixmap, std::less<>> pictures = {
        {"BitBtn1", QStyle::SP_DirOpenIcon},            // save folder
        {"BitBtn2", QStyle::SP_ComputerIcon},           // video source
        {"BitBtn3", QStyle::SP_FileDialogDetailedView}, // video format
        {"BitBtn4", QStyle::SP_DriveHDIcon},            // compressor
        {"BitBtn5", QStyle::SP_MediaPlay},              // start and stop
    };
    const auto picture = pictures.find(buttonName);
    // A button not in the table gets a null icon.
    if (picture == pictures.end())
        return {};
    return QApplication::style()->standardIcon(picture->second);
}

}  // namespace varnok
