#include "window/CameraControlsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

// Three settings as a driver keeps them: exposure time follows the
// automatic exposure unless that is set to manual (1).
class DriverSettings : public CameraControls {
public:
    DriverSettings()
    {
        all_ = {
            {1, "Brightness", CameraControl::Kind::Integer, -64, 64, 1, 0, 0, false, {}},
            {2, "Auto Exposure", CameraControl::Kind::Menu, 1, 3, 1, 3, 3, false, {{1, "Manual"}, {3, "Aperture"}}},
            {3, "Exposure Time", CameraControl::Kind::Integer, 1, 5000, 1, 156, 156, true, {}},
            {4, "White Balance, Automatic", CameraControl::Kind::Boolean, 0, 1, 1, 1, 1, false, {}},
        };
    }
    std::vector<CameraControl> list() override
    {
        all_[2].inactive = all_[1].value != 1;
        return all_;
    }
    bool set(std::uint32_t id, std::int32_t value) override
    {
        sets.emplace_back(id, value);
        all_[id - 1].value = value;
        return true;
    }
    void restoreDefaults() override
    {
        ++restores;
        for (CameraControl& control : all_)
            control.value = control.defaultValue;
    }
    std::vector<std::pair<std::uint32_t, std::int32_t>> sets;
    int restores = 0;

private:
    std::vector<CameraControl> all_;
};

template <typename Widget>
Widget* named(QWidget& panel, const char* name)
{
    for (Widget* widget : panel.findChildren<Widget*>())
        if (widget->accessibleName() == QString::fromUtf8(name))
            return widget;
    ADD_FAILURE() << name;
    return nullptr;
}

TEST(CameraControlsPanel, ChangesReachTheCameraAtOnceAndInactiveControlsAreDisabled)
{
    DriverSettings settings;
    CameraControlsPanel panel(settings, nullptr);
    auto* brightness = named<QSlider>(panel, "Brightness");
    auto* exposure = named<QSlider>(panel, "Exposure Time");
    auto* mode = named<QComboBox>(panel, "Auto Exposure");
    auto* whiteBalance = named<QCheckBox>(panel, "White Balance, Automatic");
    ASSERT_TRUE(brightness && exposure && mode && whiteBalance);
    EXPECT_TRUE(whiteBalance->isChecked());
    EXPECT_EQ(mode->currentText(), "Aperture");
    EXPECT_FALSE(exposure->parentWidget()->isEnabled()) << "exposure follows the automatic mode";

    brightness->setValue(20);
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    whiteBalance->setChecked(false);
    EXPECT_EQ(settings.sets, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{1, 20}, {2, 1}, {4, 0}}));
    EXPECT_TRUE(exposure->parentWidget()->isEnabled()) << "manual exposure: the time is the operator's";

    auto* defaults = panel.findChild<QPushButton*>();
    ASSERT_NE(defaults, nullptr);
    defaults->click();
    EXPECT_EQ(settings.restores, 1);
    EXPECT_EQ(brightness->value(), 0);
    EXPECT_TRUE(whiteBalance->isChecked());
    EXPECT_FALSE(exposure->parentWidget()->isEnabled());
    EXPECT_EQ(settings.sets.size(), 3u) << "showing the defaults sends nothing back";
}

}  // namespace
}  // namespace varnok::test
