/*
 * Builds the dialog in which zones are painted over a still frame. The constructor brings the
 * frame and the zones to one size and gives both to the canvas, which holds the painting from then
 * on. The row of tools forwards its choices to the canvas, and zones() reads the result back as a
 * GreyPicture. The canvas has to exist before tools() runs, since checking the first tool and
 * setting the brush size call into it at once.
 */
#include "zones/IgnoreZoneEditor.h"

#include "widgets/Accessibility.h"
#include "widgets/ZonePicture.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnok {
namespace {

constexpr QSize kNoFrameSize{640, 480};
constexpr int kBrushSize = 24;
constexpr int kLargestBrush = 200;

QImage canvasFrame(QImage frame, const GreyPicture& zones)
{
    if (!frame.isNull())
        return frame.convertToFormat(QImage::Format_RGB32);
    // Taking the zones' own size means that editing without a frame does not rescale them: zones
    // of 320 x 240 get a grey canvas of 320 x 240.
    const QSize last = zones.width() > 0 ? QSize(zones.width(), zones.height()) : kNoFrameSize;
    QImage grey(last, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    return grey;
}

// The zones at the frame's size, by the nearest pixel as measuring scales them.
QImage canvasZones(const GreyPicture& zones, QSize size)
{
    const QImage painted = zoneImage(zones);
    // Without zones the canvas still needs an 8-bit image of the frame's size to paint in; filled
    // with 0, it ignores nothing.
    if (painted.isNull()) {
        QImage none(size, QImage::Format_Grayscale8);
        none.fill(0);
        return none;
    }
    // Nearest-pixel scaling brings in no greys between 0 and 255, as a smooth one would along the
    // edges. The zones are stretched over the whole frame even when its proportions differ from
    // theirs.
    return painted.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QToolButton* toolButton(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    nameControl(*button, name, text);
    return button;
}

QPushButton* pushButton(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);  // Return belongs to the canvas's polygon and to 確定
    nameControl(*button, name, text);
    return button;
}

}  // namespace

IgnoreZoneEditor::IgnoreZoneEditor(QImage frame, const GreyPicture& zones, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("忽略區域"));
    setWindowModality(Qt::WindowModal);
    // Asked here because the next line moves the image away.
    const bool live = !frame.isNull();
    const QImage shown = canvasFrame(std::move(frame), zones);
    canvas_ = new ZoneCanvas(shown, canvasZones(zones, shown.size()), this);
    nameControl(*canvas_, "zoneCanvas", QStringLiteral("忽略區域畫布"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tools());
    if (!live)
        layout->addWidget(new QLabel(QStringLiteral("尚無攝影機畫面（請先按啟動），先以灰色畫布標示"), this));
    layout->addWidget(canvas_, 0, Qt::AlignCenter);
    layout->addWidget(new QLabel(QStringLiteral("左鍵塗上忽略區域，右鍵擦除；多邊形：逐點按下，"
                                                "按兩下或 Enter 完成，Esc 放棄"),
                                 this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    nameControl(*buttons->button(QDialogButtonBox::Ok), "confirmZones", QStringLiteral("確定"));
    nameControl(*buttons->button(QDialogButtonBox::Cancel), "cancelZones", QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Keys reach the canvas from the start, so that Return and Esc can serve a polygon before they
    // serve the dialog.
    canvas_->setFocus();
}

QWidget* IgnoreZoneEditor::tools()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(row);
    const std::pair<ZoneCanvas::Tool, QToolButton*> choices[] = {
        {ZoneCanvas::Tool::Brush, toolButton("brush", QStringLiteral("筆刷"), row)},
        {ZoneCanvas::Tool::Eraser, toolButton("eraser", QStringLiteral("擦除"), row)},
        {ZoneCanvas::Tool::Polygon, toolButton("polygon", QStringLiteral("多邊形"), row)},
    };
    for (const auto& [tool, button] : choices) {
        group->addButton(button);
        layout->addWidget(button);
        // The group is exclusive, so choosing a button also switches the former one off, and both
        // send toggled; acting on `on` alone keeps the former tool from being set again. The tool
        // is copied into the lambda, which outlives this loop.
        connect(button, &QToolButton::toggled, this, [this, tool = tool](bool on) {
            if (on)
                canvas_->setTool(tool);
        });
    }
    // Checked after the connections are made, so that the canvas learns its first tool the same
    // way as from a click.
    choices[0].second->setChecked(true);

    auto* size = new QSpinBox(row);
    size->setRange(1, kLargestBrush);
    size->setValue(kBrushSize);
    size->setSuffix(QStringLiteral(" 像素"));
    nameControl(*size, "brushSize", QStringLiteral("筆刷大小"));
    // setValue() above ran before the connection below, so the canvas is told the first size
    // directly.
    canvas_->setBrushSize(kBrushSize);
    connect(size, &QSpinBox::valueChanged, this, [this](int pixels) { canvas_->setBrushSize(pixels); });
    auto* sizeLabel = new QLabel(QStringLiteral("筆刷大小"), row);
    sizeLabel->setBuddy(size);
    layout->addWidget(sizeLabel);
    layout->addWidget(size);

    QPushButton* clear = pushButton("clearZones", QStringLiteral("清除"), row);
    QPushButton* invert = pushButton("invertZones", QStringLiteral("反轉"), row);
    connect(clear, &QPushButton::clicked, this, [this] { canvas_->clear(); });
    connect(invert, &QPushButton::clicked, this, [this] { canvas_->invert(); });
    layout->addStretch();
    layout->addWidget(clear);
    layout->addWidget(invert);
    return row;
}

GreyPicture IgnoreZoneEditor::zones() const
{
    return zonePicture(canvas_->zones());
}

}  // namespace varnok
