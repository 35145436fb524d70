/*
 * Asks for the video source, the frame size or the compression in a modal dialog and returns the
 * choice, or nullopt if the user cancels. Each method fills a ChoiceDialog with fields, preselects
 * the current value and calls run(). List entries carry the value or index to return as item data,
 * so the result does not depend on the text shown.
 */
#include "window/QtCaptureDialogs.h"

#include "window/CameraControlsPanel.h"
#include "host/QtText.h"
#include "monitor/WindowTexts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace varnok {
namespace {

// A modal dialog of labelled fields with OK and Cancel.
class ChoiceDialog : public QDialog {
public:
    explicit ChoiceDialog(const char* title)
    {
        setWindowTitle(QString::fromUtf8(title));
        layout_ = new QFormLayout(this);
    }
    void addField(const char* label, QWidget* field) { layout_->addRow(QString::fromUtf8(label), field); }
    // Adds the buttons as the last row, so call it once, after all addField() calls.
    bool run()
    {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout_->addRow(buttons);
        return exec() == QDialog::Accepted;
    }

private:
    QFormLayout* layout_;
};

struct CodecName {
    VideoCodec codec;
    const char* name;
};
constexpr CodecName kCodecs[] = {
    {VideoCodec::Mpeg4Part2, "MPEG-4 Part 2"},
    {VideoCodec::H264, "H.264"},
    {VideoCodec::MotionJpeg, "Motion JPEG"},
};

}  // namespace

std::optional<int> QtCaptureDialogs::chooseSource(const std::vector<SourceEntry>& sources, int currentIndex,
                                                  CameraControls* controls)
{
    ChoiceDialog dialog("視訊來源");
    auto* list = new QComboBox(&dialog);
    for (const SourceEntry& source : sources) {
        list->addItem(toQString(source.name), source.driverIndex);
        // If no source matches, the first stays selected, since a combo box selects the first item
        // added to it.
        if (source.driverIndex == currentIndex)
            list->setCurrentIndex(list->count() - 1);
    }
    dialog.addField("攝影機", list);
    // The panel sets the camera as the user moves its controls, so Cancel does not take those
    // changes back.
    if (controls)
        dialog.addField("設定", new CameraControlsPanel(*controls, &dialog));
    // The index is -1 when there are no sources; OK then counts as a cancel.
    if (!dialog.run() || list->currentIndex() < 0)
        return std::nullopt;
    return list->currentData().toInt();
}

std::optional<FrameSize> QtCaptureDialogs::chooseFrameSize(const std::vector<OfferedSize>& offered, FrameSize current)
{
    ChoiceDialog dialog("視訊格式");
    auto* list = new QComboBox(&dialog);
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const auto& [size, fps] = offered[i];
        std::string item = sizeText(size.width, size.height);
        // The rate is rounded to a whole number, so 29.97 is shown as 30; a rate of 0 or less is
        // left out.
        if (fps > 0)
            item += "  " + rateText(static_cast<int>(std::lround(fps)));
        list->addItem(toQString(item), static_cast<int>(i));
        // The same size may be offered at several rates. Each match moves the selection, so the
        // last one is preselected, and only the size is returned, not the rate.
        if (size == current)
            list->setCurrentIndex(list->count() - 1);
    }
    dialog.addField("影像大小", list);
    if (!dialog.run() || list->currentIndex() < 0)
        return std::nullopt;
    return offered[static_cast<std::size_t>(list->currentData().toInt())].size;
}

std::optional<Compression> QtCaptureDialogs::chooseCompression(const Compression& current)
{
    ChoiceDialog dialog("視訊壓縮");
    auto* codecs = new QComboBox(&dialog);
    for (const CodecName& codec : kCodecs) {
        codecs->addItem(QString::fromUtf8(codec.name), static_cast<int>(codec.codec));
        if (codec.codec == current.codec)
            codecs->setCurrentIndex(codecs->count() - 1);
    }
    auto* quality = new QSpinBox(&dialog);
    // The range must come before the value: a spin box starts with 0 to 99 and would cut a quality
    // of 100 down to 99. With the range set, a quality of 0 shows as 1.
    quality->setRange(1, 100);
    quality->setValue(current.quality);
    dialog.addField("壓縮程式", codecs);
    dialog.addField("品質", quality);
    if (!dialog.run())
        return std::nullopt;
    return Compression{static_cast<VideoCodec>(codecs->currentData().toInt()), quality->value()};
}

}  // namespace varnok
