/*
 * Stands in for both dialog interfaces in one object: calls leave their traces in public fields,
 * and questions are answered with values the test has set. The calls that stand for an open dialog
 * note themselves first, then run whileOpen, and only then read their answer. The callback can
 * therefore look at what was recorded and still change the reply. An answer never set comes back
 * as an empty string or optional.
 */
#pragma once

#include "capture/CaptureDialogs.h"
#include "controls/Dialogs.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok::test {

// Records every box instead of showing it. whileOpen, when set, runs while a
// box or dialog is "open", standing in for the operator's time at it.
class FakeDialogs : public Dialogs, public CaptureDialogs {
public:
    struct Box {
        std::string caption;
        std::string text;
        BoxIcon icon;
        bool waits = true;  // modal: the operator had to close it first
    };

    void messageBox(std::string_view caption, std::string_view text, BoxIcon icon) override
    {
        boxes.push_back({std::string(caption), std::string(text), icon});
        operatorTime();
    }
    void noticeBox(std::string_view caption, std::string_view text, BoxIcon icon) override
    {
        // Marked as not waiting, and whileOpen is not run, since the operator need not close this
        // one.
        boxes.push_back({std::string(caption), std::string(text), icon, false});
    }
    std::string chooseFolder(std::string_view title, std::string_view startFolder) override
    {
        folderTitles.emplace_back(title);
        folderStarts.emplace_back(startFolder);
        operatorTime();
        return folderAnswer;
    }
    void desktopNotice(std::string_view title, std::string_view text) override
    {
        // Kept as one string: title "Disk" and text "full" become "Disk: full".
        desktopNotices.push_back(std::string(title) + ": " + std::string(text));
    }
    std::optional<int> chooseSource(const std::vector<SourceEntry>& sources, int, CameraControls* controls) override
    {
        offeredSources = sources;
        // Runs before whileOpen, and is passed over when the source comes without controls or the
        // test set no callback.
        if (controls && onControls)
            onControls(*controls);
        operatorTime();
        return sourceAnswer;
    }
    std::optional<FrameSize> chooseFrameSize(const std::vector<OfferedSize>& offered, FrameSize) override
    {
        // Holds the latest offer only, unlike the boxes, which add up over the test.
        offeredSizes = offered;
        operatorTime();
        return sizeAnswer;
    }
    std::optional<Compression> chooseCompression(const Compression&) override
    {
        // Only the number of openings is kept, not the compression the dialog was opened with.
        ++compressionDialogs;
        operatorTime();
        return compressionAnswer;
    }

    std::vector<Box> boxes;
    std::vector<std::string> desktopNotices;
    std::vector<std::string> folderTitles;
    std::vector<std::string> folderStarts;
    std::string folderAnswer;
    std::vector<SourceEntry> offeredSources;
    std::optional<int> sourceAnswer;
    // What the operator does with the camera's settings in the source dialog.
    std::function<void(CameraControls&)> onControls;
    std::vector<OfferedSize> offeredSizes;
    std::optional<FrameSize> sizeAnswer;
    int compressionDialogs = 0;
    std::optional<Compression> compressionAnswer;
    std::function<void()> whileOpen;

private:
    void operatorTime()
    {
        // The callback stays set after it ran, so it runs again at each later dialog, even one
        // opened from inside it, until the test clears it.
        if (whileOpen)
            whileOpen();
    }
};

}  // namespace varnok::test
